/*
 * Checks the S3 form, builds the configuration and turns it into the record that is kept. A
 * connection signs either with typed keys or with a named profile, and that choice decides the
 * rest: for a profile, record() gives nothing and save() stores nothing. Both take their record
 * from keysRecord(), so a kept and a saved record agree.
 */
#include "Quillmast/model/connect/S3ConnectionForm.h"

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"

#include <QUrl>

namespace S3ConnectionForm {

namespace {

using ConnectionRecordSaving::present;

// Copies the keys without asking how the connection signs, so callers must check usesProfileAuth()
// themselves.
StoredCredential keysRecord(const S3ConnectionConfig& config)
{
    StoredCredential record(StoredCredential::CredentialType::s3, config.bucket,
                            config.endpoint.value_or(amazonS3Host), 443, config.accessKeyId);
    record.password = config.secretAccessKey;
    record.region = config.region;
    record.bucket = config.bucket;
    record.endpoint = config.endpoint;
    return record;
}

}  // namespace

Built buildConfig(const S3FormFields& fields)
{
    const QString accessKey = trimmedBlanks(fields.accessKey);
    const QString bucket = trimmedBlanks(fields.bucket);
    // With a profile, keys are neither asked for nor copied, even if some were typed.
    const bool keyed = !fields.signingProfile;
    if (keyed && accessKey.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter an access key")};
    if (keyed && fields.secretKey.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a secret key")};
    if (bucket.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a bucket name")};
    S3ConnectionConfig config;
    if (keyed) {
        config.accessKeyId = accessKey;
        // Taken as typed: a secret may begin or end with a blank.
        config.secretAccessKey = fields.secretKey;
    }
    const QString region = trimmedBlanks(fields.region);
    // A blank region leaves the config's own default in place; assigning the empty text would
    // overwrite it.
    if (!region.isEmpty())
        config.region = region;
    config.bucket = bucket;
    config.endpoint = present(trimmedBlanks(fields.endpoint));
    config.profileName = fields.signingProfile;
    return {config, {}};
}

QString host(const S3ConnectionConfig& config)
{
    if (!config.endpoint)
        return amazonS3Host;
    const QString endpointHost = QUrl(*config.endpoint).host();
    // QUrl finds no host in text without "//": "store:9000" reads as scheme "store" and path
    // "9000", so the whole text is returned.
    return endpointHost.isEmpty() ? *config.endpoint : endpointHost;
}

std::optional<StoredCredential> record(const S3ConnectionConfig& config)
{
    if (config.usesProfileAuth())
        return std::nullopt;
    return keysRecord(config);
}

SaveOutcome save(const S3ConnectionConfig& config, KeychainConnectionStore* store)
{
    // Built before the check below, since the outcome carries a record in either case.
    const StoredCredential unsaved = keysRecord(config);
    // A profile keeps its own keys: there is nothing to save.
    if (!store || config.usesProfileAuth())
        return {unsaved, false, {}};
    return ConnectionRecordSaving::storeNew(unsaved, ConnectionExtras(), *store, [&] {
        return store->saveS3Credential(unsaved.name, config.accessKeyId, config.secretAccessKey,
                                       config.region, config.bucket, config.endpoint);
    });
}

}  // namespace S3ConnectionForm
