/*
 * Runs the select and deselect commands through the registry on a pane that shows a real folder,
 * while scripted answers stand in for the dialog. The checks cover the selected rows, the status
 * message, what the dialog offers and what is stored in the defaults. Most runs go through
 * choose(), which waits for the status message; runs that end without a message call run()
 * directly. The history rule is also tested by itself, without a pane.
 */
#include "Quillmast/model/panecommands/SelectByPatternCommand.h"

#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QDir>

namespace selectByPatternCommandTest {

namespace {

// Comes out empty when nothing has been stored, which is how the tests below show that a run left
// no history.
QStringList historyOf(const UserDefaults& defaults)
{
    QStringList entries;
    for (const QVariant& entry : defaults.value(SelectByPatternCommand::historyKey).toList())
        entries.append(entry.toString());
    return entries;
}

// A folder of names that tell wildcards, letter case and hidden items apart.
class SelectByPatternCommandTest : public test::PaneToolsFixture
{
protected:
    SelectByPatternCommandTest()
    {
        QDir folder(m_home.path());
        // A folder with a picture's name, so that only the box for including folders decides
        // whether *.jpg takes it. The call also creates pics, which the files below need.
        folder.mkpath("pics/data.jpg");
        // photo.JPG tests letter case, photo.jpg.txt holds .jpg without ending in it, file1 and
        // file10 differ by one character, and the line break shows whether * runs across it.
        for (const char* name : {"photo.JPG", "photo.jpg.txt", "file1.txt", "file10.txt", "apple.png",
                                 ".hidden.jpg", "line\nbreak.jpg"}) {
            QFile file(folder.filePath(QStringLiteral("pics/") + QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
        }
        // Set before navigating so that .hidden.jpg has a row once the listing is done.
        pane().setShowHiddenFiles(true);
        QCoro::waitFor(pane().navigate(home("pics")));
        m_command.registerOn(m_registry);
    }

    // Runs the command with the pattern typed and the box as given; answers the status text.
    QString choose(CommandId command, const QString& typed, bool includeFolders)
    {
        QStringList said;
        // The lambda writes to the local list by reference, so the connection must be cut before
        // this method returns; a later message would otherwise reach a list that is gone.
        const auto connection
            = QObject::connect(m_window.get(), &DualPaneController::temporaryMessageRequested,
                               [&said](const QString& message, std::chrono::milliseconds duration) {
                                   EXPECT_EQ(duration, std::chrono::seconds(2));
                                   said.append(message);
                               });
        const QString title
            = command == CommandId::selectByPattern ? "Select by Pattern" : "Deselect by Pattern";
        m_prompter.expect(title, AlertAnswer::button(0, includeFolders, typed));
        // The predicate holds the run open until a message has arrived.
        run(command, [&said] { return !said.isEmpty(); });
        QObject::disconnect(connection);
        // value(0) gives an empty string if no message came, where at(0) would be out of range.
        return said.value(0);
    }

    SelectByPatternCommand m_command{*m_window, m_prompter, m_defaults, nullptr};
};

// The expected names are in the order selectedNames returns them, with the folder data.jpg placed
// among the files and not ahead of them.
struct PatternCase
{
    const char* pattern;
    bool includeFolders;
    QStringList selected;
};

class PatternTableTest : public SelectByPatternCommandTest, public ::testing::WithParamInterface<PatternCase>
{
};

TEST_P(PatternTableTest, TheMatchingRowsAreSelected)
{
    choose(CommandId::selectByPattern, QString::fromUtf8(GetParam().pattern), GetParam().includeFolders);
    EXPECT_EQ(selectedNames(pane()), GetParam().selected) << GetParam().pattern;
}

// Matching ignores case and covers the whole name, so *.jpg takes photo.JPG but not photo.jpg.txt;
// a pattern without wildcards, such as jpg, matches anywhere in the name. A ? stands for exactly
// one character, which keeps file10.txt out of file?.txt, and a comma separates alternatives.
// [!a.]* drops names that begin with a or a dot, the dot in .* is literal, and the unclosed set
// [!] matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTableTest,
    ::testing::Values(
        PatternCase{"*.jpg", false, {".hidden.jpg", "line\nbreak.jpg", "photo.JPG"}},
        PatternCase{"*.jpg", true, {".hidden.jpg", "data.jpg", "line\nbreak.jpg", "photo.JPG"}},
        PatternCase{"jpg", false, {".hidden.jpg", "line\nbreak.jpg", "photo.JPG", "photo.jpg.txt"}},
        PatternCase{"file?.txt", false, {"file1.txt"}},
        PatternCase{"*.png, file1?.*", false, {"apple.png", "file10.txt"}},
        PatternCase{
            "[!a.]*", false, {"file1.txt", "file10.txt", "line\nbreak.jpg", "photo.JPG", "photo.jpg.txt"}},
        PatternCase{"line*jpg", false, {"line\nbreak.jpg"}}, PatternCase{".*", false, {".hidden.jpg"}},
        PatternCase{"[!]", false, {}}));

// Selecting counts matches whether or not they were already selected, so the second run reports 3
// again. Deselecting counts only rows it changes: file1* finds 2, and then none, although both
// files still match. The tab and space around the first pattern are trimmed before it is used and
// reported. Selections add up, so apple.png joins the remaining photo.jpg.txt.
TEST_F(SelectByPatternCommandTest, TheReportCountsMatchesOnSelectAndOnlyUnmarkedRowsOnDeselect)
{
    EXPECT_EQ(choose(CommandId::selectByPattern, "\t*.txt ", false), "Selected 3 items matching \"*.txt\"");
    EXPECT_EQ(choose(CommandId::selectByPattern, "*.txt", false), "Selected 3 items matching \"*.txt\"");
    EXPECT_EQ(choose(CommandId::deselectByPattern, "file1*", false),
              "Deselected 2 items matching \"file1*\"");
    EXPECT_EQ(choose(CommandId::deselectByPattern, "file1*", false), "No items match \"file1*\"");
    EXPECT_EQ(choose(CommandId::selectByPattern, "*.png", false), "Selected 1 item matching \"*.png\"");
    EXPECT_EQ(selectedNames(pane()), (QStringList{"apple.png", "photo.jpg.txt"}));
}

TEST_F(SelectByPatternCommandTest, TheDialogOffersTheHistoryAndTheRememberedBoxAndCancelStoresNothing)
{
    // Button 1 cancels, so neither the typed pattern nor the ticked box may be kept. The predicate
    // is simply true because no status message comes to wait for.
    m_prompter.expect("Select by Pattern", AlertAnswer::button(1, true, "*.txt"));
    run(CommandId::selectByPattern, [] { return true; });
    const Alert& first = m_prompter.asked().first();
    EXPECT_EQ(first.textField->initialText, "*");
    EXPECT_FALSE(first.checkBox->checked);
    EXPECT_EQ(first.buttonTitles(), (QStringList{"Select", "Cancel"}));
    EXPECT_TRUE(historyOf(m_defaults).isEmpty());
    EXPECT_TRUE(pane().selectedIndices().isEmpty());

    // A confirmed pattern of blanks trims to nothing and is not stored either.
    m_prompter.expect("Select by Pattern", AlertAnswer::button(0, true, "   "));
    run(CommandId::selectByPattern, [] { return true; });
    EXPECT_TRUE(historyOf(m_defaults).isEmpty());

    choose(CommandId::selectByPattern, "*.png", true);
    choose(CommandId::selectByPattern, "*.txt", true);
    // The deselect dialog shows what the select runs stored, so both commands share one history
    // and one box. The field starts with the newest entry, or with * while the history is empty.
    m_prompter.expect("Deselect by Pattern", AlertAnswer::button(1));
    run(CommandId::deselectByPattern, [] { return true; });
    const Alert& later = m_prompter.asked().last();
    EXPECT_EQ(later.textField->initialText, "*.txt");
    EXPECT_EQ(later.textField->history, (QStringList{"*.txt", "*.png"}));
    EXPECT_TRUE(later.checkBox->checked);
    EXPECT_EQ(later.buttonTitles(), (QStringList{"Deselect", "Cancel"}));
}

// With ten entries stored, a new one pushes out the oldest, here 9. A repeated 5 moves to the
// front instead, so the count stays at ten and 9 survives. Duplicates are compared with case, so
// *.TXT and *.txt are both kept even though matching ignores case.
TEST(SelectByPatternHistoryTest, TheNewestComesFirstWithoutDuplicatesAndTenAtMost)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QString::number(i));
    EXPECT_EQ(SelectByPatternCommand::updatedHistory(ten, "new"),
              (QStringList{"new", "0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(SelectByPatternCommand::updatedHistory(ten, "5"),
              (QStringList{"5", "0", "1", "2", "3", "4", "6", "7", "8", "9"}));
    EXPECT_EQ(SelectByPatternCommand::updatedHistory({"*.TXT"}, "*.txt"), (QStringList{"*.txt", "*.TXT"}));
}

}  // namespace

}  // namespace selectByPatternCommandTest
