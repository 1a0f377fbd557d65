#pragma once

#include "Quillmast/model/mounts/MountInfo.h"
#include "Quillmast/model/mounts/OwnMountRecord.h"
#include "TessalCore/mount/MountManagerProtocol.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

class DiagnosticLog;
struct ProcessResult;

// Mounts SMB, AFP and NFS shares as the user through GVfs (`gio mount`),
// each into the folder gvfs-fuse shows it in, and keeps a table of what it
// mounted or adopted. Passwords reach gio only on its standard input, when
// it asks. Shares someone else mounted are used but never unmounted. What
// it mounts stays in a record until unmounted, so a share an earlier,
// killed run mounted is known as its own: when the application quits, it
// unmounts every share in the record, adopted this run or not.
//
// The mount operations block and run on worker threads; the table is
// guarded by a mutex, and no tool runs while it is held.
class MountManager : public QObject, public MountManagerProtocol
{
    Q_OBJECT

public:
    struct Services
    {
        // The gio program: a path, or a name looked up in PATH.
        QString gio = QStringLiteral("gio");
        // The kernel's mount table, for shares the system mounted.
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        std::chrono::milliseconds mountLimit = std::chrono::seconds(60);
        std::chrono::milliseconds unmountLimit = std::chrono::seconds(30);
        // How long quitting waits for the unmounts in all.
        std::chrono::milliseconds quitLimit = std::chrono::seconds(5);
        // The file that records the shares mounted and not yet unmounted.
        QString recordPath = OwnMountRecord::defaultPath();
        // Null: the process-wide diagnostic log.
        DiagnosticLog* log = nullptr;
    };

    // The application's manager, made on first use on the GUI thread.
    static std::shared_ptr<MountManager> shared();

    explicit MountManager(Services services, QObject* parent = nullptr);
    ~MountManager() override;

    QString mountSMB(const QString& host, const QString& share, const QString& username,
                     const std::optional<QString>& password, const std::optional<QString>& domain,
                     bool softMount, bool disableCache, const std::optional<QString>& encryption,
                     const std::optional<QString>& additionalOptions) override;
    QString mountAFP(const QString& host, const QString& volume, const QString& username,
                     const std::optional<QString>& password) override;
    QString mountNFS(const QString& host, const QString& exportPath, std::optional<int> nfsVersion,
                     bool readOnly, bool softMount, bool interruptible, const QString& transportProtocol,
                     std::optional<int> timeout, std::optional<int> deadTimeout,
                     const std::optional<QString>& additionalOptions) override;
    // Unmounts a share this manager mounted (an adopted one is only
    // forgotten). Throws MountError notMounted for a path it does not know,
    // unmountFailed when gio fails, keeping the record.
    void unmount(const QString& mountPoint) override;
    // As unmount, with gio's --force, whatever gio answers.
    void forceUnmount(const QString& mountPoint);

    QList<MountInfo> allMounts() const;
    std::optional<MountInfo> mountInfo(const QString& path) const;
    bool isMounted(const QString& path) const;

    // Unmounts every share this manager or an earlier run mounted, one after
    // the other, and forgets every mount. Blocking; what fails to unmount
    // stays in the record.
    void cleanupAllMounts();

public Q_SLOTS:
    // The cleanup off the GUI thread, waited for at most quitLimit; what is
    // still mounted then stays mounted.
    void applicationWillQuit();

private:
    struct GioMount
    {
        MountType type;
        QString address;
        QString displayURL;
        QHash<QString, QString> answers;
        bool anonymous = false;
        // "//host/share" for SMB's log lines; empty: no log lines.
        QString logName;
    };

    QString mountThroughGio(const GioMount& mount);
    // Keeps a mount in the table: one someone else mounted (adopted) is never unmounted.
    QString track(MountType type, const QString& mountPoint, const QString& displayURL,
                  const QString& address, bool adopted);
    std::optional<QString> localPathOf(const QString& address);
    std::optional<MountInfo> findMount(const QString& path) const;
    void record(const MountInfo& info);
    void remove(const QString& id);
    void log(const QString& message);
    // The addresses to unmount at the end: own mounts and the record's.
    QStringList takeOwnAddresses();

    Services m_services;
    const std::shared_ptr<OwnMountRecord> m_record;
    mutable QMutex m_mutex;
    QHash<QString, MountInfo> m_activeMounts;
};
