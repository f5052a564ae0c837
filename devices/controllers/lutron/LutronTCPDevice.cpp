/*
 * Takes the login name and password from the parameters (a missing or empty password means none),
 * then opens the TCP transport.
 */
#include "devices/controllers/lutron/LutronTCPDevice.h"

#include "devices/base/DeviceParams.h"

bool CLutronTCPDevice::Configure(DeviceParams* params)
{
    m_loginName = params->text ? params->text : "";
    m_hasPassword = params->password && params->password[0] != 0;
    m_password = m_hasPassword ? params->password : "";
    return OpenTcpTransport(params);
}
