/*
 * run() owns the order of the requests and the fate of the temporary, while the helpers send one
 * request each through the shared session. put() and fetch() throw on a bad status by way of
 * judge(). move() hands its status back, because run() must tell a refused method from a failed
 * move. In the fallback a body that can be sent only once is read back before its temporary is
 * deleted.
 */
#include "TessalCore/webdav/WebDAVUpload.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpFileSink.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/PrivateTempFile.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/webdav/WebDAVSession.h"
#include "TessalCore/webdav/WebDAVStatus.h"

#include <QScopeGuard>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace {

void judge(int status, const QByteArray& method, const QString& path, const QString& destination = {})
{
    if (std::optional<TessalError> failure = WebDAVStatus::failure(method, status, path, destination))
        throw *failure;
}

}  // namespace

WebDAVUpload::WebDAVUpload(std::shared_ptr<WebDAVSession> session, DiagnosticLog& log)
    : m_session(std::move(session))
    , m_log(log)
{
}

QString WebDAVUpload::temporarySibling(const QString& path)
{
    // "/a/b.txt" gives the folder "/a/", so the later MOVE stays within one folder.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    return folder + QStringLiteral(".qm-upload-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void WebDAVUpload::run(const QString& path, bool overwrite, const BodyMaker& body) const
{
    const QString temporary = temporarySibling(path);
    bool gone = false;
    // Armed before the first PUT, so that a partly written temporary is removed too.
    const auto tidy = qScopeGuard([&] {
        if (!gone)
            removeQuietly(temporary);
    });
    const Body first = body();
    put(temporary, first, true);
    const int status = move(temporary, path, overwrite);
    if (status != 405 && status != 501) {
        // After a 412 gone stays false: judge() throws, and the guard deletes the temporary on the
        // way out.
        gone = status == 201 || status == 204;
        judge(status, "MOVE", temporary, path);
        return;
    }
    m_log.log(QStringLiteral("webdav"),
              QStringLiteral("MOVE refused with status %1; %2 is written in place")
                  .arg(QString::number(status), path));
    // A body sent once comes back from the temporary before that goes.
    std::unique_ptr<PrivateTempFile> copy;
    // If fetch() throws, gone is still false and the guard removes the temporary. The local copy
    // must outlive the PUT below, which reads from it.
    Body again = first.once ? fetch(temporary, path, copy) : body();
    removeQuietly(temporary);
    gone = true;
    // Without overwrite, If-None-Match takes over the part that "Overwrite: F" had in the MOVE, so
    // a file that arrived meanwhile still ends in alreadyExists(path).
    put(path, again, !overwrite);
}

int WebDAVUpload::move(const QString& temporary, const QString& path, bool overwrite) const
{
    HttpBufferSink sink;
    WebDAVSessionCall call{"MOVE", temporary};
    call.headers.set("Destination", m_session->address().url(path).toEncoded());
    call.headers.set("Overwrite", overwrite ? "T" : "F");
    return m_session->send(call, sink).statusCode;
}

WebDAVUpload::Body WebDAVUpload::fetch(const QString& temporary, const QString& path,
                                       std::unique_ptr<PrivateTempFile>& copy) const
{
    copy = PrivateTempFile::inStaging(QStringLiteral("qm-webdav-"), path);
    // Without O_CREAT the staging file must already exist.
    const int fd = ::open(PathCodec::encode(copy->path()).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw TessalError::permissionDenied(path);
    const auto closeLater = qScopeGuard([fd] { ::close(fd); });
    HttpFileSink sink(fd, copy->path());
    WebDAVSessionCall call{"GET", temporary};
    call.streamed = true;
    judge(m_session->send(call, sink).statusCode, "GET", temporary);
    // The range covers exactly the bytes received, and since a file can be read again, once is
    // false.
    return Body{{}, std::make_shared<HttpFileRangeBody>(copy->path(), 0, sink.bytesWritten()), false};
}

void WebDAVUpload::put(const QString& path, const Body& body, bool onlyWhereNothingIs) const
{
    WebDAVSessionCall call{"PUT", path};
    call.body = body.bytes;
    call.bodySource = body.source;
    // Only a body with a source is freed from the session's total timeout; bytes in memory keep
    // it.
    call.streamed = bool(body.source);
    call.headers.set("Content-Type", "application/octet-stream");
    if (onlyWhereNothingIs)
        call.headers.set("If-None-Match", "*");
    HttpBufferSink sink;
    judge(m_session->send(call, sink).statusCode, "PUT", path);
}

void WebDAVUpload::removeQuietly(const QString& temporary) const
{
    // Also after a cancel: the cancelled transfer's token would end this
    // request before it began.
    const TransferScope unbound(nullptr, nullptr);
    // run()'s guard calls this from a destructor, where an escaping exception would end the
    // process.
    try {
        HttpBufferSink sink;
        m_session->send({"DELETE", temporary}, sink);
    } catch (const std::exception& failure) {
        m_log.log(QStringLiteral("webdav"),
                  QStringLiteral("could not remove the temporary %1: %2")
                      .arg(temporary, QString::fromUtf8(failure.what())));
    }
}
