#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/rackspace/RackspaceConnectionConfig.h"

#include <QList>
#include <QString>

#include <optional>

class KeychainConnectionStore;
struct ConnectionExtras;

// The values of the Rackspace connection form, texts as typed.
struct RackspaceFormFields
{
    QString username;
    QString apiKey;
    // The place of the chosen region in RackspaceConnectionForm::regions().
    int region = 0;
    QString container;
};

// The rules of the Rackspace Cloud Files connection form as data.
namespace RackspaceConnectionForm {

struct Region
{
    QString title;
    QString code;
};
// The regions the form offers, Dallas first.
const QList<Region>& regions();
// The place of a stored region code, whatever its case; 0 (Dallas) for an
// absent or unknown one.
int regionIndex(const std::optional<QString>& code);

struct Built
{
    std::optional<RackspaceConnectionConfig> config;
    QString error;
};
// User and container are trimmed of spaces and tabs; the API key is used as
// typed, blanks and all.
Built buildConfig(const RackspaceFormFields& fields);

// "user@REGION/container".
QString recordName(const RackspaceConnectionConfig& config);

using SaveOutcome = ConnectionRecordSaving::Kept;

// Stores the connection, with its API key as the secret, as a new saved
// connection with the extras. Blocks on the keychain; never on the GUI thread.
SaveOutcome save(const RackspaceConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store);

}  // namespace RackspaceConnectionForm
