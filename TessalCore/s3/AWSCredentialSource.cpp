/*
 * Builds functions that return the keys for signing requests. A static source returns the same
 * pair each time. A profile source asks AWSProfileLoader on every call and prefers the profile's
 * own key pair; failing that, it finds the single sign-on settings, reads the cached login token
 * and trades it at the portal for role keys. Those are kept in a cache guarded by a mutex.
 */
#include "TessalCore/s3/AWSCredentialSource.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/s3/AWSProfileLoader.h"
#include "TessalCore/s3/AWSSSOReader.h"

#include <QFile>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <mutex>

namespace AWSCredentialSource {

namespace {

// What the portal request needs. The cache key is the SHA-1 in hex of the session name or start
// URL, and names the token file under ~/.aws/sso/cache.
struct SSOLogin
{
    QString cacheKey;
    QString region;
    QString accountId;
    QString roleName;
};

QString sha1Hex(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

TessalError failure(const QString& name, const QString& why)
{
    return TessalError::connectionFailed(QStringLiteral("AWS profile \"%1\": %2").arg(name, why));
}

// The login settings: an [sso-session] the profile names, or the older
// sso_start_url and sso_region in the profile itself.
SSOLogin ssoLogin(const QString& name)
{
    const QMap<QString, QString> section = AWSProfileLoader::configSection(name);
    SSOLogin login;
    login.accountId = section.value(QStringLiteral("sso_account_id"));
    login.roleName = section.value(QStringLiteral("sso_role_name"));
    // A named session wins when the profile has both forms. For a session called dev, the region
    // comes from the section "sso-session dev", while account and role are read from the profile
    // either way.
    if (section.contains(QStringLiteral("sso_session"))) {
        const QString session = section.value(QStringLiteral("sso_session"));
        const auto sessions = AWSProfileLoader::parseINI(AWSProfileLoader::configPath());
        login.cacheKey = sha1Hex(session.toUtf8());
        login.region
            = sessions.value(QStringLiteral("sso-session ") + session).value(QStringLiteral("sso_region"));
    } else {
        login.cacheKey = sha1Hex(section.value(QStringLiteral("sso_start_url")).toUtf8());
        login.region = section.value(QStringLiteral("sso_region"));
    }
    // QMap::value() gives an empty string for a missing key, so absent and blank settings fail
    // alike.
    if (login.accountId.isEmpty() || login.roleName.isEmpty() || login.region.isEmpty())
        throw failure(name,
                      QStringLiteral("the SSO settings need sso_account_id, sso_role_name and sso_region"));
    return login;
}

QByteArray cachedToken(const QString& name, const SSOLogin& login)
{
    QFile file(AppPaths::homeDir() + QStringLiteral("/.aws/sso/cache/") + login.cacheKey
               + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        throw failure(name, QStringLiteral("no SSO login was found"));
    const std::optional<QByteArray> token
        = AWSSSOReader::cachedToken(file.readAll(), Clock::system().wallNow());
    if (!token)
        throw failure(name, QStringLiteral("the SSO login has expired"));
    return *token;
}

AWSCredentials roleCredentials(const QString& name, HttpClient& http, const std::optional<QUrl>& portal)
{
    const SSOLogin login = ssoLogin(name);
    HttpRequest request;
    QUrl url = portal.value_or(QUrl(QStringLiteral("https://portal.sso.%1.amazonaws.com").arg(login.region)));
    // The path is appended, so a portal address with a path of its own keeps it: /test becomes
    // /test/federation/credentials.
    url.setPath(url.path() + QStringLiteral("/federation/credentials"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("account_id"), login.accountId);
    query.addQueryItem(QStringLiteral("role_name"), login.roleName);
    url.setQuery(query);
    request.url = url;
    // The token is read before anything is sent, so a missing or expired login throws without a
    // request.
    request.headers.add(QByteArrayLiteral("x-amz-sso_bearer_token"), cachedToken(name, login));
    HttpBufferSink sink;
    const int status = http.send(request, sink).statusCode;
    const std::optional<AWSCredentials> credentials = AWSSSOReader::roleCredentials(sink.bytes());
    // Both conditions must hold: a 200 whose body yields no credentials is a failure too.
    if (status != 200 || !credentials)
        throw failure(name, QStringLiteral("the SSO portal gave no role credentials (HTTP %1)").arg(status));
    return *credentials;
}

}  // namespace

Source staticKeys(const QString& accessKeyId, const QString& secretAccessKey)
{
    return [credentials = AWSCredentials{accessKeyId, secretAccessKey, std::nullopt, std::nullopt}] {
        return credentials;
    };
}

Source profile(const QString& name, HttpClient* http, std::optional<QUrl> portal)
{
    struct Cache
    {
        std::mutex mutex;
        std::optional<AWSCredentials> role;
    };
    // Copying the returned function copies the pointer, so all copies share one cache and one
    // lock.
    auto cache = std::make_shared<Cache>();
    // The client is captured as a plain pointer, so one passed in must outlive the function and
    // its copies.
    return [name, http, portal = std::move(portal), cache]() -> AWSCredentials {
        for (const AWSProfile& profile : AWSProfileLoader::loadAll()) {
            // The dereferences below rely on this test, which is false if either key is absent. A
            // profile with only one of them goes on to the single sign-on check.
            if (profile.name == name && !profile.requiresExternalAuth())
                return {*profile.accessKeyId, *profile.secretAccessKey, profile.sessionToken, std::nullopt};
        }
        if (!AWSProfileLoader::isSSOProfile(name))
            throw failure(name, QStringLiteral("no access keys and no SSO login are set for it"));
        // The lock is held during the fetch, so callers that arrive together wait for one request
        // instead of each sending their own.
        std::lock_guard lock(cache->mutex);
        const QDateTime soon = Clock::system().wallNow().addSecs(300);
        // Role keys without an expiration are fetched again on every call. For keys that expire at
        // 12:00:00, a call at 11:54:59 reuses them and one at 11:55:00 fetches new ones. If the
        // fetch throws, the cache is unchanged and the next call tries again.
        if (!cache->role || !cache->role->expiration || *cache->role->expiration <= soon)
            cache->role = roleCredentials(name, http ? *http : HttpClient::shared(), portal);
        return *cache->role;
    };
}

}  // namespace AWSCredentialSource
