#pragma once

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/ftp/FTPConnectionConfig.h"

#include <QString>

#include <optional>

class KeychainConnectionStore;

// The values of the FTP connection form, texts as typed.
struct FTPFormFields
{
    QString host;
    QString port = QStringLiteral("21");
    bool anonymous = false;
    QString username;
    QString password;
    bool useTLS = false;
    QString initialPath;
};

// The rules of the FTP connection form as data: what a connection is made
// of, and what a connection keeps, saved or not.
namespace FTPConnectionForm {

// The login of an anonymous connection and of the records it saves.
inline const QString anonymousUser = QStringLiteral("anonymous");

enum class Field { host, port };

// The configuration to connect with, or the field the user must correct.
struct Built
{
    std::optional<FTPConnectionConfig> config;
    std::optional<Field> rejected;
    // The folder to open first; none when the field is blank.
    std::optional<QString> initialPath;
};
// Host, port, user and folder are trimmed of white space and line breaks;
// the password is used as typed, and none is sent for an anonymous login.
// A blank host is rejected, so is a port that is no decimal number from 1
// to 65535; a blank port is 21.
Built buildConfig(const FTPFormFields& fields);

struct SaveRequest
{
    FTPFormFields fields;
    ConnectionExtras extras;
    // "Save connection to Keychain".
    bool persist = false;
};

struct SaveOutcome
{
    // What the pane keeps: the saved record, else an unsaved one when the
    // form names a start folder or an extra, else none.
    std::optional<StoredCredential> record;
    bool stored = false;
    // Why storing failed; the connection still goes ahead.
    QString failure;
};

// Stores a new record when asked: every Connect with the box ticked adds
// one, under "user@host". fields must have passed buildConfig. Blocks on
// the keychain; never on the GUI thread.
SaveOutcome save(const SaveRequest& request, KeychainConnectionStore* store);

}  // namespace FTPConnectionForm
