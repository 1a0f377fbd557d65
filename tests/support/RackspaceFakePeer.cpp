/*
 * Steers a fake storage server from the test program and builds providers that talk to it. Test
 * requests such as storing an object, setting faults or reading the log go to the server's "/__"
 * paths through control(), apart from the provider's own traffic. What they change lives in the
 * one shared server, so it carries over from test to test until reset() is called. Answers come
 * back as JSON and are turned into Qt values here.
 */
#include "tests/support/RackspaceFakePeer.h"

#include "TessalCore/http/HttpClient.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"

#include <QJsonDocument>

namespace test {

namespace {

}  // namespace

RackspaceFakePeer& RackspaceFakePeer::shared()
{
    static RackspaceFakePeer peer;
    return peer;
}

RackspaceFakePeer::RackspaceFakePeer() = default;

RackspaceFakePeer::~RackspaceFakePeer() = default;

QString RackspaceFakePeer::identityHost() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.port());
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
    // Set before the provider is built, so the address is in place whenever the provider reads it.
    // The value stays in defaults afterwards.
    defaults.set(RackspaceIdentity::hostSettingKey, identityHost());
    RackspaceProvider::Environment environment;
    // The environment carries plain pointers: the client belongs to m_server, the clock and
    // defaults to the caller. A null clock and an unset segmentSize are passed on as they are.
    environment.http = &m_server.client();
    environment.clock = clock;
    environment.defaults = &defaults;
    environment.segmentSize = segmentSize;
    return std::make_unique<RackspaceProvider>(config, environment);
}

QByteArray RackspaceFakePeer::control(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                      const QByteArray& body)
{
    return m_server.control(method, path, query, body);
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
    // An unset manifest leaves the parameter out, while an empty one is still sent as an empty
    // value.
    if (manifest)
        query.addQueryItem(QStringLiteral("manifest"),
                           QString::fromLatin1(QUrl::toPercentEncoding(*manifest)));
    // Encoded beforehand because QUrlQuery takes "%2F" in a value for an escape and leaves "+"
    // alone. A name holding "%2F" travels as "%252F" and "a+b" as "a%2Bb", so the server decodes
    // the very name given.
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
    // An answer that is not a JSON array becomes an empty array, so an empty log does not by
    // itself prove that the fake answered.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__log"))).array();
}

QJsonArray RackspaceFakePeer::elsewhere()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__elsewhere"))).array();
}

int RackspaceFakePeer::identityCalls()
{
    // A missing or non-numeric "identity" counts as 0, as does an answer that is not JSON.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__stats")))
        .object()
        .value("identity")
        .toInt();
}

QStringList requestLines(const QJsonArray& log)
{
    // An entry with method "GET", path "/v1/a%20b" and query "limit=2" becomes "GET
    // /v1/a%20b?limit=2"; with an empty query the "?" is left out too. The lines keep the order of
    // the log.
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
