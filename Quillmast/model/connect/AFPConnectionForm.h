#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/mount/AFPConnectionConfig.h"

#include <QString>

#include <optional>

class KeychainConnectionStore;
struct ConnectionExtras;

// The values of the AFP connection form, texts as typed.
struct AFPFormFields
{
    QString server;
    QString volume;
    QString username;
    QString password;
};

// The rules of the AFP connection form as data.
namespace AFPConnectionForm {

struct Built
{
    std::optional<AFPConnectionConfig> config;
    QString error;
};
// Server, volume and user are trimmed of spaces and tabs, and the server
// text is the host as it stands ("afp://" included); the password is used
// as typed and none is sent when it is empty.
Built buildConfig(const AFPFormFields& fields);

// "user@server/volume".
QString recordName(const AFPConnectionConfig& config);

using SaveOutcome = ConnectionRecordSaving::Kept;

// Stores the connection as a new saved connection with the extras. Blocks
// on the keychain; never on the GUI thread.
SaveOutcome save(const AFPConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store);

}  // namespace AFPConnectionForm
