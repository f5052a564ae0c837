/*
 * Domintell device over TCP: Configure fails on null parameters, else keeps the login text and
 * opens a TCP transport.
 */
#include "devices/controllers/domintell/DomintellTCPDevice.h"

#include "devices/base/DeviceParams.h"

CDomintellTCPDevice::~CDomintellTCPDevice()
{
    DeleteTransport();
}

bool CDomintellTCPDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    SetLoginText(params->text);
    return OpenTcpTransport(params);
}
