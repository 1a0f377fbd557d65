/*
 * Checks the WebDAV form, builds the configuration and derives the record to save from its URL.
 * The config keeps the URL as text, and host() and record() parse it anew when they need a part of
 * it. An empty user name is accepted for connecting, but save() then returns an empty outcome
 * without touching the store.
 */
#include "Quillmast/model/connect/WebDAVConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"

#include <QUrl>

namespace WebDAVConnectionForm {

namespace {

bool isHTTP(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

Built buildConfig(const WebDAVFormFields& fields)
{
    const QString url = trimmedBlanks(fields.url);
    if (url.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a WebDAV URL")};
    // Strict mode turns down a malformed URL, such as one with a raw space, which the default mode
    // would repair.
    const QUrl parsed(url, QUrl::StrictMode);
    // An address typed without a scheme fails here too, as isHTTP() finds neither of its two.
    if (!parsed.isValid() || !isHTTP(parsed))
        return {std::nullopt, QStringLiteral("Please enter a valid HTTP or HTTPS URL")};
    WebDAVConnectionConfig config;
    config.url = url;
    config.username = trimmedBlanks(fields.username);
    config.password = ConnectionRecordSaving::present(fields.password);
    config.useDigestAuth = fields.useDigestAuth;
    return {config, {}};
}

QString host(const WebDAVConnectionConfig& config)
{
    const QString urlHost = QUrl(config.url).host();
    return urlHost.isEmpty() ? config.url : urlHost;
}

StoredCredential record(const WebDAVConnectionConfig& config)
{
    const QUrl url(config.url);
    const bool https = url.scheme().toLower() == QLatin1String("https");
    const QString recordHost = host(config);
    StoredCredential record(StoredCredential::CredentialType::webdav,
                            ConnectionRecordSaving::recordName(config.username, recordHost), recordHost,
                            url.port(https ? 443 : 80), config.username);
    record.password = config.password;
    // In a WebDAV record this field holds one of two words, not a file path, so code that opens
    // key files must not take it from here.
    record.privateKeyPath = config.useDigestAuth ? QStringLiteral("digest") : QStringLiteral("basic");
    record.endpoint = config.url;
    return record;
}

SaveOutcome save(const WebDAVConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store)
{
    if (config.username.isEmpty())
        return {};
    const StoredCredential unsaved = record(config);
    return ConnectionRecordSaving::keepNew(unsaved, extras, store, [&] {
        // Host and port come from the record, which has already worked them out of the URL.
        return store->saveWebDAVCredential(unsaved.name, unsaved.host, unsaved.port, config.username,
                                           config.password, config.useDigestAuth, config.url);
    });
}

}  // namespace WebDAVConnectionForm
