#pragma once

#include "TessalCore/http/HttpHeaders.h"

#include <QByteArray>
#include <QUrl>

// The final response's head (its body went to the sink). A status the caller
// did not hope for is a response, not an error.
struct HttpResponse
{
    int statusCode = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    // Where the response came from, after the redirects that were followed.
    QUrl url;
};
