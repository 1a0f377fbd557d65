#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QList>
#include <QString>

#include <memory>

class TessalProvider;

// What the application does differently for one kind of saved connection.
// A new kind is a row here, its form, its dialog and its provider.
struct ConnectionKind
{
    // The record fields a connection opened from a sidebar entry's settings
    // takes from them beyond host, port, user name and password; the
    // nickname comes with the password, from the saved record.
    enum SettingsField {
        nicknameField = 1,
        privateKeyPathField = 2,
        bucketField = 4,
        regionField = 8,
        endpointField = 16,
    };
    // Whether a tab restored without its secret may ask for one.
    enum class RestoreSecret { asked, askedWithoutKeyFile, neverAsked };
    // The pane header badge's colour.
    enum class BadgeHue { blue, teal, orange, indigo, purple, green, red };

    StoredCredential::CredentialType type;
    // The kind as people name it ("Google Drive").
    QString name;
    // A new, unconnected provider of a saved record; it reads no keychain and
    // touches no network. Null for a kind whose provider has not landed.
    std::shared_ptr<TessalProvider> (*makeProvider)(const StoredCredential& credential);
    // SettingsField flags.
    int settingsFields;
    RestoreSecret restoreSecret;
    // What the kind calls its secret when asking for it ("API key").
    QString secretName;
    // The sidebar's symbol for a saved connection of the kind.
    QString sidebarSymbol;
    QString badgeGlyph;
    BadgeHue badgeHue;
    // The stored raw name of the command whose dialog connects to the kind,
    // and the group of the Go menu's Connect entries it stands in.
    QString connectCommand;
    int menuGroup;
    // Removes what connections of the kind left in the temporary folder in
    // earlier runs; null for a kind that leaves nothing there. Any thread.
    void (*removeStaleTempFiles)();
};

namespace ConnectionKinds {

// Every kind, in the order of the Go menu's Connect entries.
const QList<ConnectionKind>& all();
const ConnectionKind& of(StoredCredential::CredentialType type);
// The kind of a raw type name ("webdav"); null when there is none.
const ConnectionKind* ofRaw(const QString& raw);
// Runs each kind's removeStaleTempFiles; any thread.
void removeStaleTempFiles();
// The kind a pane header badge's key shows: its name or its raw type name
// in upper case ("GOOGLE DRIVE", "GOOGLEDRIVE"); null when there is none.
const ConnectionKind* ofBadgeKey(const QString& key);

}  // namespace ConnectionKinds
