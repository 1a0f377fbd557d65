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

namespace folderMergeTest {

namespace {

using Action = TransferConflictState::Action;

const QDateTime kOlder(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
const QDateTime kNewer = kOlder.addSecs(10);

const QString kFileClash = QStringLiteral("File Already Exists");
const QString kFolderClash = QStringLiteral("Folder Already Exists");
// The conflict question's buttons.
constexpr int kOverwrite = 0;
constexpr int kSkip = 1;
constexpr int kMergeOrIfNewer = 3;
constexpr int kCancel = 4;

void setModified(const QString& path, const QDateTime& date)
{
    const timespec time{date.toSecsSinceEpoch(), 0};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool present(const QString& path)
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
    QCoro::Task<> perform(QString operation, ItemTransferRequest request)
    {
        calls.append({operation, request.item.path(), request.destPath, request.overwrite, request.sizeHint});
        if (beforeEach)
            beforeEach(calls.size() - 1);
        for (double fraction : std::as_const(midFractions)) {
            if (request.progress)
                request.progress(fraction, 0);
        }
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
    UnreadableSpots()
        : LocalProvider(QStringLiteral("/"))
    {
    }

    QSet<QString> unreadable;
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
    explicit ListedInOrder(QStringList order)
        : LocalProvider(QStringLiteral("/"))
        , m_order(std::move(order))
    {
    }

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override
    {
        std::vector<FileItem> entries = LocalProvider::ls(path, includeHidden).drain();
        std::sort(entries.begin(), entries.end(), [this](const FileItem& a, const FileItem& b) {
            return m_order.indexOf(a.name()) < m_order.indexOf(b.name());
        });
        auto [stream, continuation] = AsyncStream<FileItem>::make();
        for (FileItem& entry : entries)
            continuation.yield(std::move(entry));
        continuation.finish();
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
        request.destProvider = destination ? destination : m_local;
        request.operation = operation;
        request.progress = [this](double fraction, int files) { m_progress.append({fraction, files}); };
        request.totalBytes = totalBytes;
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
        std::exception_ptr error;
    };
    // QCoro::waitFor never returns from a task that throws: catch it inside.
    static QCoro::Task<Ending> caught(QCoro::Task<> task)
    {
        try {
            co_await task;
        } catch (...) {
            co_return Ending{std::current_exception()};
        }
        co_return Ending{};
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    std::shared_ptr<TessalProvider> m_source = m_local;
    std::shared_ptr<TransferCancellationToken> m_token = std::make_shared<TransferCancellationToken>();
    test::ScriptedPrompter m_prompter;
    RecordingTransfer m_transfer;
    bool m_foldsCase = false;
    FolderMerge m_merge{m_transfer, m_prompter, m_defaults, nullptr,
                        [this](TessalProvider&, const QString&) { return m_foldsCase; }};
    TransferConflictState m_state;
    TransferMergeTally m_tally;
    QList<std::pair<double, int>> m_progress;
};

std::string describe(const std::exception_ptr& error)
{
    return FileOperationErrorDialog::errorText(error).toStdString();
}

// The merge ends without a failure, or the test stops naming it.
#define ASSERT_MERGED(call)                                                                                  \
    do {                                                                                                     \
        const std::exception_ptr failure = (call);                                                           \
        ASSERT_FALSE(failure) << describe(failure);                                                          \
    } while (false)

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

// --- entries without a counterpart -----------------------------------------

class MergeOperationTest : public FolderMergeTest, public ::testing::WithParamInterface<FileOperationType>
{
};

TEST_P(MergeOperationTest, EntriesWithoutCounterpartGoWholeAndAreTallied)
{
    const bool move = GetParam() == FileOperationType::move;
    m_dir.file(QStringLiteral("src/a.txt"), "abc");
    m_dir.file(QStringLiteral("src/.hidden"), "hi");
    m_dir.file(QStringLiteral("src/sub/x.txt"), "xxxx");
    m_dir.file(QStringLiteral("dst/kept.txt"), "kept");

    ASSERT_MERGED(merge(GetParam()));

    ASSERT_EQ(m_transfer.calls.size(), 3);
    for (const RecordingTransfer::Call& call : m_transfer.calls) {
        EXPECT_FALSE(call.overwrite) << call.source.toStdString();
        EXPECT_EQ(call.sizeHint,
                  call.source == src(QStringLiteral("a.txt"))         ? 3
                      : call.source == src(QStringLiteral(".hidden")) ? 2
                                                                      : 0);
    }
    const QSet<QString> arrived{dst(QStringLiteral("a.txt")), dst(QStringLiteral(".hidden")),
                                dst(QStringLiteral("sub"))};
    const QStringList destinations = m_transfer.destinations();
    EXPECT_EQ(QSet<QString>(destinations.begin(), destinations.end()), arrived);
    EXPECT_EQ(contentOf(dst(QStringLiteral("sub/x.txt"))), "xxxx");
    EXPECT_EQ(contentOf(dst(QStringLiteral("kept.txt"))), "kept");
    // The folder that went whole adds no bytes of its own.
    EXPECT_EQ(m_tally.bytes, 5);
    EXPECT_EQ(m_tally.files, 2);
    if (move) {
        EXPECT_TRUE(m_tally.created.isEmpty());
        ASSERT_EQ(m_tally.moved.size(), 3);
        EXPECT_TRUE(m_tally.moved.contains(
            TransferMergeTally::Move{src(QStringLiteral("a.txt")), dst(QStringLiteral("a.txt"))}));
        EXPECT_FALSE(present(src())) << "the emptied source folder is removed";
    } else {
        EXPECT_EQ(QSet<QString>(m_tally.created.begin(), m_tally.created.end()), arrived);
        EXPECT_TRUE(m_tally.moved.isEmpty());
        EXPECT_EQ(contentOf(src(QStringLiteral("a.txt"))), "abc");
    }
}

TEST_P(MergeOperationTest, AnEmptySourceTransfersAndReportsNothing)
{
    m_dir.mkdir(QStringLiteral("src"));
    m_dir.mkdir(QStringLiteral("dst"));

    ASSERT_MERGED(merge(GetParam(), 100));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(m_progress.isEmpty());
    EXPECT_EQ(present(src()), GetParam() == FileOperationType::copy);
}

TEST_P(MergeOperationTest, ARealFolderMeetingARealFolderIsMergedWithoutAsking)
{
    m_dir.file(QStringLiteral("src/sub/new.txt"), "new");
    m_dir.file(QStringLiteral("dst/sub/old.txt"), "old");
    // Neither a stored answer nor a policy reaches a real folder on a real folder.
    m_state.noteErrorSkipAll();
    setFolderPolicy(FolderConflictPolicy::skip);

    ASSERT_MERGED(merge(GetParam()));

    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_EQ(m_transfer.calls[0].source, src(QStringLiteral("sub/new.txt")));
    EXPECT_EQ(m_transfer.calls[0].destination, dst(QStringLiteral("sub/new.txt")));
    EXPECT_EQ(contentOf(dst(QStringLiteral("sub/old.txt"))), "old");
    EXPECT_EQ(m_state.silentlySkipped, 0);
    if (GetParam() == FileOperationType::move) {
        EXPECT_FALSE(present(src(QStringLiteral("sub"))));
        EXPECT_FALSE(present(src()));
    }
}

TEST_P(MergeOperationTest, AFailedTransferEndsTheMergeAndKeepsWhatWasDone)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_dir.file(QStringLiteral("src/") + QLatin1String(name), name);
    m_dir.mkdir(QStringLiteral("dst"));
    m_transfer.beforeEach = [](int call) {
        if (call == 1)
            throw TessalError::quotaExceeded();
    };

    const std::exception_ptr error = merge(GetParam());

    EXPECT_EQ(failureOf<TessalError>(error).kind(), TessalError::Kind::quotaExceeded);
    ASSERT_EQ(m_transfer.calls.size(), 2);
    const QString done = m_transfer.calls[0].source;
    EXPECT_EQ(present(done), GetParam() == FileOperationType::copy);
    EXPECT_TRUE(present(m_transfer.calls[0].destination));
    EXPECT_TRUE(present(m_transfer.calls[1].source));
    EXPECT_FALSE(present(m_transfer.calls[1].destination));
    EXPECT_TRUE(present(src())) << "the source folder still holds entries";
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, MergeOperationTest,
                         ::testing::Values(FileOperationType::copy, FileOperationType::move),
                         [](const auto& info) {
                             return info.param == FileOperationType::copy ? "copy" : "move";
                         });

// --- file clashes and the file policy ---------------------------------------

struct PolicyCase
{
    const char* name;
    FileConflictPolicy policy;
    QDateTime arrivingDate;
    // The content dst/a.txt holds afterwards.
    QByteArray result;
    bool keptBoth;
    int silentlySkipped;
};

class FilePolicyTest : public FolderMergeTest, public ::testing::WithParamInterface<PolicyCase>
{
};

TEST_P(FilePolicyTest, AFileClashFollowsTheFilePolicy)
{
    const PolicyCase& c = GetParam();
    setModified(m_dir.file(QStringLiteral("src/a.txt"), "arriving"), c.arrivingDate);
    setModified(m_dir.file(QStringLiteral("dst/a.txt"), "existing"), kOlder);
    setFilePolicy(c.policy);

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_EQ(contentOf(dst(QStringLiteral("a.txt"))), c.result);
    EXPECT_EQ(present(dst(QStringLiteral("a (1).txt"))), c.keptBoth);
    EXPECT_EQ(m_state.silentlySkipped, c.silentlySkipped);
    // Replaced and skipped files count alike. A new name is created, and so
    // is a replaced file, whose old self waits in the Trash for an undo.
    EXPECT_EQ(m_tally.files, 1);
    EXPECT_EQ(m_tally.bytes, 8);
    const bool replaced = !c.keptBoth && c.result == QByteArray("arriving");
    EXPECT_EQ(m_tally.created, c.keptBoth ? QStringList{dst(QStringLiteral("a (1).txt"))}
                               : replaced ? QStringList{dst(QStringLiteral("a.txt"))}
                                          : QStringList{});
    EXPECT_EQ(m_tally.trashed.size(), replaced ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, FilePolicyTest,
    ::testing::Values(PolicyCase{"replace", FileConflictPolicy::replace, kOlder, "arriving", false, 0},
                      PolicyCase{"replaceIfNewer", FileConflictPolicy::replaceIfNewer, kNewer, "arriving",
                                 false, 0},
                      PolicyCase{"replaceIfNewerSameDate", FileConflictPolicy::replaceIfNewer, kOlder,
                                 "existing", false, 1},
                      PolicyCase{"skip", FileConflictPolicy::skip, kNewer, "existing", false, 1},
                      PolicyCase{"keepBoth", FileConflictPolicy::keepBoth, kNewer, "existing", true, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(FolderMergeTest, AskPolicyAsksAndSkipAllIsRememberedForLaterClashes)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new a");
    m_dir.file(QStringLiteral("src/b.txt"), "new b");
    m_dir.file(QStringLiteral("dst/a.txt"), "old a");
    m_dir.file(QStringLiteral("dst/b.txt"), "old b");
    m_prompter.expect(kFileClash, AlertAnswer::button(kSkip, true));

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(m_state.fileAction, Action::skip);
    // The skip the user chose is not counted; the one it stood for is.
    EXPECT_EQ(m_state.silentlySkipped, 1);
    EXPECT_EQ(m_tally.files, 2);
}

TEST_F(FolderMergeTest, CancelInTheQuestionStopsTheMerge)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new");
    m_dir.file(QStringLiteral("dst/a.txt"), "old");
    m_prompter.expect(kFileClash, AlertAnswer::button(kCancel));

    const std::exception_ptr error = merge(FileOperationType::move);

    EXPECT_NO_THROW(failureOf<TransferCancelledByUser>(error));
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(contentOf(src(QStringLiteral("a.txt"))), "new");
}

TEST_F(FolderMergeTest, KeepingBothNeverTakesTheNameOfALaterEntry)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new a");
    m_dir.file(QStringLiteral("src/a (1).txt"), "its own");
    m_dir.file(QStringLiteral("dst/a.txt"), "old a");
    setFilePolicy(FileConflictPolicy::keepBoth);
    m_source
        = std::make_shared<ListedInOrder>(QStringList{QStringLiteral("a.txt"), QStringLiteral("a (1).txt")});

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_EQ(contentOf(dst(QStringLiteral("a.txt"))), "old a");
    EXPECT_EQ(contentOf(dst(QStringLiteral("a (1).txt"))), "its own");
    EXPECT_EQ(contentOf(dst(QStringLiteral("a (2).txt"))), "new a");
    for (const RecordingTransfer::Call& call : m_transfer.calls)
        EXPECT_FALSE(call.overwrite);
}

// --- a file against a folder, a link against a real folder ------------------

enum class Shape { fileOnFolder, folderOnFile, linkOnFolder };

// Answers that would replace, each of them given for every kind of clash.
struct ReplacingAnswer
{
    const char* name;
    std::optional<Action> fileAction;
    std::optional<Action> folderAction;
    FileConflictPolicy filePolicy = FileConflictPolicy::ask;
    FolderConflictPolicy folderPolicy = FolderConflictPolicy::ask;
};

class KindMismatchTest : public FolderMergeTest,
                         public ::testing::WithParamInterface<std::tuple<Shape, ReplacingAnswer>>
{
protected:
    // The arriving item is the newer, so a replace-if-newer would replace.
    void SetUp() override
    {
        switch (std::get<Shape>(GetParam())) {
        case Shape::fileOnFolder:
            setModified(m_dir.file(QStringLiteral("src/a"), "file"), kNewer);
            m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
            break;
        case Shape::folderOnFile:
            m_dir.file(QStringLiteral("src/a/inside.txt"), "inside");
            setModified(src(QStringLiteral("a")), kNewer);
            m_dir.file(QStringLiteral("dst/a"), "file");
            break;
        case Shape::linkOnFolder:
            m_dir.symlink(m_dir.mkdir(QStringLiteral("elsewhere")), QStringLiteral("src/a"));
            setModified(src(QStringLiteral("a")), kNewer);
            m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
            break;
        }
        setModified(dst(QStringLiteral("a")), kOlder);
    }
};

std::string mismatchName(const ::testing::TestParamInfo<KindMismatchTest::ParamType>& info)
{
    static const char* shapes[] = {"fileOnFolder", "folderOnFile", "linkOnFolder"};
    return std::string(shapes[int(std::get<Shape>(info.param))]) + "_"
        + std::get<ReplacingAnswer>(info.param).name;
}

TEST_P(KindMismatchTest, AnAnswerThatWouldReplaceAsksInstead)
{
    const auto& [shape, answer] = GetParam();
    m_state.fileAction = answer.fileAction;
    m_state.folderAction = answer.folderAction;
    setFilePolicy(answer.filePolicy);
    setFolderPolicy(answer.folderPolicy);
    m_prompter.expect(shape == Shape::linkOnFolder ? kFolderClash : kFileClash, AlertAnswer::button(kSkip));

    ASSERT_MERGED(merge(FileOperationType::move));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(present(src(QStringLiteral("a"))));
    if (shape == Shape::folderOnFile)
        EXPECT_EQ(contentOf(dst(QStringLiteral("a"))), "file");
    else
        EXPECT_EQ(contentOf(dst(QStringLiteral("a/inside.txt"))), "inside");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, KindMismatchTest,
    ::testing::Combine(
        ::testing::Values(Shape::fileOnFolder, Shape::folderOnFile, Shape::linkOnFolder),
        ::testing::Values(
            ReplacingAnswer{"standingReplace", Action::replace, Action::replace},
            ReplacingAnswer{"standingIfNewerAndMerge", Action::replaceIfNewer, Action::merge},
            ReplacingAnswer{
                "replacePolicies", {}, {}, FileConflictPolicy::replace, FolderConflictPolicy::replace},
            ReplacingAnswer{"ifNewerAndMergePolicies",
                            {},
                            {},
                            FileConflictPolicy::replaceIfNewer,
                            FolderConflictPolicy::merge})),
    mismatchName);

TEST_F(FolderMergeTest, MergingALinkIntoARealFolderKeepsTheFolder)
{
    m_dir.mkdir(QStringLiteral("src"));
    m_dir.symlink(m_dir.mkdir(QStringLiteral("elsewhere")), QStringLiteral("src/a"));
    m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
    m_prompter.expect(kFolderClash, AlertAnswer::button(kMergeOrIfNewer, true));

    ASSERT_MERGED(merge(FileOperationType::move));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(contentOf(dst(QStringLiteral("a/inside.txt"))), "inside");
    EXPECT_EQ(m_state.folderAction, Action::merge);
    EXPECT_EQ(m_state.silentlySkipped, 1) << "the user hears that the link stayed behind";
}

TEST_F(FolderMergeTest, ALinkMeetingALinkFollowsTheFolderAnswer)
{
    const QString elsewhere = m_dir.mkdir(QStringLiteral("elsewhere"));
    m_dir.mkdir(QStringLiteral("src"));
    m_dir.symlink(elsewhere, QStringLiteral("src/a"));
    m_dir.symlink(elsewhere, QStringLiteral("dst/a"));
    setFolderPolicy(FolderConflictPolicy::merge);
    // Only what the merge asks for counts here, not how the copy goes.
    m_transfer.beforeEach = [](int) { throw TessalError::timeout(); };

    EXPECT_EQ(failureOf<TessalError>(merge(FileOperationType::copy)).kind(), TessalError::Kind::timeout);

    // The link there went to the Trash to make room, and came back when the copy failed.
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_EQ(m_transfer.calls[0].destination, dst(QStringLiteral("a")));
    EXPECT_EQ(QFileInfo(dst(QStringLiteral("a"))).symLinkTarget(), elsewhere);
    EXPECT_TRUE(m_tally.trashed.isEmpty());
}

TEST_F(FolderMergeTest, AnExplicitOverwriteOfAKindMismatchIsCarriedOut)
{
    m_dir.file(QStringLiteral("src/a"), "file");
    m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
    m_prompter.expect(kFileClash, AlertAnswer::button(kOverwrite));
    m_transfer.beforeEach = [](int) { throw TessalError::timeout(); };

    EXPECT_EQ(failureOf<TessalError>(merge(FileOperationType::copy)).kind(), TessalError::Kind::timeout);

    // The folder there went to the Trash to make room, and came back when the copy failed.
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_EQ(m_transfer.calls[0].destination, dst(QStringLiteral("a")));
    EXPECT_EQ(contentOf(dst(QStringLiteral("a/inside.txt"))), "inside");
    EXPECT_TRUE(m_tally.trashed.isEmpty());
}

// --- cancel, look-ups and names ----------------------------------------------

TEST_F(FolderMergeTest, CancelBetweenEntriesLeavesMovedEntriesMoved)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_dir.file(QStringLiteral("src/") + QLatin1String(name), name);
    m_dir.mkdir(QStringLiteral("dst"));
    m_transfer.beforeEach = [this](int) { m_token->cancel(); };

    const std::exception_ptr error = merge(FileOperationType::move);

    EXPECT_EQ(failureOf<TessalError>(error).kind(), TessalError::Kind::operationCancelled);
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_FALSE(present(m_transfer.calls[0].source));
    EXPECT_TRUE(present(m_transfer.calls[0].destination));
    ASSERT_EQ(m_tally.moved.size(), 1);
    int left = 0;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        left += present(src(QLatin1String(name))) ? 1 : 0;
    EXPECT_EQ(left, 2);
}

TEST_F(FolderMergeTest, ADestinationThatCannotBeLookedUpStopsTheEntry)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new");
    m_dir.mkdir(QStringLiteral("dst"));
    auto destination = std::make_shared<UnreadableSpots>();
    destination->unreadable.insert(dst(QStringLiteral("a.txt")));
    setFilePolicy(FileConflictPolicy::replace);

    const TessalError error = failureOf<TessalError>(merge(FileOperationType::copy, 0, destination));

    EXPECT_EQ(error.kind(), TessalError::Kind::unknown);
    EXPECT_EQ(error.underlying()->path, dst(QStringLiteral("a.txt")));
    EXPECT_TRUE(m_transfer.calls.isEmpty());
}

TEST_F(FolderMergeTest, AnExistingItemWithoutDetailsIsNeverReplacedByDate)
{
    setModified(m_dir.file(QStringLiteral("src/a.txt"), "new"), kNewer);
    m_dir.file(QStringLiteral("dst/a.txt"), "old");
    auto destination = std::make_shared<UnreadableSpots>();
    destination->unreadable.insert(dst(QStringLiteral("a.txt")));
    destination->unreadableExist = true;
    setFilePolicy(FileConflictPolicy::replaceIfNewer);

    ASSERT_MERGED(merge(FileOperationType::copy, 0, destination));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(m_state.silentlySkipped, 1);
}

TEST_F(FolderMergeTest, ADanglingLinkAtTheDestinationIsAClashNotAFreeName)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new");
    m_dir.mkdir(QStringLiteral("dst"));
    const QString link = m_dir.symlink(m_dir(QStringLiteral("gone")), QStringLiteral("dst/a.txt"));
    setFilePolicy(FileConflictPolicy::skip);

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(present(link));
}

TEST_F(FolderMergeTest, AListingFailureIsRethrownBeforeAnythingMoves)
{
    m_dir.mkdir(QStringLiteral("dst"));
    FolderMergeRequest request;
    request.item.setPath(src());
    request.destPath = dst();
    request.sourceProvider = request.destProvider = m_local;

    const std::exception_ptr error
        = QCoro::waitFor(caught(m_merge.mergeFolder(request, m_state, m_tally))).error;

    EXPECT_EQ(failureOf<TessalError>(error).kind(), TessalError::Kind::notFound);
    EXPECT_TRUE(m_transfer.calls.isEmpty());
}

TEST_F(FolderMergeTest, NamesThatMeetAfterNormalisationStopTheMergeBeforeAnythingMoves)
{
    const QString composed = QStringLiteral("caf\u00e9.txt");
    const QString decomposed = QStringLiteral("cafe\u0301.txt");
    m_dir.file(QStringLiteral("src/") + composed, "one");
    m_dir.file(QStringLiteral("src/") + decomposed, "two");
    m_dir.file(QStringLiteral("src/z.txt"), "z");
    // An FTP server keeps names as sent, so uploads take the composed form.
    // It is never reached: the merge stops first.
    auto server = std::make_shared<FTPProvider>();

    const NameCollisionError error = failureOf<NameCollisionError>(merge(FileOperationType::move, 0, server));

    EXPECT_EQ(QSet<QString>(error.names().begin(), error.names().end()),
              (QSet<QString>{composed, decomposed}));
    EXPECT_EQ(error.sourceFolder(), src());
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(present(src(QStringLiteral("z.txt"))));
}

TEST_F(FolderMergeTest, NamesThatDifferInCaseStopTheMergeOnlyWhereTheDestinationFoldsCase)
{
    m_dir.file(QStringLiteral("src/Read.me"), "upper");
    m_dir.file(QStringLiteral("src/read.ME"), "lower");
    m_dir.mkdir(QStringLiteral("dst"));

    m_foldsCase = true;
    EXPECT_NO_THROW(failureOf<NameCollisionError>(merge(FileOperationType::copy)));
    EXPECT_TRUE(m_transfer.calls.isEmpty());

    m_foldsCase = false;
    ASSERT_MERGED(merge(FileOperationType::copy));
    EXPECT_EQ(m_transfer.calls.size(), 2);
}

// --- progress ----------------------------------------------------------------

TEST_F(FolderMergeTest, ProgressRisesWithinEachFileAgainstTheCallersTotal)
{
    m_dir.file(QStringLiteral("src/a"), QByteArray(100, 'a'));
    m_dir.file(QStringLiteral("src/b"), QByteArray(300, 'b'));
    m_dir.mkdir(QStringLiteral("dst"));
    m_transfer.midFractions = {0.5};

    ASSERT_MERGED(merge(FileOperationType::copy, 400));

    ASSERT_EQ(m_transfer.calls.size(), 2);
    const double first = m_transfer.calls[0].sizeHint;
    const double second = m_transfer.calls[1].sizeHint;
    const QList<std::pair<double, int>> expected{{0.5 * first / 400, 0},
                                                 {first / 400, 1},
                                                 {first / 400, 1},  // the entry's end, then the merge's
                                                 {(first + 0.5 * second) / 400, 1},
                                                 {1.0, 2},
                                                 {1.0, 2}};
    ASSERT_EQ(m_progress.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(m_progress[i].first, expected[i].first) << i;
        EXPECT_EQ(m_progress[i].second, expected[i].second) << i;
    }
}

struct TotalCase
{
    const char* name;
    qint64 totalBytes;
    double last;
};

class ProgressTotalTest : public FolderMergeTest, public ::testing::WithParamInterface<TotalCase>
{
};

TEST_P(ProgressTotalTest, TheFractionStaysWithinZeroAndOne)
{
    m_dir.file(QStringLiteral("src/a"), QByteArray(100, 'a'));
    m_dir.file(QStringLiteral("src/sub/b"), QByteArray(300, 'b'));
    m_dir.mkdir(QStringLiteral("dst"));

    ASSERT_MERGED(merge(FileOperationType::copy, GetParam().totalBytes));

    ASSERT_FALSE(m_progress.isEmpty());
    for (const auto& [fraction, files] : std::as_const(m_progress)) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, GetParam().last);
    }
    EXPECT_DOUBLE_EQ(m_progress.last().first, GetParam().last);
    // The folder that went whole leaves the fraction where it was.
    EXPECT_EQ(m_progress.last().second, 1);
}

INSTANTIATE_TEST_SUITE_P(Totals, ProgressTotalTest,
                         ::testing::Values(TotalCase{"none", 0, 0.0}, TotalCase{"belowDone", 50, 1.0},
                                           TotalCase{"folderBytesUncounted", 400, 0.25}),
                         [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace folderMergeTest
