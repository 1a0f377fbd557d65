#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "TessalCore/webdav/WebDAVConnectionConfig.h"

#include <QString>

#include <optional>

class KeychainConnectionStore;
struct ConnectionExtras;

// The values of the WebDAV connection form, texts as typed.
struct WebDAVFormFields
{
    QString url;
    QString username;
    QString password;
    bool useDigestAuth = false;
};

// The rules of the WebDAV connection form as data: what a connection is
// made of, and what a saved one keeps.
namespace WebDAVConnectionForm {

// The configuration to connect with, or the message that says what is wrong.
struct Built
{
    std::optional<WebDAVConnectionConfig> config;
    QString error;
};
// URL and user are trimmed of spaces and tabs, the password is used as
// typed and none is sent when it is empty. The URL must be http or https.
Built buildConfig(const WebDAVFormFields& fields);

// The record a connection is saved as: "user@host", the URL's host (the
// whole URL without one), its port (443 for https, else 80, without one),
// the flavour in privateKeyPath and the URL as typed in endpoint, so that a
// base path or an https port other than 443 comes back as it was.
StoredCredential record(const WebDAVConnectionConfig& config);

// The host a connection reaches, for messages.
QString host(const WebDAVConnectionConfig& config);

using SaveOutcome = ConnectionRecordSaving::Kept;

// Stores the connection as a new saved connection with the extras; a
// connection without a user name is not saved. Blocks on the keychain;
// never on the GUI thread.
SaveOutcome save(const WebDAVConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store);

}  // namespace WebDAVConnectionForm
