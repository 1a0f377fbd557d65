#pragma once

#include <QtGlobal>

class TessalError;

// How much of a server's reply the library keeps or parses as protocol
// text (XML, JSON, error bodies, token answers). A reply past its limit
// ends the request with exceeded(): a server that never stops must not
// fill the memory. File content streamed to its destination has no limit.
class HttpReplyLimit
{
public:
    // A reply kept whole before it is read: the largest answer of any
    // service the library speaks to is well below it.
    static constexpr qsizetype keptBody = qsizetype(16) << 20;
    // A multistatus read as it arrives, which keeps only its entries: a
    // folder of some million items stays below it.
    static constexpr qsizetype streamedMultistatus = qsizetype(512) << 20;
    // One text node, and a run of bytes without markup, of XML read as it
    // arrives; the reader holds either whole until it ends.
    static constexpr qsizetype xmlRun = qsizetype(1) << 20;

    // connectionFailed "The server's reply is too large".
    static TessalError exceeded();
};
