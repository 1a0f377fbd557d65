#pragma once

#include <QString>

// The server and account a provider logs in to, so a typed address can be
// matched to the connection a pane already shows.
struct ServerLogin
{
    // The provider kind, such as "sftp".
    QString providerID;
    QString host;
    qint64 port = 0;
    QString username;
    bool useTLS = false;
};
