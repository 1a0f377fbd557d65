/*
 * Picks the error text for a curl run and sorts its exit status into connection loss or anything
 * else.
 */
#include "TessalCore/ftp/CurlResult.h"

QString CurlResult::errorText() const
{
    if (!startFailure.isEmpty())
        return startFailure;
    return QString::fromUtf8(error).trimmed();
}

bool CurlResult::isConnectionLoss() const
{
    switch (status) {
    case 6:
    case 7:
    case 28:
    case 35:
    case 52:
    case 55:
    case 56: return true;
    default: return false;
    }
}
