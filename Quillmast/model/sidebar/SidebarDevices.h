#pragma once

#include "Quillmast/model/sidebar/DeviceScan.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class InotifyWatcher;
class UserDefaults;
class UserPrompter;

// The source of the sidebar's Devices section: the drives under the user's
// mount roots with their free space, "/" and the Trash, kept current and
// acted on. The item model shows items() with freeSpace() and an eject
// button where isEjectableVolume(); it is told of every change by
// devicesChanged().
//
// Every scan runs on the I/O pool (the first one too: a hung network mount
// must not freeze the start) and only the newest scan's result is applied.
// Rescans follow mount changes (POLLPRI on /proc/self/mountinfo), the
// application becoming active (the window calls volumesChanged() on
// QGuiApplication::applicationStateChanged to active), hiding and showing
// devices, and changes in the Trash, which are gathered for 0.3 s so a burst
// of trashings costs one scan.
//
// Choosing the Trash row goes through openTrash(); every other device row
// is a plain folder for the active pane. GUI thread only.
class SidebarDevices : public QObject
{
    Q_OBJECT

public:
    static inline const QString hiddenDevicesKey = QStringLiteral("sidebarHiddenDevices");
    // 300 ms after the last Trash event: moving many items to the Trash is one rescan.
    static constexpr int trashReloadDelayMs = 300;

    struct Services
    {
        UserDefaults& defaults;
        UserPrompter& prompter;
        // Watches the Trash folder; the process's shared watcher when null.
        InotifyWatcher* watcher = nullptr;
        // The scan run on the I/O pool; DeviceScan over the real system when empty.
        std::function<DeviceScanResult(const QSet<QString>& hidden)> scan;
        // The Trash folder; AppPaths::trashFilesDir() when empty, made
        // (with its Trash) on the I/O pool when missing.
        QString trashPath;
        // The file whose POLLPRI tells of mount changes; none watched when empty.
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        // Runs work once after trashReloadDelayMs; a later call replaces a
        // pending one. A single-shot QTimer when empty.
        std::function<void(std::function<void()>)> scheduleTrashReload;
        // Unmounts and ejects, blocking, on the I/O pool; returns the
        // failure's reason. UDisks2Volumes::eject when empty.
        std::function<std::optional<QString>(const QString& path)> eject;
        // Shows a folder in the desktop's file manager; org.freedesktop.FileManager1 when empty.
        std::function<void(const QString& path)> openInFileManager;
    };

    explicit SidebarDevices(Services services, QObject* parent = nullptr);
    ~SidebarDevices() override;

    // The rows of the last applied scan; empty until the first one ends.
    const QList<SidebarItemType::Device>& items() const { return m_result.items; }
    // Path -> free-space note, for the rows that have one.
    const QHash<QString, QString>& freeSpace() const { return m_result.freeSpace; }
    bool isEjectableVolume(const QString& path) const;
    // Whether the first scan has been applied.
    bool isLoaded() const { return m_loaded; }

    const QString& trashPath() const { return m_trashPath; }
    bool isTrash(const QString& path) const { return path == m_trashPath; }

    // Paths the user removed from the sidebar, kept in "sidebarHiddenDevices".
    const QSet<QString>& hiddenDevicePaths() const { return m_hidden; }
    // Hides the row of path, saves the whole set and rescans.
    void hideDevice(const QString& path);
    // Hides nothing any more, saves an empty list and rescans.
    void showAllDevices();

    // Scans on the I/O pool; a scan still running has its result dropped.
    void reloadDevicesInBackground();
    // A mount changed or the application became active.
    void volumesChanged();
    // Something changed in the Trash: rescan after the delay.
    void scheduleTrashIconReload();

    // Unmounts and ejects the volume at path through UDisks2. On success
    // emits volumeEjected(path) (the panes on it go home; the row leaves
    // with the rescan the unmount causes); on failure shows "Could not eject
    // volume" with the reason and changes nothing.
    QCoro::Task<> ejectVolume(QString path);

    // Emits pathChosen(path) when the Trash folder can be listed; otherwise
    // explains why not, offering to show it in the desktop's file manager.
    QCoro::Task<> openTrash(QString path);

    // The number of scans started (for tests of the coalescing).
    int scansStarted() const { return m_scansStarted; }

Q_SIGNALS:
    // items(), freeSpace() or the ejectable set were replaced.
    void devicesChanged();
    // The active pane is to show path (the readable Trash).
    void pathChosen(const QString& path);
    // The volume at path was ejected.
    void volumeEjected(const QString& path);

private:
    QCoro::Task<> start(bool homeTrash);
    void loadHiddenDevices();
    void saveHiddenDevices();
    void watchMounts();
    void watchTrash();
    QCoro::Task<> runScan(quint64 generation, QSet<QString> hidden);

    Services m_services;
    QString m_trashPath;
    QSet<QString> m_hidden;
    DeviceScanResult m_result;
    bool m_loaded = false;
    quint64 m_generation = 0;
    int m_scansStarted = 0;
    std::unique_ptr<QSocketNotifier> m_mountNotifier;
    InotifyWatcher* m_watcher = nullptr;
    quint64 m_trashSubscription = 0;
    QTimer m_trashTimer;
};
