/*
 * Defines the out-of-line virtual destructor of the channel base.
 */
#include "devices/base/AbstractChannel.h"

CAbstractChannel::~CAbstractChannel() = default;
