#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/s3/S3ConnectionConfig.h"

#include <QString>

#include <optional>

class KeychainConnectionStore;

// The values of the S3 connection form, texts as typed.
struct S3FormFields
{
    QString accessKey;
    QString secretKey;
    QString region;
    QString bucket;
    QString endpoint;
    // The AWS profile that signs in place of the keys (single sign-on,
    // roles); none when the keys are typed or came from a profile.
    std::optional<QString> signingProfile;
};

// The rules of the S3 connection form as data: what a connection is made
// of, and what a connection keeps.
namespace S3ConnectionForm {

// The server of connections without an endpoint.
inline const QString amazonS3Host = QStringLiteral("s3.amazonaws.com");

// The configuration to connect with, or the message that says what is missing.
struct Built
{
    std::optional<S3ConnectionConfig> config;
    QString error;
};
// Keys, region, bucket and endpoint are trimmed of spaces and tabs, the
// secret is used as typed; a signing profile needs no keys and sends none.
// A blank region is "us-east-1".
Built buildConfig(const S3FormFields& fields);

// The host a connection reaches: the endpoint's, else Amazon's.
QString host(const S3ConnectionConfig& config);

// What the pane keeps of a connection: its keys, region, bucket and
// endpoint under the bucket's name; none when a profile signs.
std::optional<StoredCredential> record(const S3ConnectionConfig& config);

using SaveOutcome = ConnectionRecordSaving::Outcome;

// Stores the record of a connection with static keys as a new saved
// connection. Blocks on the keychain; never on the GUI thread.
SaveOutcome save(const S3ConnectionConfig& config, KeychainConnectionStore* store);

}  // namespace S3ConnectionForm
