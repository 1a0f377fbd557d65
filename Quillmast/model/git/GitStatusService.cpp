/*
 * Runs the git program for status, diffs, staging, commits and remote work, and turns its output
 * into values. The methods that run git for a caller lock m_mutex, so one service runs one
 * operation at a time; the private helpers take no lock and expect it held. A call first finds the
 * repository root, then builds arguments relative to it, and request() adds the common options and
 * environment. Status, diff and show go through runReadOnly(), which also switches off the
 * configured filter drivers. Failures come back as an empty optional, false or a result with a
 * message.
 */
#include "Quillmast/model/git/GitStatusService.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/git/GitStatusParser.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QSet>

#include <algorithm>

namespace {

// Network transfers may be slow, but a hung push must not hold back every
// pane's snapshot for ever.
constexpr std::chrono::minutes kRemoteTimeout(15);

// Put before every command: the repository's fsmonitor hook is a command
// that the repository's own config names, and git status would run it;
// optional locks would make a mere status rewrite the index.
const QStringList& leadingOptions()
{
    // These are options of git itself and must stand before the subcommand, where request() puts
    // them; after it, git would read them as the subcommand's own.
    static const QStringList options{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                                     QStringLiteral("--no-optional-locks")};
    return options;
}

QString relativePath(const QString& path, const QString& root)
{
    // With root "/r", "/r" gives "." and "/r/a.txt" gives "a.txt". The slash in the prefix keeps
    // "/r2/a.txt" from being taken as lying below "/r".
    if (path == root)
        return QStringLiteral(".");
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    // Reached through a symbolic link while git printed the resolved root:
    // git resolves the absolute path itself.
    return path;
}

// The driver name of one "git config -z" entry, "filter.<name>.<variable>\n<value>",
// where the name itself may hold dots.
std::optional<QByteArray> filterDriverName(const QByteArray& entry)
{
    // Cut at the first newline, because the value may hold dots too. From "filter.a.b.clean" the
    // last dot is at 10, so the name is the 3 characters from 7: "a.b".
    const QByteArray key = entry.left(entry.indexOf('\n'));
    const qsizetype last = key.lastIndexOf('.');
    constexpr qsizetype prefixLength = 7;  // "filter."
    // Turns away keys without a driver name: the last dot is at 6 in "filter.clean" and at 7 in
    // "filter..clean".
    if (!key.startsWith("filter.") || last <= prefixLength)
        return std::nullopt;
    return key.mid(prefixLength, last - prefixLength);
}

// A message of git's for people.
QString decoded(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

// The one line git printed for a path or a ref: its bytes kept exactly, as
// a folder's name may end in a blank or hold bytes that are not UTF-8.
QString outputLine(const QByteArray& bytes)
{
    QByteArrayView line(bytes);
    if (line.endsWith('\n'))
        line.chop(1);
    return PathCodec::decode(line);
}

}  // namespace

GitStatusService::GitStatusService(QString gitPath, std::chrono::milliseconds commandTimeout)
    : m_gitPath(std::move(gitPath))
    , m_commandTimeout(commandTimeout)
{
}

GitStatusService& GitStatusService::shared()
{
    // Allocated and not deleted, so work still on a pool thread at exit does not meet a destroyed
    // mutex.
    static auto* service = new GitStatusService;
    return *service;
}

std::optional<GitStatusSnapshot> GitStatusService::snapshot(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    if (!LocalFileInfo::isExecutableFile(m_gitPath))
        return std::nullopt;
    const std::optional<QString> root = repositoryRoot(folder);
    if (!root)
        return std::nullopt;
    std::optional<QString> branch = runGitString(
        {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}, *root);
    // On a detached HEAD git prints just "HEAD", and the short commit id is shown instead. In a
    // repository without commits both commands fail, and the snapshot goes out without a branch.
    if (!branch || *branch == QLatin1String("HEAD"))
        branch = runGitString(
            {QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")}, *root);
    // The path limits the status to the folder asked for, while the printed paths stay relative to
    // the root.
    const std::optional<QByteArray> status = runReadOnly(
        statusArguments()
            + QStringList{QStringLiteral("--ignored=no"), QStringLiteral("--"), relativePath(folder, *root)},
        *root);
    // A failed status leaves the map empty; root and branch are still returned.
    GitStatusMap statusByPath;
    if (status)
        statusByPath = GitStatusParser::parse(*status, *root);
    return GitStatusSnapshot(*root, std::move(branch), std::move(statusByPath));
}

QCoro::Task<std::optional<GitStatusSnapshot>> GitStatusService::snapshotLater(QString folder)
{
    // The folder is held by value because the caller's string may be gone when the pool runs this.
    // The captured pointer means that the service must outlive the task.
    auto work = [this, folder] { return snapshot(folder); };
    auto task = onIoPool(std::move(work));
    co_return co_await task;
}

GitActionResult GitStatusService::stage(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return runAction({QStringLiteral("add"), QStringLiteral("--")}, path);
}

GitActionResult GitStatusService::unstage(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Puts HEAD's version back into the index and leaves the working file as it is. It needs a
    // commit to refer to, so in a repository without one it fails with git's message.
    return runAction(
        {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("HEAD"), QStringLiteral("--")}, path);
}

GitActionResult GitStatusService::revert(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Restores the working file from the index, not from HEAD: staged changes survive, unstaged
    // ones are lost.
    return runAction({QStringLiteral("checkout"), QStringLiteral("--")}, path);
}

std::optional<QString> GitStatusService::diff(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Comparing with HEAD covers staged and unstaged changes together. The two options keep git
    // from running diff or text conversion programs that the configuration names. An untracked
    // file gives an empty text, not none.
    const auto output
        = runOnPath({QStringLiteral("diff"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
                     QStringLiteral("HEAD"), QStringLiteral("--")},
                    path, {}, RepositoryCode::neutralised);
    if (!output)
        return std::nullopt;
    return QString::fromUtf8(*output);
}

std::optional<QString> GitStatusService::showHead(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // The prefix makes one argument such as "HEAD:src/a.cpp", which names the committed file by
    // its path from the root. Bytes that are not UTF-8 are lost in the conversion to text;
    // headContent() returns them unchanged.
    const auto output = runOnPath({QStringLiteral("show"), QStringLiteral("--no-textconv")}, path,
                                  QStringLiteral("HEAD:"), RepositoryCode::neutralised);
    if (!output)
        return std::nullopt;
    return QString::fromUtf8(*output);
}

std::optional<QByteArray> GitStatusService::headContent(const QString& path, qint64 maxBytes)
{
    std::lock_guard lock(m_mutex);
    // A result longer than maxBytes means that the file is larger than the cap: up to maxBytes + 1
    // bytes come back, so the caller has to check the size.
    return runOnPath({QStringLiteral("show"), QStringLiteral("--no-textconv")}, path, QStringLiteral("HEAD:"),
                     RepositoryCode::neutralised, maxBytes);
}

bool GitStatusService::commit(const QString& message, const QString& dir)
{
    std::lock_guard lock(m_mutex);
    const std::optional<QString> root = repositoryRoot(dir);
    if (!root)
        return false;
    // Commits what the index holds. Git also fails when there is nothing to commit, so false does
    // not tell that from an error.
    return runGitData({QStringLiteral("commit"), QStringLiteral("-m"), message}, *root).has_value();
}

GitRemoteOutcome GitStatusService::push(const QString& dir)
{
    std::lock_guard lock(m_mutex);
    return runRemote(RemoteCommand::push, dir);
}

GitRemoteOutcome GitStatusService::pull(const QString& dir)
{
    std::lock_guard lock(m_mutex);
    return runRemote(RemoteCommand::pull, dir);
}

std::optional<GitAheadBehind> GitStatusService::getAheadBehind(const QString& dir)
{
    std::lock_guard lock(m_mutex);
    const std::optional<QString> root = repositoryRoot(dir);
    // Without an upstream there is nothing to count against, and "@{upstream}" below would not
    // resolve.
    if (!root || !upstream(*root))
        return std::nullopt;
    // The upstream must stay on the left of the three dots, because fromLeftRightCount() reads the
    // first number as behind.
    const std::optional<QString> counts
        = runGitString({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                        QStringLiteral("@{upstream}...HEAD")},
                       *root);
    if (!counts)
        return std::nullopt;
    return GitAheadBehind::fromLeftRightCount(*counts);
}

std::optional<QString> GitStatusService::getUpstreamBranch(const QString& dir)
{
    std::lock_guard lock(m_mutex);
    const std::optional<QString> root = repositoryRoot(dir);
    if (!root)
        return std::nullopt;
    return upstream(*root);
}

std::optional<QList<GitFileStatus>> GitStatusService::allChangedFiles(const QString& dir)
{
    std::lock_guard lock(m_mutex);
    const std::optional<QString> root = repositoryRoot(dir);
    if (!root)
        return std::nullopt;
    // Takes no path, so it covers the whole repository. Unlike in snapshot(), a failed status
    // gives none here, which keeps it apart from an empty list of changes.
    const std::optional<QByteArray> status = runReadOnly(statusArguments(), *root);
    if (!status)
        return std::nullopt;
    const GitStatusMap statuses = GitStatusParser::parse(*status, *root);
    QList<GitFileStatus> files;
    for (auto entry = statuses.cbegin(); entry != statuses.cend(); ++entry)
        files.append(GitFileStatus{entry.key(), entry.value()});
    // Gives the list a fixed order by path, whatever order the map iterates in.
    std::stable_sort(files.begin(), files.end(),
                     [](const GitFileStatus& a, const GitFileStatus& b) { return a.path < b.path; });
    return files;
}

ProcessRequest GitStatusService::request(const QStringList& arguments, const QString& dir,
                                         std::chrono::milliseconds timeout) const
{
    ProcessRequest request;
    request.program = m_gitPath;
    request.arguments = leadingOptions() + arguments;
    request.workingDirectory = dir;
    // The first variable makes git fail instead of waiting for a password at a terminal nobody
    // sees. The second makes it take names literally, so that a file called "a*.txt" does not act
    // as a pattern for others.
    request.environment = {{QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
                           {QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};
    request.timeout = timeout;
    return request;
}

std::optional<QByteArray> GitStatusService::runGitData(const QStringList& arguments, const QString& dir,
                                                       std::optional<qint64> outputCap) const
{
    ProcessRequest local = request(arguments, dir, m_commandTimeout);
    // Overrides the askpass helpers for commands that work locally; runRemote() builds its request
    // without this.
    local.environment
        += {{QStringLiteral("GIT_ASKPASS"), QString()}, {QStringLiteral("SSH_ASKPASS"), QString()}};
    if (!outputCap) {
        try {
            ProcessResult result = ProcessRunner::run(local);
            if (!result.succeeded())
                return std::nullopt;
            return std::move(result.standardOutput);
        } catch (const TessalError&) {
            return std::nullopt;
        }
    }
    // The runner keeps nothing; the first bytes past the cap end the run
    // through a token of its own.
    QByteArray kept;
    const auto stop = std::make_shared<TransferCancellationToken>();
    local.keepOutput = false;
    // Keeps at most one byte more than the cap, which tells a cut output from one that fits
    // exactly. With cap 4 and the chunks "abc" and "def", the second adds 5 - 3 = 2 bytes; "abcde"
    // exceeds 4 and the run is cancelled. Later chunks are dropped.
    local.onOutput = [&kept, stop, cap = *outputCap](const QByteArray& chunk) {
        if (kept.size() > cap)
            return;
        kept.append(chunk.left(cap + 1 - kept.size()));
        if (kept.size() > cap)
            stop->cancel();
    };
    try {
        const TransferScope scope(stop, TransferThrottle::current());
        const ProcessResult result = ProcessRunner::runToEnd(local);
        // Tested before the result, as the run was ended on purpose and the next test would take
        // that for a failure.
        if (kept.size() > *outputCap)
            return kept;
        // A run that ended otherwise without success gives none, so that partial content is not
        // passed off as the whole.
        if (result.stoppedBy != ProcessResult::Stop::none || !result.succeeded())
            return std::nullopt;
        return kept;
    } catch (const TessalError&) {
        return std::nullopt;
    }
}

std::optional<QString> GitStatusService::runGitString(const QStringList& arguments, const QString& dir) const
{
    const std::optional<QByteArray> output = runGitData(arguments, dir);
    if (!output)
        return std::nullopt;
    QString text = outputLine(*output);
    // Empty output counts as no answer, so callers need to test only for presence.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> GitStatusService::repositoryRoot(const QString& dir) const
{
    // Git prints the root with symbolic links resolved, so it need not be a prefix of dir;
    // relativePath() allows for that.
    return runGitString({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, dir);
}

std::optional<QString> GitStatusService::upstream(const QString& root) const
{
    // Prints a name such as "origin/main". Git fails when the branch has no upstream or HEAD is
    // detached, which gives none.
    return runGitString({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                         QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")},
                        root);
}

QStringList GitStatusService::statusArguments()
{
    // A submodule's own filters are not neutralised by the options read from
    // this repository, so its working tree is not examined.
    return {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
            QStringLiteral("--untracked-files=normal"), QStringLiteral("--ignore-submodules=dirty")};
}

QStringList GitStatusService::filterNeutralisers(const QString& root) const
{
    // Git config reports failure when no key matches, which is the ordinary case of a repository
    // without filters and gives no options.
    const std::optional<QByteArray> config
        = runGitData({QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("--get-regexp"),
                      QStringLiteral("^filter\\.")},
                     root);
    QStringList options;
    QSet<QByteArray> seen;
    for (const QByteArray& entry : config.value_or(QByteArray()).split('\0')) {
        const std::optional<QByteArray> name = filterDriverName(entry);
        // A driver has one entry for each of its variables but needs its options only once. The
        // empty piece after the last NUL has no name and is passed over as well.
        if (!name || seen.contains(*name))
            continue;
        seen.insert(*name);
        const QString prefix = QStringLiteral("filter.") + PathCodec::decode(*name) + QLatin1Char('.');
        // For a driver "x" this gives "-c filter.x.clean=" and so on, which leaves git no command
        // to run. required=false belongs with it, since git treats a required filter that does
        // nothing as an error.
        for (const char* setting : {"clean=", "smudge=", "process=", "required=false"})
            options << QStringLiteral("-c") << prefix + QLatin1String(setting);
    }
    return options;
}

std::optional<QByteArray> GitStatusService::runReadOnly(const QStringList& arguments, const QString& root,
                                                        std::optional<qint64> outputCap) const
{
    // The -c options must come before the subcommand, which is the first of the arguments. The
    // configuration is read anew on each call, so a driver added meanwhile is covered.
    return runGitData(filterNeutralisers(root) + arguments, root, outputCap);
}

std::optional<QByteArray> GitStatusService::runOnPath(const QStringList& arguments, const QString& path,
                                                      const QString& prefix, RepositoryCode code,
                                                      std::optional<qint64> outputCap) const
{
    // Starts from the parent folder, because the path may be a deleted file and cannot serve as a
    // working directory. For the root of a nested repository this finds the outer one.
    const std::optional<QString> root = repositoryRoot(PathComponents::deletingLast(path));
    if (!root)
        return std::nullopt;
    const QString relative = relativePath(path, *root);
    QStringList all = arguments;
    // Prefix and path form a single argument; with an empty prefix it is the bare path after "--".
    all.append(prefix + relative);
    if (code == RepositoryCode::neutralised)
        return runReadOnly(all, *root, outputCap);
    return runGitData(all, *root, outputCap);
}

GitActionResult GitStatusService::runAction(const QStringList& arguments, const QString& path) const
{
    const QString shown = PathCodec::displayText(path);
    // Checked separately from the repository test, so that a missing git is not reported as a path
    // outside a repository.
    if (!LocalFileInfo::isExecutableFile(m_gitPath))
        return {false, QStringLiteral("git isn\u2019t installed at %1.").arg(m_gitPath)};
    const std::optional<QString> root = repositoryRoot(PathComponents::deletingLast(path));
    if (!root)
        return {false, QStringLiteral("%1 isn\u2019t in a Git repository.").arg(shown)};
    // The filters stay active here, unlike in runReadOnly(): add and checkout convert content
    // through them, and without them unconverted content would land in the index or the working
    // tree.
    ProcessRequest local
        = request(arguments + QStringList{relativePath(path, *root)}, *root, m_commandTimeout);
    local.environment
        += {{QStringLiteral("GIT_ASKPASS"), QString()}, {QStringLiteral("SSH_ASKPASS"), QString()}};
    try {
        const ProcessResult result = ProcessRunner::run(local);
        if (result.succeeded())
            return {true, {}};
        const QString message = decoded(result.standardError);
        // Git can fail without writing to standard error; the user still gets a message naming the
        // path.
        return {false, message.isEmpty() ? QStringLiteral("git failed on %1.").arg(shown) : message};
    } catch (const TessalError& error) {
        return {false, error.errorDescription()};
    }
}

GitRemoteOutcome GitStatusService::runRemote(RemoteCommand command, const QString& dir) const
{
    const bool isPush = command == RemoteCommand::push;
    const std::optional<QString> root = repositoryRoot(dir);
    if (!root)
        return {false, QStringLiteral("Not a git repository")};
    // Asked first, so that a branch without an upstream gets advice on setting one and no remote
    // is contacted.
    if (!upstream(*root)) {
        return {false,
                isPush ? QStringLiteral("No upstream branch configured. Use 'git push -u origin <branch>' "
                                        "in Terminal first.")
                       : QStringLiteral("No upstream branch configured. Use 'git branch "
                                        "--set-upstream-to=origin/<branch>' in Terminal first.")};
    }
    // The askpass variables stay as inherited: a push or pull may need the
    // user's credential helper.
    const ProcessRequest remote
        = request({isPush ? QStringLiteral("push") : QStringLiteral("pull")}, *root, kRemoteTimeout);
    ProcessResult result;
    try {
        result = ProcessRunner::run(remote);
    } catch (const TessalError& error) {
        return {false, error.errorDescription()};
    }
    const QString err = decoded(result.standardError);
    const QString out = decoded(result.standardOutput);
    if (isPush) {
        // Git push reports on standard error even when it succeeds, so that text is the message in
        // both cases.
        if (result.succeeded())
            return {true, err.isEmpty() ? QStringLiteral("Push successful") : err};
        return {false, err.isEmpty() ? QStringLiteral("Push failed") : err};
    }
    if (!result.succeeded())
        return {false, err.isEmpty() ? QStringLiteral("Pull failed") : err};
    // A successful pull prints its summary on standard output, which is preferred; standard error
    // serves only when that is empty.
    if (!out.isEmpty())
        return {true, out};
    return {true, err.isEmpty() ? QStringLiteral("Already up to date") : err};
}
