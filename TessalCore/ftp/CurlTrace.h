#pragma once

#include <QByteArray>

// Reads what curl's "--trace" dump shows of the data it received, byte for
// byte as the server sent it: curl fetches listings in ASCII mode and turns
// every CR LF and lone CR of them into LF, which would blur the line ends
// that tell a listing's rows from the names inside them.
class CurlTrace
{
public:
    CurlTrace() = delete;

    // The bytes of every "<= Recv data" block in order. A block whose dump
    // lines are not curl's (offsets out of step, fewer bytes than its count)
    // ends the reading: neither it nor what follows is trusted as data.
    static QByteArray receivedData(const QByteArray& trace);
};
