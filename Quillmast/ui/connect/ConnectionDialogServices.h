#pragma once

#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/ui/connect/ProviderMakers.h"

#include <QString>

#include <functional>
#include <memory>

class DropboxProvider;
class GoogleDriveProvider;
class KeychainConnectionStore;
class NotificationCenter;
class OneDriveProvider;
class SFTPProvider;
class FTPProvider;
class TessalProvider;
class UserDefaults;
class UserPrompter;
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
    // Where a change of the saved connections is announced.
    NotificationCenter* notifications = nullptr;
    // Asks before a delete and tells of a save that failed. Required.
    UserPrompter* prompter = nullptr;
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
    // Where the FTP dialog records each host's file-name encoding; the shared ones when null.
    UserDefaults* defaults = nullptr;
    // A new provider for a saved connection; PaneManager::makeProvider when empty.
    std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)> makeProvider;

    // What a dialog's session takes from these; the ssh configuration is the dialog's to add.
    ConnectionSessionServices sessionServices() const { return {connections, notifications, {}}; }

    // Posted by the dialogs' sessions after a saved connection was added or changed.
    static inline const QString& connectionsDidChange = ConnectionSession::connectionsDidChange;
};
