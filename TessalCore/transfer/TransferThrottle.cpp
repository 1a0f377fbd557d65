/*
 * Stores the starting cap and looks up the throttle held by the current thread's TransferScope.
 */
#include "TessalCore/transfer/TransferThrottle.h"

#include "TessalCore/transfer/TransferScope.h"

TransferThrottle::TransferThrottle(qint64 bytesPerSecond)
    : m_bytesPerSecond(bytesPerSecond)
{
}

std::shared_ptr<TransferThrottle> TransferThrottle::current()
{
    return TransferScope::current().throttle;
}
