#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class UserDefaults;

// The identity v2.0 exchange of Rackspace's API-key login: where it goes,
// what it sends and how its answer reads. Pure but for host(); callable from
// any thread.
class RackspaceIdentity
{
public:
    RackspaceIdentity() = delete;

    // The identity service's host, also what saved connections store as their
    // host.
    static inline const QString defaultHost = QStringLiteral("identity.api.rackspacecloud.com");
    // The setting that names another host (with ":port" if need be).
    static inline const QString hostSettingKey = QStringLiteral("rackspaceIdentityHost");

    // The setting's value, else defaultHost.
    static QString host(const UserDefaults& defaults);
    // https://<host>/v2.0/tokens.
    static QUrl tokenURL(const QString& host);
    // {"auth": {"RAX-KSKEY:apiKeyCredentials": {"username": ..., "apiKey": ...}}}.
    static QByteArray requestBody(const QString& username, const QString& apiKey);

    struct Answer
    {
        QString token;
        QString storageURL;
    };
    // The token and the public object-store address for region (matched
    // without regard to case; the last matching catalogue entry wins).
    // Throws connectionFailed("Invalid authentication response") for a body
    // of another shape and connectionFailed("Storage endpoint not found for
    // region <region>") when no entry serves the region.
    static Answer readAnswer(const QByteArray& body, const QString& region);
};
