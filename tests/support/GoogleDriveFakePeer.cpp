/*
 * Drives a Python fake of Google Drive for tests through HTTP control requests. The helpers turn
 * their arguments into a query and pass it through control() to the HttpsFakeServer member, which
 * sends it and returns the body of the answer; ids come back as text and listings as JSON arrays.
 * shared() hands out one object for the whole program, so the fake's state outlives a single test
 * and has to be cleared with reset(). Code under test reaches the same server through provider()
 * or environment().
 */
#include "tests/support/GoogleDriveFakePeer.h"

#include "TessalCore/http/HttpClient.h"

#include <QJsonDocument>

namespace test {

GoogleDriveFakePeer& GoogleDriveFakePeer::shared()
{
    // Built on the first call, so a program that never asks for the peer starts no server.
    static GoogleDriveFakePeer peer;
    return peer;
}

GoogleDriveFakePeer::GoogleDriveFakePeer() = default;

GoogleDriveFakePeer::~GoogleDriveFakePeer() = default;

QString GoogleDriveFakePeer::origin() const
{
    return m_server.origin();
}

CloudDriveEnvironment GoogleDriveFakePeer::environment()
{
    CloudDriveEnvironment environment;
    // A borrowed pointer: m_server owns the client, so nothing made from this environment may use
    // it after the peer is gone.
    environment.http = &m_server.client();
    environment.apiBase = origin() + QStringLiteral("/drive/v3");
    environment.contentBase = origin() + QStringLiteral("/upload/drive/v3");
    return environment;
}

std::unique_ptr<GoogleDriveProvider> GoogleDriveFakePeer::provider(const QString& token)
{
    // The config's values are given by position, so their order has to follow
    // GoogleDriveConnectionConfig.
    return std::make_unique<GoogleDriveProvider>(
        GoogleDriveConnectionConfig{QStringLiteral("test@example.org"), token, {}, {}, false}, environment());
}

QByteArray GoogleDriveFakePeer::control(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                        const QByteArray& body)
{
    return m_server.control(method, path, query, body);
}

void GoogleDriveFakePeer::reset()
{
    control("POST", QStringLiteral("/__reset"));
}

void GoogleDriveFakePeer::expireTokens()
{
    control("POST", QStringLiteral("/__expire"));
}

void GoogleDriveFakePeer::allowToken(const QString& token)
{
    control("POST", QStringLiteral("/__token"), QUrlQuery{{QStringLiteral("value"), HttpsFakeServer::encoded(token)}});
}

QString GoogleDriveFakePeer::add(const QString& parentId, const QString& name, const QByteArray& content)
{
    // The content travels unencoded as the request body, and the whole body of the answer is taken
    // as the new id.
    return QString::fromLatin1(control(
        "POST", QStringLiteral("/__add"),
        QUrlQuery{{QStringLiteral("parent"), HttpsFakeServer::encoded(parentId)}, {QStringLiteral("name"), HttpsFakeServer::encoded(name)}},
        content));
}

QString GoogleDriveFakePeer::addFolder(const QString& parentId, const QString& name)
{
    return QString::fromLatin1(control("POST", QStringLiteral("/__add"),
                                       QUrlQuery{{QStringLiteral("parent"), HttpsFakeServer::encoded(parentId)},
                                                 {QStringLiteral("name"), HttpsFakeServer::encoded(name)},
                                                 {QStringLiteral("folder"), QStringLiteral("1")}}));
}

void GoogleDriveFakePeer::seed(const QString& parentId, const QString& prefix, int count)
{
    control("POST", QStringLiteral("/__seed"),
            QUrlQuery{{QStringLiteral("parent"), HttpsFakeServer::encoded(parentId)},
                      {QStringLiteral("prefix"), HttpsFakeServer::encoded(prefix)},
                      {QStringLiteral("count"), QString::number(count)}});
}

QString GoogleDriveFakePeer::permit(const QString& fileId, const QString& type, const QString& role)
{
    // type and role go in unencoded, so they must be plain words such as "user" and "reader"; an
    // '&' in them would split the query.
    return QString::fromLatin1(control("POST", QStringLiteral("/__permit"),
                                       QUrlQuery{{QStringLiteral("file"), HttpsFakeServer::encoded(fileId)},
                                                 {QStringLiteral("type"), type},
                                                 {QStringLiteral("role"), role}}));
}

QJsonArray GoogleDriveFakePeer::permissions(const QString& fileId)
{
    // An answer that is not a JSON array, an empty one included, comes out as an empty array.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__permissions"),
                                           QUrlQuery{{QStringLiteral("file"), HttpsFakeServer::encoded(fileId)}}))
        .array();
}

void GoogleDriveFakePeer::limitPages(int limit)
{
    control("POST", QStringLiteral("/__pages"), QUrlQuery{{QStringLiteral("limit"), QString::number(limit)}});
}

void GoogleDriveFakePeer::route(const QString& method, const QString& path, int status, int times,
                                const std::optional<QByteArray>& body)
{
    QUrlQuery query{{QStringLiteral("method"), method},
                    {QStringLiteral("path"), HttpsFakeServer::encoded(path)},
                    {QStringLiteral("status"), QString::number(status)},
                    {QStringLiteral("times"), QString::number(times)}};
    // An empty body and no body both send zero bytes, so body=1 tells the fake that the caller
    // gave one. route("GET", "/x", 503, 2) sends method=GET&path=%2Fx&status=503&times=2 without
    // it.
    if (body)
        query.addQueryItem(QStringLiteral("body"), QStringLiteral("1"));
    control("POST", QStringLiteral("/__route"), query, body.value_or(QByteArray()));
}

QJsonArray GoogleDriveFakePeer::files()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__files"))).array();
}

QJsonArray GoogleDriveFakePeer::log()
{
    // A snapshot: requests made after this call do not appear in an array already taken.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__log"))).array();
}

QJsonArray GoogleDriveFakePeer::elsewhere()
{
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__elsewhere"))).array();
}

}  // namespace test
