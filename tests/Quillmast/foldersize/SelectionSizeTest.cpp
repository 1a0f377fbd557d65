/*
 * Checks the size text of a selection about to be copied or deleted. SelectionSize adds file sizes
 * to cached folder sizes; for local folders without a cached size, startMeasuring walks them in
 * the background and reports the finished text. The later tests go through
 * FileOperationConfirmationDialog, where that report changes the live text of the open question
 * and an answer ends the measuring.
 */
#include "Quillmast/model/alerts/SelectionSize.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/AlertLiveText.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/foldersize/FolderSizeTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace selectionSizeTest {

namespace {

// Folders share one fixed date, because the cache is given a modification date along with the path
// both when it measures and when it is asked.
const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC);

FileItem file(const QString& name, qint64 size)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    item.setSize(size);
    return item;
}

FileItem folder(const QString& name)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    item.setDirectory(true);
    item.setModificationDate(kMonday);
    return item;
}

class SelectionSizeTest : public test::FolderSizeCacheFixture
{
protected:
    // Caches the folder's size as a finished measurement would.
    void cache(const FileItem& item, qint64 size)
    {
        // Waiting for one update more than there were lets a test call this repeatedly.
        const qsizetype before = m_updates.received().size();
        m_walk.setSize(item.path(), size);
        m_walk.open();
        m_cache.recalculate(item.path(), item.modificationDate());
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(m_updates.waitFor(before + 1));
    }
};

TEST_F(SelectionSizeTest, knownSizesAddUpAndNeedNoMeasuring)
{
    FileItem parent = folder(QStringLiteral(".."));
    parent.setParentDirectoryEntry(true);
    const FileItem photos = folder(QStringLiteral("photos"));
    cache(photos, 4'000'000);
    // The parent entry is a folder without a cached size, yet it adds neither bytes nor an
    // unmeasured folder. The total is 1,000,000 + 500,000 + 4,000,000 = 5,500,000.
    const SelectionSize size({file("a", 1'000'000), file("b", 500'000), photos, parent}, true, m_cache);
    EXPECT_EQ(size.fileBytes(), 1'500'000);
    EXPECT_EQ(size.cachedFolderBytes(), 4'000'000);
    EXPECT_TRUE(size.unmeasuredFolders().isEmpty());
    EXPECT_EQ(size.text(), formatByteCount(5'500'000));
    EXPECT_EQ(size.startMeasuring([](const QString&) {}), nullptr);
}

struct RemoteCase
{
    const char* name;
    QList<FileItem> items;
    const char* text;
};

class RemoteSelectionTest : public SelectionSizeTest, public ::testing::WithParamInterface<RemoteCase>
{
};

TEST_P(RemoteSelectionTest, foldersElsewhereAreCountedNotMeasured)
{
    // With false here, folders without a size are only counted: startMeasuring returns null, and
    // its callback fails the test if it is ever called.
    const SelectionSize size(GetParam().items, false, m_cache);
    EXPECT_EQ(size.text(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(size.startMeasuring([](const QString&) { ADD_FAILURE(); }), nullptr);
}

// The texts cover a sum with folders beside it, folders alone, and the singular. 10,000,000 bytes
// read as 10 MB, so the units are decimal.
INSTANTIATE_TEST_SUITE_P(
    Texts, RemoteSelectionTest,
    ::testing::Values(RemoteCase{"filesAndFolders",
                                 {file("a", 10'000'000), folder("x"), folder("y")},
                                 "10 MB plus 2 folders"},
                      RemoteCase{"foldersOnly", {folder("x"), folder("y")}, "2 folders, not measured yet"},
                      RemoteCase{"oneFolder", {folder("x")}, "1 folder, not measured yet"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionSizeTest, localFoldersAreMeasuredAndTheWholeSizeReported)
{
    const SelectionSize size({file("a", 1'000'000), folder("x"), folder("y")}, true, m_cache);
    // One folder without a size is enough to hide the sum, so the file's 1,000,000 bytes are not
    // shown as if they were the total.
    EXPECT_EQ(size.text(), QStringLiteral("calculating\u2026"));
    std::optional<QString> reported;
    // The second lambda takes the place of the folder walk: x measures 2,000,000 and y 500,000.
    // With the file's 1,000,000 the report is 3,500,000.
    const auto measurement = size.startMeasuring(
        [&reported](const QString& text) { reported = text; },
        [](const QString& path) { return path.endsWith(QLatin1Char('x')) ? 2'000'000 : 500'000; });
    ASSERT_NE(measurement, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&reported] { return reported.has_value(); }));
    EXPECT_EQ(*reported, formatByteCount(3'500'000));
    // Measured for the question only.
    EXPECT_EQ(m_cache.size(folder("x").path(), kMonday, false), std::nullopt);
}

// Keeps the question up until ready() holds, as a user who waits, then
// answers with the first button.
class WaitingPrompter : public UserPrompter
{
public:
    explicit WaitingPrompter(std::function<bool(const Alert&)> ready)
        : m_ready(std::move(ready))
    {
    }

    QCoro::Task<AlertAnswer> ask(Alert alert) override
    {
        // Runs the event loop without suspending the coroutine, so results of the measuring can
        // arrive while the question is open. If ready never holds, the wait times out, the
        // expectation fails and the question is still answered, so the test does not hang. An
        // ASSERT would not compile here, as it contains a plain return.
        EXPECT_TRUE(QTest::qWaitFor([this, &alert] { return m_ready(alert); }));
        shown = alert.liveText->text();
        // The copy keeps liveText reachable after the question is closed.
        asked = alert;
        co_return AlertAnswer::button(0);
    }
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest) override { co_return std::nullopt; }

    QString shown;
    Alert asked;

private:
    std::function<bool(const Alert&)> m_ready;
};

TEST_F(SelectionSizeTest, aMeasuredSizeReplacesCalculatingInTheOpenQuestion)
{
    m_walk.setSize(folder("x").path(), 2'000'000);
    m_walk.open();
    WaitingPrompter prompter(
        [](const Alert& alert) { return !alert.liveText->text().contains("calculating"); });
    auto confirmed = FileOperationConfirmationDialog::showConfirmation(
        prompter, m_cache, FileOperationType::delete_, {folder("x"), file("a", 1'000'000)}, std::nullopt,
        true, true, nullptr, m_walk.walk());
    EXPECT_TRUE(QCoro::waitFor(confirmed));
    // informativeText stays as it was when the question was asked; only liveText takes the
    // measured size, 2,000,000 + 1,000,000 = 3,000,000.
    EXPECT_EQ(prompter.asked.informativeText,
              QStringLiteral("Total size: calculating…\n(1 files, 1 directories)\nThis cannot be undone."));
    EXPECT_EQ(prompter.shown,
              QStringLiteral("Total size: ") + formatByteCount(3'000'000)
                  + QStringLiteral("\n(1 files, 1 directories)\nThis cannot be undone."));
}

TEST_F(SelectionSizeTest, answeringStopsTheWalkBeforeItsNextFolder)
{
    // Answers while the first walk is held: the counter rises before the gate, so 1 means begun
    // but not ended.
    WaitingPrompter prompter([this](const Alert&) { return m_walk.walks() == 1; });
    auto confirmed = FileOperationConfirmationDialog::showConfirmation(
        prompter, m_cache, FileOperationType::copy, {folder("x"), folder("y")}, QStringLiteral("/to/Target"),
        false, true, nullptr, m_walk.walk());
    EXPECT_TRUE(QCoro::waitFor(confirmed));
    // Set up after the answer, so a change it records can only come from measuring that went on
    // too long.
    QSignalSpy changes(prompter.asked.liveText.get(), &AlertLiveText::textChanged);
    // The first folder's walk ends after the answer; the second never starts.
    m_walk.open();
    // First the workers end, then what they posted is delivered. Without both steps the checks
    // could pass merely because a late result had not arrived yet.
    ASSERT_TRUE(ioPool()->waitForDone(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_walk.walks(), 1);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SelectionSizeTest, copyWithoutDestinationAndNameOperationsAskNothing)
{
    test::ScriptedPrompter prompter;
    auto copy = FileOperationConfirmationDialog::showConfirmation(prompter, m_cache, FileOperationType::copy,
                                                                  {file("a", 1)}, std::nullopt, false, true);
    auto mkdir = FileOperationConfirmationDialog::showConfirmation(
        prompter, m_cache, FileOperationType::mkdir, {}, std::nullopt, false, true);
    // A copy with nowhere to go is refused and mkdir is accepted, both without a question.
    EXPECT_FALSE(QCoro::waitFor(copy));
    EXPECT_TRUE(QCoro::waitFor(mkdir));
    EXPECT_TRUE(prompter.asked().isEmpty());
}

}  // namespace

}  // namespace selectionSizeTest
