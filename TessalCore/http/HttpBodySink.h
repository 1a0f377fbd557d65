#pragma once

#include <QByteArray>

// Where a response body goes as it arrives: a file, a buffer, a parser. The
// client hands it only the body of the final response (not of a challenge
// or a followed redirect). A sink may throw to stop the transfer.
class HttpBodySink
{
public:
    virtual ~HttpBodySink() = default;
    virtual void write(const char* data, qsizetype size) = 0;
};
