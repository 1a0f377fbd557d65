#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/mount/SMBConnectionConfig.h"

#include <QString>

#include <optional>

class KeychainConnectionStore;
struct ConnectionExtras;
struct StoredCredential;

// The values of the SMB connection form, texts as typed.
struct SMBFormFields
{
    QString server;
    QString share;
    QString domain;
    QString username;
    QString password;
    bool guest = false;
    bool softMount = false;
    bool disableCache = false;
    // 0 "None", 1 "Session", 2 "Share".
    int encryptionIndex = 0;
    QString additionalOptions;

    bool operator==(const SMBFormFields& other) const = default;
};

// The rules of the SMB connection form as data.
namespace SMBConnectionForm {

// The server text without an "smb://" (any case) or "//" in front and
// without anything from the first "/" on.
QString hostOf(const QString& server);

struct Built
{
    std::optional<SMBConnectionConfig> config;
    QString error;
};
// Texts are trimmed of spaces and tabs, the password is used as typed.
// Guest access connects as "guest" with no password and no domain.
Built buildConfig(const SMBFormFields& fields);

// The mount option words joined with ","; none without any.
std::optional<QString> optionString(const SMBConnectionConfig& config);

// "user@host/share".
QString recordName(const SMBConnectionConfig& config);

// The form a saved record fills in: guest access for a "guest" (any case)
// without a password, the switches and extra words from the option string
// in region.
SMBFormFields fieldsOf(const StoredCredential& record);

// The connection a saved record stands for, with the mount options its
// option string keeps, as the form would connect it.
SMBConnectionConfig savedConfig(const StoredCredential& record);

using SaveOutcome = ConnectionRecordSaving::Kept;

// Stores the connection with its option string and the extras; no password
// item for a guest. Blocks on the keychain; never on the GUI thread.
SaveOutcome save(const SMBConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store);

}  // namespace SMBConnectionForm
