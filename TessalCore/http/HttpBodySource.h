#pragma once

#include <QtGlobal>

// A request body pulled in pieces, for bodies not held in memory. The client
// restarts it at byte 0 when it must send the request again (an answered
// challenge, a redirect that keeps the body, a kept-alive connection that the
// server had closed), so every source must be able to start over.
class HttpBodySource
{
public:
    virtual ~HttpBodySource() = default;

    // The byte count, or -1 when unknown (the body then goes chunked).
    virtual qint64 size() const = 0;
    // Starts over at byte 0.
    virtual void restart() = 0;
    // Up to maxSize next bytes into data; 0 at the end. May throw.
    virtual qint64 read(char* data, qint64 maxSize) = 0;
    // All size() bytes when the source already holds them in memory, so the
    // client sends straight from there instead of copying them out piece by
    // piece; null for a source read as it goes.
    virtual const char* inMemory() const { return nullptr; }
};
