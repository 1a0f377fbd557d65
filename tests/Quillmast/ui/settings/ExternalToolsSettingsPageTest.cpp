/*
 * Tests the external tools settings page: the table of tools with its editor fields, and the
 * popups for the editor, the terminal and the compare tool. The fixture owns real settings objects
 * on a temporary directory, and replaces the list of installed editors, the file existence check
 * and the program chooser with its own data. A test prepares that data, calls build(), which waits
 * until the popups are filled, and then works the widgets or awaits the page's coroutines. Results
 * are read back from m_tools and m_defaults, and m_toolsChanged counts the change notifications.
 * Tests that add tools during setup set this counter back to zero before they measure.
 */
#include "Quillmast/ui/settings/ExternalToolsSettingsPage.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/diff/CompareTool.h"
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class ExternalToolsSettingsPageTest : public ::testing::Test
{
protected:
    ExternalToolsSettingsPageTest()
    {
        // Counts every post of the tools notification from the start of the test, including those
        // caused by the test's own addTool() calls.
        m_token = m_center.addObserver(ExternalToolsSettings::externalToolsChanged, nullptr,
                                       [this](const Notification&) { ++m_toolsChanged; });
    }

    // Makes a page on top of the fixture's current state. Stored settings have to be in place
    // before the call if the page is to show them when it opens.
    std::unique_ptr<ExternalToolsSettingsPage> build()
    {
        ExternalToolsPageServices services;
        services.app.defaults = &m_defaults;
        services.tools = &m_tools;
        services.context = &m_context;
        services.app.notifications = &m_center;
        // The editor list is copied into the closure, so later changes to m_editors do not reach a
        // page that has already been built.
        services.installedEditors = [editors = m_editors] { return editors; };
        services.searchPath = m_dir(QStringLiteral("bin"));
        // Looks into m_existing at the time of the call, so a test can let a program appear after
        // the page was built.
        services.exists = [this](const QString& path) { return m_existing.contains(path); };
        // Plays the chooser: it records the request and hands out the next queued answer. An empty
        // queue counts as a cancelled dialog, the same as a queued nullopt.
        services.choose = [this](ProgramRequest request) -> QCoro::Task<std::optional<QString>> {
            m_requests.append(request);
            co_return m_choices.isEmpty() ? std::nullopt : m_choices.takeFirst();
        };
        auto page = std::make_unique<ExternalToolsSettingsPage>(std::move(services));
        page->resize(850, 480);
        // The popups are filled some time after construction, so the page is not handed out before
        // that is done. This is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&page] { return page->areChoicesListed(); }, 10000));
        return page;
    }

    // Creates a small shell script under the temporary directory and makes it executable, so that
    // it can pass for an installed program. Returns its full path.
    QString program(const QString& relative)
    {
        const QString path = m_dir.file(relative, "#!/bin/sh\n");
        ::chmod(PathCodec::encode(path).constData(), 0755);
        return path;
    }

    // Item texts in row order, with the separator showing up as an empty text.
    static QStringList titles(const QComboBox* popup)
    {
        QStringList shown;
        for (int row = 0; row < popup->count(); ++row)
            shown.append(popup->itemText(row));
        return shown;
    }

    // Gives an empty text for a cell without an item, so a missing cell fails the comparison
    // instead of crashing the test.
    static QString cell(const ExternalToolsSettingsPage& page, int row, int column)
    {
        const QTableWidgetItem* item = page.tableView()->item(row, column);
        return item ? item->text() : QString();
    }

    // Makes a tool with a fresh id, shown in the menu and not used for F4. Its path is /opt/ plus
    // the name, and it counts as missing unless the test adds that path to m_existing.
    ExternalTool tool(const QString& name, const QStringList& extensions = {})
    {
        return {QUuid::createUuid(),
                name,
                QStringLiteral("/opt/") + name,
                QStringLiteral("{file}"),
                QSet<QString>(extensions.begin(), extensions.end()),
                true,
                false};
    }

    // The order of these members matters, since they are constructed from top to bottom: the
    // directory supplies the path of the settings file, and m_tools takes the settings and the
    // notification centre. Moving m_tools above them would hand it objects that do not exist yet.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    test::ScriptedPrompter m_prompter;
    // Alerts raised through the context reach the scripted prompter, where the tests queue their
    // answers.
    WindowContext m_context{.prompter = &m_prompter};
    // Nothing installed to seed the list from.
    ExternalToolsSettings m_tools{m_defaults, m_center, {m_dir(QStringLiteral("programs"))}};
    QList<DesktopApplication> m_editors{
        {QStringLiteral("org.gnome.TextEditor.desktop"), QStringLiteral("Text Editor"), {}},
        {QStringLiteral("org.kde.kate.desktop"), QStringLiteral("Kate"), {}}};
    // Paths that the page's existence check should report as present.
    QSet<QString> m_existing;
    // Answers for the program chooser, used from the front. A nullopt stands for a cancelled
    // dialog.
    QList<std::optional<QString>> m_choices;
    // What the page asked the chooser for, in order, so tests can check the kind and the message.
    QList<ProgramRequest> m_requests;
    NotificationToken m_token;
    int m_toolsChanged = 0;
};

TEST_F(ExternalToolsSettingsPageTest, TheEditorStartsEmptyAndDisabledAndTheTableShowsEachTool)
{
    // One tool's program exists and the other's does not, which the table has to show by a
    // different text colour in the path column.
    m_existing.insert(QStringLiteral("/opt/Here"));
    m_tools.addTool(
        tool(QStringLiteral("Here"), {QStringLiteral("md"), QStringLiteral(".txt"), QStringLiteral("js")}));
    m_tools.addTool(tool(QStringLiteral("Gone")));
    const auto page = build();
    ASSERT_EQ(page->tableView()->rowCount(), 2);
    EXPECT_EQ(cell(*page, 0, 0), "Here");
    EXPECT_EQ(cell(*page, 0, 1), "/opt/Here");
    // A QSet has no fixed order, so the cell shows the extensions sorted. The entry with a dot
    // comes first because a dot sorts before letters.
    EXPECT_EQ(cell(*page, 0, 2), ".txt, js, md");
    EXPECT_EQ(cell(*page, 1, 2), "All files");
    EXPECT_NE(page->tableView()->item(0, 1)->foreground().color(),
              page->tableView()->item(1, 1)->foreground().color());
    // -1 means that no row is selected. Having tools in the list must not select one.
    EXPECT_EQ(page->selectedToolIndex(), -1);
    for (QLineEdit* field :
         {page->nameField(), page->pathField(), page->argumentsField(), page->extensionsField()}) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_TRUE(field->text().isEmpty());
    }
    // With nothing selected, the checkboxes show the values a new tool starts with: in the menu,
    // but not used for F4.
    EXPECT_TRUE(page->showInMenuCheckbox()->isChecked());
    EXPECT_FALSE(page->useForF4Checkbox()->isChecked());
    EXPECT_FALSE(page->removeButton()->isEnabled());
}

TEST_F(ExternalToolsSettingsPageTest, SelectingAToolShowsItAndEditsStoreTheWholeTool)
{
    m_tools.addTool(tool(QStringLiteral("Viewer")));
    const auto page = build();
    page->tableView()->selectRow(0);
    EXPECT_EQ(page->selectedToolIndex(), 0);
    EXPECT_EQ(page->nameField()->text(), "Viewer");
    EXPECT_EQ(page->argumentsField()->text(), "{file}");
    EXPECT_TRUE(page->removeButton()->isEnabled());
    // Kept for comparison, because an edit has to change the tool in place and not replace it with
    // one under a new id.
    const QUuid id = m_tools.tools().at(0).id;

    // Typed without committing, then the box is clicked: all of it is stored.
    page->nameField()->setText(QStringLiteral("Renamed"));
    page->extensionsField()->setText(QStringLiteral(".Txt,, JS   md ,"));
    // Adding the tool has already been counted, so the counter restarts here.
    m_toolsChanged = 0;
    page->useForF4Checkbox()->click();
    const ExternalTool stored = m_tools.tools().at(0);
    EXPECT_EQ(stored.id, id);
    EXPECT_EQ(stored.name, "Renamed");
    EXPECT_EQ(stored.extensions,
              (QSet<QString>{QStringLiteral(".txt"), QStringLiteral("js"), QStringLiteral("md")}));
    EXPECT_TRUE(stored.isDefault);
    EXPECT_TRUE(stored.showInContextMenu);
    // Name, extensions and the F4 flag change together, yet they are stored in one step with one
    // notification.
    EXPECT_EQ(m_toolsChanged, 1);
    EXPECT_EQ(cell(*page, 0, 0), "Renamed");
    EXPECT_EQ(cell(*page, 0, 2), ".txt, js, md");
    // Decodes the saved bytes to show that the edit reached the settings and not just the list in
    // memory.
    const std::optional<QList<ExternalTool>> saved
        = ExternalTool::decode(m_defaults.data(ExternalToolsSettings::toolsKey).value_or(QByteArray()));
    ASSERT_TRUE(saved);
    // value(0) gives a default tool when the list is empty, so that case ends in a failed
    // comparison and not an out-of-range access.
    EXPECT_EQ(saved->value(0), stored);

    // A field commits when editing ends; nothing is validated.
    page->pathField()->setText(QString());
    // setText() does not emit editingFinished(), so the end of editing is signalled by hand.
    Q_EMIT page->pathField()->editingFinished();
    EXPECT_EQ(m_tools.tools().at(0).path, "");
}

TEST_F(ExternalToolsSettingsPageTest, ExtensionsAreSplitTrimmedAndLowerCasedKeepingTheDot)
{
    // Commas and white space both separate, and empty pieces vanish, so " , ," gives nothing. Case
    // is folded before duplicates are dropped: "a,a A" leaves a single "a". A leading dot is part
    // of the extension and stays, as in ".Txt" becoming ".txt".
    const struct
    {
        const char* text;
        QStringList expected;
    } cases[] = {
        {".Txt,, JS   md", {".txt", "js", "md"}},
        {"", {}},
        {" , ,", {}},
        {"\tPy\t,Rs", {"py", "rs"}},
        {"a,a A", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExternalToolsSettingsPage::parseExtensions(QString::fromUtf8(c.text)),
                  QSet<QString>(c.expected.begin(), c.expected.end()));
    }
}

TEST_F(ExternalToolsSettingsPageTest, AddCreatesAndSelectsANewTool)
{
    const auto page = build();
    page->addButton()->click();
    ASSERT_EQ(m_tools.tools().size(), 1);
    const ExternalTool added = m_tools.tools().at(0);
    EXPECT_EQ(added.name, "New Tool");
    // A new tool starts without a program, so an empty path is a valid stored state.
    EXPECT_EQ(added.path, "");
    EXPECT_EQ(added.arguments, "{file}");
    EXPECT_TRUE(added.extensions.isEmpty());
    EXPECT_TRUE(added.showInContextMenu);
    EXPECT_FALSE(added.isDefault);
    // The new row is selected at once, which fills and enables the editor fields for typing.
    EXPECT_EQ(page->selectedToolIndex(), 0);
    EXPECT_EQ(page->nameField()->text(), "New Tool");
    EXPECT_TRUE(page->nameField()->isEnabled());
    EXPECT_TRUE(page->showInMenuCheckbox()->isChecked());
    EXPECT_FALSE(page->useForF4Checkbox()->isChecked());
    EXPECT_EQ(m_toolsChanged, 1);
}

TEST_F(ExternalToolsSettingsPageTest, RemoveDropsTheSelectedToolAndEmptiesTheEditor)
{
    m_tools.addTool(tool(QStringLiteral("One")));
    m_tools.addTool(tool(QStringLiteral("Two")));
    const auto page = build();
    m_toolsChanged = 0;
    // Without a selection the call must do nothing: both tools stay and no notification goes out.
    page->removeTool();
    EXPECT_EQ(m_tools.tools().size(), 2);
    EXPECT_EQ(m_toolsChanged, 0);

    page->tableView()->selectRow(0);
    page->removeButton()->click();
    ASSERT_EQ(m_tools.tools().size(), 1);
    EXPECT_EQ(m_tools.tools().at(0).name, "Two");
    EXPECT_EQ(page->tableView()->rowCount(), 1);
    // The row below moves up into the removed row's place, but the selection must not pass to it.
    // Otherwise the next edit would land on the wrong tool.
    EXPECT_EQ(page->selectedToolIndex(), -1);
    EXPECT_FALSE(page->removeButton()->isEnabled());
    EXPECT_TRUE(page->nameField()->text().isEmpty());
    EXPECT_FALSE(page->nameField()->isEnabled());
    // The remaining tool is not taken as the selection.
    page->useForF4Checkbox()->click();
    EXPECT_FALSE(m_tools.tools().at(0).isDefault);
}

TEST_F(ExternalToolsSettingsPageTest, TheTableFollowsChangesMadeElsewhere)
{
    const auto page = build();
    // The tool is added behind the page's back. The row must appear during this call, since the
    // test processes no events before it counts the rows.
    m_tools.addTool(tool(QStringLiteral("Elsewhere")));
    ASSERT_EQ(page->tableView()->rowCount(), 1);
    EXPECT_EQ(cell(*page, 0, 0), "Elsewhere");
}

TEST_F(ExternalToolsSettingsPageTest, BrowsePutsTheChosenProgramInThePathAndStoresIt)
{
    m_tools.addTool(tool(QStringLiteral("Viewer")));
    const auto page = build();
    page->tableView()->selectRow(0);
    // The chooser will answer with this path, which is taken as it stands, a desktop entry
    // included.
    m_choices = {QStringLiteral("/usr/share/applications/viewer.desktop")};
    // The chosen path is stored as part of this call; the test never signals the end of editing on
    // the field.
    QCoro::waitFor(page->browsePath());
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_EQ(m_requests.at(0).kind, ProgramRequest::Kind::toolProgram);
    EXPECT_EQ(m_requests.at(0).message, "Select an application or executable");
    EXPECT_EQ(page->pathField()->text(), "/usr/share/applications/viewer.desktop");
    EXPECT_EQ(m_tools.tools().at(0).path, "/usr/share/applications/viewer.desktop");

    // A cancelled chooser must leave the stored path alone and not clear it.
    m_choices = {std::nullopt};
    QCoro::waitFor(page->browsePath());
    EXPECT_EQ(m_tools.tools().at(0).path, "/usr/share/applications/viewer.desktop");
}

TEST_F(ExternalToolsSettingsPageTest, DiscoveringNothingNewSaysSoAndAddsNothing)
{
    // The programs directory is the one m_tools was told to search, so this file is what discovery
    // will find.
    const QString code = program(QStringLiteral("programs/code"));
    ExternalTool listed = tool(QStringLiteral("VS Code"));
    // The listed tool has a title of its own but points to the same file, so discovery has to
    // recognise it by its path for the "nothing new" message to appear.
    listed.path = code;
    m_tools.addTool(listed);
    const auto page = build();
    m_toolsChanged = 0;
    m_prompter.expect(QStringLiteral("No New Tools Found"), AlertAnswer::button(0));
    QCoro::waitFor(page->discoverTools());
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked().at(0).informativeText,
              "All common applications on your system have already been added, or none were found.");
    EXPECT_EQ(m_prompter.asked().at(0).buttonTitles(), QStringList{"OK"});
    EXPECT_EQ(m_tools.tools().size(), 1);
    EXPECT_EQ(m_toolsChanged, 0);
}

TEST_F(ExternalToolsSettingsPageTest, DiscoveredToolsAreListedAndAddedOneByOneOnAddAll)
{
    const auto page = build();
    // The programs are created after the page, so discovery has to look at the directory when it
    // is called and not reuse an earlier result.
    program(QStringLiteral("programs/code"));
    program(QStringLiteral("programs/subl"));
    // Button 1 is Cancel, so the first round shows the list of finds and adds nothing.
    m_prompter.expect(QStringLiteral("Add Discovered Tools?"), AlertAnswer::button(1));
    QCoro::waitFor(page->discoverTools());
    ASSERT_EQ(m_prompter.asked().size(), 1);
    const Alert& asked = m_prompter.asked().at(0);
    EXPECT_EQ(asked.informativeText, "Found 2 tool(s):\n• Visual Studio Code\n• Sublime Text");
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Add All", "Cancel"}));
    EXPECT_TRUE(m_tools.tools().isEmpty());

    m_prompter.expect(QStringLiteral("Add Discovered Tools?"), AlertAnswer::button(0));
    QCoro::waitFor(page->discoverTools());
    ASSERT_EQ(m_tools.tools().size(), 2);
    // The tools are added one at a time, and each addition posts its own notification.
    EXPECT_EQ(m_toolsChanged, 2);
    EXPECT_EQ(page->tableView()->rowCount(), 2);
    EXPECT_EQ(cell(*page, 1, 0), "Sublime Text");
}

TEST_F(ExternalToolsSettingsPageTest, TheEditorPopUpOffersTheEditorsTheStoredChoiceAndTheDefaultApp)
{
    // With nothing stored, the first editor is selected. A stored program outside the list gets a
    // row of its own after the listed editors, titled by its file name and marked "(not found)" if
    // its path does not exist. The empty title is the separator.
    const struct
    {
        const char* name;
        std::optional<QString> stored;
        QStringList titles;
        QString selected;
    } cases[] = {
        {"nothing stored",
         std::nullopt,
         {"Text Editor", "Kate", "Default App for Each File", "", "Choose Other App…"},
         "Text Editor"},
        {"system",
         QStringLiteral("system"),
         {"Text Editor", "Kate", "Default App for Each File", "", "Choose Other App…"},
         "Default App for Each File"},
        {"a listed editor",
         QStringLiteral("org.kde.kate.desktop"),
         {"Text Editor", "Kate", "Default App for Each File", "", "Choose Other App…"},
         "Kate"},
        {"a program that went",
         QStringLiteral("/opt/gone/vim"),
         {"Text Editor", "Kate", "vim (not found)", "Default App for Each File", "", "Choose Other App…"},
         "vim (not found)"},
        {"a program that is there",
         QStringLiteral("/opt/here/nano"),
         {"Text Editor", "Kate", "nano", "Default App for Each File", "", "Choose Other App…"},
         "nano"},
    };
    // One of the two stored programs exists and the other does not, which is what separates the
    // plain title from the marked one.
    m_existing.insert(QStringLiteral("/opt/here/nano"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            m_defaults.set(F4Editor::defaultsKey, *c.stored);
        else
            m_defaults.remove(F4Editor::defaultsKey);
        const auto page = build();
        EXPECT_EQ(titles(page->editorPopup()), c.titles);
        EXPECT_EQ(page->editorPopup()->currentText(), c.selected);
        // The row is looked up by its data because its index moves from 2 to 3 when a stored
        // program adds a row.
        const int system = page->editorPopup()->findData(F4Editor::systemDefault);
        EXPECT_EQ(page->editorPopup()->itemData(system, Qt::ToolTipRole).toString(),
                  "The application the desktop opens each file type with.");
    }
}

TEST_F(ExternalToolsSettingsPageTest, ChoosingAnEditorStoresItAndChooseOtherAppAsksForOne)
{
    const auto page = build();
    QComboBox* popup = page->editorPopup();
    // The selection is set from code and the handler is then awaited directly, so its effects are
    // complete before the checks.
    popup->setCurrentIndex(popup->findData(F4Editor::systemDefault));
    QCoro::waitFor(page->editorAppChanged());
    EXPECT_EQ(m_defaults.string(F4Editor::defaultsKey), "system");

    // The last row opens the chooser. On a cancel the popup must return to the stored choice, or
    // it would be left showing a command as if it were an editor.
    m_choices = {std::nullopt};
    popup->setCurrentIndex(popup->count() - 1);
    QCoro::waitFor(page->editorAppChanged());
    EXPECT_EQ(m_defaults.string(F4Editor::defaultsKey), "system");
    EXPECT_EQ(popup->currentText(), "Default App for Each File");
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_EQ(m_requests.at(0).kind, ProgramRequest::Kind::application);
    EXPECT_EQ(m_requests.at(0).message, "Choose the app that F4 opens files in");

    // Added after build(). The existence check sees it anyway, so the title carries no "(not
    // found)" mark.
    m_existing.insert(QStringLiteral("/usr/local/bin/micro"));
    m_choices = {QStringLiteral("/usr/local/bin/micro")};
    popup->setCurrentIndex(popup->count() - 1);
    QCoro::waitFor(page->editorAppChanged());
    EXPECT_EQ(m_defaults.string(F4Editor::defaultsKey), "/usr/local/bin/micro");
    EXPECT_EQ(popup->currentText(), "micro");
}

TEST_F(ExternalToolsSettingsPageTest, TheTerminalPopUpMarksTerminalsThatAreNotInstalled)
{
    // One terminal program is placed in the directory the page searches, so the others have to be
    // listed as not installed.
    program(QStringLiteral("bin/ghostty"));
    m_defaults.set(ExternalTerminal::choiceKey, QStringLiteral("ghostty"));
    const auto page = build();
    EXPECT_EQ(titles(page->terminalPopup()),
              (QStringList{"Terminal (not installed)", "Warp (not installed)", "Ghostty", "",
                           "Choose Other App…"}));
    EXPECT_EQ(page->terminalPopup()->currentText(), "Ghostty");

    // Not installed can still be chosen.
    page->terminalPopup()->setCurrentIndex(1);
    QCoro::waitFor(page->terminalAppChanged());
    EXPECT_EQ(m_defaults.string(ExternalTerminal::choiceKey), "warp");
}

TEST_F(ExternalToolsSettingsPageTest, TheTerminalPopUpOffersTheTerminalsHereAndReadsAStoredITermAsTheDesktops)
{
    // The path is kept because the program lookup at the end must resolve to this very file.
    const QString konsole = program(QStringLiteral("bin/konsole"));
    program(QStringLiteral("bin/warp-terminal"));
    program(QStringLiteral("bin/ghostty"));
    // A desktop entry names its application in the Name line, and that name becomes the title of
    // the custom terminal's row.
    const QString entry = m_dir.file(QStringLiteral("apps/wez.desktop"),
                                     "[Desktop Entry]\nType=Application\nName=WezTerm\nExec=/bin/sh\n");
    m_defaults.set(ExternalTerminal::customAppPathKey, entry);
    // This value has no row of its own in the popup. It is read as the desktop's terminal, the
    // first row, while the stored word is left unchanged.
    m_defaults.set(ExternalTerminal::choiceKey, QStringLiteral("iterm"));
    const auto page = build();
    // The custom application is offered because its path is stored, even though the current choice
    // is not "other".
    EXPECT_EQ(titles(page->terminalPopup()),
              (QStringList{"Terminal (konsole)", "Warp", "Ghostty", "WezTerm", "", "Choose Other App…"}));
    EXPECT_EQ(page->terminalPopup()->currentText(), "Terminal (konsole)");
    EXPECT_EQ(ExternalTerminal::program(m_defaults, m_dir(QStringLiteral("bin"))), konsole);
    EXPECT_EQ(m_defaults.string(ExternalTerminal::choiceKey), "iterm") << "stays stored";
}

TEST_F(ExternalToolsSettingsPageTest, ChooseOtherTerminalCancelledChangesNothingAndChosenSelectsIt)
{
    program(QStringLiteral("bin/warp-terminal"));
    m_defaults.set(ExternalTerminal::choiceKey, QStringLiteral("warp"));
    const auto page = build();
    QComboBox* popup = page->terminalPopup();
    m_choices = {std::nullopt};
    popup->setCurrentIndex(popup->count() - 1);
    QCoro::waitFor(page->terminalAppChanged());
    EXPECT_EQ(m_defaults.string(ExternalTerminal::choiceKey), "warp");
    // Asks for the stored type because "absent" tells a key that was never written from one that
    // holds an empty text.
    EXPECT_EQ(m_defaults.typeOf(ExternalTerminal::customAppPathKey), UserDefaults::StoredType::absent);
    EXPECT_EQ(popup->currentText(), "Warp");
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_EQ(m_requests.at(0).kind, ProgramRequest::Kind::applicationEntry);
    EXPECT_EQ(m_requests.at(0).message, "Choose the terminal app to open folders in");

    m_choices = {QStringLiteral("/usr/share/applications/org.wezfurlong.wezterm.desktop")};
    popup->setCurrentIndex(popup->count() - 1);
    QCoro::waitFor(page->terminalAppChanged());
    // A custom terminal takes two keys: the choice becomes "other" and the path is stored beside
    // it.
    EXPECT_EQ(m_defaults.string(ExternalTerminal::choiceKey), "other");
    EXPECT_EQ(m_defaults.string(ExternalTerminal::customAppPathKey),
              "/usr/share/applications/org.wezfurlong.wezterm.desktop");
    // The title here is the entry's file name without its ending; the next test covers an entry
    // whose Name line can be read.
    EXPECT_EQ(popup->currentText(), "org.wezfurlong.wezterm");
    EXPECT_EQ(popup->currentData().toString(), "other");
}

TEST_F(ExternalToolsSettingsPageTest, AChosenDesktopEntryShowsTheApplicationsName)
{
    const QString entry = m_dir.file(QStringLiteral("apps/wez.desktop"),
                                     "[Desktop Entry]\nType=Application\nName=WezTerm\nExec=/bin/sh\n");
    // Both keys are needed: the path supplies the row, and "other" makes it the selected one.
    m_defaults.set(ExternalTerminal::customAppPathKey, entry);
    m_defaults.set(ExternalTerminal::choiceKey, QStringLiteral("other"));
    const auto page = build();
    EXPECT_EQ(page->terminalPopup()->currentText(), "WezTerm");
    EXPECT_EQ(page->terminalPopup()->currentData().toString(), "other");
}

TEST_F(ExternalToolsSettingsPageTest, TheCompareToolPopUpShowsTheCommandRowOnlyForACustomCommand)
{
    // A null stored value stands for an absent key. That and an unknown word both select the
    // built-in diff. The stored word need not resemble the title: "kaleidoscope" selects the
    // KDiff3 row.
    const struct
    {
        const char* stored;
        const char* selected;
        bool commandShown;
    } cases[] = {
        {nullptr, "Built-in Visual Diff", false},
        {"nonsense", "Built-in Visual Diff", false},
        {"kaleidoscope", "KDiff3", false},
        {"custom", "Custom Command", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        if (c.stored)
            m_defaults.set(CompareTools::compareToolKey, QString::fromUtf8(c.stored));
        else
            m_defaults.remove(CompareTools::compareToolKey);
        const auto page = build();
        EXPECT_EQ(titles(page->comparePopup()),
                  (QStringList{"Built-in Visual Diff", "Meld", "KDiff3", "Kompare", "Custom Command"}));
        EXPECT_EQ(page->comparePopup()->currentText(), c.selected);
        // isHidden() reports the widget's own setting. The page is never shown in this test, so
        // isVisible() would be false in all four cases.
        EXPECT_EQ(page->compareCommandField()->isHidden(), !c.commandShown);
        EXPECT_EQ(page->compareCommandLabel()->isHidden(), !c.commandShown);
        EXPECT_EQ(page->compareCommandField()->isEnabled(), c.commandShown);
        EXPECT_EQ(page->comparePopup()->toolTip(),
                  "Tool used by Compare Files (F9). Meld, KDiff3 and Kompare are used when installed.");
    }
}

TEST_F(ExternalToolsSettingsPageTest, CustomCommandTakesTheFocusAndOtherToolsKeepTheStoredCommand)
{
    m_defaults.set(CompareTools::customCommandKey, QStringLiteral("meld {left} {right}"));
    const auto page = build();
    // A widget can hold the keyboard focus only in an active window, so the page is shown and
    // activated before the focus is checked.
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QComboBox* popup = page->comparePopup();
    EXPECT_EQ(page->compareCommandField()->text(), "meld {left} {right}");

    // Row 4 is the custom command. The signal that follows is emitted by hand, since changing the
    // index from code does not emit activated().
    popup->setCurrentIndex(4);
    Q_EMIT popup->activated(4);
    EXPECT_EQ(m_defaults.string(CompareTools::compareToolKey), "custom");
    EXPECT_TRUE(page->compareCommandField()->isVisible());
    EXPECT_TRUE(page->compareCommandField()->hasFocus());

    // An emptied command is stored as it is, without falling back to the previous one.
    page->compareCommandField()->setText(QString());
    Q_EMIT page->compareCommandField()->editingFinished();
    EXPECT_EQ(m_defaults.string(CompareTools::customCommandKey), "");
    page->compareCommandField()->setText(QStringLiteral("kdiff3 {left} {right}"));
    Q_EMIT page->compareCommandField()->editingFinished();

    // Row 1 is stored under the word "fileMerge", which differs from its title. Renaming the row
    // must not change that word, or settings already stored would no longer match.
    popup->setCurrentIndex(1);
    Q_EMIT popup->activated(1);
    EXPECT_EQ(m_defaults.string(CompareTools::compareToolKey), "fileMerge");
    EXPECT_FALSE(page->compareCommandField()->isVisible());
    // Choosing another tool hides the command row but keeps the text, so it is there when the user
    // returns to the custom command.
    EXPECT_EQ(m_defaults.string(CompareTools::customCommandKey), "kdiff3 {left} {right}");
}

}  // namespace
