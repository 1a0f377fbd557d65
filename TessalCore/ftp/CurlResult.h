#pragma once

#include <QByteArray>
#include <QString>

// How one curl run ended. status is curl's exit status, or -1 when curl did
// not run to its end (startFailure says why it could not start).
struct CurlResult
{
    QByteArray output;
    QByteArray error;
    int status = -1;
    QString startFailure;

    bool succeeded() const { return status == 0; }
    // The start failure, else curl's own message (with "-S"), trimmed.
    QString errorText() const;
    // curl's exit statuses for a connection that could not be made or was
    // lost: host not resolved, refused, timed out, TLS handshake, empty
    // reply, send and receive failures.
    bool isConnectionLoss() const;
};
