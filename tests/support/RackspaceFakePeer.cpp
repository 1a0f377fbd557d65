#include "tests/support/RackspaceFakePeer.h"

#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"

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

}  // namespace

RackspaceFakePeer& RackspaceFakePeer::shared()
{
    static RackspaceFakePeer peer;
    return peer;
}

RackspaceFakePeer::RackspaceFakePeer()
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"),
                 {QStringLiteral(QM_PEERS_DIR "/rackspace.sh"), QStringLiteral("start"),
                  m_dir.path() + QStringLiteral("/peer")});
    script.waitForFinished(60000);
    const QString output = QString::fromUtf8(script.readAll());
    m_pid = valueOf(output, QStringLiteral("RACKSPACE_PID")).toLongLong();
    QFile ca(valueOf(output, QStringLiteral("RACKSPACE_CA")));
    if (!ca.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("tests/peers/rackspace.sh did not start:\n") + output;
        return;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    m_client = std::make_unique<HttpClient>(configuration);
    m_port = valueOf(output, QStringLiteral("RACKSPACE_PORT")).toInt();
}

RackspaceFakePeer::~RackspaceFakePeer()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

QString RackspaceFakePeer::identityHost() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

RackspaceConnectionConfig RackspaceFakePeer::config(const QString& region)
{
    return {QStringLiteral("tuser"),
            QStringLiteral("test-api-key"),
            region,
            QStringLiteral("files"),
            std::nullopt,
            std::nullopt,
            std::nullopt};
}

std::unique_ptr<RackspaceProvider> RackspaceFakePeer::provider(UserDefaults& defaults, const Clock* clock,
                                                               std::optional<qint64> segmentSize,
                                                               const RackspaceConnectionConfig& config)
{
    defaults.set(RackspaceIdentity::hostSettingKey, identityHost());
    RackspaceProvider::Environment environment;
    environment.http = m_client.get();
    environment.clock = clock;
    environment.defaults = &defaults;
    environment.segmentSize = segmentSize;
    return std::make_unique<RackspaceProvider>(config, environment);
}

QByteArray RackspaceFakePeer::control(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                      const QByteArray& body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(QStringLiteral("https://%1%2").arg(identityHost(), path));
    request.url.setQuery(query);
    request.body = body;
    HttpBufferSink sink;
    m_client->send(request, sink);
    return sink.take();
}

void RackspaceFakePeer::reset()
{
    control("POST", QStringLiteral("/__reset"));
}

void RackspaceFakePeer::setFaults(const QUrlQuery& faults, const QByteArray& body)
{
    control("POST", QStringLiteral("/__faults"), faults, body);
}

void RackspaceFakePeer::expireTokens()
{
    control("POST", QStringLiteral("/__expire"));
}

void RackspaceFakePeer::put(const QString& container, const QString& name, const QByteArray& data,
                            const std::optional<QString>& manifest)
{
    QUrlQuery query;
    if (manifest)
        query.addQueryItem(QStringLiteral("manifest"),
                           QString::fromLatin1(QUrl::toPercentEncoding(*manifest)));
    query.addQueryItem(QStringLiteral("container"), QString::fromLatin1(QUrl::toPercentEncoding(container)));
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    control("POST", QStringLiteral("/__put"), query, data);
}

void RackspaceFakePeer::seed(const QString& container, const QString& prefix, int count)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("container"), container);
    query.addQueryItem(QStringLiteral("prefix"), QString::fromLatin1(QUrl::toPercentEncoding(prefix)));
    query.addQueryItem(QStringLiteral("count"), QString::number(count));
    control("POST", QStringLiteral("/__seed"), query);
}

QJsonArray RackspaceFakePeer::log()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__log"))).array();
}

QJsonArray RackspaceFakePeer::elsewhere()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__elsewhere"))).array();
}

int RackspaceFakePeer::identityCalls()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__stats")))
        .object()
        .value("identity")
        .toInt();
}

QStringList requestLines(const QJsonArray& log)
{
    QStringList lines;
    for (const QJsonValue& entry : log) {
        const QJsonObject request = entry.toObject();
        QString line
            = request.value("method").toString() + QLatin1Char(' ') + request.value("path").toString();
        if (!request.value("query").toString().isEmpty())
            line += QLatin1Char('?') + request.value("query").toString();
        lines << line;
    }
    return lines;
}

}  // namespace test
