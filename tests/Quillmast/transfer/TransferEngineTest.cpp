/*
 * Runs copies and moves through TransferEngine between two Sides, each a provider with a folder to
 * fill and read by relative names. One kind of side is a temporary folder on disk, the other an
 * in-memory server that can be told to fail, to report a wrong size or to stream in pieces. Tests
 * fill a source, build a request, run it with copy or move, which throw the failure again, and
 * then look at what is on both ends. The rule behind the move checks is that a source file may go
 * away only once its copy is known to be whole.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "Quillmast/model/transfer/CrossProviderMove.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/support/FatVolume.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>

namespace transferEngineTest {

namespace {

using Kind = TessalError::Kind;

// One end of a transfer: a provider and a folder of it that a test fills
// and reads by relative names.
class Side
{
public:
    virtual ~Side() = default;
    virtual std::shared_ptr<TessalProvider> provider() = 0;
    virtual QString root() const = 0;
    // Tests add names such as top/sub/b.txt without making the folders first, so an implementation
    // has to create the parents.
    virtual void addFile(const QString& relative, const QByteArray& content) = 0;
    virtual void addFolder(const QString& relative) = 0;
    QString at(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    // A failed read gives nullopt and an empty file gives an empty array, so checks can tell a
    // missing file from an empty one.
    std::optional<QByteArray> contentOf(const QString& relative)
    {
        try {
            return provider()->read(at(relative));
        } catch (const TessalError&) {
            return std::nullopt;
        }
    }
    // Every item below relative, as "name" for folders "name/", sorted.
    QStringList treeOf(const QString& relative)
    {
        QStringList found;
        collect(at(relative), QString(), found);
        found.sort();
        return found;
    }

private:
    // folder is the full path to list, and prefix is the part already walked below the start.
    // Finding sub adds "sub/" and calls again with the prefix "sub/", so the file inside it
    // becomes "sub/b.txt". An empty folder still leaves its own entry.
    void collect(const QString& folder, const QString& prefix, QStringList& found)
    {
        // Trees are compared with hidden names in them, such as .hidden in kTree, so the listing
        // has to yield those too.
        AsyncStream<FileItem> listing = provider()->ls(folder, true);
        while (std::optional<FileItem> item = listing.next()) {
            if (item->isDirectory()) {
                found << prefix + item->name() + QLatin1Char('/');
                collect(item->path(), prefix + item->name() + QLatin1Char('/'), found);
            } else {
                found << prefix + item->name();
            }
        }
    }
};

// The provider is rooted at / and not at the temporary folder, so paths below root() are absolute
// on the disk. Two LocalSides in one test have separate folders.
class LocalSide : public Side
{
public:
    std::shared_ptr<TessalProvider> provider() override { return m_provider; }
    QString root() const override { return m_dir.path(); }
    void addFile(const QString& relative, const QByteArray& content) override
    {
        m_dir.file(relative, content);
    }
    void addFolder(const QString& relative) override { m_dir.mkdir(relative); }

private:
    test::TempDir m_dir;
    std::shared_ptr<LocalProvider> m_provider = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

class MemorySide : public Side
{
public:
    MemorySide() { m_provider->addFolder(root()); }
    std::shared_ptr<TessalProvider> provider() override { return m_provider; }
    test::FaultyMemoryProvider& memory() { return *m_provider; }
    // Two MemorySides use the same root on separate providers, so equal paths don't mean the same
    // file.
    QString root() const override { return QStringLiteral("/data"); }
    void addFile(const QString& relative, const QByteArray& content) override
    {
        m_provider->addFile(at(relative), content);
    }
    void addFolder(const QString& relative) override { m_provider->addFolder(at(relative)); }

private:
    std::shared_ptr<test::FaultyMemoryProvider> m_provider = std::make_shared<test::FaultyMemoryProvider>();
};

enum class End { local, memory };

// Builds a new side per call, so a route from local to local still has two separate folders.
std::unique_ptr<Side> makeSide(End end)
{
    if (end == End::local)
        return std::make_unique<LocalSide>();
    return std::make_unique<MemorySide>();
}

// In the order that QString sorting gives, by code unit: the dot comes before letters, a folder
// before its contents, and ü after the ASCII letters. Keep it in step with fillTree.
const QStringList kTree{QStringLiteral(".hidden"),      QStringLiteral("a.txt"),
                        QStringLiteral("sub/"),         QStringLiteral("sub/b.txt"),
                        QStringLiteral("sub/empty/"),   QStringLiteral("sub/zero"),
                        QStringLiteral("sub/ünï ✓.txt")};

void fillTree(Side& side, const QString& top)
{
    side.addFile(top + QStringLiteral("/.hidden"), "h");
    side.addFile(top + QStringLiteral("/a.txt"), "alpha");
    // 3145733 bytes, not a whole number of MiB, so a lost short end would show up when the
    // contents are compared.
    side.addFile(top + QStringLiteral("/sub/b.txt"), QByteArray(3 * 1024 * 1024 + 5, 'b'));
    side.addFolder(top + QStringLiteral("/sub/empty"));
    side.addFile(top + QStringLiteral("/sub/zero"), {});
    side.addFile(top + QStringLiteral("/sub/ünï ✓.txt"), "names");
}

// stat throws when the item is missing, so add the source before building a request.
FileItem itemAt(Side& side, const QString& relative)
{
    return side.provider()->stat(side.at(relative));
}

class TransferEngineTest : public ::testing::Test
{
protected:
    ItemTransferRequest request(Side& from, const QString& item, Side& to, const QString& destination,
                                bool overwrite = false)
    {
        ItemTransferRequest r;
        r.item = itemAt(from, item);
        r.destPath = to.at(destination);
        r.sourceProvider = from.provider();
        r.destProvider = to.provider();
        r.overwrite = overwrite;
        return r;
    }

    // QCoro::waitFor never returns from a task that throws: the failure is
    // caught inside and thrown again here.
    static QCoro::Task<std::optional<TessalError>> outcomeOf(QCoro::Task<> task)
    {
        try {
            co_await task;
        } catch (const TessalError& error) {
            co_return error;
        }
        co_return std::nullopt;
    }
    void copy(const ItemTransferRequest& r)
    {
        // Blocks until the copy has ended, so a test can check both ends straight after.
        if (const std::optional<TessalError> failure
            = QCoro::waitFor(outcomeOf(m_engine.performCrossProviderCopy(r))))
            throw *failure;
    }
    void move(const ItemTransferRequest& r)
    {
        if (const std::optional<TessalError> failure
            = QCoro::waitFor(outcomeOf(m_engine.performCrossProviderMove(r))))
            throw *failure;
    }

    template <typename Work> TessalError failureOf(Work work)
    {
        try {
            work();
        } catch (const TessalError& error) {
            return error;
        }
        // ADD_FAILURE records the failure but doesn't leave the function, so a value must still be
        // returned; the caller's checks then run on this timeout error.
        ADD_FAILURE() << "no failure";
        return TessalError::timeout();
    }

    QStringList stagingLeftovers() const
    {
        // Hidden entries are listed as well, so a leftover dot file counts. A folder that doesn't
        // exist gives an empty list, which suits routes that staged nothing.
        return QDir(AppPaths::cacheDir() + QStringLiteral("/staging"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
};

struct RouteCase
{
    const char* name;
    End from;
    End to;
};

class TransferRouteTest : public TransferEngineTest, public ::testing::WithParamInterface<RouteCase>
{
protected:
    // googletest sets the parameter before it builds the fixture, so GetParam() works in member
    // initializers.
    std::unique_ptr<Side> m_from = makeSide(GetParam().from);
    std::unique_ptr<Side> m_to = makeSide(GetParam().to);
};

TEST_P(TransferRouteTest, CopiesAFolderTreeWhole)
{
    fillTree(*m_from, QStringLiteral("top"));
    copy(request(*m_from, QStringLiteral("top"), *m_to, QStringLiteral("copied")));
    EXPECT_EQ(m_to->treeOf(QStringLiteral("copied")), kTree);
    EXPECT_EQ(m_to->contentOf(QStringLiteral("copied/sub/b.txt")),
              m_from->contentOf(QStringLiteral("top/sub/b.txt")));
    // The optional must hold an empty array: a file that didn't arrive gives nullopt and fails
    // here.
    EXPECT_EQ(m_to->contentOf(QStringLiteral("copied/sub/zero")), QByteArray());
    EXPECT_EQ(m_from->treeOf(QStringLiteral("top")), kTree);
    EXPECT_TRUE(stagingLeftovers().isEmpty());
}

TEST_P(TransferRouteTest, CopiesAFileWithItsProgressEndingWhole)
{
    const QByteArray content(2 * 1024 * 1024 + 3, 'x');
    m_from->addFile(QStringLiteral("f.bin"), content);
    ItemTransferRequest r = request(*m_from, QStringLiteral("f.bin"), *m_to, QStringLiteral("g.bin"));
    std::mutex mutex;
    QList<double> fractions;
    r.progress = [&](double fraction, int) {
        std::lock_guard lock(mutex);
        fractions << fraction;
    };
    copy(r);
    EXPECT_EQ(m_to->contentOf(QStringLiteral("g.bin")), content);
    // last() on an empty list is invalid, so the test has to stop here when nothing was reported.
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.cbegin(), fractions.cend()));
    EXPECT_TRUE(stagingLeftovers().isEmpty());
}

TEST_P(TransferRouteTest, MovesAFolderAndLeavesNothingBehind)
{
    fillTree(*m_from, QStringLiteral("top"));
    move(request(*m_from, QStringLiteral("top"), *m_to, QStringLiteral("moved")));
    EXPECT_EQ(m_to->treeOf(QStringLiteral("moved")), kTree);
    EXPECT_FALSE(m_from->provider()->exists(m_from->at(QStringLiteral("top"))));
}

TEST_P(TransferRouteTest, MovesAFile)
{
    m_from->addFile(QStringLiteral("f.txt"), "payload");
    move(request(*m_from, QStringLiteral("f.txt"), *m_to, QStringLiteral("g.txt")));
    EXPECT_EQ(m_to->contentOf(QStringLiteral("g.txt")), "payload");
    EXPECT_FALSE(m_from->provider()->exists(m_from->at(QStringLiteral("f.txt"))));
}

TEST_P(TransferRouteTest, AnExistingDestinationIsKeptWithoutOverwrite)
{
    m_from->addFile(QStringLiteral("f.txt"), "new");
    m_to->addFile(QStringLiteral("g.txt"), "old");
    m_to->addFolder(QStringLiteral("folder"));
    const TessalError onFile
        = failureOf([&] { copy(request(*m_from, QStringLiteral("f.txt"), *m_to, QStringLiteral("g.txt"))); });
    EXPECT_EQ(onFile.kind(), Kind::alreadyExists);
    EXPECT_EQ(onFile.path(), m_to->at(QStringLiteral("g.txt")));
    EXPECT_EQ(m_to->contentOf(QStringLiteral("g.txt")), "old");
    // A file never lands on a folder by default, whatever the kinds.
    const TessalError onFolder = failureOf(
        [&] { move(request(*m_from, QStringLiteral("f.txt"), *m_to, QStringLiteral("folder"))); });
    EXPECT_EQ(onFolder.kind(), Kind::alreadyExists);
    EXPECT_TRUE(m_to->provider()->stat(m_to->at(QStringLiteral("folder"))).isDirectory());
    // Both requests were refused, the second of them a move, so the source must still be there
    // unchanged.
    EXPECT_EQ(m_from->contentOf(QStringLiteral("f.txt")), "new");
}

TEST_P(TransferRouteTest, OverwriteReplacesAnExistingFile)
{
    m_from->addFile(QStringLiteral("f.txt"), "new");
    // Longer than the new content: 3 bytes written over these 11 without cutting off the rest
    // would leave "new content".
    m_to->addFile(QStringLiteral("g.txt"), "old content");
    copy(request(*m_from, QStringLiteral("f.txt"), *m_to, QStringLiteral("g.txt"), true));
    EXPECT_EQ(m_to->contentOf(QStringLiteral("g.txt")), "new");
}

INSTANTIATE_TEST_SUITE_P(Engine, TransferRouteTest,
                         ::testing::Values(RouteCase{"LocalToLocal", End::local, End::local},
                                           RouteCase{"LocalToServer", End::local, End::memory},
                                           RouteCase{"ServerToLocal", End::memory, End::local},
                                           RouteCase{"ServerToServer", End::memory, End::memory}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferEngineTest, ADestinationThatCannotBeLookedAtIsNeverWrittenOver)
{
    LocalSide from;
    MemorySide to;
    from.addFile(QStringLiteral("f.txt"), "new");
    // A failed stat tells nothing about whether the file exists, so the engine mustn't take it for
    // a free name. The copy has to end with an error before the first write.
    to.memory().failStat(to.at(QStringLiteral("g.txt")));
    const TessalError failure
        = failureOf([&] { copy(request(from, QStringLiteral("f.txt"), to, QStringLiteral("g.txt"))); });
    EXPECT_EQ(failure.kind(), Kind::connectionFailed);
    EXPECT_EQ(to.memory().writeCount(), 0);
}

TEST_F(TransferEngineTest, AFailedWriteEndsTheTreeAndKeepsWhatWasDone)
{
    LocalSide from;
    MemorySide to;
    from.addFile(QStringLiteral("top/1"), "one");
    from.addFile(QStringLiteral("top/2"), "two");
    from.addFile(QStringLiteral("top/3"), "three");
    // The second write fails, so one file has arrived and the third isn't tried; the check counts
    // entries and doesn't name the file.
    to.memory().failWrite(2);
    const TessalError failure
        = failureOf([&] { move(request(from, QStringLiteral("top"), to, QStringLiteral("top"))); });
    EXPECT_EQ(failure.kind(), Kind::unknown);
    EXPECT_EQ(to.treeOf(QStringLiteral("top")).size(), 1);
    // A failed copy removes nothing from the source.
    EXPECT_EQ(from.treeOf(QStringLiteral("top")), (QStringList{"1", "2", "3"}));
}

// reportedDelta shifts the size that the server reports for the copy: "content" has 7 bytes, so -1
// reports 6 and 4 reports 11, while the empty file with 3 reports 3.
struct ConfirmCase
{
    const char* name;
    QByteArray content;
    qint64 reportedDelta;
};

class MoveConfirmationTest : public TransferEngineTest, public ::testing::WithParamInterface<ConfirmCase>
{
};

TEST_P(MoveConfirmationTest, AFileWhoseCopyIsNotConfirmedStays)
{
    LocalSide from;
    MemorySide to;
    from.addFile(QStringLiteral("f.txt"), GetParam().content);
    to.memory().reportWrongSize(to.at(QStringLiteral("g.txt")), GetParam().reportedDelta);
    const TessalError failure
        = failureOf([&] { move(request(from, QStringLiteral("f.txt"), to, QStringLiteral("g.txt"))); });
    EXPECT_EQ(failure.kind(), Kind::partiallyCompleted);
    // skippedPaths gives the source path, since that is the file that was kept.
    EXPECT_EQ(failure.skippedPaths(), QStringList{from.at(QStringLiteral("f.txt"))});
    EXPECT_EQ(failure.reason(), CrossProviderMove::fileNotConfirmed);
    EXPECT_EQ(from.contentOf(QStringLiteral("f.txt")), GetParam().content);
}

TEST_P(MoveConfirmationTest, TheFolderKeepsExactlyTheUnconfirmedFiles)
{
    LocalSide from;
    MemorySide to;
    from.addFile(QStringLiteral("top/ok"), "fine");
    from.addFile(QStringLiteral("top/deep/bad"), GetParam().content);
    from.addFile(QStringLiteral("top/deep/ok2"), "fine too");
    to.memory().reportWrongSize(to.at(QStringLiteral("top/deep/bad")), GetParam().reportedDelta);
    const TessalError failure
        = failureOf([&] { move(request(from, QStringLiteral("top"), to, QStringLiteral("top"))); });
    EXPECT_EQ(failure.kind(), Kind::partiallyCompleted);
    EXPECT_EQ(failure.skippedPaths(), QStringList{from.at(QStringLiteral("top/deep/bad"))});
    EXPECT_EQ(failure.reason(), CrossProviderMove::itemsNotConfirmed);
    // ok and deep/ok2 were confirmed and removed; deep stays only because bad is still in it.
    EXPECT_EQ(from.treeOf(QStringLiteral("top")), (QStringList{"deep/", "deep/bad"}));
    // The copying itself finished, so the destination holds the unconfirmed file as well.
    EXPECT_EQ(to.treeOf(QStringLiteral("top")), (QStringList{"deep/", "deep/bad", "deep/ok2", "ok"}));
}

// An empty source confirms only an empty copy.
INSTANTIATE_TEST_SUITE_P(Engine, MoveConfirmationTest,
                         ::testing::Values(ConfirmCase{"ShortCopy", "content", -1},
                                           ConfirmCase{"LongCopy", "content", 4},
                                           ConfirmCase{"EmptySourceNonEmptyCopy", "", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CancelCase
{
    const char* name;
    End from;
    End to;
    bool isMove;
};

class CancelMidTreeTest : public TransferEngineTest, public ::testing::WithParamInterface<CancelCase>
{
};

// The server side streams in 4-byte pieces; the token is cancelled at the
// 9th piece, inside the third file.
TEST_P(CancelMidTreeTest, EverySourceFileIsAtItsSourceOrWholeAtTheDestination)
{
    std::unique_ptr<Side> from = makeSide(GetParam().from);
    std::unique_ptr<Side> to = makeSide(GetParam().to);
    // Each row has exactly one memory end; a row without one would make this cast throw
    // std::bad_cast.
    MemorySide& server = dynamic_cast<MemorySide&>(GetParam().from == End::memory ? *from : *to);
    const QStringList names{"1", "2", "3", "4", "5"};
    // Each file holds its own digit 16 times, which is 4 pieces of 4 bytes. Pieces 1 to 4 belong
    // to the first file, 5 to 8 to the second, and the 9th opens the third. Content that landed
    // under the wrong name would show too.
    for (const QString& name : names)
        from->addFile(QStringLiteral("top/") + name, QByteArray(16, name.at(0).toLatin1()));
    auto token = std::make_shared<TransferCancellationToken>();
    std::atomic<int> pieces = 0;
    server.memory().setPieceBytes(4);
    server.memory().setPieceHook([&] {
        // Compares with == so that the token is cancelled once, however many pieces follow.
        if (++pieces == 9)
            token->cancel();
    });
    const ItemTransferRequest r = request(*from, QStringLiteral("top"), *to, QStringLiteral("top"));
    const TessalError failure = failureOf([&] {
        // The binding ends with this lambda, so the reads of both ends below don't run under the
        // cancelled token.
        const TransferScope scope(token, nullptr);
        GetParam().isMove ? move(r) : copy(r);
    });
    EXPECT_EQ(failure.kind(), Kind::operationCancelled);
    int arrived = 0;
    for (const QString& name : names) {
        const std::optional<QByteArray> source = from->contentOf(QStringLiteral("top/") + name);
        const std::optional<QByteArray> copy = to->contentOf(QStringLiteral("top/") + name);
        // After a move a finished file may be gone from its source, so either end will do; a file
        // missing at both is lost.
        EXPECT_TRUE(source || copy) << name.toStdString();
        if (copy) {
            EXPECT_EQ(*copy, QByteArray(16, name.at(0).toLatin1())) << name.toStdString();
            ++arrived;
        }
    }
    // At least one of the five must not have arrived, or the cancel stopped nothing.
    EXPECT_LT(arrived, names.size());
    // Nothing but whole files under their own names: no partial, no temporary.
    for (const QString& entry : to->treeOf(QStringLiteral("top")))
        EXPECT_TRUE(names.contains(entry)) << entry.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engine, CancelMidTreeTest,
                         ::testing::Values(CancelCase{"CopyDown", End::memory, End::local, false},
                                           CancelCase{"MoveDown", End::memory, End::local, true},
                                           CancelCase{"CopyUp", End::local, End::memory, false},
                                           CancelCase{"MoveUp", End::local, End::memory, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferEngineTest, NamesThatAServerWouldComposeIntoOneAreRefusedBeforeAnythingMoves)
{
    MemorySide from;
    MemorySide to;
    // One code point for the accented letter here, against e followed by a combining accent below:
    // different strings of 4 and 5 units that Unicode normalization makes equal.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    from.addFile(QStringLiteral("top/") + composed, "one");
    from.addFile(QStringLiteral("top/") + decomposed, "two");
    const TessalError failure
        = failureOf([&] { move(request(from, QStringLiteral("top"), to, QStringLiteral("top"))); });
    ASSERT_EQ(failure.kind(), Kind::unknown);
    EXPECT_EQ(failure.underlying()->domain, QStringLiteral("Quillmast"));
    EXPECT_EQ(failure.underlying()->code, 1);
    // Not even the top folder was made, so the clash was found before the first change.
    EXPECT_FALSE(to.provider()->exists(to.at(QStringLiteral("top"))));
    EXPECT_EQ(from.treeOf(QStringLiteral("top")).size(), 2);
}

TEST_F(TransferEngineTest, TheMoveWritesItsRouteToTheDiagnosticLog)
{
    LocalSide from;
    MemorySide to;
    from.addFile(QStringLiteral("f.txt"), "x");
    move(request(from, QStringLiteral("f.txt"), to, QStringLiteral("g.txt")));
    // Flushed before the file is read, or the last lines might still be missing from it.
    m_log.flush();
    QFile log(m_dir(QStringLiteral("diagnostic.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(
        QStringLiteral("performCrossProviderMove src=LocalProvider dst=FaultyMemoryProvider item=")
        + from.at(QStringLiteral("f.txt"))));
    // The memory provider has no local path, which the log shows as nil in angle brackets.
    EXPECT_TRUE(text.contains(QStringLiteral("resolved local paths: src=") + from.at(QStringLiteral("f.txt"))
                              + QStringLiteral(" dst=<nil>")));
    EXPECT_TRUE(text.contains(QStringLiteral("branch=cross-backend -> copy+delete")));
}

TEST_F(TransferEngineTest, NamesThatDifferOnlyInCaseAreRefusedBeforeAnythingMovesToAFatVolume)
{
    // Declared first, so it outlives the request and the provider that use its path.
    const test::FatVolume volume(m_dir.path());
    // A non-empty failure text means that the volume couldn't be set up, so the test is skipped
    // instead of failed.
    if (!volume.failure().isEmpty())
        GTEST_SKIP() << volume.failure().toStdString();
    MemorySide from;
    from.addFile(QStringLiteral("top/Read.me"), "one");
    from.addFile(QStringLiteral("top/READ.ME"), "two");
    // Filled by hand, because the destination lies on the volume and not in a Side.
    ItemTransferRequest r;
    r.item = itemAt(from, QStringLiteral("top"));
    r.destPath = volume.path() + QStringLiteral("/top");
    r.sourceProvider = from.provider();
    r.destProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    const TessalError failure = failureOf([&] { move(r); });
    ASSERT_EQ(failure.kind(), Kind::unknown);
    EXPECT_EQ(failure.underlying()->code, 1);
    // The message takes the two names in a fixed order, READ.ME first, which is also their sort
    // order.
    EXPECT_EQ(failure.underlying()->message,
              CrossProviderMove::clashMessage(QStringLiteral("READ.ME"), QStringLiteral("Read.me")));
    EXPECT_FALSE(r.destProvider->exists(r.destPath));
    EXPECT_EQ(from.treeOf(QStringLiteral("top")).size(), 2);
}

TEST_F(TransferEngineTest, NamesThatDifferOnlyInCaseBothArriveWhereCaseCounts)
{
    MemorySide from;
    LocalSide to;
    from.addFile(QStringLiteral("top/Read.me"), "one");
    from.addFile(QStringLiteral("top/READ.ME"), "two");
    move(request(from, QStringLiteral("top"), to, QStringLiteral("top")));
    // The temporary folder tells case apart, so the same two names are no clash here and both
    // files arrive.
    EXPECT_EQ(to.treeOf(QStringLiteral("top")), (QStringList{"READ.ME", "Read.me"}));
}

// A fixed time in the past, so a copy stamped with the present time would be noticed.
struct timespec fixedTime()
{
    return {1000000000, 0};
}

bool setAttribute(const QString& path, const QByteArray& value)
{
    // The 0 flag creates the attribute or replaces it. On Linux an ordinary process may write
    // attributes in the user namespace.
    return ::setxattr(PathCodec::encode(path).constData(), "user.com.quillmast.test", value.constData(),
                      size_t(value.size()), 0)
        == 0;
}

QByteArray attributeOf(const QString& path)
{
    char value[64] = {};
    // A missing attribute, or a value above 64 bytes, gives -1 and so an empty array.
    const ssize_t size
        = ::getxattr(PathCodec::encode(path).constData(), "user.com.quillmast.test", value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}

TEST_F(TransferEngineTest, AMoveToAnotherVolumeKeepsTimesModesAndAttributes)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/qm-engine-XXXXXX"));
    struct stat here, there;
    // A rename can't cross devices, so different st_dev values force the move to copy and delete.
    // The checks run left to right, and the two stat results are compared only after both calls
    // succeeded.
    if (!other.isValid() || ::stat(PathCodec::encode(m_dir.path()).constData(), &here) != 0
        || ::stat(PathCodec::encode(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no tmpfs at /dev/shm on another device than the temp folder";
    LocalSide from;
    const QString file = from.root() + QStringLiteral("/top/inner.txt");
    from.addFile(QStringLiteral("top/inner.txt"), "content");
    ::chmod(PathCodec::encode(file).constData(), 0640);
    ASSERT_TRUE(setAttribute(file, "kept"));
    // The first is the access time, the second the modification time. They are set after the
    // content is written, since writing would change the latter.
    const struct timespec times[2] = {fixedTime(), fixedTime()};
    ASSERT_EQ(::utimensat(AT_FDCWD, PathCodec::encode(file).constData(), times, 0), 0);
    // tmpfs keeps user attributes only on newer kernels.
    const bool otherKeepsAttributes = setAttribute(other.path(), "probe");

    ItemTransferRequest r;
    r.item = itemAt(from, QStringLiteral("top"));
    r.destPath = other.path() + QStringLiteral("/top");
    r.sourceProvider = from.provider();
    r.destProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    move(r);

    const QString moved = other.path() + QStringLiteral("/top/inner.txt");
    struct stat status;
    ASSERT_EQ(::stat(PathCodec::encode(moved).constData(), &status), 0);
    // The mask drops the file type bits, so only the permission and special bits are compared.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, fixedTime().tv_sec);
    // Checked only where the other volume accepted the probe; without that support the attribute
    // can't arrive.
    if (otherKeepsAttributes)
        EXPECT_EQ(attributeOf(moved), "kept");
    EXPECT_FALSE(from.provider()->exists(from.at(QStringLiteral("top"))));
}

}  // namespace

}  // namespace transferEngineTest
