/*
 * Builds the error for a reply past its limit, as a connection failure.
 */
#include "TessalCore/http/HttpReplyLimit.h"

#include "TessalCore/core/TessalError.h"

TessalError HttpReplyLimit::exceeded()
{
    return TessalError::connectionFailed(QStringLiteral("The server's reply is too large"));
}
