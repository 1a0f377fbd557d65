#include "Quillmast/model/batch/BatchCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/batch/TransferHolds.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/batch/FakeAdminClient.h"
#include "tests/Quillmast/batch/FileStates.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/batch/ScriptedTransfer.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/Quillmast/theme/RecordingSounds.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using test::MenuFixture;
using test::RecordingProgress;
using test::ScriptedTransfer;
using test::failWith;

bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QCoro::Task<> recordPause(QStringList* events, std::chrono::milliseconds duration)
{
    events->append(duration == 100ms ? QStringLiteral("pause") : QStringLiteral("pause?"));
    co_return;
}

// Two panes on a private home: the left one, active, holds "a.txt",
// "b.txt" (both "text"), "sub" with "inner.txt" and "empty"; the right one
// shows the empty folder "dest".
class TransferBatchTest : public MenuFixture
{
protected:
    TransferBatchTest()
        : m_window(makeWindow())
    {
        QDir(m_home.path()).mkpath("dest");
        QCoro::waitFor(target().navigate(home("dest")));
        m_commands.registerOn(m_registry);
        QObject::connect(m_window.get(), &DualPaneController::temporaryMessageRequested,
                         [this](const QString& message, std::chrono::milliseconds duration) {
                             EXPECT_EQ(duration, 4s);
                             m_statusLines.append(message);
                         });
    }

    PaneManager& source() { return m_window->leftPaneManager(); }
    PaneManager& target() { return m_window->rightPaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    QString dest(const QString& name) const { return home("dest/" + name); }
    FileItem row(const QString& name) { return source().filteredItems().at(rowOf(source(), name)); }
    QList<FileItem> rows(const QStringList& names)
    {
        QList<FileItem> items;
        for (const QString& name : names)
            items.append(row(name));
        return items;
    }
    WindowContext services()
    {
        WindowContext services{
            &m_prompter,
            &m_progress,
            &m_defaults,
            &m_sizes,
            &m_activities,
            &m_queue,
            &m_undo,
            &m_log,
            &m_transfer,
            &m_admin,
            [this](std::chrono::milliseconds d) { return recordPause(&m_progress.events, d); },
            nullptr};
        services.clock = &m_reportClock;
        services.sounds = &m_sounds;
        services.holds = &m_holds;
        return services;
    }
    QStringList copy(const QStringList& names)
    {
        return QCoro::waitFor(m_commands.copySelectedToOtherPane({rows(names), std::nullopt, {}, false}));
    }
    void move(const QStringList& names)
    {
        QCoro::waitFor(m_commands.moveSelectedToOtherPane({rows(names), std::nullopt, {}, false}));
    }
    ActivityItem lastActivity() const { return m_activities.activities().first(); }
    QString logText()
    {
        m_log.flush();
        return QString::fromUtf8(contents(m_dir("diagnostic.log")));
    }

    test::ScriptedPrompter m_prompter;
    RecordingProgress m_progress;
    OperationHistoryManager m_history{m_dir("history.json"), m_clock};
    ActivityManager m_activities{m_clock, &m_history, nullptr};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_dir("diagnostic.log"), &m_defaults, m_clock};
    ScriptedTransfer m_transfer{m_defaults, m_log};
    test::FakeAdminClient m_admin;
    TransferHolds m_holds;
    // Read once per progress report: as if every report came a millisecond
    // after the one before, whatever the machine's speed.
    test::TickingClock m_reportClock{1ms};
    test::RecordingSounds m_sounds;
    // What the window's status bar was asked to show, in order.
    QStringList m_statusLines;
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    BatchCommands m_commands{*m_window, services()};
};

TEST_F(TransferBatchTest, F5CopiesTheSelectionAfterAskingAndRecordsOneUndoEntryThatUndoesAndRedoes)
{
    select(source(), {"a.txt", "sub"});
    m_prompter.expect("Copy 2 items?", AlertAnswer::button(0));
    ASSERT_TRUE(m_registry.run(CommandId::copyToPane));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return rowOf(target(), "sub") >= 0 && rowOf(target(), "a.txt") >= 0; }));

    EXPECT_EQ(contents(dest("sub/inner.txt")), "text");
    EXPECT_EQ(m_prompter.asked().first().informativeText.left(18), QStringLiteral("Destination: dest\n"));
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
    ASSERT_EQ(m_history.entries().size(), 1);
    EXPECT_EQ(m_history.entries().first().operation, QStringLiteral("Copy"));
    EXPECT_EQ(m_history.entries().first().status, toRaw(ActivityStatus::completed));
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Copy 2 Items"));

    QCoro::waitFor(m_undo.undo());
    EXPECT_FALSE(exists(dest("a.txt")));
    EXPECT_FALSE(exists(dest("sub")));
    QCoro::waitFor(m_undo.redo());
    EXPECT_EQ(contents(dest("a.txt")), "text");
    EXPECT_EQ(contents(dest("sub/inner.txt")), "text");
}

TEST_F(TransferBatchTest, F6MovesTheCursorItemAndRelistsBothPanes)
{
    source().setCursorIndex(rowOf(source(), "b.txt"));
    m_prompter.expect("Move \"b.txt\"?", AlertAnswer::button(0));
    ASSERT_TRUE(m_registry.run(CommandId::moveToPane));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(target(), "b.txt") >= 0; }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(source(), "b.txt") < 0; }));

    EXPECT_FALSE(exists(home("b.txt")));
    EXPECT_EQ(contents(dest("b.txt")), "text");
    EXPECT_EQ(lastActivity().operation, QStringLiteral("Move"));
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Move 1 Item"));
    QCoro::waitFor(m_undo.undo());
    EXPECT_EQ(contents(home("b.txt")), "text");
    EXPECT_FALSE(exists(dest("b.txt")));
}

TEST_F(TransferBatchTest, ABatchHoldsBothProvidersWhileItRunsAndNoLonger)
{
    const std::shared_ptr<TessalProvider> from = source().provider();
    const std::shared_ptr<TessalProvider> onto = target().provider();
    bool heldWhileRunning = false;
    m_transfer.steps["a.txt"].push_back([&](const ItemTransferRequest&) {
        heldWhileRunning = m_holds.isHeld(from.get()) && m_holds.isHeld(onto.get());
    });
    copy({"a.txt"});
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_FALSE(m_holds.isHeld(from.get()));
    EXPECT_FALSE(m_holds.isHeld(onto.get()));
}

TEST_F(TransferBatchTest, DecliningTheConfirmationChangesNothing)
{
    select(source(), {"a.txt"});
    m_prompter.expect("Copy \"a.txt\"?", AlertAnswer::button(1));
    QCoro::waitFor(m_commands.copySelectedToOtherPane());
    EXPECT_FALSE(exists(dest("a.txt")));
    EXPECT_TRUE(m_activities.activities().isEmpty());
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(TransferBatchTest, APassingFailureIsRetriedAfterOneTwoAndFourSecondsThenAsked)
{
    m_defaults.set(TransferSettings::autoRetryKey, true);
    m_defaults.set(TransferSettings::maxRetriesKey, 3);
    for (int failures = 0; failures < 4; ++failures)
        m_transfer.steps["a.txt"].push_back(failWith(TessalError::timeout()));
    m_prompter.expect("Copy Failed", AlertAnswer::button(0));

    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a.txt")});

    // The steps of 100 ms that each countdown waited, between its texts.
    QList<int> steps;
    QStringList texts;
    for (const QString& event : std::as_const(m_progress.events)) {
        if (event.startsWith("retry:")) {
            texts.append(event.mid(6));
            steps.append(0);
        } else if (event == "pause") {
            ++steps.last();
        }
    }
    EXPECT_EQ(texts,
              (QStringList{"Retrying a.txt (1 of 3)\u2026", "Retrying a.txt (2 of 3)\u2026",
                           "Retrying a.txt (3 of 3)\u2026"}));
    EXPECT_EQ(steps, (QList<int>{10, 20, 40}));
    EXPECT_EQ(m_transfer.attempts.size(), 5);
    const QString log = logText();
    for (const char* count : {"1/3", "2/3", "3/3"})
        EXPECT_TRUE(log.contains(QStringLiteral("auto-retry ") + count + " for " + home("a.txt"))) << count;
    EXPECT_EQ(contents(dest("a.txt")), "text");
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
}

TEST_F(TransferBatchTest, WithoutAutomaticRetryAPassingFailureIsAskedAtOnce)
{
    m_defaults.set(TransferSettings::autoRetryKey, false);
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::timeout()));
    m_prompter.expect("Copy Failed", AlertAnswer::button(1));
    EXPECT_TRUE(copy({"a.txt"}).isEmpty());
    EXPECT_FALSE(m_progress.events.contains("pause"));
}

// Both items fail once for good; the user answers the error question.
struct ErrorAnswerCase
{
    const char* name;
    QList<int> answers;
    QStringList copied;
    QStringList attempts;
    ActivityStatus status;
};

void PrintTo(const ErrorAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorAnswerTest : public TransferBatchTest, public ::testing::WithParamInterface<ErrorAnswerCase>
{
};

TEST_P(ErrorAnswerTest, theBatchGoesOnAsAnswered)
{
    const ErrorAnswerCase& c = GetParam();
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::quotaExceeded()));
    m_transfer.steps["b.txt"].push_back(failWith(TessalError::quotaExceeded()));
    for (int answer : c.answers)
        m_prompter.expect("Copy Failed", AlertAnswer::button(answer));

    copy({"a.txt", "b.txt"});

    EXPECT_EQ(m_transfer.attempts, c.attempts);
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
        EXPECT_EQ(exists(dest(name)), c.copied.contains(name)) << name.toStdString();
    EXPECT_EQ(lastActivity().status, c.status);
    EXPECT_EQ(m_history.entries().first().status, toRaw(c.status));
    EXPECT_EQ(m_undo.canUndo(), !c.copied.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorAnswerTest,
    ::testing::Values(
        ErrorAnswerCase{"retry",
                        {0, 0},
                        {"a.txt", "b.txt"},
                        {"a.txt", "a.txt", "b.txt", "b.txt"},
                        ActivityStatus::completed},
        ErrorAnswerCase{"skip", {1, 1}, {}, {"a.txt", "b.txt"}, ActivityStatus::failed},
        ErrorAnswerCase{"skipAll", {2}, {}, {"a.txt", "b.txt"}, ActivityStatus::failed},
        ErrorAnswerCase{
            "skipThenRetry", {1, 0}, {"b.txt"}, {"a.txt", "b.txt", "b.txt"}, ActivityStatus::failed},
        ErrorAnswerCase{"abort", {3}, {}, {"a.txt"}, ActivityStatus::failed}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel pressed while the item is being written: the attempt leaves a
// partial file and stops.
ScriptedTransfer::Step cancelHalfway(RecordingProgress& progress)
{
    return [&progress](const ItemTransferRequest& request) {
        write(request.destPath, "part");
        progress.pressCancel();
        throw TessalError::operationCancelled();
    };
}

TEST_F(TransferBatchTest, CancelRemovesThePartialFileOfAFreeDestinationAndStops)
{
    m_transfer.steps["a.txt"].push_back(cancelHalfway(m_progress));
    EXPECT_TRUE(copy({"a.txt", "b.txt"}).isEmpty());
    EXPECT_FALSE(exists(dest("a.txt")));
    EXPECT_FALSE(exists(dest("b.txt")));
    EXPECT_EQ(m_transfer.attempts, QStringList{"a.txt"});
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(TransferBatchTest, ACopyAndACancelledMoveEachEndWithOneSound)
{
    const QList<OperationSounds::Event> one{OperationSounds::Event::operationComplete};
    copy({"a.txt"});
    EXPECT_EQ(contents(dest("a.txt")), "text");
    EXPECT_EQ(m_sounds.played, one);

    m_sounds.played.clear();
    m_transfer.steps["b.txt"].push_back(cancelHalfway(m_progress));
    move({"b.txt"});
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_EQ(m_sounds.played, one);
}

TEST_F(TransferBatchTest, ACancelledReplaceLeavesTheDestinationAsItWas)
{
    write(dest("a.txt"), "old");
    m_transfer.steps["a.txt"].push_back(cancelHalfway(m_progress));
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    copy({"a.txt"});
    EXPECT_EQ(contents(dest("a.txt")), "old");
    EXPECT_FALSE(exists(home(".local/share/Trash/files/a.txt")));
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
}

TEST_F(TransferBatchTest, AFailedReplaceThatIsSkippedPutsTheOldItemBack)
{
    write(dest("a.txt"), "old");
    m_transfer.steps["a.txt"].push_back([](const ItemTransferRequest& request) {
        write(request.destPath, "part");
        throw TessalError::quotaExceeded();
    });
    m_prompter.expect("File Already Exists", AlertAnswer::button(0))
        .expect("Copy Failed", AlertAnswer::button(1));
    copy({"a.txt"});
    EXPECT_EQ(contents(dest("a.txt")), "old");
    EXPECT_EQ(lastActivity().status, ActivityStatus::failed);
}

TEST_F(TransferBatchTest, AReplacedItemWaitsInTheTrashWithItsRecord)
{
    write(dest("a.txt"), "old");
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    copy({"a.txt"});
    EXPECT_EQ(contents(dest("a.txt")), "text");
    EXPECT_EQ(contents(home(".local/share/Trash/files/a.txt")), "old");
    EXPECT_TRUE(exists(home(".local/share/Trash/info/a.txt.trashinfo")));
}

TEST_F(TransferBatchTest, ARetryNeverRemovesADestinationWhoseSourceIsGone)
{
    m_defaults.set(TransferSettings::autoRetryKey, true);
    m_defaults.set(TransferSettings::maxRetriesKey, 1);
    // The move arrives, then its report fails on the way back.
    m_transfer.steps["b.txt"].push_back([](const ItemTransferRequest& request) {
        ASSERT_EQ(std::rename(PathCodec::encode(request.item.path()).constData(),
                              PathCodec::encode(request.destPath).constData()),
                  0);
        throw TessalError::timeout();
    });
    m_prompter.expect("Move Failed", AlertAnswer::button(1));
    move({"b.txt"});
    EXPECT_EQ(contents(dest("b.txt")), "text");
    EXPECT_EQ(m_transfer.attempts, (QStringList{"b.txt", "b.txt"}));
}

TEST_F(TransferBatchTest, ClashesSkippedByPolicyAreSummedUpInTheStatusBar)
{
    m_defaults.set(TransferSettings::fileConflictPolicyKey, QStringLiteral("skip"));
    write(dest("a.txt"), "old");
    QStringList messages;
    QObject::connect(m_window.get(), &DualPaneController::temporaryMessageRequested,
                     [&messages](const QString& message, std::chrono::milliseconds duration) {
                         EXPECT_EQ(duration, 4s);
                         messages.append(message);
                     });
    EXPECT_EQ(copy({"a.txt", "b.txt"}), QStringList{dest("b.txt")});
    EXPECT_EQ(contents(dest("a.txt")), "old");
    EXPECT_EQ(messages, QStringList{"Skipped 1 existing item"});
}

TEST_F(TransferBatchTest, AKeptBothItemTakesTheFirstFreeNumberedName)
{
    write(dest("a.txt"), "old");
    m_prompter.expect("File Already Exists", AlertAnswer::button(2));
    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a (1).txt")});
    EXPECT_EQ(contents(dest("a.txt")), "old");
}

TEST_F(TransferBatchTest, UseAdminRepeatsARefusedItemThroughTheHelper)
{
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::permissionDenied(dest("a.txt"))));
    m_admin.onTransfer = [](const QString& from, const QString& to) { QFile::copy(from, to); };
    m_prompter.expect("Permission Denied", AlertAnswer::button(0));
    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a.txt")});
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), (QStringList{"Use Admin", "Retry", "Skip"}));
    EXPECT_EQ(m_admin.calls, QStringList{"copy " + home("a.txt") + " -> " + dest("a.txt")});
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
    EXPECT_TRUE(m_undo.canUndo());
}

TEST_F(TransferBatchTest, AHelperRefusedBySecurityPolicyExplainsAndSkips)
{
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::permissionDenied(dest("a.txt"))));
    m_admin.failure = AdminError::operationFailed(QStringLiteral("rename: Operation NOT PERMITTED"));
    m_prompter.expect("Permission Denied", AlertAnswer::button(0))
        .expect("Blocked by the System's Security Policy", AlertAnswer::button(0));
    EXPECT_TRUE(copy({"a.txt"}).isEmpty());
    EXPECT_EQ(lastActivity().status, ActivityStatus::failed);
}

TEST_F(TransferBatchTest, WithoutAHelperAPermissionFailureOffersRetryAndSkipOnly)
{
    m_admin.available = false;
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::permissionDenied(dest("a.txt"))));
    m_prompter.expect("Permission Denied", AlertAnswer::button(0));
    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a.txt")});
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), (QStringList{"Retry", "Skip"}));
    EXPECT_TRUE(m_admin.calls.isEmpty());
}

TEST_F(TransferBatchTest, WhatAMergeMovedBeforeAFailureIsInTheUndoEntry)
{
    write(home("sub/second.txt"), "second");
    QDir(home("dest")).mkpath("sub");
    // The merge's second entry fails for good, whichever it is.
    auto calls = std::make_shared<int>(0);
    const ScriptedTransfer::Step secondFails = [calls](const ItemTransferRequest&) {
        if (++*calls == 2)
            throw TessalError::quotaExceeded();
    };
    m_transfer.steps["inner.txt"].push_back(secondFails);
    m_transfer.steps["second.txt"].push_back(secondFails);
    m_prompter.expect("Folder Already Exists", AlertAnswer::button(3))
        .expect("Move Failed", AlertAnswer::button(1));

    move({"sub"});

    ASSERT_EQ(*calls, 2);
    EXPECT_EQ(lastActivity().status, ActivityStatus::failed);
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Move 1 Item"));
    QCoro::waitFor(m_undo.undo());
    EXPECT_EQ(contents(home("sub/inner.txt")), "text");
    EXPECT_EQ(contents(home("sub/second.txt")), "second");
    EXPECT_FALSE(exists(dest("sub/inner.txt")));
    EXPECT_FALSE(exists(dest("sub/second.txt")));
}

TEST_F(TransferBatchTest, ACopyOfTwentyThousandFilesShowsAnUpdateAtMostPerIntervalTheLastOfThemTheFullCount)
{
    constexpr int kFolders = 200;
    constexpr int kFilesEach = 100;
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString name = "many/f" + QString::number(folder);
        QDir(m_home.path()).mkpath(name);
        for (int file = 0; file < kFilesEach; ++file)
            write(home(name + "/" + QString::number(file)), "x");
    }
    QCoro::waitFor(source().refresh());

    copy({"many"});

    constexpr int kAll = kFolders * kFilesEach;
    EXPECT_EQ(contents(dest("many/f199/99")), "x");
    // An update at most every 50 ms of the report clock, which moves 1 ms a
    // report; a small file makes two reports (its one chunk and its end).
    EXPECT_LE(m_progress.filesReported.size(), 2 * kAll / 50 + 10);
    ASSERT_FALSE(m_progress.filesReported.isEmpty());
    EXPECT_EQ(m_progress.filesReported.last(), kAll);
    EXPECT_EQ(lastActivity().processedFiles, kAll);
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
}

// A Replace sends the replaced item to the Trash; undo brings it back and
// takes the new one away, redo does it again. So does an Overwrite of a
// file inside a merged folder. States: the source, the destination and what
// the Trash holds.
struct ReplaceUndoCase
{
    const char* name;
    bool move;
    QString item;
    // Below home, read at each step.
    QStringList watched;
    QStringList afterBatch;
    QStringList afterUndo;
    QStringList afterRedo;
    // "sub" is merged, and its "inner.txt" overwrites one there.
    bool merge = false;
};

void PrintTo(const ReplaceUndoCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceUndoTest : public TransferBatchTest, public ::testing::WithParamInterface<ReplaceUndoCase>
{
protected:
    QStringList look() const
    {
        QStringList states;
        for (const QString& name : GetParam().watched)
            states.append(test::fileState(m_home.path(), name));
        return states << "trash=" + test::trashContents(m_home.path()).join(',');
    }
};

TEST_P(ReplaceUndoTest, undoPutsTheReplacedItemBackAndRedoReplacesItAgain)
{
    const ReplaceUndoCase& c = GetParam();
    write(dest("a.txt"), "old");
    QDir(home("dest")).mkpath("sub");
    write(dest("sub/old.txt"), "old");
    if (c.merge) {
        write(dest("sub/inner.txt"), "old");
        m_prompter.expect("Folder Already Exists", AlertAnswer::button(3))
            .expect("File Already Exists", AlertAnswer::button(0));
    } else {
        m_prompter.expect(c.item == "sub" ? "Folder Already Exists" : "File Already Exists",
                          AlertAnswer::button(0));
    }
    if (c.move)
        move({c.item});
    else
        copy({c.item});
    EXPECT_EQ(look(), c.afterBatch);
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_EQ(m_undo.undoDescription(),
              c.move ? QStringLiteral("Move 1 Item") : QStringLiteral("Copy 1 Item"));

    QCoro::waitFor(m_undo.undo());
    EXPECT_EQ(look(), c.afterUndo);
    QCoro::waitFor(m_undo.redo());
    EXPECT_EQ(look(), c.afterRedo);
}

INSTANTIATE_TEST_SUITE_P(
    Replaces, ReplaceUndoTest,
    ::testing::Values(ReplaceUndoCase{"copyFile",
                                      false,
                                      "a.txt",
                                      {"a.txt", "dest/a.txt"},
                                      {"a.txt=text", "dest/a.txt=text", "trash=old"},
                                      // Undoing a copy sends the copy to the Trash.
                                      {"a.txt=text", "dest/a.txt=old", "trash=text"},
                                      {"a.txt=text", "dest/a.txt=text", "trash=old,text"}},
                      ReplaceUndoCase{"moveFile",
                                      true,
                                      "a.txt",
                                      {"a.txt", "dest/a.txt"},
                                      {"a.txt=<missing>", "dest/a.txt=text", "trash=old"},
                                      {"a.txt=text", "dest/a.txt=old", "trash="},
                                      {"a.txt=<missing>", "dest/a.txt=text", "trash=old"}},
                      ReplaceUndoCase{"moveFolder",
                                      true,
                                      "sub",
                                      {"sub/inner.txt", "dest/sub/inner.txt", "dest/sub/old.txt"},
                                      {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text",
                                       "dest/sub/old.txt=<missing>", "trash=old"},
                                      {"sub/inner.txt=text", "dest/sub/inner.txt=<missing>",
                                       "dest/sub/old.txt=old", "trash="},
                                      {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text",
                                       "dest/sub/old.txt=<missing>", "trash=old"}},
                      ReplaceUndoCase{"copyIntoMergedFolder",
                                      false,
                                      "sub",
                                      {"sub/inner.txt", "dest/sub/inner.txt", "dest/sub/old.txt"},
                                      {"sub/inner.txt=text", "dest/sub/inner.txt=text",
                                       "dest/sub/old.txt=old", "trash=old"},
                                      {"sub/inner.txt=text", "dest/sub/inner.txt=old",
                                       "dest/sub/old.txt=old", "trash=text"},
                                      {"sub/inner.txt=text", "dest/sub/inner.txt=text",
                                       "dest/sub/old.txt=old", "trash=old,text"},
                                      true},
                      ReplaceUndoCase{"moveIntoMergedFolder",
                                      true,
                                      "sub",
                                      {"sub/inner.txt", "dest/sub/inner.txt", "dest/sub/old.txt"},
                                      {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text",
                                       "dest/sub/old.txt=old", "trash=old"},
                                      {"sub/inner.txt=text", "dest/sub/inner.txt=old",
                                       "dest/sub/old.txt=old", "trash="},
                                      {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text",
                                       "dest/sub/old.txt=old", "trash=old"},
                                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// Replacing the item with itself, or a folder that holds it, would send the
// source to the Trash with what it was to replace: nothing moves. The
// source pane shows "sub", which holds a folder "sub" of its own.
struct OwnSourceCase
{
    const char* name;
    bool move;
    // The item, in the source pane at home/sub.
    QString item;
    // The target pane's folder below home; home itself when empty.
    QString target;
    // "" asks; else the stored policy for files and folders.
    QString policy;
    QStringList asked;
    ActivityStatus status;
};

void PrintTo(const OwnSourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class OwnSourceTest : public TransferBatchTest, public ::testing::WithParamInterface<OwnSourceCase>
{
};

TEST_P(OwnSourceTest, isNeverReplaced)
{
    const OwnSourceCase& c = GetParam();
    QDir(home("sub")).mkpath("sub");
    write(home("sub/sub/deep.txt"), "deep");
    ASSERT_EQ(
        ::symlink(PathCodec::encode(home("sub")).constData(), PathCodec::encode(home("link")).constData()),
        0);
    if (!c.policy.isEmpty()) {
        m_defaults.set(TransferSettings::fileConflictPolicyKey, c.policy);
        m_defaults.set(TransferSettings::folderConflictPolicyKey, c.policy);
    }
    QCoro::waitFor(source().navigate(home("sub")));
    QCoro::waitFor(target().navigate(c.target.isEmpty() ? m_home.path() : home(c.target)));
    for (const QString& title : c.asked)
        m_prompter.expect(title, AlertAnswer::button(0));
    const QStringList before = test::treeState(m_home.path());

    if (c.move)
        move({c.item});
    else
        copy({c.item});

    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_EQ(test::treeState(m_home.path()), before);
    EXPECT_EQ(test::trashContents(m_home.path()), QStringList{});
    EXPECT_EQ(lastActivity().status, c.status);
    EXPECT_FALSE(m_undo.canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Items, OwnSourceTest,
    ::testing::Values(
        OwnSourceCase{"moveOntoTheFolderThatHoldsIt",
                      true,
                      "sub",
                      "",
                      "",
                      {"Folder Already Exists", "Cannot Replace \"sub\""},
                      ActivityStatus::failed},
        OwnSourceCase{"copyOntoTheFolderThatHoldsIt",
                      false,
                      "sub",
                      "",
                      "",
                      {"Folder Already Exists", "Cannot Replace \"sub\""},
                      ActivityStatus::failed},
        OwnSourceCase{"moveOntoItsHolderByPolicy",
                      true,
                      "sub",
                      "",
                      "replace",
                      {"Cannot Replace \"sub\""},
                      ActivityStatus::failed},
        OwnSourceCase{"moveOntoItselfThroughALink",
                      true,
                      "inner.txt",
                      "link",
                      "",
                      {"File Already Exists"},
                      ActivityStatus::completed},
        OwnSourceCase{
            "copyOntoItselfByPolicy", false, "inner.txt", "sub", "replace", {}, ActivityStatus::completed}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder is never carried into itself: with the target pane showing a
// folder inside it, F5 and F6 leave it out before the batch and say so for
// 4 s; the rest of the selection goes. Local, links resolved, and on one
// SFTP server, by path.
struct InsideItselfCase
{
    const char* name;
    bool move;
    bool server;
    QStringList items;
    // Below the folder the source pane shows.
    QString target;
    // Below the target folder afterwards.
    QStringList arrived;
    QStringList statusLines;
};

void PrintTo(const InsideItselfCase& c, std::ostream* os)
{
    *os << c.name;
}

class InsideItselfTest : public TransferBatchTest, public ::testing::WithParamInterface<InsideItselfCase>
{
protected:
    void SetUp() override
    {
        QDir(home("sub")).mkpath("deep");
        QDir(m_home.path()).mkpath("subway");
        ASSERT_EQ(::symlink(PathCodec::encode(home("sub")).constData(),
                            PathCodec::encode(home("link")).constData()),
                  0);
        if (!GetParam().server) {
            m_base = m_home.path();
            QCoro::waitFor(source().refresh());
            return;
        }
        m_account = std::make_unique<test::PeerAccount>(
            QStringLiteral("qmpass"), test::currentTestFolderName(QStringLiteral("inside-")));
        if (!m_account->failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account->failure());
        m_account->run("cp", {"-a", home("a.txt"), home("sub"), home("subway"), m_account->folder()});
        m_account->handOver();
        m_base = m_account->folder();
        // Both panes share the one connection, as a pane's second tab would.
        const std::shared_ptr<TessalProvider> server(&m_account->provider(), [](TessalProvider*) {});
        QCoro::waitFor(source().switchProvider(server, m_base, std::nullopt, false));
    }

    QStringList tree(const QString& below) const
    {
        return m_account
            ? m_account->names(below)
            : QDir(m_base + "/" + below).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    void carryAndCheck()
    {
        const InsideItselfCase& c = GetParam();
        QCoro::waitFor(
            target().switchProvider(source().provider(), m_base + "/" + c.target, std::nullopt, false));
        const QStringList subBefore = tree("sub");

        if (c.move)
            move(c.items);
        else
            copy(c.items);

        EXPECT_EQ(m_statusLines, c.statusLines);
        EXPECT_EQ(tree(c.target), c.arrived);
        if (!c.arrived.contains("sub"))
            EXPECT_EQ(tree("sub"), subBefore);
        EXPECT_TRUE(m_prompter.asked().isEmpty());
        const bool anyCarried = c.items.size() > c.statusLines.size();
        EXPECT_EQ(m_activities.activities().size(), anyCarried ? 1 : 0);
    }

    std::unique_ptr<test::PeerAccount> m_account;
    QString m_base;
};

TEST_P(InsideItselfTest, leavesTheFolderOutBeforeTheBatch)
{
    carryAndCheck();
}

// The same on the private sshd, whose tests share its fixture.
class SFTPServerInsideItselfTest : public InsideItselfTest
{
};

TEST_P(SFTPServerInsideItselfTest, leavesTheFolderOutBeforeTheBatch)
{
    carryAndCheck();
}

const QString kSubInsideItself = QStringLiteral("Can't put \u201Csub\u201D inside itself");

INSTANTIATE_TEST_SUITE_P(
    Panes, InsideItselfTest,
    ::testing::Values(
        InsideItselfCase{"copyIntoItsSubfolder", false, false, {"sub"}, "sub/deep", {}, {kSubInsideItself}},
        InsideItselfCase{
            "moveIntoItself", true, false, {"sub"}, "sub", {"deep", "inner.txt"}, {kSubInsideItself}},
        InsideItselfCase{"copyThroughALink", false, false, {"sub"}, "link/deep", {}, {kSubInsideItself}},
        InsideItselfCase{
            "theRestGoes", true, false, {"a.txt", "sub"}, "sub/deep", {"a.txt"}, {kSubInsideItself}},
        InsideItselfCase{"aSiblingOfALikeName", false, false, {"sub"}, "subway", {"sub"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Panes, SFTPServerInsideItselfTest,
    ::testing::Values(
        InsideItselfCase{"copyIntoItsSubfolder", false, true, {"sub"}, "sub/deep", {}, {kSubInsideItself}},
        InsideItselfCase{
            "moveIntoItself", true, true, {"sub"}, "sub", {"deep", "inner.txt"}, {kSubInsideItself}},
        InsideItselfCase{
            "theRestGoes", false, true, {"a.txt", "sub"}, "sub/deep", {"a.txt"}, {kSubInsideItself}},
        InsideItselfCase{"aSiblingOfALikeName", true, true, {"sub"}, "subway", {"sub"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
