/*
 * Opens a live WebDAV session on the shared test server and gives the running test an empty folder
 * there. A setup problem is kept as text and not thrown, so a test has to look at failure() before
 * it uses the provider or client. Files are placed directly on the server's disk, past the
 * provider, and logged requests are read back from the offset noted at the start.
 */
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/HttpPeer.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace test {

namespace {

// The log lies beside the document root, one level up.
QString accessLog()
{
    return QDir(HttpPeer::shared().documentRoot()).absoluteFilePath(QStringLiteral("../access.log"));
}

}  // namespace

WebDAVPeerSession::WebDAVPeerSession(const QString& area)
    : m_area(area)
{
    HttpPeer& peer = HttpPeer::shared();
    // Returning here leaves the client and provider null; the destructor allows for that.
    if (!peer.isRunning()) {
        m_failure = peer.failure();
        return;
    }
    // Noted before the first request, so requests that set up the folder can appear in
    // requestsLogged() too.
    m_logStart = QFileInfo(accessLog()).size();
    // The provider gets a plain pointer to this client. The client is declared first in the class
    // and is therefore destroyed last.
    m_http = std::make_unique<HttpClient>(HttpClient::Configuration{peer.caCertificate()});
    m_provider = std::make_unique<WebDAVProvider>(
        WebDAVConnectionConfig{areaUrl(), HttpPeer::user(), HttpPeer::password(),
                               area == QLatin1String("digest")},
        QStringLiteral("/"), WebDAVProviderEnvironment{m_http.get()});
    m_folder = QLatin1Char('/') + currentTestFolderName(QStringLiteral("dav-"));
    try {
        m_provider->connect();
        // A run that was broken off may have left the folder of the same test behind.
        if (m_provider->exists(m_folder))
            m_provider->rm(m_folder, true);
        m_provider->mkdir(m_folder, false);
    } catch (const TessalError& error) {
        m_failure = error.errorDescription();
    }
}

WebDAVPeerSession::~WebDAVPeerSession()
{
    if (!m_failure.isEmpty() || !m_provider)
        return;
    // An exception that left the destructor would end the test program, so a failed removal is
    // dropped.
    try {
        m_provider->connect();
        m_provider->rm(m_folder, true);
    } catch (const TessalError&) {
    }
}

QString WebDAVPeerSession::areaUrl() const
{
    return HttpPeer::shared().https(QLatin1Char('/') + m_area + QLatin1Char('/')).toString();
}

QByteArray WebDAVPeerSession::diskPath(const QString& path) const
{
    // The path brings its own leading slash: "/x" in area "basic" lies at "basic/x" below the
    // document root.
    return PathCodec::encode(HttpPeer::shared().documentRoot() + QLatin1Char('/') + m_area + path);
}

void WebDAVPeerSession::place(const QString& path, const QByteArray& content) const
{
    placeRaw(PathCodec::encode(path), content);
}

void WebDAVPeerSession::placeRaw(const QByteArray& path, const QByteArray& content) const
{
    // Only the root and area are encoded; the path's bytes are appended as they are, so a name
    // need not be valid UTF-8.
    const QByteArray where
        = PathCodec::encode(HttpPeer::shared().documentRoot() + QLatin1Char('/') + m_area) + path;
    const int fd = ::open(where.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << where.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
    // Without such a user on the machine the file keeps the owner of the test process.
    if (const passwd* server = ::getpwnam("www-data"))
        ASSERT_EQ(::chown(where.constData(), server->pw_uid, server->pw_gid), 0);
}

QStringList WebDAVPeerSession::requestsLogged() const
{
    QFile log(accessLog());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(m_logStart);
    // Tests running beside this one write to the same log.
    QStringList own;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Looks only at the second blank-separated field, so the folder's name elsewhere in a line
        // does not count.
        if (line.section(QLatin1Char(' '), 1, 1).contains(m_folder))
            own << line;
    }
    return own;
}

}  // namespace test
