#pragma once

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class KeychainConnectionStore;

// The texts of the SFTP connection form, as typed.
struct SFTPFormFields
{
    QString nickname;
    QString host;
    QString port = QStringLiteral("22");
    QString username;
    QString password;
    QString privateKey;
    QString initialPath;
    QString jumpHost;
    QString jumpPort = QStringLiteral("22");
    QString jumpUsername;
    QString jumpKey;
};

// The rules of the SFTP connection form as data: what a connection is made
// of, and how a connection that succeeded is saved.
namespace SFTPConnectionForm {

// The configuration to connect with, or the message that says what is missing.
struct Built
{
    std::optional<SFTPConnectionConfig> config;
    QString error;
};
// Host, user and key fields are trimmed of spaces and tabs, the password
// is used as typed, a port that is no number is 22.
Built buildConfig(const SFTPFormFields& fields);

// What a successful connection saves: the form's values, the connection
// selected in the list when there is one, and whether to keep it.
struct SaveRequest
{
    SFTPFormFields fields;
    std::optional<QUuid> selectedId;
    QList<StoredCredential> savedCredentials;
    ConnectionExtras extras;
    bool persist = true;
};

// The record is never absent: the pane keeps it, saved or not.
using SaveOutcome = ConnectionRecordSaving::Outcome;

// Builds the record and, when asked, stores it: a new connection is
// added, a selected one updated in place (an empty password keeps the
// stored one). Blocks on the keychain; never on the GUI thread.
SaveOutcome save(const SaveRequest& request, KeychainConnectionStore* store);

}  // namespace SFTPConnectionForm
