/*
 * Scans the devices on the I/O pool, publishes the newest result and runs the eject and Trash
 * actions. The constructor fills in absent services, loads the hidden paths and watches the mount
 * table; start() then makes the default Trash, subscribes to it and begins the first scan. Mount
 * events, Trash events and changes to the hidden set all end in reloadDevicesInBackground(), which
 * numbers the scan so that runScan() can drop an outdated result. The coroutines guard themselves
 * with a QPointer, since the object may be destroyed while they wait.
 */
#include "Quillmast/model/sidebar/SidebarDevices.h"

#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/platform/FileManagerFolder.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/InotifyWatcher.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the folder cannot be listed; none when it can.
std::optional<QString> listingFailure(const QString& path)
{
    DIR* dir = ::opendir(PathCodec::encode(path).constData());
    if (!dir)
        return QString::fromLocal8Bit(std::strerror(errno));
    // readdir() returns null both at the end and on an error, and leaves errno alone at the end.
    // Without the reset an older value would pass for a failure.
    errno = 0;
    while (::readdir(dir)) { }
    // Kept before closedir(), which may overwrite errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
}

// A new user has no Trash until the first trashing; made now, the row and
// its watch are there from the start. The folders are the user's alone, as
// the desktops make them.
void makeHomeTrash(const QString& filesFolder)
{
    const QString trash = LocalPath::parent(filesFolder);
    QDir().mkpath(LocalPath::parent(trash));
    // mkdir() makes one level only, so the Trash comes before its two children. A folder already
    // there makes the call fail and keeps its mode.
    for (const QString& folder : {trash, filesFolder, trash + QStringLiteral("/info")})
        ::mkdir(PathCodec::encode(folder).constData(), 0700);
}

Alert couldNotEject(const QString& reason)
{
    Alert alert = Alert::message(AlertStyle::warning, QStringLiteral("Could not eject volume"), reason);
    AlertLetterKeys::attach(alert);
    return alert;
}

Alert trashUnreadable(const QString& reason)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Quillmast cannot show the Trash");
    alert.informativeText = QStringLiteral("The Trash folder could not be read: ") + reason;
    // The order of the buttons matters: openTrash() acts on the first one, which is also the
    // default (index 0).
    alert.addButton(QStringLiteral("Open in File Manager"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    AlertLetterKeys::attach(alert);
    return alert;
}

}  // namespace

SidebarDevices::SidebarDevices(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_trashPath(m_services.trashPath.isEmpty() ? AppPaths::trashFilesDir() : m_services.trashPath)
{
    if (!m_services.scan) {
        DeviceScanEnvironment environment = DeviceScanEnvironment::system();
        // The scan has to use the same Trash path as isTrash() and the watch. The lambda owns a
        // copy of the environment, so the pool thread reads no member.
        environment.trashPath = m_trashPath;
        m_services.scan
            = [environment](const QSet<QString>& hidden) { return DeviceScan::scan(hidden, environment); };
    }
    if (!m_services.eject)
        m_services.eject = &UDisks2Volumes::eject;
    if (!m_services.openInFileManager)
        m_services.openInFileManager = [](const QString& path) { showFolderInFileManager(path); };
    m_trashTimer.setSingleShot(true);
    m_trashTimer.setInterval(trashReloadDelayMs);
    connect(&m_trashTimer, &QTimer::timeout, this, &SidebarDevices::reloadDevicesInBackground);

    loadHiddenDevices();
    watchMounts();
    // Only the default Trash is created; a folder given in the services is used as it is.
    start(m_services.trashPath.isEmpty());
}

SidebarDevices::~SidebarDevices()
{
    // Still 0, with m_watcher null, when the object dies before start() has reached watchTrash().
    if (m_trashSubscription != 0)
        m_watcher->unsubscribe(m_trashSubscription);
    // The notifier does not own the descriptor. It goes first, so that it never watches a closed
    // one.
    if (m_mountNotifier) {
        const int fd = int(m_mountNotifier->socket());
        m_mountNotifier.reset();
        ::close(fd);
    }
}

bool SidebarDevices::isEjectableVolume(const QString& path) const
{
    return m_result.ejectable.contains(path);
}

void SidebarDevices::hideDevice(const QString& path)
{
    // The set must change before the rescan, which takes a copy of it.
    m_hidden.insert(path);
    saveHiddenDevices();
    reloadDevicesInBackground();
}

void SidebarDevices::showAllDevices()
{
    m_hidden.clear();
    saveHiddenDevices();
    reloadDevicesInBackground();
}

void SidebarDevices::reloadDevicesInBackground()
{
    // A newer generation makes the result of a scan still running stale.
    ++m_scansStarted;
    runScan(++m_generation, m_hidden);
}

void SidebarDevices::volumesChanged()
{
    reloadDevicesInBackground();
}

void SidebarDevices::scheduleTrashIconReload()
{
    if (!m_services.scheduleTrashReload) {
        // Starting a running timer restarts it: events at 0, 100 and 250 ms give one scan at 550
        // ms.
        m_trashTimer.start();
        return;
    }
    // The scheduler may hold this call longer than the object lives, hence the guarded pointer.
    m_services.scheduleTrashReload([self = QPointer<SidebarDevices>(this)] {
        if (self)
            self->reloadDevicesInBackground();
    });
}

QCoro::Task<> SidebarDevices::ejectVolume(QString path)
{
    QPointer<SidebarDevices> self(this);
    // Copied out so that the work on the pool does not reach into an object that may be gone by
    // then.
    auto eject = m_services.eject;
    auto task = onIoPool([eject, path] { return eject(path); });
    const std::optional<QString> failure = co_await task;
    if (!self)
        co_return;
    if (!failure) {
        Q_EMIT volumeEjected(path);
        co_return;
    }
    // Nothing of the object is used after this answer, so self needs no second check, unlike in
    // openTrash().
    auto answer = m_services.prompter.ask(couldNotEject(*failure));
    co_await answer;
}

QCoro::Task<> SidebarDevices::openTrash(QString path)
{
    QPointer<SidebarDevices> self(this);
    auto task = onIoPool([path] { return listingFailure(path); });
    const std::optional<QString> failure = co_await task;
    if (!self)
        co_return;
    if (!failure) {
        Q_EMIT pathChosen(path);
        co_return;
    }
    auto asked = m_services.prompter.ask(trashUnreadable(*failure));
    const AlertAnswer answer = co_await asked;
    // The object may have been destroyed while the alert was open.
    if (self && answer.response == Alert::firstButtonResponse)
        m_services.openInFileManager(path);
}

QCoro::Task<> SidebarDevices::start(bool homeTrash)
{
    if (homeTrash) {
        QPointer<SidebarDevices> self(this);
        auto made = onIoPool([trash = m_trashPath] { makeHomeTrash(trash); });
        co_await made;
        if (!self)
            co_return;
    }
    // The subscription comes before the first scan, so a change in the Trash during that scan
    // still leads to another.
    watchTrash();
    reloadDevicesInBackground();
}

void SidebarDevices::loadHiddenDevices()
{
    const QVariant stored = m_services.defaults.value(hiddenDevicesKey);
    if (stored.typeId() != QMetaType::QVariantList)
        return;
    // Collected aside first: one entry that is not a text leaves m_hidden empty, not half filled.
    QSet<QString> hidden;
    for (const QVariant& value : stored.toList()) {
        if (value.typeId() != QMetaType::QString)
            return;
        hidden.insert(value.toString());
    }
    m_hidden = hidden;
}

void SidebarDevices::saveHiddenDevices()
{
    QVariantList paths;
    for (const QString& path : std::as_const(m_hidden))
        paths.append(path);
    m_services.defaults.set(hiddenDevicesKey, paths);
}

void SidebarDevices::watchMounts()
{
    if (m_services.mountInfoPath.isEmpty())
        return;
    const int fd = ::open(PathCodec::encode(m_services.mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    // Without a descriptor there are no mount events; the other causes of a rescan still work.
    if (fd < 0)
        return;
    // The kernel marks the mount table's file with POLLPRI after each mount and unmount.
    m_mountNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Exception);
    connect(m_mountNotifier.get(), &QSocketNotifier::activated, this, &SidebarDevices::volumesChanged);
}

void SidebarDevices::watchTrash()
{
    m_watcher = m_services.watcher ? m_services.watcher : &InotifyWatcher::shared();
    // A QTimer may only be started in its own thread, so the handler does no more than queue the
    // call.
    m_trashSubscription = m_watcher->subscribe(m_trashPath, [this](const InotifyWatcher::Delivery&) {
        // Unsubscribing in the destructor waits for a running handler, and a
        // queued call to a destroyed object is dropped.
        QMetaObject::invokeMethod(this, &SidebarDevices::scheduleTrashIconReload, Qt::QueuedConnection);
    });
}

QCoro::Task<> SidebarDevices::runScan(quint64 generation, QSet<QString> hidden)
{
    QPointer<SidebarDevices> self(this);
    auto scan = m_services.scan;
    auto task = onIoPool([scan, hidden] { return scan(hidden); });
    DeviceScanResult result = co_await task;
    // If a device is hidden while scan 4 runs, m_generation becomes 5 and the result of scan 4 is
    // dropped, even when it ends last.
    if (!self || generation != m_generation)
        co_return;
    m_result = std::move(result);
    // Set before the signal, so that a slot asking isLoaded() already gets true.
    m_loaded = true;
    Q_EMIT devicesChanged();
}
