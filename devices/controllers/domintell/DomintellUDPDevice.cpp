/*
 * Domintell device over UDP: Configure fails on null parameters, else keeps the login text and
 * opens a UDP transport.
 */
#include "devices/controllers/domintell/DomintellUDPDevice.h"

#include "devices/base/DeviceParams.h"

CDomintellUDPDevice::~CDomintellUDPDevice()
{
    DeleteTransport();
}

bool CDomintellUDPDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    SetLoginText(params->text);
    return OpenUdpTransport(params, 0);
}
