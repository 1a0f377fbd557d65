/*
 * Drives a Python fake of Microsoft Graph for tests, with items addressed by path instead of id.
 * The setters send POST control requests and drop the answers; the readers fetch JSON with GET and
 * parse it anew on each call, so nothing about the fake's items is cached here. Both go through
 * control() to the HttpsFakeServer member. The provider under test talks to the same server with
 * the same client, so a test can script an answer with route() and then read in log() what was
 * asked.
 */
#include "tests/support/GraphFakePeer.h"

#include "TessalCore/http/HttpClient.h"

#include <QJsonDocument>

namespace test {

GraphFakePeer& GraphFakePeer::shared()
{
    // The static lives until the program ends, so what one test leaves in the fake is still there
    // for the next until reset().
    static GraphFakePeer peer;
    return peer;
}

GraphFakePeer::GraphFakePeer() = default;

GraphFakePeer::~GraphFakePeer() = default;

QString GraphFakePeer::origin() const
{
    return m_server.origin();
}

CloudDriveEnvironment GraphFakePeer::environment()
{
    CloudDriveEnvironment environment;
    environment.http = &m_server.client();
    // Only apiBase is set; contentBase, which the Google Drive peer also fills in, keeps its
    // default.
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
    return m_server.control(method, path, query, body);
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
    control("POST", QStringLiteral("/__token"), QUrlQuery{{QStringLiteral("value"), HttpsFakeServer::encoded(token)}});
}

void GraphFakePeer::add(const QString& path, const QByteArray& content)
{
    // encoded() escapes the slashes too, so /Docs/a&b.txt goes out as path=%2FDocs%2Fa%26b.txt and
    // stays one value.
    control("POST", QStringLiteral("/__add"), QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(path)}}, content);
}

void GraphFakePeer::addFolder(const QString& path)
{
    control(
        "POST", QStringLiteral("/__add"),
        QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(path)}, {QStringLiteral("folder"), QStringLiteral("1")}});
}

void GraphFakePeer::seed(const QString& folder, const QString& prefix, int count)
{
    control("POST", QStringLiteral("/__seed"),
            QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(folder)},
                      {QStringLiteral("prefix"), HttpsFakeServer::encoded(prefix)},
                      {QStringLiteral("count"), QString::number(count)}});
}

void GraphFakePeer::limitPages(int limit)
{
    control("POST", QStringLiteral("/__pages"), QUrlQuery{{QStringLiteral("limit"), QString::number(limit)}});
}

void GraphFakePeer::scriptCopies(int polls, const QString& outcome)
{
    // With polls 2 and outcome "completed", a copy's monitor reports "inProgress" twice and then
    // "completed". The outcome is not encoded, so it must be a plain word.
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
                    {QStringLiteral("path"), HttpsFakeServer::encoded(path)},
                    {QStringLiteral("status"), QString::number(status)},
                    {QStringLiteral("times"), QString::number(times)}};
    // Keeps an empty body apart from none given: with QByteArray() the request carries body=1 and
    // zero bytes, which asks for an empty answer instead of Graph's error body.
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
    // Each call fetches the whole listing, the data of the other files included.
    for (const QJsonValue& value : files()) {
        const QJsonObject file = value.toObject();
        // The path must match exactly, and a folder there does not count. toLatin1() makes one
        // byte of each character up to U+00FF, so binary content needs one character per byte in
        // "data". An empty file gives an empty array, not nullopt.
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
