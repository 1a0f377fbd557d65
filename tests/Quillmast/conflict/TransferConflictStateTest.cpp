/*
 * Checks how a user's answers to transfer conflicts are applied and remembered. One table gives a
 * fresh state a single answer and compares the immediate outcome with what is kept for files and
 * for folders. A second table checks which remembered actions must still ask when a file meets a
 * folder. The plain tests then chain calls on one state, because the remembered actions and the
 * skip counter carry over between calls, and the last one checks the sentence built from that
 * counter.
 */
#include "Quillmast/model/batch/TransferConflictState.h"
#include "Quillmast/model/alerts/ConflictResolution.h"

#include "TessalCore/core/FileItem.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Action = TransferConflictState::Action;
using Outcome = TransferConflictState::Outcome;

// A day apart, so passing kNewer first and kOlder second meets the strictly-newer rule, while
// kOlder against itself does not.
const QDateTime kOlder(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
const QDateTime kNewer(QDate(2024, 1, 2), QTime(10, 0), Qt::UTC);

struct AnswerCase
{
    const char* name;
    ConflictResolution resolution;
    bool bothFolders;
    // Empty means nothing is remembered for this kind, so the next conflict of that kind asks
    // again.
    std::optional<Action> fileAction;
    std::optional<Action> folderAction;
    Outcome outcome;
};

class ConflictAnswerTest : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(ConflictAnswerTest, remembersPerKindWhatTheAnswerSays)
{
    const AnswerCase& c = GetParam();
    TransferConflictState state;

    // The newer date goes first, so the two if-newer rows come out as replace instead of skip.
    EXPECT_EQ(state.answer(c.resolution, c.bothFolders, kNewer, kOlder), c.outcome);

    EXPECT_EQ(state.fileAction, c.fileAction);
    EXPECT_EQ(state.folderAction, c.folderAction);
    EXPECT_EQ(state.silentlySkipped, 0);  // What the user chose is never counted.
}

// Rows without All leave both actions empty. overwriteIfNewerAll is remembered for files alone and
// mergeAll for folders alone. A mergeAll given on a file conflict still replaces that file: the
// outcome is replace while fileAction stays empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConflictAnswerTest,
    ::testing::Values(
        AnswerCase{"overwrite", ConflictResolution::overwrite, false, {}, {}, Outcome::replace},
        AnswerCase{"overwriteAll", ConflictResolution::overwriteAll, false, Action::replace, Action::replace,
                   Outcome::replace},
        AnswerCase{"skip", ConflictResolution::skip, false, {}, {}, Outcome::skip},
        AnswerCase{"skipAll", ConflictResolution::skipAll, true, Action::skip, Action::skip, Outcome::skip},
        AnswerCase{"rename", ConflictResolution::rename, false, {}, {}, Outcome::keepBoth},
        AnswerCase{"renameAll", ConflictResolution::renameAll, false, Action::keepBoth, Action::keepBoth,
                   Outcome::keepBoth},
        AnswerCase{"overwriteIfNewer", ConflictResolution::overwriteIfNewer, false, {}, {}, Outcome::replace},
        AnswerCase{"overwriteIfNewerAll",
                   ConflictResolution::overwriteIfNewerAll,
                   false,
                   Action::replaceIfNewer,
                   {},
                   Outcome::replace},
        AnswerCase{"mergeFolders", ConflictResolution::merge, true, {}, {}, Outcome::merge},
        AnswerCase{
            "mergeAllOnAFile", ConflictResolution::mergeAll, false, {}, Action::merge, Outcome::replace},
        AnswerCase{"cancel", ConflictResolution::cancel, true, {}, {}, Outcome::cancel}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Kind { file, folder, folderLink };

// Both sides get the same name, so only the two flags tell the kinds apart. A folder link carries
// the directory flag as well as the symlink flag.
FileItem itemOf(Kind kind)
{
    FileItem item;
    item.setName(QStringLiteral("Report"));
    item.setDirectory(kind != Kind::file);
    item.setSymlink(kind == Kind::folderLink);
    return item;
}

struct KindCase
{
    const char* name;
    Action action;
    Kind arriving;
    Kind existing;
    bool asks;
};

class ReplaceAnotherKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(ReplaceAnotherKindTest, onlyAnAnswerThatReplacesAcrossKindsAsks)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(TransferConflictState::replacesAnotherKind(c.action, itemOf(c.arriving), itemOf(c.existing)),
              c.asks);
}

// Asking takes two conditions together: an action that replaces or merges, and sides of different
// kinds. A link to a folder counts as a folder, so a file over it asks but the link over a folder
// does not. Skip and keepBoth pass across kinds without asking, since they leave the existing item
// in place.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplaceAnotherKindTest,
    ::testing::Values(
        KindCase{"replaceFolderOnFile", Action::replace, Kind::folder, Kind::file, true},
        KindCase{"replaceFileOnFolder", Action::replace, Kind::file, Kind::folder, true},
        KindCase{"replaceIfNewerFileOnFolder", Action::replaceIfNewer, Kind::file, Kind::folder, true},
        KindCase{"replaceIfNewerFolderOnFile", Action::replaceIfNewer, Kind::folder, Kind::file, true},
        KindCase{"mergeFolderOnFile", Action::merge, Kind::folder, Kind::file, true},
        KindCase{"replaceFileOnFolderLink", Action::replace, Kind::file, Kind::folderLink, true},
        KindCase{"replaceFileOnFile", Action::replace, Kind::file, Kind::file, false},
        KindCase{"replaceFolderOnFolder", Action::replace, Kind::folder, Kind::folder, false},
        KindCase{"replaceFolderLinkOnFolder", Action::replace, Kind::folderLink, Kind::folder, false},
        KindCase{"mergeFolderOnFolder", Action::merge, Kind::folder, Kind::folder, false},
        KindCase{"skipFileOnFolder", Action::skip, Kind::file, Kind::folder, false},
        KindCase{"keepBothFolderOnFile", Action::keepBoth, Kind::folder, Kind::file, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferConflictStateTest, skipAllOfAnErrorFillsOnlyTheAbsentAnswers)
{
    TransferConflictState fresh;
    fresh.noteErrorSkipAll();
    EXPECT_TRUE(fresh.skipErrors);
    EXPECT_EQ(fresh.fileAction, Action::skip);
    EXPECT_EQ(fresh.folderAction, Action::skip);
    // Read before the counter on purpose: the note and this shortcut together leave exactly one
    // silent skip.
    EXPECT_EQ(fresh.shortcut(), Outcome::skip);
    EXPECT_EQ(fresh.silentlySkipped, 1);

    TransferConflictState replacing;
    replacing.answer(ConflictResolution::overwriteAll, false, std::nullopt, std::nullopt);
    // Both actions are already replace here, so there is no gap for the error's skip to fill.
    replacing.noteErrorSkipAll();
    EXPECT_EQ(replacing.fileAction, Action::replace);
    EXPECT_EQ(replacing.folderAction, Action::replace);
}

TEST(TransferConflictStateTest, theShortcutNeedsBothAnswersAgreeing)
{
    TransferConflictState state;
    state.answer(ConflictResolution::overwriteIfNewerAll, false, std::nullopt, std::nullopt);
    // Files have replaceIfNewer but folders have nothing yet, so no single outcome can stand for
    // both kinds.
    EXPECT_EQ(state.shortcut(), std::nullopt);
    EXPECT_EQ(state.standingAnswer(true), std::nullopt);  // A folder conflict still asks.
    EXPECT_EQ(state.standingAnswer(false), Action::replaceIfNewer);

    // The later answer overwrites replaceIfNewer for files and fills the folder gap, which makes
    // the two agree.
    state.answer(ConflictResolution::renameAll, false, std::nullopt, std::nullopt);
    EXPECT_EQ(state.shortcut(), Outcome::keepBoth);
}

TEST(TransferConflictStateTest, replaceIfNewerSkipsAndCountsUnlessStrictlyNewer)
{
    TransferConflictState state;
    EXPECT_EQ(state.evaluate(Action::replaceIfNewer, false, kNewer, kOlder), Outcome::replace);
    // Equal dates are not strictly newer, so the item is skipped and counted.
    EXPECT_EQ(state.evaluate(Action::replaceIfNewer, false, kOlder, kOlder), Outcome::skip);
    // Without the second date nothing shows that the first is newer, so this also skips.
    EXPECT_EQ(state.evaluate(Action::replaceIfNewer, false, kNewer, std::nullopt), Outcome::skip);
    // Merge needs folders on both sides; with false it falls back to replace.
    EXPECT_EQ(state.evaluate(Action::merge, false, kNewer, kOlder), Outcome::replace);
    EXPECT_EQ(state.evaluate(Action::merge, true, kNewer, kOlder), Outcome::merge);
    // Of the five calls, the equal dates and the missing date add one skip apiece.
    EXPECT_EQ(state.silentlySkipped, 2);
}

TEST(TransferConflictStateTest, summarisesSilentSkips)
{
    TransferConflictState state;
    // A zero count gives no summary at all, not a sentence about zero items.
    EXPECT_EQ(state.silentSkipSummary(), std::nullopt);
    state.silentlySkipped = 1;
    EXPECT_EQ(state.silentSkipSummary(), QStringLiteral("Skipped 1 existing item"));
    state.silentlySkipped = 12;
    EXPECT_EQ(state.silentSkipSummary(), QStringLiteral("Skipped 12 existing items"));
}

}  // namespace
