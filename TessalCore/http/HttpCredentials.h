#pragma once

#include "TessalCore/http/HttpOrigin.h"

#include <QString>

class QUrl;

// A user name and password for one origin. The client answers a server's
// challenge with them only when the request is at that origin: never after
// a redirect to another one.
struct HttpCredentials
{
    QString user;
    QString password;
    HttpOrigin origin;
    // Basic sends the password readable by anyone on the path; over plain
    // HTTP the client refuses it unless the user configured the connection
    // that way.
    bool allowBasicOverPlainHttp = false;

    // Credentials for the origin of url.
    static HttpCredentials forUrl(const QUrl& url, QString user, QString password);
};
