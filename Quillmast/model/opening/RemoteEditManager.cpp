/*
 * Runs edit sessions from download to upload. editRemote and resume each append a Session to
 * m_sessions and start the timer; poll compares file dates and hands copies with a newer date to
 * uploadIfChanged, which hashes the content and passes real changes on to upload. Downloads,
 * hashing and server calls run through onIoPool, and the session takes their results after the
 * await. The upload coroutines hold their Session by shared_ptr and watch the manager through a
 * QPointer, so cleanup can clear the list while one of them is suspended.
 */
#include "Quillmast/model/opening/RemoteEditManager.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/opening/ContentDigest.h"
#include "Quillmast/model/opening/KeptRemoteEdits.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/opening/RemoteEditRegistry.h"
#include "TessalCore/core/ByteStream.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/SafeFileWriter.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoreApplication>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

struct RemoteEditManager::Session
{
    QString remotePath;
    QString name;
    QString folder;
    QString copyPath;
    std::shared_ptr<TessalProvider> provider;
    std::optional<RemoteEditRecord::Connection> connection;
    // The copy's modification time as last seen, in ns.
    qint64 lastModified = 0;
    // The content the server holds as far as this session knows.
    QByteArray serverDigest;
    // The baseline upload compares with a fresh stat; any difference in existence, size or date
    // leads to a question first.
    ServerState server;
    // Set from the start of hashing until upload has ended, its questions included. poll skips the
    // session meanwhile, so two uploads of one copy do not overlap.
    bool uploading = false;
    // The copy holds changes the server does not have.
    bool pending = false;
};

namespace {

// None when the copy has no status, for instance while an editor replaces it; poll then leaves the
// session for a later pass.
std::optional<qint64> modificationTime(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(path);
    return status ? std::optional(status->modifiedNs) : std::nullopt;
}

// Used for the activity's total alone, so 0 for an unreadable file does no more than misstate the
// progress.
qint64 fileSize(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(path);
    return status ? status->size : 0;
}

// A disconnect made by the pane that showed the file must not strand its edit.
void reconnect(TessalProvider& provider)
{
    if (!provider.isConnected())
        provider.connect();
}

// The copy's content in bounded pieces, for a streamed write.
class CopySource
{
public:
    explicit CopySource(const QString& path)
        : m_path(path)
        , m_fd(open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // When the constructor throws, the destructor does not run, so close is not called on a
        // negative descriptor.
        if (m_fd < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, path));
    }
    ~CopySource() { close(m_fd); }
    CopySource(const CopySource&) = delete;
    CopySource& operator=(const CopySource&) = delete;

    // Hands out the next piece, at most chunkBytes long; at the end of the file read gives 0 and
    // the piece comes back empty.
    QByteArray next()
    {
        QByteArray piece(ByteStream::chunkBytes, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = read(m_fd, piece.data(), std::size_t(piece.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw TessalError::unknown(PlatformError::fromErrno(errno, m_path));
            // The buffer starts uninitialized, so it is cut to what was read: a read of 10 bytes
            // gives a piece of 10, without the garbage behind it.
            piece.resize(got);
            return piece;
        }
    }

private:
    QString m_path;
    int m_fd;
};

// Beside the copy, replaced whole: a later run reads either the old record or the new one.
void saveRecord(const RemoteEditRecord& record, const QString& folder)
{
    SafeFileWriter::write(RemoteEditRecord::pathFor(folder), record.toJson(), true);
}

}  // namespace

// m_registry is bound from m_services, not from the moved-from parameter, so m_services has to
// stay declared before it in the class.
RemoteEditManager::RemoteEditManager(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registry(m_services.registry ? *m_services.registry : RemoteEditRegistry::shared())
{
    m_registry.add(this);
    if (!m_services.activities)
        m_services.activities = &ActivityManager::shared();
    if (!m_services.notifications)
        m_services.notifications = &NotificationCenter::defaultCenter();
    m_timer.setInterval(m_services.pollInterval);
    // The task is dropped, but a QCoro task starts at once and runs on without its handle. A pass
    // can therefore begin while an earlier one still waits for uploads; the uploading flag keeps
    // them apart.
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &RemoteEditManager::cleanup);
}

RemoteEditManager::~RemoteEditManager()
{
    // Leaves the registry first, so mayQuit of another window finds no dangling pointer. cleanup
    // may have run at aboutToQuit already; it then finds an empty list.
    m_registry.remove(this);
    cleanup();
}

// digest and server are passed in because editRemote and upload write the record before the
// session itself has taken these values.
RemoteEditRecord RemoteEditManager::recordOf(const Session& session, const QByteArray& digest,
                                             const ServerState& server)
{
    RemoteEditRecord record;
    record.remotePath = session.remotePath;
    // The name on the disk, not session.name: resume rebuilds the copy's path as folder, slash and
    // this name.
    record.name = PathComponents::last(session.copyPath);
    record.connection = session.connection;
    record.digest = digest;
    record.serverExists = server.exists;
    record.serverSize = server.size;
    record.serverModified = server.modificationDate;
    record.run = RemoteEditRecord::currentRun();
    return record;
}

// A missing file is a state of its own, not a failure. A file opened as {true, 120, date} and
// removed since gives {false, 0, {}}, which differs and makes upload ask. Other errors go on to
// the caller.
RemoteEditManager::ServerState RemoteEditManager::serverState(TessalProvider& provider, const QString& path)
{
    try {
        const FileItem item = provider.stat(path);
        return {true, item.size(), item.modificationDate()};
    } catch (const TessalError& error) {
        if (error.kind() != TessalError::Kind::notFound)
            throw;
        return {false, 0, {}};
    }
}

QCoro::Task<QString> RemoteEditManager::editRemote(FileItem item, std::shared_ptr<TessalProvider> provider,
                                                   std::optional<RemoteEditRecord::Connection> connection)
{
    auto session = std::make_shared<Session>();
    session->remotePath = item.path();
    session->name = item.name();
    session->provider = provider;
    session->connection = std::move(connection);
    // Copy and record are both on the disk before the session joins m_sessions, so a throw in here
    // leaves no session behind.
    auto copying = onIoPool([provider, item, session, editFolder = m_services.opening.editFolder] {
        reconnect(*provider);
        PrivateCopy copy = PrivateCopy::makeIn(*provider, item, OpeningServices::remoteEditFolder(editFolder),
                                               std::nullopt);
        ServerState state;
        try {
            state = serverState(*provider, item.path());
        } catch (const TessalError&) {
            // Without a fresh look, the listing's word is what the server held.
            state = {true, copy.size, item.modificationDate()};
        }
        // recordOf needs the copy's path, so a local duplicate gets it; the shared session is
        // filled in after the await.
        Session described = *session;
        described.copyPath = copy.path;
        try {
            saveRecord(recordOf(described, copy.digest, state), copy.folder);
        } catch (...) {
            // A copy no later run could send back is not made at all.
            PrivateCopy::removeFolder(copy.folder);
            throw;
        }
        return std::make_pair(std::move(copy), state);
    });
    auto [copy, state] = co_await copying;
    session->folder = copy.folder;
    session->copyPath = copy.path;
    // The baseline for poll. If the date can't be read, 0 makes the next readable date count as
    // newer; the digest then tells whether anything really changed.
    session->lastModified = modificationTime(copy.path).value_or(0);
    session->serverDigest = copy.digest;
    session->server = state;
    m_sessions.push_back(session);
    // poll stops the timer once it finds no sessions, so each new session has to make sure it
    // runs.
    if (!m_timer.isActive())
        m_timer.start();
    co_return copy.path;
}

QCoro::Task<bool> RemoteEditManager::resume(QString folder, RemoteEditRecord record,
                                            std::shared_ptr<TessalProvider> provider)
{
    auto session = std::make_shared<Session>();
    session->remotePath = record.remotePath;
    session->name = record.name;
    session->folder = folder;
    session->copyPath = folder + QLatin1Char('/') + record.name;
    session->provider = std::move(provider);
    session->connection = record.connection;
    session->lastModified = modificationTime(session->copyPath).value_or(0);
    // What the server held, not what the copy holds now, so edits made before the earlier run
    // ended show up as a difference.
    session->serverDigest = record.digest;
    session->server = {record.serverExists, record.serverSize, record.serverModified};
    // Assumed unsent until shown otherwise: if the copy can't be hashed, uploadIfChanged returns
    // early and this flag still keeps the copy from being removed.
    session->pending = true;
    m_sessions.push_back(session);
    if (!m_timer.isActive())
        m_timer.start();
    auto uploading = uploadIfChanged(session);
    co_await uploading;
    // Also true when nothing had to be sent because the copy's digest equals the recorded one.
    co_return !session->pending;
}

QCoro::Task<> RemoteEditManager::poll()
{
    if (m_sessions.empty()) {
        m_timer.stop();
        co_return;
    }
    std::vector<QCoro::Task<>> checks;
    // Walks a duplicate of the list, so the loop stays valid if m_sessions changes while an upload
    // is being started.
    for (const std::shared_ptr<Session>& session : std::vector(m_sessions)) {
        // lastModified stays as it is here, so a save during an upload isn't lost: with 100 on
        // record and a save at 150, the first pass after the upload still sees 150 > 100.
        if (session->uploading)
            continue;
        const std::optional<qint64> modified = modificationTime(session->copyPath);
        if (!modified || *modified <= session->lastModified)
            continue;
        // Taken over before the outcome is known, so a declined or failed upload isn't started
        // again on every pass but waits for a newer save.
        session->lastModified = *modified;
        // Each check starts running here; the loop below merely waits, so uploads of several
        // copies go on side by side.
        checks.push_back(uploadIfChanged(session));
    }
    for (QCoro::Task<>& check : checks)
        co_await check;
}

QCoro::Task<> RemoteEditManager::uploadIfChanged(std::shared_ptr<Session> session)
{
    QPointer<RemoteEditManager> self(this);
    // Set before the first await, so it already holds when poll gets the task back.
    session->uploading = true;
    QByteArray digest;
    try {
        auto digesting = onIoPool([path = session->copyPath] { return ContentDigest::ofFile(path); });
        digest = co_await digesting;
    } catch (const TessalError&) {
        // Unreadable for now (an editor replacing it): the next newer date tries again.
        session->uploading = false;
        co_return;
    }
    if (!self)
        co_return;
    // The date moved but the content is what the server holds, as after saving without a change,
    // or after undoing an edit whose upload had failed. That also settles an older pending flag.
    if (digest == session->serverDigest) {
        session->pending = false;
        session->uploading = false;
        co_return;
    }
    // Raised before the attempt and cleared by upload on success, so every way of not sending
    // leaves the copy marked as unsent.
    session->pending = true;
    auto uploading = upload(session, digest);
    co_await uploading;
    session->uploading = false;
}

// Answers whether the copy reached the server.
QCoro::Task<bool> RemoteEditManager::upload(std::shared_ptr<Session> session, QByteArray digest)
{
    // Looks at the server, asks if it changed, writes, then records the new state. Each await is
    // followed by a check of self, since the manager may be gone by then and m_services with it.
    QPointer<RemoteEditManager> self(this);
    const std::shared_ptr<TessalProvider> provider = session->provider;
    const QString remotePath = session->remotePath;
    std::exception_ptr failure;
    std::optional<ServerState> now;
    try {
        auto looking = onIoPool([provider, remotePath] {
            reconnect(*provider);
            return serverState(*provider, remotePath);
        });
        now = co_await looking;
    } catch (...) {
        // Kept rather than thrown, so a failed look skips the write but ends in the same activity,
        // signal and retry question as a failed write.
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // With a size of 120 on record and 135 on the server now, the user is asked; after a failed
    // look now is empty and the question is skipped.
    if (now && *now != session->server) {
        auto asking = ask(serverChangedAlert(session->name));
        const AlertAnswer answer = co_await asking;
        if (!self || answer.response != Alert::firstButtonResponse)
            co_return false;
    }

    // Begun after the question, so a declined upload leaves no activity behind.
    const QUuid activity = m_services.activities->startActivity(QStringLiteral("Upload"),
                                                                PathComponents::last(session->copyPath),
                                                                remotePath, 1, fileSize(session->copyPath));
    if (!failure) {
        try {
            // The job gets its own duplicate of the session, so it shares no fields with code that
            // changes the session meanwhile.
            auto writing = onIoPool([provider, remotePath, digest, session = *session] {
                reconnect(*provider);
                CopySource source(session.copyPath);
                provider->writeStream(
                    remotePath, [&source] { return source.next(); }, true);
                // Our own write changes the server's size and date. Without this second look, the
                // next save would take that for someone else's change.
                const ServerState written = serverState(*provider, remotePath);
                try {
                    saveRecord(recordOf(session, digest, written), session.folder);
                } catch (const TessalError& error) {
                    // Sent all the same; a later run only asks once more.
                    qWarning("%s", qUtf8Printable(error.errorDescription()));
                }
                return written;
            });
            now = co_await writing;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return false;
    if (failure) {
        const QString reason = UserFacingError::of(failure).description;
        m_services.activities->failActivity(activity, reason);
        // Sent for each failed try, before the user answers; a retry that works then sends its own
        // signal with true.
        Q_EMIT uploadEnded(remotePath, false);
        auto asking = ask(uploadFailedAlert(session->name, reason));
        const AlertAnswer answer = co_await asking;
        if (!self || answer.response != Alert::firstButtonResponse)
            co_return false;
        // The retry starts again with a look at the server, so a change made while the question
        // was open is noticed too.
        auto retrying = upload(session, digest);
        co_return co_await retrying;
    }
    // The session takes the new baseline here, after a successful write; until then the old one
    // stays for the next comparison.
    session->serverDigest = digest;
    session->server = *now;
    session->pending = false;
    m_services.activities->updateProgress(activity, PathComponents::last(session->copyPath), 1, now->size);
    m_services.activities->completeActivity(activity);
    m_services.notifications->post(remoteFileDidUpload, nullptr, {{QStringLiteral("path"), remotePath}});
    Q_EMIT uploadEnded(remotePath, true);
    co_return true;
}

QCoro::Task<AlertAnswer> RemoteEditManager::ask(Alert alert)
{
    alert.parentWindow = m_services.opening.context->window;
    auto asking = m_services.opening.context->prompter->ask(std::move(alert));
    co_return co_await asking;
}

int RemoteEditManager::pendingUploadCount() const
{
    return int(pendingNames().size());
}

QStringList RemoteEditManager::pendingNames() const
{
    QStringList names;
    for (const std::shared_ptr<Session>& session : m_sessions) {
        if (holdsUnsentChanges(*session))
            names.append(session->name);
    }
    return names;
}

QString RemoteEditManager::keptFolder() const
{
    // Where the copies already are: no disk is asked on the GUI thread.
    for (const std::shared_ptr<Session>& session : m_sessions) {
        // The first unsent session stands for all: the answer is the folder that holds its private
        // folder.
        if (holdsUnsentChanges(*session))
            return LocalPath::parent(session->folder);
    }
    return {};
}

// The file date is read afresh, so a save the timer hasn't reached yet counts as well. If the copy
// is gone, the two flags alone decide.
bool RemoteEditManager::holdsUnsentChanges(const Session& session)
{
    const std::optional<qint64> modified = modificationTime(session.copyPath);
    return session.uploading || session.pending || (modified && *modified > session.lastModified);
}

QCoro::Task<bool> RemoteEditManager::mayQuit()
{
    QStringList names;
    QString folder;
    // Covers this manager too, as its constructor registered it. Nothing is awaited inside the
    // loop, so the pointers stay valid throughout.
    for (const RemoteEditManager* manager : m_registry.managers()) {
        const QStringList pending = manager->pendingNames();
        if (!pending.isEmpty() && folder.isEmpty())
            folder = manager->keptFolder();
        names += pending;
    }
    if (names.isEmpty())
        co_return true;
    auto asking = ask(quitAlert(names, folder));
    const AlertAnswer answer = co_await asking;
    // The second button, Quit Anyway in quitAlert; any other answer keeps the program running. The
    // order of the buttons there has to match.
    co_return answer.response == Alert::firstButtonResponse + 1;
}

void RemoteEditManager::cleanup()
{
    // A session that is still uploading counts as unsent, so its folder isn't removed under a
    // running upload, and the coroutine's own shared_ptr outlives the clear below.
    m_timer.stop();
    for (const std::shared_ptr<Session>& session : m_sessions) {
        // A copy with changes the server lacks is the only place they
        // exist: it stays with its record, and the next launch offers it.
        if (!holdsUnsentChanges(*session))
            KeptRemoteEdits::remove(session->folder);
    }
    m_sessions.clear();
}

Alert RemoteEditManager::serverChangedAlert(const QString& name)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("%1 Changed on the Server").arg(DisplayName::quoted(name));
    alert.informativeText = QStringLiteral(
        "The file on the server was changed or removed after you opened it for editing. Uploading your "
        "version replaces what is there now.");
    // upload takes the first button as consent, so this one has to stay first; the default is the
    // second, which replaces nothing.
    alert.addButton(QStringLiteral("Upload Anyway"));
    alert.addButton(QStringLiteral("Don't Upload"));
    alert.defaultButton = 1;
    return alert;
}

Alert RemoteEditManager::uploadFailedAlert(const QString& name, const QString& reason)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Couldn't Upload %1").arg(DisplayName::quoted(name));
    alert.informativeText = reason
        + QStringLiteral("\n\nYour changes are kept in the local copy; saving it again uploads them again.");
    alert.addButton(QStringLiteral("Try Again"));
    alert.addButton(QStringLiteral("OK"));
    alert.defaultButton = 0;
    return alert;
}

Alert RemoteEditManager::quitAlert(const QStringList& names, const QString& folder)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(DisplayName::quoted(name));
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = names.size() == 1
        ? QStringLiteral("An edited file hasn't been uploaded")
        : QStringLiteral("%1 edited files haven't been uploaded").arg(names.size());
    // Both arguments go into one arg call, so a file name that itself contains %2 isn't mistaken
    // for the place of the folder.
    alert.informativeText
        = QStringLiteral("%1: their changes are not on the server yet. Quillmast keeps the local copies in "
                         "%2 when it quits and offers to upload them at the next start.")
              .arg(quoted.join(QStringLiteral(", ")), DisplayName::quoted(folder));
    alert.addButton(QStringLiteral("Don't Quit"));
    alert.addButton(QStringLiteral("Quit Anyway"));
    alert.defaultButton = 0;
    return alert;
}
