#include "tests/support/DropboxFakePeer.h"

#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <signal.h>

namespace test {

namespace {

QString valueOf(const QString& lines, const QString& key)
{
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

DropboxFakePeer& DropboxFakePeer::shared()
{
    static DropboxFakePeer peer;
    return peer;
}

DropboxFakePeer::DropboxFakePeer()
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"),
                 {QStringLiteral(QM_PEERS_DIR "/dropbox-fake.sh"), QStringLiteral("start"),
                  m_dir.path() + QStringLiteral("/peer")});
    script.waitForFinished(60000);
    const QString output = QString::fromUtf8(script.readAll());
    m_pid = valueOf(output, QStringLiteral("DROPBOX_PID")).toLongLong();
    QFile ca(valueOf(output, QStringLiteral("DROPBOX_CA")));
    if (!ca.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("tests/peers/dropbox-fake.sh did not start:\n") + output;
        return;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    m_client = std::make_unique<HttpClient>(configuration);
    m_port = valueOf(output, QStringLiteral("DROPBOX_PORT")).toInt();
}

DropboxFakePeer::~DropboxFakePeer()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

QString DropboxFakePeer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

CloudDriveEnvironment DropboxFakePeer::environment()
{
    CloudDriveEnvironment environment;
    environment.http = m_client.get();
    environment.apiBase = origin() + QStringLiteral("/2");
    environment.contentBase = origin() + QStringLiteral("/2");
    return environment;
}

std::unique_ptr<DropboxProvider> DropboxFakePeer::provider(const QString& token)
{
    return std::make_unique<DropboxProvider>(
        DropboxConnectionConfig{QStringLiteral("dbid:test"), token, {}, {}, false}, environment());
}

QByteArray DropboxFakePeer::control(const QString& path, const QUrlQuery& query, const QByteArray& body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(origin() + path);
    request.url.setQuery(query);
    request.body = body;
    HttpBufferSink sink;
    m_client->send(request, sink);
    return sink.take();
}

void DropboxFakePeer::reset()
{
    control(QStringLiteral("/__reset"));
}

void DropboxFakePeer::expireTokens()
{
    control(QStringLiteral("/__expire"));
}

void DropboxFakePeer::allowToken(const QString& token)
{
    control(QStringLiteral("/__token"), QUrlQuery{{QStringLiteral("value"), encoded(token)}});
}

void DropboxFakePeer::add(const QString& path, const QByteArray& content)
{
    control(QStringLiteral("/__add"), QUrlQuery{{QStringLiteral("path"), encoded(path)}}, content);
}

void DropboxFakePeer::addFolder(const QString& path)
{
    control(QStringLiteral("/__add"),
            QUrlQuery{{QStringLiteral("path"), encoded(path)}, {QStringLiteral("folder"), QStringLiteral("1")}});
}

void DropboxFakePeer::seed(const QString& folder, const QString& prefix, int count)
{
    control(QStringLiteral("/__seed"), QUrlQuery{{QStringLiteral("folder"), encoded(folder)},
                                                 {QStringLiteral("prefix"), encoded(prefix)},
                                                 {QStringLiteral("count"), QString::number(count)}});
}

void DropboxFakePeer::limitPages(int limit)
{
    control(QStringLiteral("/__pages"), QUrlQuery{{QStringLiteral("limit"), QString::number(limit)}});
}

void DropboxFakePeer::addLink(const QString& path, const QString& access, const QString& audience)
{
    control(QStringLiteral("/__link"), QUrlQuery{{QStringLiteral("path"), encoded(path)},
                                                 {QStringLiteral("access"), access},
                                                 {QStringLiteral("audience"), audience}});
}

void DropboxFakePeer::route(const QString& path, int status, int times, const QByteArray& body)
{
    control(QStringLiteral("/__route"),
            QUrlQuery{{QStringLiteral("path"), encoded(path)},
                      {QStringLiteral("status"), QString::number(status)},
                      {QStringLiteral("times"), QString::number(times)}},
            body);
}

QJsonArray DropboxFakePeer::files()
{
    return QJsonDocument::fromJson(control(QStringLiteral("/__files"))).array();
}

QJsonArray DropboxFakePeer::links()
{
    return QJsonDocument::fromJson(control(QStringLiteral("/__links"))).array();
}

QJsonArray DropboxFakePeer::log()
{
    return QJsonDocument::fromJson(control(QStringLiteral("/__log"))).array();
}

}  // namespace test
