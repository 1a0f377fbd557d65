#pragma once

#include <QByteArray>

class HttpHeaders;

// Where a response body goes as it arrives: a file, a buffer, a parser. The
// client hands it only the body of the final response (not of a challenge
// or a followed redirect). A sink may throw to stop the transfer.
class HttpBodySink
{
public:
    virtual ~HttpBodySink() = default;
    // The final response's status and headers, before its first byte; a sink
    // that cares (a ranged download, an error body kept apart) decides here.
    virtual void begin(int statusCode, const HttpHeaders& headers)
    {
        Q_UNUSED(statusCode);
        Q_UNUSED(headers);
    }
    virtual void write(const char* data, qsizetype size) = 0;
};
