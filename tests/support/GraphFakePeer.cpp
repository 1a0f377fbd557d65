#include "tests/support/GraphFakePeer.h"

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

GraphFakePeer& GraphFakePeer::shared()
{
    static GraphFakePeer peer;
    return peer;
}

GraphFakePeer::GraphFakePeer()
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"),
                 {QStringLiteral(QM_PEERS_DIR "/graph-fake.sh"), QStringLiteral("start"),
                  m_dir.path() + QStringLiteral("/peer")});
    script.waitForFinished(60000);
    const QString output = QString::fromUtf8(script.readAll());
    m_pid = valueOf(output, QStringLiteral("GRAPH_PID")).toLongLong();
    QFile ca(valueOf(output, QStringLiteral("GRAPH_CA")));
    if (!ca.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("tests/peers/graph-fake.sh did not start:\n") + output;
        return;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    m_client = std::make_unique<HttpClient>(configuration);
    m_port = valueOf(output, QStringLiteral("GRAPH_PORT")).toInt();
}

GraphFakePeer::~GraphFakePeer()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

QString GraphFakePeer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

CloudDriveEnvironment GraphFakePeer::environment()
{
    CloudDriveEnvironment environment;
    environment.http = m_client.get();
    environment.apiBase = origin() + QStringLiteral("/v1.0");
    return environment;
}

std::unique_ptr<OneDriveProvider> GraphFakePeer::provider(const QString& token)
{
    return std::make_unique<OneDriveProvider>(
        OneDriveConnectionConfig{QStringLiteral("Personal"), token, {}, {}, false}, environment());
}

QByteArray GraphFakePeer::control(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                  const QByteArray& body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(origin() + path);
    request.url.setQuery(query);
    request.body = body;
    HttpBufferSink sink;
    m_client->send(request, sink);
    return sink.take();
}

void GraphFakePeer::reset()
{
    control("POST", QStringLiteral("/__reset"));
}

void GraphFakePeer::expireTokens()
{
    control("POST", QStringLiteral("/__expire"));
}

void GraphFakePeer::allowToken(const QString& token)
{
    control("POST", QStringLiteral("/__token"), QUrlQuery{{QStringLiteral("value"), encoded(token)}});
}

void GraphFakePeer::add(const QString& path, const QByteArray& content)
{
    control("POST", QStringLiteral("/__add"), QUrlQuery{{QStringLiteral("path"), encoded(path)}}, content);
}

void GraphFakePeer::addFolder(const QString& path)
{
    control(
        "POST", QStringLiteral("/__add"),
        QUrlQuery{{QStringLiteral("path"), encoded(path)}, {QStringLiteral("folder"), QStringLiteral("1")}});
}

void GraphFakePeer::seed(const QString& folder, const QString& prefix, int count)
{
    control("POST", QStringLiteral("/__seed"),
            QUrlQuery{{QStringLiteral("path"), encoded(folder)},
                      {QStringLiteral("prefix"), encoded(prefix)},
                      {QStringLiteral("count"), QString::number(count)}});
}

void GraphFakePeer::limitPages(int limit)
{
    control("POST", QStringLiteral("/__pages"), QUrlQuery{{QStringLiteral("limit"), QString::number(limit)}});
}

void GraphFakePeer::scriptCopies(int polls, const QString& outcome)
{
    control(
        "POST", QStringLiteral("/__copy"),
        QUrlQuery{{QStringLiteral("polls"), QString::number(polls)}, {QStringLiteral("outcome"), outcome}});
}

void GraphFakePeer::searchPaths(bool on)
{
    control("POST", QStringLiteral("/__searchpaths"),
            QUrlQuery{{QStringLiteral("on"), on ? QStringLiteral("1") : QStringLiteral("0")}});
}

void GraphFakePeer::route(const QString& method, const QString& path, int status, int times,
                          const std::optional<QByteArray>& body)
{
    QUrlQuery query{{QStringLiteral("method"), method},
                    {QStringLiteral("path"), encoded(path)},
                    {QStringLiteral("status"), QString::number(status)},
                    {QStringLiteral("times"), QString::number(times)}};
    if (body)
        query.addQueryItem(QStringLiteral("body"), QStringLiteral("1"));
    control("POST", QStringLiteral("/__route"), query, body.value_or(QByteArray()));
}

QJsonArray GraphFakePeer::files()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__files"))).array();
}

std::optional<QByteArray> GraphFakePeer::content(const QString& path)
{
    for (const QJsonValue& value : files()) {
        const QJsonObject file = value.toObject();
        if (file.value("path").toString() == path && !file.value("folder").toBool())
            return file.value("data").toString().toLatin1();
    }
    return std::nullopt;
}

QJsonArray GraphFakePeer::log()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__log"))).array();
}

QJsonArray GraphFakePeer::elsewhere()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__elsewhere"))).array();
}

}  // namespace test
