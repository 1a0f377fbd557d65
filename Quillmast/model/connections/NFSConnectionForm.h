#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/mount/NFSConnectionConfig.h"

#include <QString>

#include <optional>

class KeychainConnectionStore;
struct ConnectionExtras;
struct StoredCredential;

// The values of the NFS connection form, texts as typed.
struct NFSFormFields
{
    QString server;
    QString exportPath;
    // 0 "Auto", 1 "NFSv3", 2 "NFSv4".
    int versionIndex = 0;
    bool readOnly = false;
    bool softMount = false;
    bool interruptible = false;
    // 0 "TCP", 1 "UDP".
    int protocolIndex = 0;
    QString timeout;
    QString deadTimeout;
    QString additionalOptions;

    bool operator==(const NFSFormFields& other) const = default;
};

// The rules of the NFS connection form as data.
namespace NFSConnectionForm {

struct Built
{
    std::optional<NFSConnectionConfig> config;
    QString error;
};
// Texts are trimmed of spaces and tabs. A time-out is decimal digits with
// an optional sign; any value passes to the mount.
Built buildConfig(const NFSFormFields& fields);

// The host followed directly by the export path.
QString recordName(const NFSConnectionConfig& config);

// The form a saved entry fills in, from its version in region and its
// option string in endpoint ("rw" without one). Words the form has no
// control for go to the options field.
NFSFormFields fieldsOf(const StoredCredential& record);

// The connection a saved record stands for, with its version and options.
NFSConnectionConfig savedConfig(const StoredCredential& record);

using SaveOutcome = ConnectionRecordSaving::Kept;

// Stores the connection in the list with the extras; an NFS connection has
// no password item. Blocks on the keychain; never on the GUI thread.
SaveOutcome save(const NFSConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store);

}  // namespace NFSConnectionForm
