/*
 * Mounts SMB, AFP and NFS shares by running gio and remembers what it mounted. Each mount call
 * builds an address, mountThroughGio() runs gio and asks for the share's local folder, and track()
 * enters the result in m_activeMounts, which m_mutex guards. A second store, m_record, holds the
 * addresses of our own mounts, so that a later run can recognise and unmount them. Adopted mounts
 * are only tracked: dropping one never runs gio. The gio runs block the caller and happen without
 * the mutex held.
 */
#include "Quillmast/model/mounts/MountManager.h"

#include "Quillmast/model/mounts/GioAddress.h"
#include "Quillmast/model/mounts/GioOutput.h"
#include "Quillmast/model/mounts/GioPromptAnswerer.h"
#include "Quillmast/model/mounts/MountError.h"
#include "Quillmast/model/mounts/SystemShareMounts.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/mount/MountOptionWords.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const QString kSmbCategory = QStringLiteral("smb");

// gio runs with untranslated labels and messages, and writes paths as their
// UTF-8 bytes (in the plain C locale it would turn every non-ASCII letter of
// a share's folder into "?").
ProcessRequest gioRequest(const QString& gio, QStringList arguments, std::chrono::milliseconds limit)
{
    ProcessRequest request;
    request.program = gio;
    request.arguments = std::move(arguments);
    // LANGUAGE is emptied as well because gettext can prefer it over the locale, and GioOutput
    // looks for English text such as "not mounted".
    request.environment
        = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}, {QStringLiteral("LANGUAGE"), QString()}};
    request.timeout = limit;
    return request;
}

// Why gio failed on address in one line. Given up at a login asked again,
// gio says nothing of its own: the login was refused.
QString failureReason(const ProcessResult& result, const QString& address)
{
    // gio's own line wins even when the login was asked twice; the refused login is only the
    // fallback.
    if (const std::optional<QString> line = GioOutput::failureLine(result.standardError, address))
        return *line;
    if (GioOutput::askedForLoginAgain(result.standardOutput))
        return QStringLiteral("the server refused the user name or password");
    return QStringLiteral("Unknown error");
}

// Words for a run that ended in an exception and so left no output to read; failureReason() covers
// runs that did finish.
QString runFailure(const TessalError& error)
{
    if (error.kind() == TessalError::Kind::timeout)
        return QStringLiteral("timed out");
    return error.errorDescription();
}

// GVfs takes no mount options: a request whose meaning depends on one fails
// rather than mounting with less protection than asked for.
void refuseUnheeded(const QStringList& words)
{
    // Throws before gio is started, so a refused request leaves nothing mounted.
    if (words.contains(QStringLiteral("sessionencrypt")) || words.contains(QStringLiteral("shareencrypt")))
        throw MountError::mountFailed(QStringLiteral("SMB encryption cannot be requested through GVfs"));
    if (words.contains(QStringLiteral("ro")))
        throw MountError::mountFailed(QStringLiteral("a read-only mount cannot be requested through GVfs"));
}

// A path realpath cannot resolve, such as one that no longer exists, comes back unchanged, so it
// can still be compared as text.
QString resolved(const QString& path)
{
    char buffer[PATH_MAX];
    if (::realpath(PathCodec::encode(path).constData(), buffer) == nullptr)
        return path;
    return PathCodec::decode(QByteArray(buffer));
}

QByteArray readMountInfo(const QString& path)
{
    // A file that cannot be opened gives empty bytes instead of failing the mount.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs `gio mount -u` on each address, giving up once deadline has passed;
// what is no longer mounted leaves the record.
void unmountAll(const QStringList& addresses, const QString& gio, std::chrono::milliseconds unmountLimit,
                SteadyClock::time_point deadline, OwnMountRecord& record)
{
    for (const QString& address : addresses) {
        // One deadline covers the whole list, and each run gets the smaller of the time left and
        // its own limit: with 3 s left and a limit of 10 s, gio gets 3 s. Addresses not reached
        // stay in the record.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left <= 0ms)
            return;
        try {
            const ProcessResult result = ProcessRunner::run(gioRequest(
                gio, {QStringLiteral("mount"), QStringLiteral("-u"), address}, std::min(left, unmountLimit)));
            // Already gone counts as done. After any other failure the address stays in the
            // record, where takeOwnAddresses() finds it again.
            if (result.succeeded() || GioOutput::saysNotMounted(result.standardError))
                record.remove(address);
        } catch (const TessalError&) {
            // Left mounted; the next one is tried all the same.
        }
    }
}

}  // namespace

std::shared_ptr<MountManager> MountManager::shared()
{
    static const std::shared_ptr<MountManager> instance = std::make_shared<MountManager>(Services());
    return instance;
}

MountManager::MountManager(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_record(std::make_shared<OwnMountRecord>(m_services.recordPath))
{
    // Without an application object there is no quit signal to connect to, and unmounting is left
    // to explicit calls.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &MountManager::applicationWillQuit);
}

MountManager::~MountManager() = default;

QString MountManager::mountSMB(const QString& host, const QString& share, const QString& username,
                               const std::optional<QString>& password, const std::optional<QString>& domain,
                               bool softMount, bool disableCache, const std::optional<QString>& encryption,
                               const std::optional<QString>& additionalOptions)
{
    QStringList words;
    if (softMount)
        words << QStringLiteral("soft");
    if (disableCache)
        words << QStringLiteral("nodatacache") << QStringLiteral("nomdatacache");
    // The encryption choice joins the same list as the typed options, so refuseUnheeded() catches
    // it from either source.
    if (encryption)
        words << *encryption;
    words += MountOptionWords::split(additionalOptions);
    // Must come before the search for a system mount: otherwise an encrypted request could be
    // answered with an existing mount.
    refuseUnheeded(words);

    const QString logName = QStringLiteral("//") + host + QLatin1Char('/') + share;
    if (!words.isEmpty())
        log(QStringLiteral("gio mount takes no mount options; left out for ") + logName + QStringLiteral(": ")
            + words.join(QLatin1Char(',')));
    // Guest means the name "guest" in any letter case and no password or an empty one. "Guest"
    // with a password is an ordinary login and keeps its spelling and domain.
    const bool guest = username.toLower() == QLatin1String("guest") && password.value_or(QString()).isEmpty();
    const QString user = guest ? QStringLiteral("guest") : username;
    const QString displayURL
        = QStringLiteral("smb://") + user + QLatin1Char('@') + host + QLatin1Char('/') + share;
    const QString address = GioAddress::smb(host, share, user, guest ? std::nullopt : domain);

    // A share the system has mounted already is used where it is, without running gio, and is
    // tracked as adopted so that unmount() only forgets it.
    const std::optional<QString> system
        = SystemShareMounts::find(readMountInfo(m_services.mountInfoPath), host, share);
    if (system) {
        log(QStringLiteral("reusing existing mount for ") + logName + QStringLiteral(" at ") + *system);
        return track(MountType::smb, *system, displayURL, address, true);
    }
    GioMount mount{MountType::smb, address, displayURL, {}, guest, logName};
    // The keys must equal the labels promptLabel() reads from gio. A missing domain or password
    // becomes an empty text, which is sent as an empty line.
    mount.answers = {{QStringLiteral("User"), user},
                     {QStringLiteral("Domain"), domain.value_or(QString())},
                     {QStringLiteral("Password"), password.value_or(QString())}};
    return mountThroughGio(mount);
}

QString MountManager::mountAFP(const QString& host, const QString& volume, const QString& username,
                               const std::optional<QString>& password)
{
    // The empty last field is logName, which keeps mountThroughGio() from logging; only SMB mounts
    // fill it.
    GioMount mount{
        MountType::afp,
        GioAddress::afp(host, volume, username),
        QStringLiteral("afp://") + username + QLatin1Char('@') + host + QLatin1Char('/') + volume,
        {{QStringLiteral("User"), username}, {QStringLiteral("Password"), password.value_or(QString())}},
        false,
        {}};
    return mountThroughGio(mount);
}

QString MountManager::mountNFS(const QString& host, const QString& exportPath,
                               std::optional<int> /*nfsVersion*/, bool /*readOnly*/, bool /*softMount*/,
                               bool /*interruptible*/, const QString& /*transportProtocol*/,
                               std::optional<int> /*timeout*/, std::optional<int> /*deadTimeout*/,
                               const std::optional<QString>& additionalOptions)
{
    // Only the words whose meaning GVfs cannot give matter: the rest are left
    // out. A read-only connection mounts as any other, and its provider
    // refuses every change; "ro" typed among the options has no such guard.
    refuseUnheeded(MountOptionWords::split(additionalOptions));
    // No answers are given, so a prompt would get an empty line.
    GioMount mount{MountType::nfs,
                   GioAddress::nfs(host, exportPath),
                   QStringLiteral("nfs://") + host + exportPath,
                   {},
                   false,
                   {}};
    return mountThroughGio(mount);
}

// Runs gio up to three times in turn: to mount, to ask for the folder, and to undo the mount if
// there is no folder. Nothing is recorded or tracked until the folder is known, so a throw leaves
// both stores as they were.
QString MountManager::mountThroughGio(const GioMount& mount)
{
    QStringList arguments{QStringLiteral("mount")};
    if (mount.anonymous)
        arguments << QStringLiteral("-a");
    arguments << mount.address;
    ProcessRequest request = gioRequest(m_services.gio, arguments, m_services.mountLimit);
    request.reply = GioPromptAnswerer(mount.answers);
    ProcessResult result;
    try {
        result = ProcessRunner::run(request);
    } catch (const TessalError& error) {
        throw MountError::mountFailed(runFailure(error));
    }
    // gio reports "already mounted" as a failure, yet the share is usable, so this case goes on to
    // the folder lookup.
    const bool mountedElsewhere = !result.succeeded() && GioOutput::saysAlreadyMounted(result.standardError);
    if (!result.succeeded() && !mountedElsewhere) {
        const QString details = QString::fromUtf8(result.standardError).trimmed();
        if (!mount.logName.isEmpty())
            log(QStringLiteral("gio mount failed for ") + mount.logName + QStringLiteral(": ") + details);
        throw MountError::mountFailed(failureReason(result, mount.address), details);
    }
    const std::optional<QString> path = localPathOf(mount.address);
    if (!path) {
        // Undoes only a mount this call made; one that was there before is left alone. The outcome
        // of the undo is ignored because the missing folder is the error to report.
        if (!mountedElsewhere) {
            try {
                ProcessRunner::run(gioRequest(m_services.gio,
                                              {QStringLiteral("mount"), QStringLiteral("-u"), mount.address},
                                              m_services.unmountLimit));
            } catch (const TessalError&) {
                // Mounted but unreachable as a folder: nothing more to do.
            }
        }
        throw MountError::mountFailed(
            QStringLiteral("GVfs gave the share no local folder (is gvfs-fuse installed and running?)"));
    }
    if (mountedElsewhere) {
        // Mounted by an earlier run that ended before unmounting it: still ours.
        const bool ours = m_record->contains(mount.address);
        if (!mount.logName.isEmpty())
            log((ours ? QStringLiteral("taking back own mount of ")
                      : QStringLiteral("reusing existing mount for "))
                + mount.logName + QStringLiteral(" at ") + *path);
        // Being in the record decides ownership: a recorded address is tracked as ours and will be
        // unmounted, any other is adopted.
        return track(mount.type, *path, mount.displayURL, mount.address, !ours);
    }
    // Added only for a mount gio has just made; the address stays until an unmount takes it out.
    m_record->add(mount.address);
    if (!mount.logName.isEmpty())
        log(QStringLiteral("mounted ") + mount.logName + QStringLiteral(" at ") + *path);
    return track(mount.type, *path, mount.displayURL, mount.address, false);
}

// Every call adds an entry under a fresh id, so a share mounted twice has two entries with the
// same address; takeOwnAddresses() folds them into one.
QString MountManager::track(MountType type, const QString& mountPoint, const QString& displayURL,
                            const QString& address, bool adopted)
{
    MountInfo info;
    info.id = MountInfo::newID(type);
    info.type = type;
    info.mountPoint = mountPoint;
    info.displayURL = displayURL;
    info.address = address;
    info.adopted = adopted;
    record(info);
    return mountPoint;
}

// A failed run, a timeout and output without a usable path all give nothing; the caller cannot
// tell them apart.
std::optional<QString> MountManager::localPathOf(const QString& address)
{
    try {
        const ProcessResult result = ProcessRunner::run(
            gioRequest(m_services.gio, {QStringLiteral("info"), address}, m_services.mountLimit));
        if (!result.succeeded())
            return std::nullopt;
        return GioOutput::localPath(result.standardOutput);
    } catch (const TessalError&) {
        return std::nullopt;
    }
}

void MountManager::unmount(const QString& mountPoint)
{
    const std::optional<MountInfo> info = findMount(mountPoint);
    if (!info)
        throw MountError::notMounted(mountPoint);
    // An adopted mount skips gio and only leaves the table. For our own, each throw comes before
    // the removals, so a failed unmount stays tracked and can be tried again.
    if (!info->adopted) {
        ProcessResult result;
        try {
            result = ProcessRunner::run(
                gioRequest(m_services.gio, {QStringLiteral("mount"), QStringLiteral("-u"), info->address},
                           m_services.unmountLimit));
        } catch (const TessalError& error) {
            throw MountError::unmountFailed(runFailure(error));
        }
        if (!result.succeeded() && !GioOutput::saysNotMounted(result.standardError))
            throw MountError::unmountFailed(failureReason(result, info->address),
                                            QString::fromUtf8(result.standardError).trimmed());
        m_record->remove(info->address);
    }
    remove(info->id);
}

// Unlike unmount(), an unknown path is silently accepted, and the exit status of the forced run is
// not examined: once it returns, the address leaves the record and the entry the table.
void MountManager::forceUnmount(const QString& mountPoint)
{
    const std::optional<MountInfo> info = findMount(mountPoint);
    if (info && !info->adopted) {
        ProcessRunner::runToEnd(gioRequest(
            m_services.gio,
            {QStringLiteral("mount"), QStringLiteral("-u"), QStringLiteral("--force"), info->address},
            m_services.unmountLimit));
        m_record->remove(info->address);
    }
    if (info)
        remove(info->id);
}

QList<MountInfo> MountManager::allMounts() const
{
    // The list is a copy, so callers can walk it and touch the file system without holding the
    // lock.
    QMutexLocker lock(&m_mutex);
    return m_activeMounts.values();
}

std::optional<MountInfo> MountManager::mountInfo(const QString& path) const
{
    return findMount(path);
}

bool MountManager::isMounted(const QString& path) const
{
    return findMount(path).has_value();
}

// The table is emptied first, so mounts that fail to unmount are no longer listed but remain in
// the record. The shared deadline allows one limit more than there are addresses: three at 10 s
// get 40 s, so even the last starts with at least 20 s left.
void MountManager::cleanupAllMounts()
{
    const QStringList addresses = takeOwnAddresses();
    // Each unmount gets its full limit.
    unmountAll(addresses, m_services.gio, m_services.unmountLimit,
               SteadyClock::now() + m_services.unmountLimit * (addresses.size() + 1), *m_record);
}

void MountManager::applicationWillQuit()
{
    const QStringList addresses = takeOwnAddresses();
    if (addresses.isEmpty())
        return;
    // Taken once and shared by the worker and the wait below, so quitting is held up for about
    // quitLimit at most.
    const auto deadline = SteadyClock::now() + m_services.quitLimit;
    // Captures copies and a shared pointer to the record, not this: a detached worker may still be
    // running when the manager is gone.
    std::packaged_task<void()> cleanup(
        [addresses, gio = m_services.gio, limit = m_services.unmountLimit, deadline, record = m_record] {
            unmountAll(addresses, gio, limit, deadline, *record);
        });
    // The future has to be taken before the task is moved into the thread.
    std::future<void> done = cleanup.get_future();
    std::thread worker(std::move(cleanup));
    // Either branch is needed, since destroying a thread that is neither joined nor detached ends
    // the program.
    if (done.wait_until(deadline) == std::future_status::ready)
        worker.join();
    else
        worker.detach();
}

// Empties the table and returns each address of ours once. Adopted mounts are dropped from the
// table without being returned, so they stay mounted.
QStringList MountManager::takeOwnAddresses()
{
    QStringList addresses;
    {
        QMutexLocker lock(&m_mutex);
        for (const MountInfo& info : std::as_const(m_activeMounts)) {
            if (!info.adopted && !addresses.contains(info.address))
                addresses << info.address;
        }
        m_activeMounts.clear();
    }
    // Adds addresses that are recorded but not in the table, such as those left by an earlier run.
    // The inner block has released the mutex by now.
    for (const QString& address : m_record->addresses()) {
        if (!addresses.contains(address))
            addresses << address;
    }
    return addresses;
}

std::optional<MountInfo> MountManager::findMount(const QString& path) const
{
    // Works on a copy because resolving links reads the file system. Exact matches are tried on
    // all entries first, which spares that work in the plain case.
    const QList<MountInfo> mounts = allMounts();
    for (const MountInfo& info : mounts) {
        if (info.mountPoint == path)
            return info;
    }
    // Providers pass the point with its links resolved.
    const QString resolvedPath = resolved(path);
    for (const MountInfo& info : mounts) {
        if (resolved(info.mountPoint) == resolvedPath)
            return info;
    }
    return std::nullopt;
}

void MountManager::record(const MountInfo& info)
{
    // Takes the lock itself, as remove() does, so neither may be called with m_mutex held.
    QMutexLocker lock(&m_mutex);
    m_activeMounts.insert(info.id, info);
}

void MountManager::remove(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    m_activeMounts.remove(id);
}

void MountManager::log(const QString& message)
{
    DiagnosticLog& target = m_services.log ? *m_services.log : DiagnosticLog::shared();
    target.log(kSmbCategory, message);
}
