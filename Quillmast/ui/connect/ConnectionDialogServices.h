#pragma once

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/ui/connect/ProviderMakers.h"

#include <QString>

#include <functional>
#include <memory>

class DropboxProvider;
class GoogleDriveProvider;
class KeychainConnectionStore;
class OneDriveProvider;
class SFTPProvider;
class FTPProvider;
class TessalProvider;
struct DropboxConnectionConfig;
struct FTPConnectionConfig;
struct GoogleDriveConnectionConfig;
struct OneDriveConnectionConfig;
struct SFTPConnectionConfig;
struct StoredCredential;

// What the connection dialogs take from the application; tests pass their own.
struct ConnectionDialogServices
{
    // Where connections are saved; the dialogs offer none without one.
    KeychainConnectionStore* connections = nullptr;
    // The window's: its prompter asks before a delete and tells of a save
    // that failed, its center hears of a change of the saved connections and
    // its defaults keep the FTP dialog's file-name encoding of each host.
    // Required by the dialogs that ask; without one nothing is announced and
    // the shared defaults are used.
    const WindowContext* context = nullptr;
    // The wait before a status message clears; a timer when empty.
    Pause pause;
    // The user's ssh client configuration; ~/.ssh/config when empty.
    QString sshConfigPath;
    // A new SFTP provider rooted at "~"; the plain one when empty.
    std::function<std::shared_ptr<SFTPProvider>(const SFTPConnectionConfig&)> makeSFTPProvider;
    // A new FTP provider rooted at "/"; the plain one when empty.
    std::function<std::shared_ptr<FTPProvider>(const FTPConnectionConfig&)> makeFTPProvider;
    // The providers of the dialogs built on SavedConnectionDialog; the plain ones when empty.
    ProviderMakers providerMakers;
    // New cloud drive providers for interface mode; the plain ones when empty.
    std::function<std::shared_ptr<GoogleDriveProvider>(const GoogleDriveConnectionConfig&)>
        makeGoogleDriveProvider;
    std::function<std::shared_ptr<OneDriveProvider>(const OneDriveConnectionConfig&)> makeOneDriveProvider;
    std::function<std::shared_ptr<DropboxProvider>(const DropboxConnectionConfig&)> makeDropboxProvider;
    // A new provider for a saved connection; PaneManager::makeProvider when empty.
    std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)> makeProvider;

    // What a dialog's session takes from these; the ssh configuration is the dialog's to add.
    ConnectionSessionServices sessionServices() const { return {connections, context, {}}; }
    // The context's; null without one.
    UserPrompter* prompter() const { return context ? context->prompter : nullptr; }
    UserDefaults* defaults() const { return context ? context->defaults : nullptr; }

    // Posted by the dialogs' sessions after a saved connection was added or changed.
    static inline const QString& connectionsDidChange = ConnectionSession::connectionsDidChange;
};
