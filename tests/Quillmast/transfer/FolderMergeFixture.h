/*
 * Runs a real FolderMerge between the src and dst folders of a temporary directory. A test builds
 * both trees, sets policies, then calls merge(), which waits for the merge and hands its failure
 * back as a value. The merge passes its item transfers to RecordingTransfer, which notes each
 * request before carrying it out on disk, so a test can compare what was asked with what arrived.
 * The conflict state, tally and progress list live in the fixture and are not cleared between two
 * merges of one test. Two local provider variants stand in for a disk with failing look-ups or a
 * chosen listing order.
 */
#pragma once

#include "Quillmast/model/transfer/FolderMerge.h"

#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/TransferConflictState.h"
#include "Quillmast/model/transfer/NameCollisionError.h"
#include "Quillmast/model/transfer/TransferCancelledByUser.h"
#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

// What the folder merge tests share: a transfer that records what it is
// asked, local disks that fail or list as a case says, and the fixture.
namespace folderMergeTest {

using Action = TransferConflictState::Action;

// Both dates are whole seconds, since setModified() drops fractions; ten seconds keep them clearly
// apart.
inline const QDateTime kOlder(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
inline const QDateTime kNewer = kOlder.addSecs(10);

inline const QString kFileClash = QStringLiteral("File Already Exists");
inline const QString kFolderClash = QStringLiteral("Folder Already Exists");
// The conflict question's buttons.
inline constexpr int kOverwrite = 0;
inline constexpr int kSkip = 1;
inline constexpr int kMergeOrIfNewer = 3;
inline constexpr int kCancel = 4;

// Dates a link itself rather than its target. ASSERT_EQ returns only from this helper, so a
// failure here is recorded but the calling test runs on.
inline void setModified(const QString& path, const QDateTime& date)
{
    const timespec time{date.toSecsSinceEpoch(), 0};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The marker keeps a file that cannot be opened distinct from an empty one, which reads as an
// empty array.
inline QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Uses lstat so that a dangling link counts as present; a look-up that follows links would report
// nothing there.
inline bool present(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

// Brings each item over with the local provider, as the engine does
// between two local folders, and records what it was asked.
class RecordingTransfer : public ItemTransfer
{
public:
    struct Call
    {
        QString operation;
        QString source;
        QString destination;
        bool overwrite = false;
        qint64 sizeHint = 0;
    };

    // In the order asked. A call is added before anything can fail, so a failed transfer is listed
    // too.
    QList<Call> calls;
    // Runs on the GUI thread before each transfer moves anything; may throw
    // to fail it.
    std::function<void(int callIndex)> beforeEach;
    // Each transfer reports these fractions of its item before its end.
    QList<double> midFractions;

    QCoro::Task<> performCrossProviderCopy(ItemTransferRequest request) override
    {
        return perform(QStringLiteral("copy"), std::move(request));
    }
    QCoro::Task<> performCrossProviderMove(ItemTransferRequest request) override
    {
        return perform(QStringLiteral("move"), std::move(request));
    }

    QStringList destinations() const
    {
        QStringList paths;
        for (const Call& call : calls)
            paths << call.destination;
        return paths;
    }

private:
    // The parameters are taken by value because the coroutine outlives the call that starts it:
    // its frame must own them across the co_await.
    QCoro::Task<> perform(QString operation, ItemTransferRequest request)
    {
        // Recorded before beforeEach runs, so the index handed over is that of this very call and
        // a call that beforeEach fails still counts.
        calls.append({operation, request.item.path(), request.destPath, request.overwrite, request.sizeHint});
        if (beforeEach)
            beforeEach(calls.size() - 1);
        // Sent before the item is touched, with no file counted as finished. as_const keeps the
        // loop from detaching the list.
        for (double fraction : std::as_const(midFractions)) {
            if (request.progress)
                request.progress(fraction, 0);
        }
        // Captures copies, so the pool thread shares no request with the coroutine. The
        // destination provider does the whole job, which works because both paths are on the local
        // disk.
        auto work = onIoPool([operation, request] {
            if (operation == QLatin1String("copy"))
                request.destProvider->cp(request.item.path(), request.destPath, request.overwrite, {});
            else
                request.destProvider->mv(request.item.path(), request.destPath, request.overwrite, {});
        });
        co_await work;
        if (request.progress)
            request.progress(1.0, request.item.isDirectory() ? 0 : 1);
    }
};

// The local disk, with paths whose look-up fails as the test says.
class UnreadableSpots : public LocalProvider
{
public:
    // Rooted at / so that the absolute paths of the temporary directory can be used as they are.
    UnreadableSpots()
        : LocalProvider(QStringLiteral("/"))
    {
    }

    // Matched as exact strings: insert the same spelling the merge will ask for, such as the
    // result of dst().
    QSet<QString> unreadable;
    // Chooses what a listed path answers: true means it exists but has no details, false means
    // nobody can tell. stat() throws either way.
    bool unreadableExist = false;

    FileItem stat(const QString& path) override
    {
        if (unreadable.contains(path))
            throw TessalError::unknown(PlatformError::fromErrno(EIO, path));
        return LocalProvider::stat(path);
    }
    bool exists(const QString& path) override
    {
        if (unreadable.contains(path))
            return unreadableExist;
        return LocalProvider::exists(path);
    }
    // Unlike exists(), which can only say no, this can say that the answer is unknown and carry
    // the EIO error with its path.
    Existence existence(const QString& path) override
    {
        if (!unreadable.contains(path))
            return LocalProvider::existence(path);
        return unreadableExist
            ? Existence::yes()
            : Existence::unknown(TessalError::unknown(PlatformError::fromErrno(EIO, path)));
    }
};

// The local disk, listing a folder's entries in the order the test names
// them rather than the disk's own.
class ListedInOrder : public LocalProvider
{
public:
    // Name every entry the case creates: a name not in the list has index -1 and sorts ahead of
    // the named ones, and several such names have no set order among themselves.
    explicit ListedInOrder(QStringList order)
        : LocalProvider(QStringLiteral("/"))
        , m_order(std::move(order))
    {
    }

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override
    {
        // The whole listing is drained first, since sorting needs all entries at hand.
        std::vector<FileItem> entries = LocalProvider::ls(path, includeHidden).drain();
        std::sort(entries.begin(), entries.end(), [this](const FileItem& a, const FileItem& b) {
            return m_order.indexOf(a.name()) < m_order.indexOf(b.name());
        });
        auto [stream, continuation] = AsyncStream<FileItem>::make();
        for (FileItem& entry : entries)
            continuation.yield(std::move(entry));
        // Ends the stream after the last entry, so a reader that drains it knows when to stop.
        continuation.finish();
        // The explicit move is needed: a structured binding is not moved implicitly on return.
        return std::move(stream);
    }

private:
    QStringList m_order;
};

class FolderMergeTest : public ::testing::Test
{
protected:
    QString src(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir(QStringLiteral("src")) : m_dir(QStringLiteral("src/") + relative);
    }
    QString dst(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir(QStringLiteral("dst")) : m_dir(QStringLiteral("dst/") + relative);
    }

    // Writes to the same defaults the merge was built with, so call it before merge().
    void setFilePolicy(FileConflictPolicy policy)
    {
        TransferSettings(m_defaults).setFileConflictPolicy(policy);
    }
    void setFolderPolicy(FolderConflictPolicy policy)
    {
        TransferSettings(m_defaults).setFolderConflictPolicy(policy);
    }

    // Merges src into dst; the failure it ends with, or none.
    std::exception_ptr merge(FileOperationType operation, qint64 totalBytes = 0,
                             std::shared_ptr<TessalProvider> destination = {})
    {
        FolderMergeRequest request;
        request.item = FileItem::from(src());
        request.destPath = dst();
        request.sourceProvider = m_source;
        // Without a destination of its own the merge has one provider at both ends, unless the
        // test has replaced m_source.
        request.destProvider = destination ? destination : m_local;
        request.operation = operation;
        request.progress = [this](double fraction, int files) { m_progress.append({fraction, files}); };
        request.totalBytes = totalBytes;
        // Lets the task be created inside the scope below and awaited after that scope has closed.
        // A QCoro task runs at once up to its first suspension, so the merge starts while the
        // token is bound.
        std::optional<QCoro::Task<Ending>> merging;
        {
            // The merge's binding is the one in force when it starts.
            const TransferScope scope(m_token, nullptr);
            merging.emplace(caught(m_merge.mergeFolder(request, m_state, m_tally)));
        }
        return QCoro::waitFor(std::move(*merging)).error;
    }

    // A task cannot return an exception_ptr itself.
    struct Ending
    {
        // Null when the task ended without a failure.
        std::exception_ptr error;
    };
    // QCoro::waitFor never returns from a task that throws: catch it inside.
    static QCoro::Task<Ending> caught(QCoro::Task<> task)
    {
        try {
            co_await task;
        } catch (...) {
            // Keeps the exception's own type, which failureOf() relies on.
            co_return Ending{std::current_exception()};
        }
        co_return Ending{};
    }

    // Declared first because the defaults file lies inside it; the members that m_merge is built
    // from must likewise stay above m_merge.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    std::shared_ptr<TessalProvider> m_source = m_local;
    std::shared_ptr<TransferCancellationToken> m_token = std::make_shared<TransferCancellationToken>();
    test::ScriptedPrompter m_prompter;
    RecordingTransfer m_transfer;
    // Read each time the merge asks, so a test can change it between two merges.
    bool m_foldsCase = false;
    FolderMerge m_merge{m_transfer, m_prompter, m_defaults, nullptr,
                        [this](TessalProvider&, const QString&) { return m_foldsCase; }};
    TransferConflictState m_state;
    TransferMergeTally m_tally;
    QList<std::pair<double, int>> m_progress;
};

inline std::string describe(const std::exception_ptr& error)
{
    return FileOperationErrorDialog::errorText(error).toStdString();
}

// The merge ends without a failure, or the test stops naming it.
#define ASSERT_MERGED(call)                                                                                  \
    do {                                                                                                     \
        const std::exception_ptr failure = (call);                                                           \
        ASSERT_FALSE(failure) << describe(failure);                                                          \
    } while (false)

// Returns a copy of the failure if it is an E. Any other type is noted as a test failure, and the
// throw after it ends the test, as there is no E to return.
template <typename E> E failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E& failure) {
        return failure;
    } catch (...) {
        ADD_FAILURE() << "the merge ended with another failure";
    }
    throw std::logic_error("unreachable");
}

}  // namespace folderMergeTest
