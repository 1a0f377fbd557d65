/*
 * Runs whole copy and move batches on real files and compares what is left on disk with what the
 * activity list, the history and the undo stack say about it. A test queues steps for item names
 * and answers for the prompter first, then starts the batch. The fixture's copy and move return
 * when the batch is over, whereas commands run from the registry have to be waited for through the
 * event loop. Answers are button indexes, so they depend on which buttons a question offers and in
 * what order.
 */
#include "tests/Quillmast/batch/TransferBatchFixture.h"

namespace {

using namespace std::chrono_literals;
using test::failWith;
using test::RecordingProgress;
using test::ScriptedTransfer;
using test::TransferBatchTest;

TEST_F(TransferBatchTest, F5CopiesTheSelectionAfterAskingAndRecordsOneUndoEntryThatUndoesAndRedoes)
{
    select(source(), {"a.txt", "sub"});
    m_prompter.expect("Copy 2 items?", AlertAnswer::button(0));
    ASSERT_TRUE(m_registry.run(CommandId::copyToPane));
    // The registry hands back no task to wait for, so the event loop runs until the right pane
    // lists both items.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return rowOf(target(), "sub") >= 0 && rowOf(target(), "a.txt") >= 0; }));

    EXPECT_EQ(contents(dest("sub/inner.txt")), "text");
    // The first 18 characters are "Destination: dest" and its line break; the rest of the text is
    // left unchecked.
    EXPECT_EQ(m_prompter.asked().first().informativeText.left(18), QStringLiteral("Destination: dest\n"));
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
    ASSERT_EQ(m_history.entries().size(), 1);
    EXPECT_EQ(m_history.entries().first().operation, QStringLiteral("Copy"));
    EXPECT_EQ(m_history.entries().first().status, toRaw(ActivityStatus::completed));
    // Two items, one of them a folder with a file inside, still make a single entry, so one undo
    // takes back the whole batch.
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
    // Nothing is selected here, so the command falls back to the item under the cursor.
    source().setCursorIndex(rowOf(source(), "b.txt"));
    m_prompter.expect("Move \"b.txt\"?", AlertAnswer::button(0));
    ASSERT_TRUE(m_registry.run(CommandId::moveToPane));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(target(), "b.txt") >= 0; }));
    // Each pane is waited for on its own, since the file's arrival in one list does not show that
    // the other has been renewed.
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
    // Keeping the shared pointers means the addresses still belong to the same providers when they
    // are checked after the batch.
    const std::shared_ptr<TessalProvider> from = source().provider();
    const std::shared_ptr<TessalProvider> onto = target().provider();
    bool heldWhileRunning = false;
    // The step runs in the middle of an attempt, so it sees the holds while the batch is at work.
    // It does not throw, and the engine then copies the file as usual.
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
    // Called without a request, so the question is asked; the task is awaited directly and no
    // polling is needed.
    QCoro::waitFor(m_commands.copySelectedToOtherPane());
    EXPECT_FALSE(exists(dest("a.txt")));
    // A declined batch leaves no trace at all, not even a cancelled activity.
    EXPECT_TRUE(m_activities.activities().isEmpty());
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(TransferBatchTest, APassingFailureIsRetriedAfterOneTwoAndFourSecondsThenAsked)
{
    m_defaults.set(TransferSettings::autoRetryKey, true);
    m_defaults.set(TransferSettings::maxRetriesKey, 3);
    // Four failures use up the first attempt and the three automatic retries. The question then
    // comes, and its Retry starts the fifth attempt, which finds the queue empty and succeeds.
    for (int failures = 0; failures < 4; ++failures)
        m_transfer.steps["a.txt"].push_back(failWith(TessalError::timeout()));
    m_prompter.expect("Copy Failed", AlertAnswer::button(0));

    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a.txt")});

    // The steps of 100 ms that each countdown waited, between its texts.
    QList<int> steps;
    QStringList texts;
    for (const QString& event : std::as_const(m_progress.events)) {
        if (event.startsWith("retry:")) {
            // Cuts off the six characters of "retry:" and opens a new count for the pauses that
            // follow this text.
            texts.append(event.mid(6));
            steps.append(0);
        } else if (event == "pause") {
            // Relies on a retry text coming before the first pause; otherwise the list would be
            // empty here.
            ++steps.last();
        }
    }
    EXPECT_EQ(texts,
              (QStringList{"Retrying a.txt (1 of 3)\u2026", "Retrying a.txt (2 of 3)\u2026",
                           "Retrying a.txt (3 of 3)\u2026"}));
    // Ten, twenty and forty steps of 100 ms are the one, two and four seconds of the doubling
    // wait.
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
    // Button 1 is Skip, so nothing is copied and the single queued failure is the only attempt.
    m_prompter.expect("Copy Failed", AlertAnswer::button(1));
    EXPECT_TRUE(copy({"a.txt"}).isEmpty());
    EXPECT_FALSE(m_progress.events.contains("pause"));
}

// Both items fail once for good; the user answers the error question.
struct ErrorAnswerCase
{
    const char* name;
    // Button indexes in the order the questions come: 0 retries, 1 skips, 2 skips this and all
    // later failures, 3 aborts the batch.
    QList<int> answers;
    // The names expected at the destination afterwards. The batch can be undone exactly when this
    // is not empty.
    QStringList copied;
    // One name per attempt, failed ones included, so a retried item appears twice.
    QStringList attempts;
    ActivityStatus status;
};

// GoogleTest finds this by its name and parameter type and prints the case's name in failure
// messages instead of raw bytes.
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
    // A full disk is not retried automatically, so each failure goes straight to the user. One
    // step is queued per item, so a retry reaches the engine and succeeds.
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

// In "skipThenRetry" a.txt fails and is skipped, then b.txt fails, is retried and arrives:
// attempts a, b, b, and the status is still failed because one item is missing. "skipAll" needs
// one answer for two failures, as b.txt is still tried but no longer asked about. After "abort"
// b.txt is not tried at all.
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
    // The step keeps a reference, so the progress object must live until the step has run; the
    // tests pass the fixture's member.
    return [&progress](const ItemTransferRequest& request) {
        TransferBatchTest::write(request.destPath, "part");
        // Sets the flag and calls the batch's handler, as the button would, before the attempt
        // itself ends as cancelled.
        progress.pressCancel();
        throw TessalError::operationCancelled();
    };
}

TEST_F(TransferBatchTest, CancelRemovesThePartialFileOfAFreeDestinationAndStops)
{
    m_transfer.steps["a.txt"].push_back(cancelHalfway(m_progress));
    EXPECT_TRUE(copy({"a.txt", "b.txt"}).isEmpty());
    // Nothing stood at the destination before, so whatever is there now is the attempt's own
    // partial file and has to go.
    EXPECT_FALSE(exists(dest("a.txt")));
    EXPECT_FALSE(exists(dest("b.txt")));
    // No attempt at b.txt: the cancel ends the batch, not just the current item.
    EXPECT_EQ(m_transfer.attempts, QStringList{"a.txt"});
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(TransferBatchTest, ACopyAndACancelledMoveEachEndWithOneSound)
{
    // The same sound is expected for success and for cancellation, once per batch.
    const QList<OperationSounds::Event> one{OperationSounds::Event::operationComplete};
    copy({"a.txt"});
    EXPECT_EQ(contents(dest("a.txt")), "text");
    EXPECT_EQ(m_sounds.played, one);

    m_sounds.played.clear();
    m_transfer.steps["b.txt"].push_back(cancelHalfway(m_progress));
    move({"b.txt"});
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
    // A cancelled move must leave the source in place, since the destination held no more than a
    // part of it.
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_EQ(m_sounds.played, one);
}

TEST_F(TransferBatchTest, ACancelledReplaceLeavesTheDestinationAsItWas)
{
    write(dest("a.txt"), "old");
    m_transfer.steps["a.txt"].push_back(cancelHalfway(m_progress));
    // Button 0 replaces the existing file.
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    copy({"a.txt"});
    EXPECT_EQ(contents(dest("a.txt")), "old");
    // The old file is back under its own name, so no second copy of it may stay behind in the
    // Trash.
    EXPECT_FALSE(exists(home(".local/share/Trash/files/a.txt")));
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
}

TEST_F(TransferBatchTest, AFailedReplaceThatIsSkippedPutsTheOldItemBack)
{
    write(dest("a.txt"), "old");
    m_transfer.steps["a.txt"].push_back([](const ItemTransferRequest& request) {
        // Overwrites whatever is at the destination path, so "old" can come back only from where
        // the batch had put it aside.
        write(request.destPath, "part");
        throw TessalError::quotaExceeded();
    });
    // The replacement is agreed to first, then its failure is skipped; skipping has to restore the
    // old file just as a cancel does.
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
    // The Trash keeps the file itself under "files" and the record needed to restore it under
    // "info", so both are checked.
    EXPECT_EQ(contents(home(".local/share/Trash/files/a.txt")), "old");
    EXPECT_TRUE(exists(home(".local/share/Trash/info/a.txt.trashinfo")));
}

TEST_F(TransferBatchTest, ARetryNeverRemovesADestinationWhoseSourceIsGone)
{
    m_defaults.set(TransferSettings::autoRetryKey, true);
    // One automatic retry, so the second attempt happens without a question in between.
    m_defaults.set(TransferSettings::maxRetriesKey, 1);
    // The move arrives, then its report fails on the way back.
    m_transfer.steps["b.txt"].push_back([](const ItemTransferRequest& request) {
        ASSERT_EQ(std::rename(PathCodec::encode(request.item.path()).constData(),
                              PathCodec::encode(request.destPath).constData()),
                  0);
        throw TessalError::timeout();
    });
    // The retry finds no source any more and fails, and this answer skips the item.
    m_prompter.expect("Move Failed", AlertAnswer::button(1));
    move({"b.txt"});
    // After the rename this is the sole copy of the content. Clearing the destination before the
    // retry, as for a partial file, would lose it.
    EXPECT_EQ(contents(dest("b.txt")), "text");
    EXPECT_EQ(m_transfer.attempts, (QStringList{"b.txt", "b.txt"}));
}

TEST_F(TransferBatchTest, ClashesSkippedByPolicyAreSummedUpInTheStatusBar)
{
    // With this policy the clash raises no question, so none is scripted.
    m_defaults.set(TransferSettings::fileConflictPolicyKey, QStringLiteral("skip"));
    write(dest("a.txt"), "old");
    QStringList messages;
    QObject::connect(m_window.get(), &DualPaneController::temporaryMessageRequested,
                     [&messages](const QString& message, std::chrono::milliseconds duration) {
                         EXPECT_EQ(duration, 4s);
                         messages.append(message);
                     });
    // The result names what was really copied, so the skipped a.txt is not in it.
    EXPECT_EQ(copy({"a.txt", "b.txt"}), QStringList{dest("b.txt")});
    EXPECT_EQ(contents(dest("a.txt")), "old");
    EXPECT_EQ(messages, QStringList{"Skipped 1 existing item"});
}

TEST_F(TransferBatchTest, AKeptBothItemTakesTheFirstFreeNumberedName)
{
    write(dest("a.txt"), "old");
    // Button 2 keeps both files.
    m_prompter.expect("File Already Exists", AlertAnswer::button(2));
    // The number goes before the extension, and the returned path is the new name rather than the
    // one asked for.
    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a (1).txt")});
    EXPECT_EQ(contents(dest("a.txt")), "old");
}

TEST_F(TransferBatchTest, UseAdminRepeatsARefusedItemThroughTheHelper)
{
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::permissionDenied(dest("a.txt"))));
    // The fake helper does nothing on disk by itself, so the hook makes the copy that the batch
    // then counts as done.
    m_admin.onTransfer = [](const QString& from, const QString& to) { QFile::copy(from, to); };
    m_prompter.expect("Permission Denied", AlertAnswer::button(0));
    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a.txt")});
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), (QStringList{"Use Admin", "Retry", "Skip"}));
    // The line has no " over" at its end: the destination was free, so the helper is not told to
    // overwrite.
    EXPECT_EQ(m_admin.calls, QStringList{"copy " + home("a.txt") + " -> " + dest("a.txt")});
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
    EXPECT_TRUE(m_undo.canUndo());
}

TEST_F(TransferBatchTest, AHelperRefusedBySecurityPolicyExplainsAndSkips)
{
    m_transfer.steps["a.txt"].push_back(failWith(TessalError::permissionDenied(dest("a.txt"))));
    // A match that minds letter case would miss these capitals, and the explaining question below
    // would not come.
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
    // Without "Use Admin" the buttons move up by one, so index 0 is now Retry; the one queued
    // failure is spent and the second attempt succeeds.
    m_prompter.expect("Permission Denied", AlertAnswer::button(0));
    EXPECT_EQ(copy({"a.txt"}), QStringList{dest("a.txt")});
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), (QStringList{"Retry", "Skip"}));
    EXPECT_TRUE(m_admin.calls.isEmpty());
}

TEST_F(TransferBatchTest, WhatAMergeMovedBeforeAFailureIsInTheUndoEntry)
{
    write(home("sub/second.txt"), "second");
    // The folder must exist on both sides for the merge question to come up.
    QDir(home("dest")).mkpath("sub");
    // The merge's second entry fails for good, whichever it is.
    auto calls = std::make_shared<int>(0);
    // Both queued copies of the step share one counter through the pointer. The first call returns
    // and the engine moves that file; the second throws, so its file stays in the source, whatever
    // order the folder is read in.
    const ScriptedTransfer::Step secondFails = [calls](const ItemTransferRequest&) {
        if (++*calls == 2)
            throw TessalError::quotaExceeded();
    };
    m_transfer.steps["inner.txt"].push_back(secondFails);
    m_transfer.steps["second.txt"].push_back(secondFails);
    // Button 3 of the folder question merges the two folders.
    m_prompter.expect("Folder Already Exists", AlertAnswer::button(3))
        .expect("Move Failed", AlertAnswer::button(1));

    move({"sub"});

    ASSERT_EQ(*calls, 2);
    EXPECT_EQ(lastActivity().status, ActivityStatus::failed);
    // The item as a whole failed, yet the file already moved must be undoable, so an entry is
    // still recorded.
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Move 1 Item"));
    QCoro::waitFor(m_undo.undo());
    // One of these two files was brought back by the undo and the other never left; the test does
    // not need to know which.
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
    // The left pane was listed before these files were written, and copy looks the name up in that
    // listing.
    QCoro::waitFor(source().refresh());

    copy({"many"});

    // 200 folders of 100 files are 20000 files and about 40000 reports, so the limit below comes
    // to 2 * 20000 / 50 + 10 = 810 updates.
    constexpr int kAll = kFolders * kFilesEach;
    EXPECT_EQ(contents(dest("many/f199/99")), "x");
    // An update at most every 50 ms of the report clock, which moves 1 ms a
    // report; a small file makes two reports (its one chunk and its end).
    EXPECT_LE(m_progress.filesReported.size(), 2 * kAll / 50 + 10);
    ASSERT_FALSE(m_progress.filesReported.isEmpty());
    // The last report may fall inside an interval that has already had its update; the full count
    // has to be shown all the same.
    EXPECT_EQ(m_progress.filesReported.last(), kAll);
    EXPECT_EQ(lastActivity().processedFiles, kAll);
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
}

}  // namespace
