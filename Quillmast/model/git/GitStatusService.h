#pragma once

#include "Quillmast/model/git/GitActionResult.h"
#include "Quillmast/model/git/GitAheadBehind.h"
#include "Quillmast/model/git/GitFileStatus.h"
#include "Quillmast/model/git/GitRemoteOutcome.h"
#include "Quillmast/model/git/GitStatusSnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <mutex>
#include <optional>

struct ProcessRequest;

// Reads the Git state of local folders and performs simple Git actions by
// running the system's git, one short-lived process per git command, and
// keeps nothing between calls. One command of the whole service runs at a
// time, so a long pull or push holds back the snapshots asked for meanwhile.
//
// Listing a folder must never run code that the repository controls: every
// command runs without a terminal prompt, with the repository's fsmonitor
// hook switched off, without taking optional locks, with literal pathspecs
// and with a time-out.
//
// The calls block and are thread-safe; never call them on the GUI thread.
// None throws: failures come back as false, no value, or a message.
class GitStatusService
{
public:
    explicit GitStatusService(QString gitPath = QStringLiteral("/usr/bin/git"),
                              std::chrono::milliseconds commandTimeout = std::chrono::seconds(30));
    GitStatusService(const GitStatusService&) = delete;
    GitStatusService& operator=(const GitStatusService&) = delete;

    // Created on first use, never destroyed.
    static GitStatusService& shared();

    // The repository state of folder, limited to its own subtree; none
    // outside a repository or when git is missing.
    std::optional<GitStatusSnapshot> snapshot(const QString& folder);
    // The snapshot from a coroutine: the work runs on the I/O pool.
    QCoro::Task<std::optional<GitStatusSnapshot>> snapshotLater(QString folder);

    // The file actions answer git's message when they fail.
    GitActionResult stage(const QString& path);
    GitActionResult unstage(const QString& path);
    GitActionResult revert(const QString& path);
    // The working file against HEAD, as git prints it.
    std::optional<QString> diff(const QString& path);
    // The file's content at HEAD.
    std::optional<QString> showHead(const QString& path);
    // The file's content at HEAD as git writes it, read up to maxBytes + 1
    // bytes: git is stopped once it wrote more than maxBytes, so a longer
    // content comes back longer than maxBytes but never loads whole.
    std::optional<QByteArray> headContent(const QString& path, qint64 maxBytes);
    bool commit(const QString& message, const QString& dir);
    GitRemoteOutcome push(const QString& dir);
    GitRemoteOutcome pull(const QString& dir);
    std::optional<GitAheadBehind> getAheadBehind(const QString& dir);
    // The upstream's short name, such as "origin/main".
    std::optional<QString> getUpstreamBranch(const QString& dir);
    // Every changed or untracked path of the repository, sorted by path.
    std::optional<QList<GitFileStatus>> allChangedFiles(const QString& dir);

private:
    enum class RemoteCommand { push, pull };
    // Whether a command may run the filters and diff drivers that the
    // repository's configuration names: only when the user asked for a
    // change, never to look.
    enum class RepositoryCode { allowed, neutralised };

    static QStringList statusArguments();
    // Options that turn every configured filter driver into a no-op.
    QStringList filterNeutralisers(const QString& root) const;
    std::optional<QByteArray> runReadOnly(const QStringList& arguments, const QString& root,
                                          std::optional<qint64> outputCap = {}) const;

    ProcessRequest request(const QStringList& arguments, const QString& dir,
                           std::chrono::milliseconds timeout) const;
    // With outputCap, git is stopped once it wrote more than that, and the
    // answer is the first outputCap + 1 bytes.
    std::optional<QByteArray> runGitData(const QStringList& arguments, const QString& dir,
                                         std::optional<qint64> outputCap = {}) const;
    std::optional<QString> runGitString(const QStringList& arguments, const QString& dir) const;
    std::optional<QString> repositoryRoot(const QString& dir) const;
    std::optional<QString> upstream(const QString& root) const;
    // Runs a command about one path in its repository: arguments, then rel
    // (or prefix and rel as one argument).
    std::optional<QByteArray> runOnPath(const QStringList& arguments, const QString& path,
                                        const QString& prefix = {},
                                        RepositoryCode code = RepositoryCode::allowed,
                                        std::optional<qint64> outputCap = {}) const;
    // Runs a changing command about one path in its repository.
    GitActionResult runAction(const QStringList& arguments, const QString& path) const;
    GitRemoteOutcome runRemote(RemoteCommand command, const QString& dir) const;

    const QString m_gitPath;
    const std::chrono::milliseconds m_commandTimeout;
    std::mutex m_mutex;
};
