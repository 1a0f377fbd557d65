#pragma once

#include "TessalCore/local/FileDescriptor.h"

struct HttpOrigin;
class HttpWait;

// Opens a non-blocking TCP connection to an origin's host and port, trying
// each address the name resolves to. Throws NetworkError: cannotFindHost,
// cannotConnectToHost, or what the wait throws (cancelled, timedOut).
class TcpConnector
{
public:
    static FileDescriptor connect(const HttpOrigin& origin, const HttpWait& wait);
};
