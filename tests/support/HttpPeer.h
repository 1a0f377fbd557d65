#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace test {

// The private Apache of the HTTP client tests and the small echo server
// beside it, from tests/peers/apache.sh: plain and TLS ports, a test CA,
// Basic and Digest areas for the user "tuser" with the password "S3cret pass".
// Under CTest the HttpPeer fixture starts one for the whole run and names
// its file in QM_HTTP_PEER_INFO; a test binary run by hand starts its own on
// first use and stops it when the process ends.
class HttpPeer
{
public:
    // Starts the peer on first use when no fixture did.
    static HttpPeer& shared();

    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    bool isRunning() const { return m_httpPort > 0; }
    // Why the peer is not running.
    const QString& failure() const { return m_failure; }

    static QString user() { return QStringLiteral("tuser"); }
    static QString password() { return QStringLiteral("S3cret pass"); }

    QUrl http(const QString& path) const;
    QUrl https(const QString& path) const;
    // The echo server (plain HTTP; see tests/peers/http-echo.py).
    QUrl echo(const QString& path) const;
    // The test CA in PEM.
    const QByteArray& caCertificate() const { return m_caCertificate; }
    // Apache's document root, for files a test serves.
    const QString& documentRoot() const { return m_documentRoot; }

private:
    HttpPeer();
    void read(const QString& lines);

    std::unique_ptr<QTemporaryDir> m_ownDir;
    qint64 m_apachePid = 0;
    qint64 m_echoPid = 0;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    int m_echoPort = 0;
    QByteArray m_caCertificate;
    QString m_documentRoot;
    QString m_failure;
};

}  // namespace test
