/*
 * Offers a remote server as a file provider by running ssh commands, sftp batches or requests to
 * the SFTP subsystem through one SFTPSession. connect() probes the server and sets
 * m_shellExecWorks, which most operations consult to choose between a shell command and an SFTP
 * route with the same purpose. m_findPrintf is a second switch: once the server's find turns out
 * to lack -printf, listing and stat use the subsystem even in shell mode. Subsystem calls share
 * one pattern: queue requests with callbacks that fill local variables, call serve(), then read
 * those variables.
 */
#include "TessalCore/sftp/SFTPProvider.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/SafeFileWriter.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/FindRecordReader.h"
#include "TessalCore/sftp/PrivateTempFile.h"
#include "TessalCore/sftp/RemoteEntry.h"
#include "TessalCore/sftp/RemoteSearch.h"
#include "TessalCore/sftp/SFTPSession.h"
#include "TessalCore/sftp/SFTPSubsystemClient.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/sftp/SSHToolRun.h"
#include "TessalCore/sftp/TreeSizeParser.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The folder and the last component, a trailing slash ignored; "/" is its
// own parent and name, and a bare name has an empty parent.
std::pair<QString, QString> splitLast(QString path)
{
    // The loop stops at one character, so "///" ends as "/" and not as an empty text. "/srv/data/"
    // gives "/srv" and "data"; "/srv" gives "/" and "srv".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return {path, path};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// A path below folder, one slash between.
QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The status of a listing command whose find lacks -printf (BSD, busybox):
// nothing was listed, and the SFTP subsystem lists instead.
constexpr int kNoFindPrintf = 86;

// A shell command that writes find's exact records (FindRecordReader) of
// start itself (children false) or of its entries, or ends with
// kNoFindPrintf before writing any.
QString findRecordsCommand(const QString& start, bool children)
{
    // The trial run with an empty format comes first, so a find without -printf ends the command
    // before any record is written. The braces matter: an exit inside parentheses would leave only
    // a subshell. start goes in as it is, so the caller must have quoted it.
    return QStringLiteral("{ find . -maxdepth 0 -printf '' >/dev/null 2>&1 || exit ")
        + QString::number(kNoFindPrintf) + QStringLiteral("; } && find ") + start
        + (children ? QStringLiteral(" -mindepth 1 -maxdepth 1") : QStringLiteral(" -maxdepth 0"))
        + QStringLiteral(" -printf ") + SSHQuoting::forShell(FindRecordReader::printfFormat());
}

// sftp's put gives a new remote file the local file's mode less the
// server's umask; a file that exists only to carry content is made 0666
// (in the private folder), so the new file gets the server's default.
const QString& asNewRemoteFile(const QString& localPath)
{
    ::chmod(PathCodec::encode(localPath).constData(), 0666);
    return localPath;
}

// A failed SFTP request as the run of a command that printed the server's
// words, so listing errors read alike in every mode.
CommandResult resultOf(const SFTPSubsystemClient::Outcome& outcome)
{
    // Status 1 keeps a refused request out of listingError's lost-connection branch (124, 255 and
    // negative), so the text alone decides between permissionDenied and notFound.
    if (outcome.code == SFTPReply::permissionDenied)
        return {std::nullopt, QStringLiteral("Permission denied"), 1};
    return {std::nullopt, outcome.message.isEmpty() ? QStringLiteral("No such file") : outcome.message, 1};
}

}  // namespace

const QString SFTPProvider::kProviderID = QStringLiteral("sftp");

// The base class is initialised before the members, so the display name is built while config is
// still whole; only then is config moved into the session. The name uses the nickname unless it is
// nil or empty, and null defaults or log fall back to the shared ones.
SFTPProvider::SFTPProvider(SFTPConnectionConfig config, QString rootPath, SSHTools tools,
                           UserDefaults* defaults, DiagnosticLog* log)
    : ProviderBase(kProviderID,
                   QStringLiteral("SFTP: ")
                       + (config.nickname && !config.nickname->isEmpty() ? *config.nickname : config.host),
                   std::move(rootPath))
    , m_defaults(defaults ? *defaults : UserDefaults::standard())
    , m_log(log ? *log : DiagnosticLog::shared())
    , m_session(std::make_unique<SFTPSession>(std::move(config), std::move(tools), m_defaults, m_log))
{
}

SFTPProvider::~SFTPProvider() = default;

ProviderTraits SFTPProvider::traits() const
{
    ProviderTraits traits;
    traits.reconnectsAutomatically = true;
    traits.keepsNamesAsSent = true;
    traits.setsPermissions = true;
    traits.serverSideArchive = true;
    traits.opensSSHSessions = true;
    return traits;
}

// The cast gives null for another kind of provider. Between two sftp providers the whole
// configuration must match, login and nickname included.
bool SFTPProvider::sharesStorageWith(const TessalProvider& other) const
{
    const auto* server = dynamic_cast<const SFTPProvider*>(&other);
    return server && connectionConfig() == server->connectionConfig();
}

std::optional<ServerLogin> SFTPProvider::serverLogin() const
{
    const SFTPConnectionConfig& config = m_session->config();
    return ServerLogin{kProviderID, config.host, config.port, config.username, false};
}

// The mode is stored before the provider counts as connected, since other methods check
// isConnected() first and then trust m_shellExecWorks. If the probe throws, neither is changed.
void SFTPProvider::connect()
{
    m_shellExecWorks = m_session->probe() == SFTPSession::Mode::shell;
    setConnected(true);
}

// Marked as disconnected first, so calls that check the connection are turned away before the key
// copy is removed.
void SFTPProvider::disconnect()
{
    setConnected(false);
    m_session->removeKeyCopy();
}

void SFTPProvider::requireConnection() const
{
    if (!isConnected())
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
}

// The connection check and the choice of route happen on the caller's thread; the listing runs on
// the I/O pool. The task holds a plain pointer to the provider, which must therefore outlive it.
AsyncStream<FileItem> SFTPProvider::ls(const QString& path, bool includeHidden)
{
    if (!isConnected())
        return AsyncStream<FileItem>::failed(TessalError::connectionFailed(QStringLiteral("Not connected")));
    const bool shell = m_shellExecWorks && m_findPrintf;
    return AsyncStream<FileItem>::run(ioPool(), [this, path, includeHidden, shell](const auto& continuation) {
        const QString trimmed = path.trimmed();
        // Both listing routes end here, so the filter for hidden names is the same for each. Items
        // are built on the path as the caller gave it; the trimmed form is only for the server.
        const auto deliver = [&](const RemoteEntry& entry) {
            if (entry.isListable() && (includeHidden || !entry.name.startsWith(QLatin1Char('.'))))
                continuation.yield(entry.toItem(path));
        };
        // listWithFind returns false only when find listed nothing, so the second route cannot
        // deliver an entry twice. Its other failures throw and do not reach the subsystem.
        if (!shell || !listWithFind(path, trimmed, deliver))
            listWithSubsystem(path, trimmed, deliver);
    });
}

// Changes into the folder and lists ".", delivering entries as their bytes arrive. LC_ALL=C keeps
// error messages in English, which listingError depends on when it looks for "permission denied".
// A failure partway throws after some entries have already gone out.
bool SFTPProvider::listWithFind(const QString& path, const QString& trimmed,
                                const std::function<void(const RemoteEntry&)>& deliver)
{
    SSHToolRun run = sshRun(QStringLiteral("export LC_ALL=C && cd -- ") + SSHQuoting::shellPath(trimmed)
                            + QStringLiteral(" && ") + findRecordsCommand(QStringLiteral("."), true));
    run.idleTimeout = 30s;
    FindRecordReader reader;
    run.onBytes = [&](const QByteArray& bytes) {
        for (const RemoteEntry& entry : reader.append(bytes))
            deliver(entry);
    };
    const CommandResult result = run.run();
    if (result.status == kNoFindPrintf) {
        log(QStringLiteral("the server's find lacks -printf: listing through the SFTP subsystem"));
        // Remembered for later calls: ls and statWithShell then skip the attempt with find.
        // connect() does not set it back.
        m_findPrintf = false;
        return false;
    }
    if (result.status != 0)
        throw listingError(result, path);
    return true;
}

// Two kinds of failure are told apart. When the folder's request never got its final answer, end
// is empty and the exit of the sftp run explains why; when the server answered with an error, its
// own code and words are used.
void SFTPProvider::listWithSubsystem(const QString& path, const QString& trimmed,
                                     const std::function<void(const RemoteEntry&)>& deliver) const
{
    SFTPSubsystemClient client;
    std::optional<SFTPSubsystemClient::Outcome> end;
    client.listFolder(
        SFTPSubsystemClient::remotePath(trimmed),
        [&](const SFTPName& name) {
            if (const std::optional<RemoteEntry> entry = RemoteEntry::fromSFTP(name))
                deliver(*entry);
        },
        [&](const SFTPSubsystemClient::Outcome& outcome) { end = outcome; });
    const CommandResult result = client.serve(m_session->subsystemRun());
    if (!end)
        throw listingError(result, path);
    if (!end->succeeded())
        throw listingError(resultOf(*end), path);
}

// Sorts a failed listing into lost connection, refused or missing, and logs the details first
// because the last two errors carry only the path. Status 1 with "Permission denied" gives
// permissionDenied(path); status 1 with other words gives notFound(path).
TessalError SFTPProvider::listingError(const CommandResult& result, const QString& path) const
{
    log(QStringLiteral("listing ") + path + QStringLiteral(" failed (exit ") + QString::number(result.status)
        + QStringLiteral(", ") + (m_shellExecWorks ? QStringLiteral("shell") : QStringLiteral("sftp"))
        + QStringLiteral("): ") + FailureText::logExcerpt(result));
    const QString error = result.error.value_or(QString()).trimmed();
    // 255 is the status with which ssh reports its own failure, as opposed to one of the remote
    // command. These statuses are tested before the text, so an ssh login refused with "Permission
    // denied" is a connection failure and not a matter of the path.
    if (result.status == 124 || result.status == 255 || result.status < 0)
        return TessalError::connectionFailed(
            error.isEmpty() ? QStringLiteral("The connection to the server was lost.") : error);
    if (error.contains(QLatin1String("permission denied"), Qt::CaseInsensitive))
        return TessalError::permissionDenied(path);
    return TessalError::notFound(path);
}

// Any TessalError from the lookup becomes notFound, a lost connection too; existence() is the call
// that keeps "no" and "not known" apart. The connection check stands outside the try so that "Not
// connected" reaches the caller as it is.
FileItem SFTPProvider::stat(const QString& path)
{
    requireConnection();
    try {
        return m_shellExecWorks ? statWithShell(path) : statWithSFTP(path);
    } catch (const TessalError&) {
        throw TessalError::notFound(path);
    }
}

// Asks find for the record of the path itself, not of its entries. Falls back to statWithSFTP when
// -printf is known to be missing or turns out to be missing during this call.
FileItem SFTPProvider::statWithShell(const QString& path)
{
    if (!m_findPrintf)
        return statWithSFTP(path);
    SSHToolRun run = sshRun(QStringLiteral("export LC_ALL=C && ")
                            + findRecordsCommand(SSHQuoting::findStart(path), false));
    run.idleTimeout = 30s;
    FindRecordReader reader;
    std::optional<RemoteEntry> found;
    run.onBytes = [&](const QByteArray& bytes) {
        for (const RemoteEntry& entry : reader.append(bytes)) {
            // The first record wins; any further one is ignored.
            if (!found)
                found = entry;
        }
    };
    const CommandResult result = run.run();
    if (result.status == kNoFindPrintf) {
        m_findPrintf = false;
        return statWithSFTP(path);
    }
    if (result.status != 0 || !found)
        throw TessalError::notFound(path);
    const auto [parent, name] = splitLast(path);
    // The name is taken from the requested path, not from find's record, so that "/srv/data/"
    // yields an item "data" below "/srv", the same split that statWithSFTP uses.
    found->name = name;
    return found->toItem(parent);
}

// lstat describes a link itself and not its target. The answer holds attributes only, so the name
// is supplied from the path. found stays empty both when the server refuses and when the session
// breaks, and both give notFound.
FileItem SFTPProvider::statWithSFTP(const QString& path) const
{
    const auto [parent, name] = splitLast(path);
    const QByteArray leaf = PathCodec::encode(name);
    SFTPSubsystemClient client;
    std::optional<RemoteEntry> found;
    client.lstat(SFTPSubsystemClient::remotePath(path),
                 [&](const SFTPSubsystemClient::Outcome& outcome, const SFTPAttributes& attributes) {
                     if (outcome.succeeded())
                         found = RemoteEntry::fromSFTP({leaf, attributes});
                 });
    client.serve(m_session->subsystemRun());
    if (!found)
        throw TessalError::notFound(path);
    return found->toItem(parent);
}

// Tells how a file with several hard links should be written. The count comes from the long text
// of the parent folder's listing, because lstat's attributes have none. With a count of 2, the
// answer is copyOnServer if the server offers "copy-data", else inPlace. A count of 1, a file that
// is absent or not regular, and a count that could not be read all give none.
SFTPProvider::LinkedWrite SFTPProvider::linkedWriteWithSFTP(const QString& path) const
{
    const auto [parent, name] = splitLast(path);
    const QByteArray leaf = PathCodec::encode(name);
    SFTPSubsystemClient client;
    std::optional<quint32> links;
    client.listFolder(
        SFTPSubsystemClient::remotePath(parent.isEmpty() ? QStringLiteral("~") : parent),
        [&](const SFTPName& entry) {
            // Names are compared as exact bytes, and the mode must say regular file: the link
            // count of a folder says nothing about shared content.
            const std::optional<quint32> mode = entry.attributes.permissions;
            if (entry.name == leaf && mode && S_ISREG(*mode))
                links = entry.links;
        },
        [](const SFTPSubsystemClient::Outcome&) {});
    client.serve(m_session->subsystemRun());
    if (!links || *links <= 1)
        return LinkedWrite::none;
    // Asked only after serve(), since the extension names arrive in the server's VERSION answer
    // during the session.
    return client.offers(QByteArrayLiteral("copy-data")) ? LinkedWrite::copyOnServer : LinkedWrite::inPlace;
}

// A yes or no for callers that need no reason: no connection, a failed command and a thrown error
// all read as false. Use existence() where a failed question must not pass for a missing item.
bool SFTPProvider::exists(const QString& path)
{
    if (!isConnected())
        return false;
    try {
        if (m_shellExecWorks) {
            // The word is searched for within the output instead of compared with all of it, so
            // extra lines printed by the server's login scripts do no harm.
            const CommandResult result = runSSHCommand(
                QStringLiteral("test -e ") + SSHQuoting::shellPath(path) + QStringLiteral(" && echo yes"));
            return result.status == 0 && result.output && result.output->contains(QLatin1String("yes"));
        }
        return existenceWithSFTP(path).isYes();
    } catch (const TessalError&) {
        return false;
    }
}

// Three answers: yes, no, or unknown with the error. It reports a missing connection as unknown
// and does not throw a TessalError.
Existence SFTPProvider::existence(const QString& path)
{
    if (!isConnected())
        return Existence::unknown(TessalError::connectionFailed(QStringLiteral("Not connected")));
    try {
        if (m_shellExecWorks) {
            // Links count as items, dangling ones too.
            const CommandResult result = runSSHCommand(
                QStringLiteral("if [ -e ") + SSHQuoting::shellPath(path) + QStringLiteral(" ] || [ -L ")
                + SSHQuoting::shellPath(path) + QStringLiteral(" ]; then echo yes; else echo no; fi"));
            // The command prints a word in both cases, so a "no" is a real answer and not just a
            // failed status. Anything but exactly "yes" or "no" with status 0 becomes unknown,
            // with the server's words when there are any.
            const QString answer = result.output.value_or(QString()).trimmed();
            if (result.status == 0 && answer == QLatin1String("yes"))
                return Existence::yes();
            if (result.status == 0 && answer == QLatin1String("no"))
                return Existence::no();
            return Existence::unknown(
                TessalError::connectionFailed(result.error.value_or(QString()).trimmed().isEmpty()
                                                  ? QStringLiteral("No answer about ") + path
                                                  : result.error->trimmed()));
        }
        return existenceWithSFTP(path);
    } catch (const TessalError& error) {
        return Existence::unknown(error);
    }
}

// Uses lstat, so a dangling link counts as present. Only the server's "no such file" code means
// no; a refused request or a session that ended before the answer gives unknown.
Existence SFTPProvider::existenceWithSFTP(const QString& path) const
{
    SFTPSubsystemClient client;
    std::optional<SFTPSubsystemClient::Outcome> end;
    client.lstat(SFTPSubsystemClient::remotePath(path),
                 [&](const SFTPSubsystemClient::Outcome& outcome, const SFTPAttributes&) { end = outcome; });
    const CommandResult result = client.serve(m_session->subsystemRun());
    if (!end)
        return Existence::unknown(listingError(result, path));
    if (end->succeeded())
        return Existence::yes();
    // A missing folder on the way is no item either.
    if (end->code == SFTPReply::noSuchFile)
        return Existence::no();
    return Existence::unknown(listingError(resultOf(*end), path));
}

void SFTPProvider::requireAbsent(const QString& path)
{
    if (exists(path))
        throw TessalError::alreadyExists(path);
}

// Any nonzero status becomes permissionDenied for path, and the command's own words are dropped.
// rm and the listings need finer errors and do their own mapping.
void SFTPProvider::requireSuccess(const CommandResult& result, const QString& path)
{
    if (result.status != 0)
        throw TessalError::permissionDenied(path);
}

CommandResult SFTPProvider::runBatch(const QStringList& commands, std::chrono::seconds idleTimeout) const
{
    SFTPBatchOptions batch;
    batch.idleTimeout = idleTimeout;
    return runSFTPCommands(commands, batch);
}

void SFTPProvider::mkdir(const QString& path, bool recursive)
{
    requireConnection();
    if (m_shellExecWorks) {
        const QString command = recursive ? QStringLiteral("mkdir -p -- ") : QStringLiteral("mkdir -- ");
        requireSuccess(runSSHCommand(command + SSHQuoting::shellPath(path)), path);
        return;
    }
    if (!recursive) {
        requireSuccess(runBatch({QStringLiteral("mkdir ") + SSHQuoting::sftpPath(path)}, 30s), path);
        return;
    }
    // Each level in its own line whose failure (a level that exists) does
    // not end the batch; the outcome is checked afterwards.
    const QString prefix = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    // For "/a/b" the lines create "/a" and then "/a/b". Empty parts are skipped, so "/a//b/" gives
    // the same two lines, and a relative path stays relative because prefix is empty.
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList lines;
    for (qsizetype count = 1; count <= names.size(); ++count)
        lines << QStringLiteral("-mkdir ")
                + SSHQuoting::sftpPath(prefix + names.first(count).join(QLatin1Char('/')));
    runBatch(lines, 30s);
    // A file in the way fails as the shell's mkdir -p does.
    if (!isFolderWithSFTP(path))
        throw TessalError::permissionDenied(path);
}

// Entering the folder is the test: sftp ends a batch with an error when "cd" fails. A folder that
// may not be entered, or a session that fails, therefore also gives false.
bool SFTPProvider::isFolderWithSFTP(const QString& path) const
{
    return runBatch({QStringLiteral("cd ") + SSHQuoting::sftpPath(path)}, 30s).status == 0;
}

// rmdir refuses a folder that still has entries, in both modes, so nothing inside can be lost
// here.
void SFTPProvider::removeEmptyDirectory(const QString& path)
{
    requireConnection();
    if (m_shellExecWorks)
        requireSuccess(runSSHCommand(QStringLiteral("rmdir -- ") + SSHQuoting::shellPath(path)), path);
    else
        requireSuccess(runBatch({QStringLiteral("rmdir ") + SSHQuoting::sftpPath(path)}, 30s), path);
}

void SFTPProvider::rm(const QString& path, bool recursive)
{
    requireConnection();
    if (!m_shellExecWorks) {
        if (recursive)
            removeTreeWithSFTP(path);
        else
            requireSuccess(runBatch({QStringLiteral("rm ") + SSHQuoting::sftpPath(path)}, 30s), path);
        return;
    }
    // The operand is quoted for the shell and set after "--", so a name such as "-rf" is taken as
    // a path and not as an option.
    const QString operand = SSHQuoting::shellPath(path);
    CommandResult result = runSSHCommand(
        (recursive ? QStringLiteral("rm -rf -- ") : QStringLiteral("rm -- ")) + operand, 600s);
    // In the retry the two commands are joined by ";", so rm runs even if chmod failed in places,
    // and the status that counts is rm's. Without recursive there is no second attempt.
    if (result.status != 0 && recursive) {
        // Folders without write or search rights for the owner stop rm -rf.
        result = runSSHCommand(QStringLiteral("chmod -R u+rwX -- ") + operand
                                   + QStringLiteral(" 2>/dev/null; rm -rf -- ") + operand,
                               600s);
    }
    if (result.status == 0)
        return;
    // A failure without words is reported as permissionDenied; otherwise the server's text and
    // status are passed on.
    const QString error = result.error.value_or(QString()).trimmed();
    if (error.isEmpty())
        throw TessalError::permissionDenied(path);
    throw TessalError::unknown(PlatformError{QStringLiteral("SFTPProvider"), result.status, error, {}});
}

// Builds one sftp line per item below folder in two steps: first the tree is listed into contents,
// then it is walked in memory and lineFor turns each item into a command. An empty line leaves its
// item out. The folder itself gets no line, so callers add their own. Returns nothing if any
// listing failed.
std::optional<QStringList>
SFTPProvider::sftpTreeCommands(const QString& folder,
                               const std::function<QString(const QString&, const FileItem&)>& lineFor) const
{
    // The whole tree in one login: each folder's listing queues its
    // subfolders' listings.
    SFTPSubsystemClient client;
    QHash<QString, QList<FileItem>> contents;
    bool complete = true;
    // Counts listings begun but not yet answered. It stays above zero when the session ends early,
    // a case in which no outcome reports a failure and complete alone would still be true.
    int unfinished = 0;
    // The callbacks run after walk has returned, so they copy directory but refer to the other
    // locals, which live until serve() is done. walk is a std::function so that it can call
    // itself.
    std::function<void(const QString&)> walk = [&](const QString& directory) {
        ++unfinished;
        client.listFolder(
            SFTPSubsystemClient::remotePath(directory),
            [&, directory](const SFTPName& name) {
                const std::optional<RemoteEntry> entry = RemoteEntry::fromSFTP(name);
                if (entry && entry->isListable())
                    contents[directory].append(entry->toItem(directory));
            },
            [&, directory](const SFTPSubsystemClient::Outcome& outcome) {
                --unfinished;
                // After the first failure no further folder is queued, since the result will be
                // dropped anyway.
                complete = complete && outcome.succeeded();
                // Only real folders are entered: a link is never followed.
                for (const FileItem& item : contents.value(directory)) {
                    if (complete && item.isDirectory() && !item.isSymlink())
                        walk(childPath(directory, item.name()));
                }
            });
    };
    walk(folder);
    client.serve(m_session->subsystemRun());
    // A partly known tree gives no commands at all, so a caller cannot begin changing a tree whose
    // contents it does not fully know.
    if (!complete || unfinished > 0)
        return std::nullopt;
    QStringList commands;
    // Children come before their folder, which removal needs because rmdir only takes empty
    // folders. For d holding s/f the lines are for d/s/f and then d/s.
    std::function<void(const QString&)> collect = [&](const QString& directory) {
        for (const FileItem& item : contents.value(directory)) {
            const QString child = childPath(directory, item.name());
            if (item.isDirectory() && !item.isSymlink())
                collect(child);
            const QString own = lineFor(child, item);
            if (!own.isEmpty())
                commands << own;
        }
    };
    collect(folder);
    return commands;
}

// Tries a plain rm first, which settles files and links in one step; for a folder it fails and the
// tree is removed line by line. A folder t holding only the file a gives an rm for t/a and then
// the rmdir for t. Links inside are removed with rm, so their targets stay.
void SFTPProvider::removeTreeWithSFTP(const QString& path) const
{
    const QString operand = SSHQuoting::sftpPath(path);
    if (runBatch({QStringLiteral("rm ") + operand}, 30s).status == 0)
        return;
    std::optional<QStringList> lines = sftpTreeCommands(path, [](const QString& child, const FileItem& item) {
        const bool isFolder = item.isDirectory() && !item.isSymlink();
        return (isFolder ? QStringLiteral("rmdir ") : QStringLiteral("rm ")) + SSHQuoting::sftpPath(child);
    });
    if (!lines)
        throw TessalError::permissionDenied(path);
    requireSuccess(runBatch(*lines << QStringLiteral("rmdir ") + operand, 600s), path);
}

// Downloads into a temporary file and then returns the whole content in memory; readStream is the
// form that hands it over in pieces.
QByteArray SFTPProvider::read(const QString& path)
{
    requireConnection();
    const PrivateTempFile temporary(QStringLiteral("qm_read_"), path);
    const QString& local = temporary.path();
    download(path, local);
    // O_CLOEXEC keeps the descriptor from being inherited by programs that other threads start
    // meanwhile.
    const FileDescriptor file(::open(PathCodec::encode(local).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isValid())
        throw TessalError::unknown(PlatformError::fromErrno(errno, local));
    QByteArray content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        // A signal can interrupt the read before it delivers anything. That is no error, so the
        // read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, local));
        if (got == 0)
            return content;
        content.append(buffer, got);
    }
}

// In shell mode the bytes are piped straight to the server; otherwise they go through a temporary
// file, because sftp's put needs a local file to send.
void SFTPProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    requireConnection();
    if (!overwrite)
        requireAbsent(path);
    if (m_shellExecWorks) {
        const CommandResult result = pipeUpload(path, data, {}, overwrite, {}, {});
        // requireAbsent has asked earlier, but pipeUpload can report an existing item as well. Its
        // "File exists: " prefix is recognised here, before requireSuccess would turn it into
        // permissionDenied.
        if (result.status != 0 && result.error && result.error->startsWith(QLatin1String("File exists: ")))
            throw TessalError::alreadyExists(path);
        requireSuccess(result, path);
        return;
    }
    const PrivateTempFile temporary(QStringLiteral("qm_write_"), path, data);
    sendWithSFTP(asNewRemoteFile(temporary.path()), path, overwrite, {},
                 TransferCancellationToken::current());
}

// The sink sees its first byte only after the download has finished, so a failed transfer throws
// without having handed over partial content.
void SFTPProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    requireConnection();
    const std::unique_ptr<PrivateTempFile> staged
        = PrivateTempFile::inStaging(QStringLiteral("qm_read_"), path);
    download(path, staged->path());
    RegularFileReader::readInPieces(staged->path(), sink);
}

// The source is read to its end into a staged file before anything is sent. If the source fails,
// the write throws and the remote file is left as it was.
void SFTPProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    requireConnection();
    if (!overwrite)
        requireAbsent(path);
    const std::unique_ptr<PrivateTempFile> staged
        = PrivateTempFile::inStaging(QStringLiteral("qm_write_"), path);
    SafeFileWriter::write(staged->path(), source, true);
    send(asNewRemoteFile(staged->path()), path, overwrite, {}, {});
}

void SFTPProvider::chmod(const QString& path, quint16 permissions, bool recursive)
{
    requireConnection();
    // Both chmod programs expect octal digits: the value 420 becomes "644".
    const QString mode = QString::number(permissions, 8);
    if (m_shellExecWorks) {
        requireSuccess(runSSHCommand(QStringLiteral("chmod ")
                                     + (recursive ? QStringLiteral("-R ") : QString()) + mode
                                     + QStringLiteral(" -- ") + SSHQuoting::shellPath(path)),
                       path);
        return;
    }
    // The path's own line is added after those of its contents. A mode without search rights, such
    // as 600, would otherwise shut the folder before the items inside were reached.
    const QString own = QStringLiteral("chmod ") + mode + QLatin1Char(' ') + SSHQuoting::sftpPath(path);
    QStringList lines;
    // For a plain file recursive makes no difference: the folder test fails and only the file's
    // own line is sent.
    if (recursive && isFolderWithSFTP(path)) {
        // Links inside are left alone, as chmod -R does: sftp's chmod would
        // change what they point to.
        const std::optional<QStringList> inner
            = sftpTreeCommands(path, [&](const QString& child, const FileItem& item) {
                  if (item.isSymlink())
                      return QString();
                  return QStringLiteral("chmod ") + mode + QLatin1Char(' ') + SSHQuoting::sftpPath(child);
              });
        if (!inner)
            throw TessalError::permissionDenied(path);
        lines = *inner;
    }
    requireSuccess(runBatch(lines << own, 600s), path);
}

// With a shell the server copies by itself. Without one the content travels to this machine and
// back, through a temporary file.
void SFTPProvider::cp(const QString& source, const QString& destination, bool overwrite,
                      const ::ProgressCallback&)
{
    requireConnection();
    if (!overwrite)
        requireAbsent(destination);
    if (m_shellExecWorks) {
        requireSuccess(runSSHCommand(QStringLiteral("cp -r -- ") + SSHQuoting::shellPath(source)
                                     + QLatin1Char(' ') + SSHQuoting::shellPath(destination)),
                       source);
        return;
    }
    const PrivateTempFile temporary(QStringLiteral("qm_cp_"), source);
    download(source, temporary.path());
    upload(temporary.path(), destination);
}

void SFTPProvider::mv(const QString& source, const QString& destination, bool overwrite,
                      const ::ProgressCallback&)
{
    requireConnection();
    if (!overwrite)
        requireAbsent(destination);
    if (m_shellExecWorks) {
        requireSuccess(runSSHCommand(QStringLiteral("mv -- ") + SSHQuoting::shellPath(source)
                                     + QLatin1Char(' ') + SSHQuoting::shellPath(destination)),
                       source);
        return;
    }
    // sftp's rename replaces a file at the destination in one step (the
    // server's POSIX rename); "-l" asks for the plain rename, which keeps an
    // item that appeared at the destination meanwhile.
    const QString rename = overwrite ? QStringLiteral("rename ") : QStringLiteral("rename -l ");
    // A failed rename is reported for the source path, as in shell mode, even if the destination
    // was the cause.
    requireSuccess(runBatch({rename + SSHQuoting::sftpPath(source) + QLatin1Char(' ')
                             + SSHQuoting::sftpPath(destination)},
                            60s),
                   source);
}

// Works only with a shell: in sftp mode, or with maxResults of 0 or less, the stream ends without
// items. The matching paths are collected first and each is then looked up with stat, so a yielded
// item carries full attributes at the price of one more request per hit.
AsyncStream<FileItem> SFTPProvider::search(const QString& query, const QString& in,
                                           const SearchOptions& options)
{
    if (!isConnected())
        return AsyncStream<FileItem>::failed(TessalError::connectionFailed(QStringLiteral("Not connected")));
    const bool shell = m_shellExecWorks;
    return AsyncStream<FileItem>::run(ioPool(), [this, query, in, options, shell](const auto& continuation) {
        if (!shell || options.maxResults <= 0)
            return;
        QStringList hits;
        const CommandResult result
            = runSSHCommand(RemoteSearch::command(query, in, options), 30s, [&](const QString& line) {
                  if (std::optional<QString> hit = RemoteSearch::hitPath(line, in))
                      hits << *hit;
              });
        // find ends with status 1 when it could not read some folders, yet the hits it printed are
        // still good. Other failures end the stream empty and without an error.
        if (result.status != 0 && result.status != 1)
            return;
        // The cut comes before the lookups: of 500 hits with maxResults 200, only 200 are asked
        // about. A hit that has vanished is not replaced by a later one.
        for (const QString& hit : hits.first(std::min<qsizetype>(hits.size(), options.maxResults))) {
            // Checked before each lookup, since each one may wait for the server.
            if (continuation.isCancelled())
                return;
            try {
                continuation.yield(stat(hit));
            } catch (const TessalError&) {
                // Gone since the find: the next hit still counts.
            }
        }
    });
}

// Adds the connection check that runSSHCommand itself does not make.
SFTPProvider::RemoteResult
SFTPProvider::runRemoteCommand(const QString& command, std::chrono::seconds timeout,
                               const std::function<void(const QString&)>& onLine,
                               std::shared_ptr<TransferCancellationToken> token) const
{
    requireConnection();
    return runSSHCommand(command, timeout, onLine, std::move(token));
}

// Base64 carries the script through the remote shell without any quoting: line breaks and quotes
// become plain letters. "ls" is sent as "echo bHM= | base64 -d | bash". The server needs base64
// and bash, and the status is that of bash, the last command in the pipe.
SFTPProvider::RemoteResult
SFTPProvider::runRemoteScript(const QString& script, std::chrono::seconds timeout,
                              const std::function<void(const QString&)>& onLine,
                              std::shared_ptr<TransferCancellationToken> token) const
{
    return runRemoteCommand(QStringLiteral("echo ") + QString::fromLatin1(script.toUtf8().toBase64())
                                + QStringLiteral(" | base64 -d | bash"),
                            timeout, onLine, std::move(token));
}

QString SFTPProvider::escapedShellArgument(const QString& text)
{
    return SSHQuoting::forShell(text);
}

// Asks the server once per tool and keeps the answer, a "no" included. Two threads may ask about
// the same tool at once; both then store their answer under the lock, and the later one stays.
bool SFTPProvider::remoteToolAvailable(const QString& tool)
{
    {
        const std::lock_guard lock(m_toolsMutex);
        const auto known = m_availableTools.constFind(tool);
        if (known != m_availableTools.constEnd())
            return *known;
    }
    // Asked outside the lock: one slow server answer holds up no other probe.
    const CommandResult result = runSSHCommand(QStringLiteral("command -v ") + escapedShellArgument(tool)
                                               + QStringLiteral(" >/dev/null 2>&1 && echo yes"));
    const bool available
        = result.status == 0 && result.output && result.output->contains(QLatin1String("yes"));
    const std::lock_guard lock(m_toolsMutex);
    m_availableTools.insert(tool, available);
    return available;
}

// Returns nothing whenever the fast scan cannot be used: not connected, no shell, no folders, no
// command for them, or a failed run. The caller must then size the folders another way.
std::optional<QHash<QString, BatchTreeSizing::TreeSize>>
SFTPProvider::treeSizes(const QStringList& directories,
                        std::shared_ptr<TransferCancellationToken> cancellationToken,
                        const BatchTreeSizing::ProgressCallback& onProgress)
{
    if (!isConnected() || !m_shellExecWorks || directories.isEmpty())
        return std::nullopt;
    const std::optional<QString> command = TreeSizeParser::command(directories);
    if (!command)
        return std::nullopt;
    TreeSizeParser parser;
    // Lines are parsed as they arrive, so onProgress can be called during the scan. It may thus
    // have reported sizes even when the run fails and nothing is returned.
    const CommandResult result = runSSHCommand(
        *command, 3600s, [&](const QString& line) { parser.consume(line, onProgress); },
        std::move(cancellationToken));
    if (result.status != 0) {
        log(QStringLiteral("treeSizes fast scan unavailable (status ") + QString::number(result.status)
            + QStringLiteral("); falling back to recursive ls"));
        return std::nullopt;
    }
    return parser.result(directories);
}

// Changes on the server are not followed: the stream is finished before it is returned, so a
// reader sees its end at once instead of waiting.
AsyncStream<FileSystemEvent> SFTPProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}

// --- the session's runs, as callers of the provider reach them ---

SFTPConnectionConfig SFTPProvider::connectionConfig() const
{
    return m_session->config();
}

SSHToolRun SFTPProvider::sshRun(const QString& command) const
{
    return m_session->sshRun(command);
}

CommandResult SFTPProvider::runSSHCommand(const QString& command,
                                          std::optional<std::chrono::milliseconds> idleTimeout,
                                          const std::function<void(const QString&)>& onLine,
                                          std::shared_ptr<TransferCancellationToken> token) const
{
    return m_session->runSSHCommand(command, idleTimeout, onLine, std::move(token));
}

CommandResult SFTPProvider::runSFTPCommands(const QStringList& commands, const SFTPBatchOptions& batch) const
{
    return m_session->runSFTPCommands(commands, batch);
}

void SFTPProvider::removeStaleTempFiles()
{
    SFTPSession::removeStaleTempFiles();
}

void SFTPProvider::log(const QString& message) const
{
    m_log.log(QStringLiteral("sftp"), message);
}
