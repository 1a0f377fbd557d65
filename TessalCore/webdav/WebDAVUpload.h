#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class DiagnosticLog;
class HttpBodySource;
class PrivateTempFile;
class WebDAVSession;

// Puts bytes at a WebDAV path so that the file there stays whole until the
// new bytes have all arrived: a PUT to a hidden sibling (".qm-upload-" and
// 12 hex digits), then one MOVE onto the path, with "Overwrite: T" where
// replacing was chosen and "F" otherwise (a 412 then means something
// arrived meanwhile, and it is kept). The temporary goes again on any
// failure, a cancel included. A server that refuses MOVE (405, 501) gets one
// PUT onto the path instead, logged: the temporary goes first. Blocking and
// thread-safe.
class WebDAVUpload
{
public:
    // One request body: the bytes in memory, or a source read as it is sent.
    struct Body
    {
        QByteArray bytes;
        std::shared_ptr<HttpBodySource> source;
        // A source whose pieces cannot be had twice (a stream).
        bool once = false;
    };
    // Makes the body, again for the PUT in place unless it was sent once.
    using BodyMaker = std::function<Body()>;

    WebDAVUpload(std::shared_ptr<WebDAVSession> session, DiagnosticLog& log);

    // Throws TessalError: alreadyExists(path) when something arrived at
    // path without overwrite; the statuses of PUT and MOVE as WebDAVStatus
    // reads them; the client's NetworkError for a lost connection.
    void run(const QString& path, bool overwrite, const BodyMaker& body) const;

    static QString temporarySibling(const QString& path);

private:
    int move(const QString& temporary, const QString& path, bool overwrite) const;
    // The temporary's content as a body, through a local copy that lasts as long as copy.
    Body fetch(const QString& temporary, const QString& path, std::unique_ptr<PrivateTempFile>& copy) const;
    void put(const QString& path, const Body& body, bool onlyWhereNothingIs) const;
    void removeQuietly(const QString& temporary) const;

    const std::shared_ptr<WebDAVSession> m_session;
    DiagnosticLog& m_log;
};
