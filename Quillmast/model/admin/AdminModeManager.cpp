/*
 * Runs file operations as root through a helper reached over a socket, and holds the session's
 * admin switch. An operation resolves its paths on the I/O pool and goes to perform(), which gets
 * a channel from getHelperProxy(), installing the helper first if needed, lets accept() turn the
 * answer into success or an AdminError, and writes the audit line. The constructor starts a
 * version check that retires an old helper. A coroutine may outlive the manager, so several hold a
 * QPointer and test it after a wait before they touch members.
 */
#include "Quillmast/model/admin/AdminModeManager.h"

#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminClientRule.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/admin/AdminLog.h"
#include "Quillmast/model/admin/HelperChannel.h"
#include "Quillmast/model/admin/HelperConstants.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstdlib>

namespace {

const QString getVersionSelector = QStringLiteral("getVersionWithReply:");
const QString removeSelector = QStringLiteral("removeItemWithPath:recursive:reply:");
const QString legacyExecuteSelector = QStringLiteral("executeWithCommand:arguments:workingDirectory:reply:");

// The helper's exit codes through pkexec.
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorised = 127;

// The path travels as a CBOR byte string, not as text, so that a name that is not valid UTF-8 can
// be sent too.
QCborValue pathValue(const QString& path)
{
    return QCborValue(PathCodec::encode(path));
}

// The path as the helper gets it: the parent folder resolved as this user
// sees it, the last component as named, so that the helper's own link
// checks meet the real folders; as given when the parent does not resolve.
QString sentPath(const QString& path)
{
    // For /a/link/x, where link leads to /b, the helper gets /b/x; if x is a link itself, it is
    // not followed. The root has no parent to resolve and goes as it is.
    const QString parent = LocalPath::parent(path);
    if (parent.isEmpty() || parent == path)
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(PathCodec::encode(parent).constData(), resolved))
        return path;
    return LocalPath::child(PathCodec::decode(QByteArray(resolved)), LocalPath::lastComponent(path));
}

}  // namespace

// The outcome of one installation, shared by those who wait for it. Their shared pointers keep it
// alive after m_installation is reset, so a waiter that wakes later still finds the result.
struct AdminModeManager::Installation
{
    bool done = false;
    std::exception_ptr error;
};

AdminModePaths AdminModePaths::ofThisProgram()
{
    AdminModePaths paths;
    paths.socket = HelperConstants::socketPath;
    paths.pkexec = QStringLiteral("/usr/bin/pkexec");
    paths.client = QCoreApplication::applicationFilePath();
    // For a program in /usr/bin this gives /usr/libexec/quillmast/quillmast-helper, as cleanPath()
    // folds the "..".
    paths.shippedHelper = QDir::cleanPath(QFileInfo(paths.client).path()
                                          + QStringLiteral("/../libexec/quillmast/quillmast-helper"));
    return paths;
}

// retireHelper() asks for the removals in this order, one file at a time.
const QStringList& AdminModeManager::retiredPaths()
{
    static const QStringList paths{QStringLiteral("/etc/systemd/system/com.quillmast.helper.socket"),
                                   QStringLiteral("/etc/systemd/system/com.quillmast.helper.service"),
                                   QStringLiteral("/usr/local/libexec/com.quillmast.helper")};
    return paths;
}

AdminModeManager::AdminModeManager(AdminModeServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    m_autoExitTimer.setSingleShot(true);
    connect(&m_autoExitTimer, &QTimer::timeout, this, &AdminModeManager::autoExitTimerFired);
    // The constructor does not wait for the check; checked() tells when its outcome is known.
    checkHelperInstallation();
}

AdminModeManager::~AdminModeManager() = default;

AdminModeManager& AdminModeManager::shared()
{
    // Never deleted, so the reference stays valid until the process ends.
    static AdminModeManager* const manager = new AdminModeManager(
        {AppContext::shared(), &AdminAuditLog::shared(), AdminModePaths::ofThisProgram()});
    return *manager;
}

// --- settings ---

bool AdminModeManager::allowed(const UserDefaults& defaults)
{
    return defaults.boolValue(allowedKey).value_or(true);
}

// The setting may be stored as a real number or as an integer, so both are tried; without either
// it is 600 seconds, ten minutes. Zero or less means no automatic exit, as scheduleAutoExitTimer()
// then starts nothing.
double AdminModeManager::autoExitSeconds(const UserDefaults& defaults)
{
    if (const std::optional<double> seconds = defaults.doubleValue(autoExitSecondsKey))
        return *seconds;
    if (const std::optional<qint64> seconds = defaults.integer(autoExitSecondsKey))
        return double(*seconds);
    return 600;
}

bool AdminModeManager::allowed() const
{
    return allowed(*m_services.app.defaults);
}

// --- installation ---

bool AdminModeManager::isAvailable() const
{
    if (m_isHelperInstalled)
        return true;
    // m_canInstall keeps the first outcome, so later calls do not look at the files again, and a
    // change on the disk goes unseen while it is set.
    if (!m_canInstall) {
        const AdminModePaths& paths = m_services.paths;
        m_canInstall = QFileInfo(paths.pkexec).isExecutable() && QFileInfo(paths.shippedHelper).isExecutable()
            && clientRefusal(paths.client).isEmpty();
    }
    return *m_canInstall;
}

QString AdminModeManager::clientRefusal(const QString& path)
{
    return AdminClientRule::refusal(path);
}

// Callers who arrive while an installation runs join it instead of raising a second password
// prompt. They wait until done is set, then return or throw the stored error, so one dismissed
// prompt ends the wait for all of them.
QCoro::Task<> AdminModeManager::installHelper()
{
    if (!allowed())
        throw AdminError::authorizationFailed(disabledText);
    std::shared_ptr<Installation> installation = m_installation;
    if (!installation) {
        // It may end before it first waits, so it is held here first.
        installation = m_installation = std::make_shared<Installation>();
        runInstallation(installation);
    }
    // done is tested before the first wait, since the installation may have ended already and its
    // signal would not come again.
    while (!installation->done) {
        auto ending = qCoro(this, &AdminModeManager::installationEnded);
        co_await ending;
    }
    if (installation->error)
        std::rethrow_exception(installation->error);
}

QCoro::Task<> AdminModeManager::runInstallation(std::shared_ptr<Installation> installation)
{
    QPointer<AdminModeManager> self(this);
    // Copied, as this coroutine and the pool's job may still run when the manager is gone.
    const AdminModePaths paths = m_services.paths;
    try {
        if (!QFileInfo(paths.pkexec).isExecutable())
            throw AdminError::installationFailed(QStringLiteral("pkexec is not installed"));
        // pkexec's one prompt covers both steps: the right to install and the installing.
        auto running = onIoPool([paths] {
            return ProcessRunner::runToEnd({paths.pkexec,
                                            {paths.shippedHelper, QStringLiteral("--install"),
                                             QStringLiteral("--client"), paths.client}});
        });
        const ProcessResult result = co_await running;
        // An exit code counts only when no signal ended the process. Codes 126 and 127 are tested
        // before the general failure, so that the caller can tell a dismissed prompt and a refused
        // authorization from a broken installation.
        if (result.terminatingSignal == 0 && result.exitCode == pkexecDismissed)
            throw AdminError::userCancelled();
        if (result.terminatingSignal == 0 && result.exitCode == pkexecNotAuthorised)
            throw AdminError::authorizationFailed(QStringLiteral("Authorization failed with status: 127"));
        if (!result.succeeded()) {
            const QString why = QString::fromLocal8Bit(result.standardError).trimmed();
            throw AdminError::installationFailed(why.isEmpty() ? QStringLiteral("Unknown error") : why);
        }
    } catch (const AdminError&) {
        // Stored rather than thrown, because installHelper() does not await this coroutine; it
        // rethrows the error to the waiters.
        installation->error = std::current_exception();
    } catch (const std::exception& failure) {
        installation->error
            = std::make_exception_ptr(AdminError::installationFailed(QString::fromLocal8Bit(failure.what())));
    }
    // Set even when the manager is gone, and before the signal, so that a waiter woken by it
    // leaves its loop.
    installation->done = true;
    if (!self)
        co_return;
    // Cleared before the signal, so that a caller who tries again after a failure starts a new
    // installation instead of joining the ended one.
    m_installation.reset();
    if (!installation->error) {
        setHelperInstalled(true);
        postChange();
    }
    Q_EMIT installationEnded();
}

// --- the installation check ---

QCoro::Task<> AdminModeManager::checkHelperInstallation()
{
    QPointer<AdminModeManager> self(this);
    std::optional<QString> version;
    try {
        auto asking = getHelperVersionIfInstalled();
        version = co_await asking;
    } catch (...) {
        // No connection and an unusable answer both end here: version stays empty and the helper
        // counts as not installed.
        qCDebug(lcAdmin) << "the helper's version could not be read:"
                         << UserFacingError::ofCurrent().description;
    }
    if (!self)
        co_return;
    if (!version) {
        setHelperInstalled(false);
    } else if (isBelow(*version, insecureBelow) || isOutdatedHelper(*version)) {
        // A retired helper counts as not installed, so the next operation goes through the
        // installation and gets the current one.
        auto retiring = retireHelper(*version, isBelow(*version, insecureBelow));
        co_await retiring;
        if (!self)
            co_return;
        setHelperInstalled(false);
    } else {
        // Versions equal to or above the current one are left here. The match must be exact, so a
        // newer helper counts as not installed too.
        setHelperInstalled(*version == HelperConstants::helperVersion);
    }
    m_checked = true;
    Q_EMIT checked();
}

// Opens a channel of its own and never installs, so the check at the start raises no password
// prompt; getHelperVersion() goes through getHelperProxy() and may raise one.
QCoro::Task<QString> AdminModeManager::getHelperVersionIfInstalled()
{
    auto opening = HelperChannel::open(m_services.paths.socket);
    const std::shared_ptr<HelperChannel> channel = co_await opening;
    if (!channel)
        throw AdminError::connectionFailed();
    auto asking = channel->call(getVersionSelector, {});
    const HelperAnswer answer = co_await asking;
    if (answer.kind != HelperAnswer::Kind::replied || !answer.values.at(0).isString())
        throw AdminError::connectionFailed();
    co_return answer.values.at(0).toString();
}

QCoro::Task<> AdminModeManager::retireHelper(QString version, bool insecure)
{
    // Taken before the first wait, so the audit line at the end needs no member of a manager that
    // may be gone by then.
    AdminAuditLog* const audit = m_services.audit;
    auto opening = HelperChannel::open(m_services.paths.socket);
    const std::shared_ptr<HelperChannel> channel = co_await opening;
    QStringList removed;
    // Without a channel nothing is removed and the audit line holds the version alone; otherwise
    // it also lists the paths whose removal the helper confirmed.
    for (const QString& path : retiredPaths()) {
        if (!channel)
            break;
        auto removing = channel->call(removeSelector, {pathValue(path), false});
        const HelperAnswer answer = co_await removing;
        if (answer.kind == HelperAnswer::Kind::replied && answer.values.at(0).isTrue())
            removed.append(path);
    }
    // An insecure helper also unloads its own socket; no one waits for it.
    if (insecure && channel)
        channel->send(legacyExecuteSelector,
                      {QStringLiteral("/usr/bin/systemctl"),
                       QCborArray{QStringLiteral("disable"), QStringLiteral("--now"),
                                  QStringLiteral("com.quillmast.helper.socket")},
                       QCborValue(QCborValue::Null)});
    audit->record(retireOperation, QStringList{version} + removed, AdminAuditLog::Outcome::ok());
}

bool AdminModeManager::isBelow(const QString& version, const QString& other)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < version.size() && j < other.size()) {
        if (version.at(i).isDigit() && other.at(j).isDigit()) {
            const qsizetype runStart = i;
            const qsizetype otherStart = j;
            while (i < version.size() && version.at(i).isDigit())
                ++i;
            while (j < other.size() && other.at(j).isDigit())
                ++j;
            QStringView run = QStringView(version).mid(runStart, i - runStart);
            QStringView otherRun = QStringView(other).mid(otherStart, j - otherStart);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit, so nothing is converted that could overflow. 1.02 and 1.2
            // count as equal; a lone 0 stays.
            while (run.size() > 1 && run.front() == QLatin1Char('0'))
                run = run.mid(1);
            while (otherRun.size() > 1 && otherRun.front() == QLatin1Char('0'))
                otherRun = otherRun.mid(1);
            if (run.size() != otherRun.size())
                return run.size() < otherRun.size();
            if (const int order = run.compare(otherRun); order != 0)
                return order < 0;
            continue;
        }
        if (version.at(i) != other.at(j))
            return version.at(i) < other.at(j);
        ++i;
        ++j;
    }
    return i == version.size() && j < other.size();
}

// Old but not insecure: if the insecure bound were 1.2 and the current version 1.5, 1.3 would be
// outdated, but 1.1 and 1.5 would not.
bool AdminModeManager::isOutdatedHelper(const QString& version)
{
    return !isBelow(version, insecureBelow) && isBelow(version, HelperConstants::helperVersion);
}

QCoro::Task<QString> AdminModeManager::getHelperVersion()
{
    auto connecting = getHelperProxy();
    const std::shared_ptr<HelperChannel> channel = co_await connecting;
    auto asking = channel->call(getVersionSelector, {});
    const HelperAnswer answer = co_await asking;
    if (answer.kind != HelperAnswer::Kind::replied || !answer.values.at(0).isString())
        throw AdminError::connectionFailed();
    co_return answer.values.at(0).toString();
}

// --- the connection ---

QCoro::Task<std::shared_ptr<HelperChannel>> AdminModeManager::getHelperProxy()
{
    QPointer<AdminModeManager> self(this);
    if (!allowed())
        throw AdminError::authorizationFailed(disabledText);
    if (!m_isHelperInstalled) {
        auto installing = installHelper();
        co_await installing;
        if (!self)
            throw AdminError::connectionFailed();
    }
    // Counts as activity even when an open channel is reused, so the time to the automatic exit
    // runs from the latest request.
    noteAdminActivity();
    if (m_channel && m_channel->isAlive())
        co_return m_channel;
    auto opening = HelperChannel::open(m_services.paths.socket);
    const std::shared_ptr<HelperChannel> channel = co_await opening;
    if (!channel)
        throw AdminError::connectionFailed();
    // The caller gets the channel even when the manager is gone; keeping it for the next request
    // is what needs the manager.
    if (self) {
        m_channel = channel;
        // Two callers may each open a channel while none is kept yet, and the later one then
        // replaces the earlier. Comparing the pointers stops the earlier channel's closing from
        // dropping the later one.
        connect(channel.get(), &HelperChannel::closed, this, [this, gone = channel.get()] {
            if (m_channel.get() == gone)
                m_channel.reset();
        });
    }
    co_return channel;
}

// --- operations ---

void AdminModeManager::accept(const HelperAnswer& answer, const QString& failureText)
{
    // A reply carries a success flag and, after a failure, perhaps a text; failureText stands in
    // when there is none. A refusal marked "dismissed" becomes a cancel and "denied" an
    // authorization failure, while another one fails the operation with the helper's message.
    switch (answer.kind) {
    case HelperAnswer::Kind::replied:
        if (answer.values.at(0).isTrue())
            return;
        throw AdminError::operationFailed(answer.values.at(1).isString() ? answer.values.at(1).toString()
                                                                         : failureText);
    case HelperAnswer::Kind::refused:
        if (answer.refusal == QLatin1String("dismissed"))
            throw AdminError::userCancelled();
        if (answer.refusal == QLatin1String("denied"))
            throw AdminError::authorizationFailed(answer.message);
        throw AdminError::operationFailed(answer.message);
    case HelperAnswer::Kind::closed: throw AdminError::connectionFailed();
    }
}

QCoro::Task<> AdminModeManager::perform(Request request)
{
    AdminAuditLog* const audit = m_services.audit;
    auto connecting = getHelperProxy();
    const std::shared_ptr<HelperChannel> channel = co_await connecting;
    auto calling = channel->call(request.selector, request.arguments);
    const HelperAnswer answer = co_await calling;
    // Errors from getHelperProxy() are thrown above this block and leave no audit line, as nothing
    // was asked of the helper. A call that was refused, failed or cut off by a closed channel is
    // recorded with its error, and the error goes on to the caller.
    try {
        accept(answer, request.failureText);
    } catch (const AdminError& failure) {
        audit->record(request.op, request.auditArgs, AdminAuditLog::Outcome::err(failure.errorDescription()));
        throw;
    }
    audit->record(request.op, request.auditArgs, AdminAuditLog::Outcome::ok());
}

QCoro::Task<> AdminModeManager::copyItem(QString source, QString destination, bool overwrite)
{
    // realpath() may wait for the disk, so the paths are resolved on the I/O pool. The resolved
    // pair goes both to the helper and to the audit line, so the log names what the helper was
    // asked for.
    auto resolving
        = onIoPool([source, destination] { return std::pair(sentPath(source), sentPath(destination)); });
    const auto [from, to] = co_await resolving;
    auto performing = perform({QStringLiteral("copy"),
                               QStringLiteral("copyItemWithSource:destination:overwrite:reply:"),
                               {pathValue(from), pathValue(to), overwrite},
                               QStringLiteral("Copy failed"),
                               {from, to}});
    co_await performing;
}

QCoro::Task<> AdminModeManager::moveItem(QString source, QString destination, bool overwrite)
{
    auto resolving
        = onIoPool([source, destination] { return std::pair(sentPath(source), sentPath(destination)); });
    const auto [from, to] = co_await resolving;
    auto performing = perform({QStringLiteral("move"),
                               QStringLiteral("moveItemWithSource:destination:overwrite:reply:"),
                               {pathValue(from), pathValue(to), overwrite},
                               QStringLiteral("Move failed"),
                               {from, to}});
    co_await performing;
}

QCoro::Task<> AdminModeManager::removeItem(QString path)
{
    auto resolving = onIoPool([path] { return sentPath(path); });
    const QString sent = co_await resolving;
    // Sent with recursive on, so a folder goes with its content; retireHelper() uses the same
    // selector with it off.
    auto performing = perform({QStringLiteral("remove"),
                               removeSelector,
                               {pathValue(sent), true},
                               QStringLiteral("Remove failed"),
                               {sent}});
    co_await performing;
}

QCoro::Task<> AdminModeManager::createDirectory(QString path)
{
    auto resolving = onIoPool([path] { return sentPath(path); });
    const QString sent = co_await resolving;
    auto performing = perform({QStringLiteral("mkdir"),
                               QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
                               {pathValue(sent), 0755, true},
                               QStringLiteral("Create directory failed"),
                               {sent}});
    co_await performing;
}

QCoro::Task<> AdminModeManager::createSymlink(QString source, QString destination)
{
    // The link's content stays exactly as given; only where it goes is resolved.
    auto resolving = onIoPool([destination] { return sentPath(destination); });
    const QString sent = co_await resolving;
    // The audit line gets the same two values as the helper: the source as given and the
    // destination as resolved.
    auto performing = perform({QStringLiteral("symlink"),
                               QStringLiteral("createSymlinkWithSource:destination:reply:"),
                               {pathValue(source), pathValue(sent)},
                               QStringLiteral("Create symlink failed"),
                               {source, sent}});
    co_await performing;
}

QCoro::Task<> AdminModeManager::chown(QString path, QString owner, bool recursive)
{
    auto resolving = onIoPool([path] { return sentPath(path); });
    const QString sent = co_await resolving;
    const auto [uid, gid] = ownerIds(owner);
    // The audit arguments keep three places: for owner 1000:100 without recursion the last one is
    // empty, and the joined text ends in the separator after 1000:100.
    auto performing = perform({QStringLiteral("chown"),
                               QStringLiteral("chownWithPath:uid:gid:recursive:reply:"),
                               {pathValue(sent), qint64(uid), qint64(gid), recursive},
                               QStringLiteral("Chown failed"),
                               {sent, QStringLiteral("%1:%2").arg(uid).arg(gid),
                                recursive ? QStringLiteral("recursive") : QString()}});
    co_await performing;
}

QCoro::Task<> AdminModeManager::chmod(QString path, QString permissions, bool recursive)
{
    auto resolving = onIoPool([path] { return sentPath(path); });
    const QString sent = co_await resolving;
    const quint16 mode = permissionBits(permissions);
    // The mode travels as a number and is logged as four octal digits: "755" is sent as 493 and
    // logged as 0755.
    auto performing = perform({QStringLiteral("chmod"),
                               QStringLiteral("chmodWithPath:permissions:recursive:reply:"),
                               {pathValue(sent), qint64(mode), recursive},
                               QStringLiteral("Chmod failed"),
                               {sent, QString::asprintf("%04o", unsigned(mode)),
                                recursive ? QStringLiteral("recursive") : QString()}});
    co_await performing;
}

// "1000:100" gives {1000, 100}. Names are not looked up: a piece that is missing, is not made of
// digits alone or does not fit 32 bits reads as 0.
std::pair<quint32, quint32> AdminModeManager::ownerIds(const QString& owner)
{
    const QStringList pieces = owner.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto id = [&pieces](qsizetype index) -> quint32 {
        if (index >= pieces.size())
            return 0;
        bool ok = false;
        const quint32 value = pieces.at(index).toUInt(&ok, 10);
        // toUInt takes a sign and spaces; a decimal id has digits alone.
        const bool digitsOnly = std::all_of(pieces.at(index).begin(), pieces.at(index).end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        return ok && digitsOnly ? value : 0;
    };
    return {id(0), id(1)};
}

// Reads octal text digit by digit: "755" goes from 7 to 7 * 8 + 5 = 61 and to 61 * 8 + 5 = 493,
// which is 0755. Empty text, or a character other than 0 to 7 after the optional sign, gives the
// fallback.
quint16 AdminModeManager::permissionBits(const QString& text)
{
    constexpr quint16 fallback = 0644;
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+'))) {
        digits = digits.mid(1);
    } else if (digits.startsWith(QLatin1Char('-'))) {
        digits = digits.mid(1);
        negative = true;
    }
    if (digits.isEmpty())
        return fallback;
    quint32 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('7'))
            return fallback;
        value = value * 8 + quint32(c.unicode() - '0');
        // 0177777 is 65535, the largest quint16. Testing after each digit keeps value small, so
        // that a long text cannot overflow it unnoticed.
        if (value > 0177777)
            return fallback;
    }
    // A minus sign is accepted with zero alone: "-0" gives 0, while "-755" gives 0644.
    return negative && value != 0 ? fallback : quint16(value);
}

// --- the session switch ---

QCoro::Task<> AdminModeManager::setAlwaysUseAdmin(bool on)
{
    QPointer<AdminModeManager> self(this);
    // Comes before the switch moves, so a failed or dismissed installation throws and leaves the
    // switch as it was.
    if (on && !m_isHelperInstalled) {
        auto installing = installHelper();
        co_await installing;
        if (!self)
            co_return;
    }
    setSwitch(on);
    // Applies also when the switch was on already: setSwitch() then does nothing, but the time
    // starts anew.
    if (on)
        scheduleAutoExitTimer();
    else
        m_autoExitTimer.stop();
    postChange();
}

void AdminModeManager::noteAdminActivity()
{
    if (m_alwaysUseAdminForSession)
        scheduleAutoExitTimer();
}

void AdminModeManager::scheduleAutoExitTimer()
{
    // Stopped first, so that a setting changed to zero or less leaves no earlier run behind.
    // Otherwise the seconds become milliseconds, 600 to 600000, capped at INT_MAX because the
    // timer takes an int.
    m_autoExitTimer.stop();
    const double seconds = autoExitSeconds(*m_services.app.defaults);
    if (seconds > 0)
        m_autoExitTimer.start(int(std::min(seconds * 1000.0, double(INT_MAX))));
}

void AdminModeManager::autoExitTimerFired()
{
    if (!m_alwaysUseAdminForSession)
        return;
    setSwitch(false);
    postChange();
}

void AdminModeManager::setHelperInstalled(bool installed)
{
    // The signal is emitted on a real change alone, so a check that confirms the known state stays
    // silent.
    if (installed == m_isHelperInstalled)
        return;
    m_isHelperInstalled = installed;
    Q_EMIT isHelperInstalledChanged();
}

void AdminModeManager::setSwitch(bool on)
{
    if (on == m_alwaysUseAdminForSession)
        return;
    m_alwaysUseAdminForSession = on;
    Q_EMIT alwaysUseAdminForSessionChanged();
}

void AdminModeManager::postChange()
{
    // The context may come without a notification center; the change is then not posted, while the
    // signals above still go out.
    if (m_services.app.notifications)
        m_services.app.notifications->post(adminModeDidChangeNotification);
}
