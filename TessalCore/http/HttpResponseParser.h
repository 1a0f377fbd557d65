#pragma once

#include "TessalCore/http/HttpHeaders.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

struct llhttp__internal_s;

// Reads one HTTP/1.x response off a connection with llhttp: the status
// line and header fields (at most maxHeaderBytes of them, so a server cannot
// make the client hold an endless head), then the body by Content-Length,
// chunks, or up to the end of the connection, handed on as it arrives.
// Informational (1xx) responses before the final one are skipped. Parsing
// stops at the end of the response, so bytes after it are never taken for
// the next one. Errors throw NetworkError (badServerResponse) naming host.
class HttpResponseParser
{
public:
    static constexpr qsizetype maxHeaderBytes = 64 * 1024;

    struct Handlers
    {
        // The head is complete (status, reason and headers can be read).
        std::function<void()> head;
        std::function<void(const char* data, qsizetype size)> body;
    };

    // A response to HEAD has no body whatever its headers say.
    HttpResponseParser(QString host, bool toHeadRequest, Handlers handlers);
    ~HttpResponseParser();
    HttpResponseParser(const HttpResponseParser&) = delete;
    HttpResponseParser& operator=(const HttpResponseParser&) = delete;

    // Parses up to size bytes, calling the handlers on the way (what they
    // throw comes out of here). Returns the bytes taken, fewer than size
    // only when the response ended.
    qsizetype feed(const char* data, qsizetype size);
    // The connection ended: ends a body that runs to the end of the
    // connection. True when the response is complete.
    bool finish();

    bool isComplete() const { return m_complete; }
    bool isHeadComplete() const { return m_headComplete; }
    // Whether any byte of a response arrived.
    bool hasStarted() const { return m_started; }
    // Whether the connection may carry another request after this response.
    bool keepAlive() const;

    int statusCode() const { return m_statusCode; }
    const QByteArray& reasonPhrase() const { return m_reason; }
    const HttpHeaders& headers() const { return m_headers; }

private:
    struct Callbacks;
    friend struct Callbacks;

    int storeField();
    int countHeadBytes(size_t size);
    int fail(const char* reason);
    int run(const std::function<void()>& handler);

    QString m_host;
    bool m_toHeadRequest;
    Handlers m_handlers;
    std::unique_ptr<llhttp__internal_s> m_parser;
    std::exception_ptr m_handlerError;

    int m_statusCode = 0;
    QByteArray m_reason;
    HttpHeaders m_headers;
    QByteArray m_fieldName;
    QByteArray m_fieldValue;
    bool m_inValue = false;
    qsizetype m_headBytes = 0;
    bool m_started = false;
    bool m_informational = false;
    bool m_headComplete = false;
    bool m_complete = false;
};
