/*
 * Finds or starts the private Apache and echo server of the HTTP tests and builds URLs for them.
 * If QM_HTTP_PEER_INFO names a file, its KEY=value lines describe a peer started elsewhere, and
 * both pids stay 0 so that the destructor leaves it running. Otherwise the script starts one in a
 * temporary directory, and its output goes through the same read(). The URLs are of use only while
 * isRunning() is true.
 */
#include "tests/support/HttpPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <signal.h>

namespace test {

namespace {

const QString kApacheScript = QStringLiteral(QM_PEERS_DIR "/apache.sh");

QString apacheValue(const QString& lines, const QString& key)
{
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        // The '=' is part of the match, so a key that merely begins a longer one is not found; the
        // first matching line wins.
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

QUrl urlOf(const QString& scheme, int port, const QString& path)
{
    // path has to start with '/', or it would run into the port. It is filled in last, so a "%20"
    // in it is not taken for a place marker.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path));
}

}  // namespace

HttpPeer& HttpPeer::shared()
{
    static HttpPeer peer;
    return peer;
}

HttpPeer::HttpPeer()
{
    const QString infoFile = qEnvironmentVariable("QM_HTTP_PEER_INFO");
    if (!infoFile.isEmpty()) {
        QFile info(infoFile);
        if (!info.open(QIODevice::ReadOnly)) {
            m_failure = QStringLiteral("the HttpPeer fixture left no file at ") + infoFile;
            return;
        }
        read(QString::fromUtf8(info.readAll()));
        return;
    }
    m_ownDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm-http-peer-XXXXXX"));
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), {kApacheScript, QStringLiteral("start"), m_ownDir->path()});
    script.waitForFinished(60000);
    const QString output = QString::fromUtf8(script.readAll());
    read(output);
    // The pids are taken even when read() found the peer incomplete, so that a server that did
    // start is still stopped.
    m_apachePid = apacheValue(output, QStringLiteral("APACHE_PID")).toLongLong();
    m_echoPid = apacheValue(output, QStringLiteral("ECHO_PID")).toLongLong();
}

HttpPeer::~HttpPeer()
{
    // Plain signals: by now the application object, which QProcess wants, is gone.
    for (qint64 pid : {m_apachePid, m_echoPid}) {
        // A pid of 0 must not reach kill(), which would signal this process's whole group.
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
}

void HttpPeer::read(const QString& lines)
{
    m_httpPort = apacheValue(lines, QStringLiteral("HTTP_PORT")).toInt();
    m_httpsPort = apacheValue(lines, QStringLiteral("HTTPS_PORT")).toInt();
    m_echoPort = apacheValue(lines, QStringLiteral("ECHO_PORT")).toInt();
    m_documentRoot = apacheValue(lines, QStringLiteral("DOCUMENT_ROOT"));
    QFile ca(apacheValue(lines, QStringLiteral("CA_FILE")));
    if (ca.open(QIODevice::ReadOnly))
        m_caCertificate = ca.readAll();
    // A missing key reads as 0, and one missing part fails the whole peer: with HTTP_PORT=8080 but
    // no ECHO_PORT, m_httpPort goes back to 0, which is what isRunning() tests.
    if (m_httpPort <= 0 || m_httpsPort <= 0 || m_echoPort <= 0 || m_caCertificate.isEmpty()) {
        m_httpPort = 0;
        m_failure = QStringLiteral("the private Apache did not start:\n") + lines;
    }
}

QUrl HttpPeer::http(const QString& path) const
{
    return urlOf(QStringLiteral("http"), m_httpPort, path);
}

QUrl HttpPeer::https(const QString& path) const
{
    return urlOf(QStringLiteral("https"), m_httpsPort, path);
}

QUrl HttpPeer::echo(const QString& path) const
{
    return urlOf(QStringLiteral("http"), m_echoPort, path);
}

}  // namespace test
