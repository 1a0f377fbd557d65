/*
 * Drives a fake Dropbox server for tests over two routes. Set-up and query methods each turn their
 * arguments into one request to a "/__" path, sent through control(), while a provider built here
 * talks to the same server below "/2". What those calls set up is held by the server and not by
 * this object, so everyone who goes through shared() works on the same state.
 */
#include "tests/support/DropboxFakePeer.h"

#include "TessalCore/http/HttpClient.h"

#include <QJsonDocument>

namespace test {

DropboxFakePeer& DropboxFakePeer::shared()
{
    // Built on the first call and destroyed at program exit; C++ makes this initialisation happen
    // once even if several threads arrive together.
    static DropboxFakePeer peer;
    return peer;
}

DropboxFakePeer::DropboxFakePeer() = default;

DropboxFakePeer::~DropboxFakePeer() = default;

QString DropboxFakePeer::origin() const
{
    return m_server.origin();
}

CloudDriveEnvironment DropboxFakePeer::environment()
{
    CloudDriveEnvironment environment;
    // A plain pointer to the client that m_server holds, so an environment, or a provider made
    // from it, must not be used after this peer is gone.
    environment.http = &m_server.client();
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
    // Queries such as files() and log() go as POST too, with an empty body.
    return m_server.control("POST", path, query, body);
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
    // Free text such as tokens and paths goes through encoded() before it enters the query;
    // numbers and fixed words are put in as they are.
    control(QStringLiteral("/__token"), QUrlQuery{{QStringLiteral("value"), HttpsFakeServer::encoded(token)}});
}

void DropboxFakePeer::add(const QString& path, const QByteArray& content)
{
    // The content travels as the request body, so it may hold any bytes and needs no encoding.
    control(QStringLiteral("/__add"), QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(path)}}, content);
}

void DropboxFakePeer::addFolder(const QString& path)
{
    // The same control path as add(); the folder=1 item tells the two apart.
    control(QStringLiteral("/__add"),
            QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(path)}, {QStringLiteral("folder"), QStringLiteral("1")}});
}

void DropboxFakePeer::seed(const QString& folder, const QString& prefix, int count)
{
    control(QStringLiteral("/__seed"), QUrlQuery{{QStringLiteral("folder"), HttpsFakeServer::encoded(folder)},
                                                 {QStringLiteral("prefix"), HttpsFakeServer::encoded(prefix)},
                                                 {QStringLiteral("count"), QString::number(count)}});
}

void DropboxFakePeer::limitPages(int limit)
{
    control(QStringLiteral("/__pages"), QUrlQuery{{QStringLiteral("limit"), QString::number(limit)}});
}

void DropboxFakePeer::addLink(const QString& path, const QString& access, const QString& audience)
{
    control(QStringLiteral("/__link"), QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(path)},
                                                 {QStringLiteral("access"), access},
                                                 {QStringLiteral("audience"), audience}});
}

void DropboxFakePeer::route(const QString& path, int status, int times, const QByteArray& body)
{
    // The body given here is the one the routed path is to answer with; times goes as plain text,
    // so the default is sent as "-1".
    control(QStringLiteral("/__route"),
            QUrlQuery{{QStringLiteral("path"), HttpsFakeServer::encoded(path)},
                      {QStringLiteral("status"), QString::number(status)},
                      {QStringLiteral("times"), QString::number(times)}},
            body);
}

QJsonArray DropboxFakePeer::files()
{
    // A reply that is not a JSON array gives an empty array here, so a test that expects no
    // entries cannot tell the two apart. The same holds for links() and log().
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
