#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <optional>

// Reads the dates of HTTP fields (Date, Last-Modified, Expires) and of the
// header lines curl prints for FTP: the fixed form servers send,
// "Sun, 06 Nov 1994 08:49:37 GMT", and the two obsolete forms a recipient
// must still accept, "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994". Names are English and matched exactly, the
// time is always UTC. One parser for the HTTP client and every provider:
// Qt's RFC 2822 reader refuses "GMT". Pure; callable from any thread.
class HttpDate
{
public:
    HttpDate() = delete;

    // The moment in UTC, or nothing for any other text (blanks around it
    // are allowed). now decides the century of a two-digit year: a year
    // more than 50 years ahead of it lies a century back.
    static std::optional<QDateTime> parse(QByteArrayView text,
                                          const QDateTime& now = QDateTime::currentDateTimeUtc());
};
