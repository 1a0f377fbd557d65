/*
 * Checks the rows and the preselected index that DefaultAppChoices builds for three pickers:
 * editors, terminals and compare tools. The editor cases form a table, run against a fixed
 * application list and a fake existence check. The terminal and compare tool tests use a fixture
 * that keeps a settings file and a bin folder in one temporary directory; they change a setting or
 * add a program and then build the list again. Lists are mostly compared by their titles, and the
 * selection by its row index.
 */
#include "Quillmast/model/externaltools/DefaultAppChoices.h"

#include "Quillmast/model/diff/CompareTool.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

namespace {

// Reduces a list to plain strings so that one comparison covers the rows, their order and the
// place of the separator, which is shown as "---".
QStringList titlesOf(const AppChoiceList& list)
{
    QStringList titles;
    for (const AppChoice& choice : list.items)
        titles.append(choice.isSeparator() ? QStringLiteral("---") : choice.title);
    return titles;
}

// The order matters: row 0 is expected when nothing is stored, and vim.desktop is expected at row
// 1.
const QList<DesktopApplication> kEditors{
    {QStringLiteral("org.gnome.TextEditor.desktop"), QStringLiteral("Text Editor"), {}},
    {QStringLiteral("vim.desktop"), QStringLiteral("Vim"), {}},
};

struct EditorCase
{
    const char* name;
    // nullopt stands for a setting that is absent, which is a different case from the stored word
    // "system".
    std::optional<QString> stored;
    // The fake check gives this answer for whatever path it is asked about. It is false just for
    // the entry that must read "gone (not found)".
    bool exists;
    QStringList titles;
    int selected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on
// failure instead of the raw bytes of the struct.
void PrintTo(const EditorCase& value, std::ostream* os)
{
    *os << value.name;
}

class DefaultAppChoicesEditors : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P(DefaultAppChoicesEditors, ListTheEditorsAndSelectTheStoredChoice)
{
    const EditorCase& c = GetParam();
    const AppChoiceList list
        = DefaultAppChoices::editors(kEditors, c.stored, [&c](const QString&) { return c.exists; });
    EXPECT_EQ(titlesOf(list), c.titles);
    EXPECT_EQ(list.selected, c.selected);
    // Checked from the end because the index varies: the row is at 4 in the first three cases and
    // at 5 when the stored choice adds a row.
    EXPECT_EQ(list.items.last().value, DefaultAppChoices::chooseValue);
}

const QString kDefaultApp = QStringLiteral("Default App for Each File");

// A stored id that matches an editor selects its row, and "system" selects the default app row at
// 2. Another stored value gets a row of its own after the installed editors, so it takes index 2
// and moves the default app row to 3. That row shows the bare file name: /opt/ed/bin/my-ed becomes
// "my-ed".
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultAppChoicesEditors,
    ::testing::Values(
        EditorCase{"absentSelectsTheFirstEditor",
                   std::nullopt,
                   true,
                   {QStringLiteral("Text Editor"), QStringLiteral("Vim"), kDefaultApp, QStringLiteral("---"),
                    DefaultAppChoices::chooseTitle},
                   0},
        EditorCase{"system",
                   QStringLiteral("system"),
                   true,
                   {QStringLiteral("Text Editor"), QStringLiteral("Vim"), kDefaultApp, QStringLiteral("---"),
                    DefaultAppChoices::chooseTitle},
                   2},
        EditorCase{"anInstalledOne",
                   QStringLiteral("vim.desktop"),
                   true,
                   {QStringLiteral("Text Editor"), QStringLiteral("Vim"), kDefaultApp, QStringLiteral("---"),
                    DefaultAppChoices::chooseTitle},
                   1},
        EditorCase{"aProgramOfTheUsers",
                   QStringLiteral("/opt/ed/bin/my-ed"),
                   true,
                   {QStringLiteral("Text Editor"), QStringLiteral("Vim"), QStringLiteral("my-ed"),
                    kDefaultApp, QStringLiteral("---"), DefaultAppChoices::chooseTitle},
                   2},
        EditorCase{"aGoneEntryStaysSelected",
                   QStringLiteral("gone.desktop"),
                   false,
                   {QStringLiteral("Text Editor"), QStringLiteral("Vim"), QStringLiteral("gone (not found)"),
                    kDefaultApp, QStringLiteral("---"), DefaultAppChoices::chooseTitle},
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

class DefaultAppChoicesTest : public ::testing::Test
{
protected:
    DefaultAppChoicesTest()
        : m_defaults(m_dir(QStringLiteral("defaults.json")))
    {
    }

    QString program(const QString& name)
    {
        const QString path = m_dir.file(QStringLiteral("bin/") + name, "#!/bin/sh\n");
        // The script must exist before its mode can be set, so this follows the write.
        chmod(PathCodec::encode(path).constData(), 0755);
        return path;
    }

    // Must stay above m_defaults: members are built in declaration order, and the path of the
    // settings file comes from this directory.
    test::TempDir m_dir;
    UserDefaults m_defaults;
};

TEST_F(DefaultAppChoicesTest, TerminalsSayWhichAreNotInstalledAndShowTheCustomOne)
{
    program(QStringLiteral("ghostty"));
    const QString bin = m_dir(QStringLiteral("bin"));
    AppChoiceList list = DefaultAppChoices::terminals(m_defaults, bin);
    EXPECT_EQ(
        titlesOf(list),
        (QStringList{QStringLiteral("Terminal (not installed)"), QStringLiteral("Warp (not installed)"),
                     QStringLiteral("Ghostty"), QStringLiteral("---"), DefaultAppChoices::chooseTitle}));
    // With no stored choice the first row is selected, even though its program is not installed.
    EXPECT_EQ(list.selected, 0);

    // terminals() reads the setting at each call, so the list has to be built again to see a
    // change.
    m_defaults.set(ExternalTerminal::choiceKey, QStringLiteral("ghostty"));
    EXPECT_EQ(DefaultAppChoices::terminals(m_defaults, bin).selected, 2);

    // "other" without a custom path selects the first row.
    m_defaults.set(ExternalTerminal::choiceKey, QStringLiteral("other"));
    EXPECT_EQ(DefaultAppChoices::terminals(m_defaults, bin).selected, 0);
    m_defaults.set(ExternalTerminal::customAppPathKey,
                   QStringLiteral("/usr/share/applications/foot.desktop"));
    list = DefaultAppChoices::terminals(m_defaults, bin);
    // The custom application sits between Ghostty and the separator. Its title comes from the file
    // name, while its value stays "other" and not the path.
    EXPECT_EQ(list.items.at(3), (AppChoice{QStringLiteral("foot"), QStringLiteral("other")}));
    EXPECT_EQ(list.selected, 3);
}

TEST_F(DefaultAppChoicesTest, TerminalNamesTheProgramItRunsThroughTheDesktopsLink)
{
    const QString konsole = program(QStringLiteral("konsole"));
    const QString bin = m_dir(QStringLiteral("bin"));
    EXPECT_EQ(DefaultAppChoices::terminals(m_defaults, bin).items.first().title, "Terminal (konsole)");
    ASSERT_EQ(::symlink(PathCodec::encode(konsole).constData(),
                        PathCodec::encode(bin + QStringLiteral("/x-terminal-emulator")).constData()),
              0);
    // A second terminal program beside the link must not change the title, because the link still
    // leads to konsole.
    program(QStringLiteral("xterm"));
    EXPECT_EQ(DefaultAppChoices::terminals(m_defaults, bin).items.first().title, "Terminal (konsole)");
}

TEST_F(DefaultAppChoicesTest, CompareToolsSelectTheStoredOneAndReadTheUnknownAsBuiltIn)
{
    AppChoiceList list = DefaultAppChoices::compareTools(m_defaults);
    EXPECT_EQ(
        titlesOf(list),
        (QStringList{QStringLiteral("Built-in Visual Diff"), QStringLiteral("Meld"), QStringLiteral("KDiff3"),
                     QStringLiteral("Kompare"), QStringLiteral("Custom Command")}));
    // Stored values do not follow the titles. Renaming this one would turn a saved choice into an
    // unknown value, which selects row 0.
    EXPECT_EQ(list.items.at(3).value, QStringLiteral("beyondCompare"));
    EXPECT_EQ(list.selected, 0);
    m_defaults.set(CompareTools::compareToolKey, QStringLiteral("custom"));
    EXPECT_EQ(DefaultAppChoices::compareTools(m_defaults).selected, 4);
    // No row has this value, so the selection falls back to 0. The editor list differs here: it
    // adds a row for a value it does not know.
    m_defaults.set(CompareTools::compareToolKey, QStringLiteral("araxis"));
    EXPECT_EQ(DefaultAppChoices::compareTools(m_defaults).selected, 0);
}

}  // namespace
