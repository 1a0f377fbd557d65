#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct Alert;
class CommandRegistry;
class DualPaneController;
class UserPrompter;

// Go ▸ Cloud Services: the local sync folder of Google Drive, Dropbox or
// OneDrive shown in the active pane, on the disk as it is (no cloud
// connection); "… Not Available" when the folder cannot be found. Each
// looks first where the clients keep it on the other desktop platform
// (harmless here), then where the Linux clients and GNOME Online Accounts
// put it. GUI thread only; the folders are looked for on the I/O pool.
class CloudFolderShortcuts : public QObject
{
    Q_OBJECT

public:
    enum class Service { googleDrive, dropbox, oneDrive };

    CloudFolderShortcuts(DualPaneController& panes, UserPrompter& prompter, QObject* parent = nullptr);

    // goGoogleDrive, goDropbox and goOneDrive.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> go(Service service);

    // The service's sync folder below home (GVfs's mounts under runtimeDir
    // for Google Drive), or none. Blocking: reads the folders.
    static std::optional<QString> findFolder(Service service, const QString& home, const QString& runtimeDir);
    static QString serviceName(Service service);
    // The alert's second sentence: where this desktop gets the folder.
    static QString howToGet(Service service);
    // Application-modal, as it tells of the application, not of a window.
    static Alert notAvailableAlert(Service service);

private:
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
};
