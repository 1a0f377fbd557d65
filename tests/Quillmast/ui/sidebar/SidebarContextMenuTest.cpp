/*
 * Exercises the sidebar's context menu at three levels: a menu built directly from entries, a
 * shown sidebar view that receives made-up right clicks, and the two dialogs for naming a group
 * and editing connection details. The view fixture joins model, actions and view over in-memory
 * sources and a settings file in a temporary directory. Its tests take the popup that Qt reports
 * as active, trigger actions found by title, and then check the configuration, the model or the
 * recorder. The connection test starts a coroutine, waits for its dialog to turn up, presses a
 * button and only then collects the result.
 */
#include "Quillmast/ui/sidebar/SidebarContextMenu.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/sidebar/GroupNamePrompt.h"
#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/model/sidebar/SidebarViewDelegate.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/sidebar/ConnectionDetailsDialog.h"
#include "Quillmast/ui/sidebar/ConnectionDetailsPrompter.h"
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"
#include "Quillmast/ui/sidebar/SidebarView.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sidebarContextMenuTest {

namespace {

using S = SidebarSection;

// Notes the paths the sidebar asks to open and drops the other requests, so an empty list says
// nothing about tags or connections. Being both a QObject and a delegate, one instance can fill
// both arguments of setDelegate.
class Recorder : public QObject, public SidebarViewDelegate
{
public:
    void didSelectPath(const QString& path) override { calls.append(path); }
    void didSelectTag(const QString&) override { }
    void didSelectConnection(const QString&, const QString&, const QMap<QString, QString>&) override { }
    void didEjectVolume(const QString&) override { }

    QStringList calls;
};

// Answers at once with no extras, the same result the real dialog gives on Cancel, so no test of
// the view can get stuck waiting for input.
class NoDetails : public ConnectionDetailsEditor
{
public:
    QCoro::Task<std::optional<ConnectionExtras>> edit(StoredCredential, QStringList,
                                                      QPointer<QObject>) override
    {
        // The co_return is what makes this body a coroutine and lets it produce the Task.
        co_return std::nullopt;
    }
};

// Flattens a menu into one string per action, in menu order, so that a whole menu can be compared
// in one expectation. A separator becomes "---", a checked action gets a check mark in front, and
// a submenu is added by recursion: "Move to Group" holding a checked "No Group" and "Other" would
// read "Move to Group>[✓No Group|Other]".
QStringList titles(const QMenu& menu)
{
    QStringList result;
    for (QAction* action : menu.actions()) {
        QString text = action->isSeparator() ? QStringLiteral("---") : action->text();
        if (action->isChecked())
            text.prepend(u'\u2713');
        if (action->menu())
            text += QStringLiteral(">[") + titles(*action->menu()).join(u'|') + u']';
        result.append(text);
    }
    return result;
}

// Searches depth first and returns the first match, testing an action before the contents of its
// submenu. The comparison uses the raw action text, so an ampersand in a title has to be given
// doubled. The result is null when nothing matches.
QAction* actionTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (action->menu()) {
            if (QAction* inner = actionTitled(*action->menu(), title))
                return inner;
        }
    }
    return nullptr;
}

// Fills only title, action and payload; check mark, shortcut and submenu keep their defaults until
// the caller sets them.
SidebarMenuEntry item(const QString& title, SidebarMenuAction action, const QVariant& payload = {})
{
    SidebarMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.payload = payload;
    return entry;
}

TEST(SidebarContextMenuTest, ShowsEntriesAsPlannedAndReportsTheChosenOne)
{
    SidebarMenuEntry group = item(QStringLiteral("Move to Group"), SidebarMenuAction::none);
    SidebarMenuEntry none = item(QStringLiteral("No Group"), SidebarMenuAction::moveToGroup);
    none.checked = true;
    // The braces copy the entries, so the check mark has to be set on the first one before this
    // point. The same goes for the shortcut of the trash entry, which is set before the menu is
    // built.
    group.submenu = {none, SidebarMenuEntry::separator(),
                     item(QStringLiteral("R&D"), SidebarMenuAction::moveToGroup, QStringList{"id", "R&D"})};
    SidebarMenuEntry empty = item(QStringLiteral("Empty Trash\u2026"), SidebarMenuAction::emptyTrash);
    empty.shortcut = QStringLiteral("Ctrl+Shift+Backspace");
    QList<SidebarMenuEntry> chosen;
    SidebarContextMenu menu({item(QStringLiteral("Open"), SidebarMenuAction::connect),
                             SidebarMenuEntry::separator(), empty, group},
                            [&chosen](const SidebarMenuEntry& entry) { chosen.append(entry); });
    // Qt reads a single ampersand in an action's text as the mark of a mnemonic. The title "R&D"
    // therefore has to arrive as "R&&D" to be displayed with its ampersand, while the payload
    // checked below keeps the single one.
    EXPECT_EQ(titles(menu),
              (QStringList{"Open", "---", "Empty Trash\u2026", "Move to Group>[\u2713No Group|---|R&&D]"}));
    EXPECT_EQ(actionTitled(menu, QStringLiteral("Empty Trash\u2026"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace));
    // Triggering works without showing the menu. The callback must run exactly once and hand back
    // the entry itself, recognised here by its payload.
    actionTitled(menu, QStringLiteral("R&&D"))->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().payload, QVariant(QStringList{"id", "R&D"}));
}

// A sidebar view over stores of its own, with its context menu.
class SidebarViewMenuTest : public ::testing::Test
{
protected:
    // The sources are filled before the model receives them, and the actions exist before the view
    // is pointed at them. Sources that are not set here stay at their defaults.
    SidebarViewMenuTest()
    {
        m_sources.devices = [] {
            SidebarDeviceRows rows;
            rows.devices
                = {{QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")}};
            return rows;
        };
        m_sources.bookmarks = [] {
            return QList<SidebarItemType::Bookmark>{{QStringLiteral("/srv/a"), QStringLiteral("a")}};
        };
        m_sources.tagNames = [] { return QStringList{QStringLiteral("Red")}; };
        m_model = std::make_unique<SidebarModel>(m_sources, m_configuration, m_defaults, m_center);
        m_model->setDelegate(&m_recorder, &m_recorder);
        // The actions share the configuration object with the model, which is how a section hidden
        // through the menu also disappears from the model.
        m_actions = std::make_unique<SidebarActions>(
            *m_model, SidebarActionServices{m_configuration, m_context, m_details});
        m_view = std::make_unique<SidebarView>(*m_model, m_shortcuts);
        m_view->setActions(m_actions.get());
        m_view->resize(220, 600);
        m_view->show();
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // hence EXPECT. The wait matters because the tests click at positions taken from the
        // laid-out rows.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // A test that stops at a failed assertion can leave its menu open. The active popup belongs to
    // the whole application, so it would be found by the next test; it is closed here, while the
    // view still exists.
    ~SidebarViewMenuTest() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    SidebarOutlineView& outline() { return m_view->outline(); }
    QPoint centerOf(const QModelIndex& index) { return outline().visualRect(index).center(); }

    // A right click at point of the outline, as the window system reports it.
    void rightClick(const QPoint& point)
    {
        // The context menu event is sent by hand between press and release. With the press
        // included, a handler that opened the row on any mouse button would be noticed. The global
        // position is passed along because popups are placed in screen coordinates.
        QTest::mousePress(outline().viewport(), Qt::RightButton, Qt::NoModifier, point);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, outline().viewport()->mapToGlobal(point));
        QApplication::sendEvent(outline().viewport(), &event);
        QTest::mouseRelease(outline().viewport(), Qt::RightButton, Qt::NoModifier, point);
    }

    // Members are destroyed in reverse order: first the view, then the actions, the model, and
    // finally the stores and directory they rely on. Keep that order when adding members.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    SidebarConfiguration m_configuration{m_defaults, m_center};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    SidebarSources m_sources;
    Recorder m_recorder;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .notifications = &m_center};
    NoDetails m_details;
    std::unique_ptr<SidebarModel> m_model;
    std::unique_ptr<SidebarActions> m_actions;
    std::unique_ptr<SidebarView> m_view;
};

TEST_F(SidebarViewMenuTest, ARightClickOnAHeadingOffersToHideItsSection)
{
    rightClick(centerOf(m_model->indexOf(S::tags)));
    auto* menu = qobject_cast<SidebarContextMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* hide = actionTitled(*menu, QStringLiteral("Hide \u201cTags\u201d Section"));
    ASSERT_NE(hide, nullptr);
    hide->trigger();
    // Triggering an action from code does not close the popup, so the test does it.
    menu->close();
    EXPECT_TRUE(m_configuration.isHidden(S::tags));
    EXPECT_FALSE(m_model->indexOf(S::tags).isValid());
    // Hiding one of the six sections leaves five top-level rows.
    EXPECT_EQ(outline().model()->rowCount(), 5);
}

TEST_F(SidebarViewMenuTest, ARightClickOnARowOpensItsMenuButNotTheRow)
{
    const QModelIndex bookmark = m_model->index(0, 0, m_model->indexOf(S::bookmarks));
    rightClick(centerOf(bookmark));
    auto* menu = qobject_cast<SidebarContextMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu), (QStringList{"Open", "---", "Remove Bookmark"}));
    // Checked before "Open" is triggered, so the single call found at the end can only come from
    // the menu.
    EXPECT_TRUE(m_recorder.calls.isEmpty());
    actionTitled(*menu, QStringLiteral("Open"))->trigger();
    menu->close();
    EXPECT_EQ(m_recorder.calls, QStringList{"/srv/a"});
}

TEST_F(SidebarViewMenuTest, EmptySpaceAndTagsHaveNoMenu)
{
    const QList<QModelIndex> rows = outline().visibleRows();
    // The point lies 40 pixels under the last visible row. The assertion that follows makes sure
    // the view is tall enough for this to be empty space, without which the test would prove
    // nothing.
    const QPoint below(10, outline().visualRect(rows.last()).bottom() + 40);
    ASSERT_FALSE(outline().indexAt(below).isValid());
    EXPECT_EQ(m_view->contextMenuAt(below), nullptr);
    EXPECT_EQ(m_view->contextMenuAt(centerOf(m_model->index(0, 0, m_model->indexOf(S::tags)))), nullptr);
    // The null result was checked directly above; this goes through the events as well, to show
    // that no empty popup appears.
    rightClick(below);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(GroupNamePromptDialogTest, OffersAnEditableList260WideThatCompletesTheGroups)
{
    const Alert alert = GroupNamePrompt::alert(QStringLiteral("New Group"), QStringLiteral("Name it."), {},
                                               {QStringLiteral("Home"), QStringLiteral("Work")}, nullptr);
    AlertDialog dialog(alert);
    auto* combo = dialog.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->width(), 260);
    // Checking the maximum as well as the current width shows that a layout cannot stretch the
    // list.
    EXPECT_EQ(combo->maximumWidth(), 260);
    EXPECT_EQ(combo->count(), 2);
    ASSERT_NE(combo->completer(), nullptr);
    // The dialog's name field is the line edit inside the combo box, so typed and picked names are
    // read from the same place.
    EXPECT_EQ(dialog.nameField(), combo->lineEdit());

    // With no group anywhere the list is still there, empty.
    AlertDialog bare(GroupNamePrompt::alert(QStringLiteral("New Group"), {}, {}, {}, nullptr));
    ASSERT_NE(bare.findChild<QComboBox*>(), nullptr);
    EXPECT_EQ(bare.findChild<QComboBox*>()->count(), 0);
}

TEST(ConnectionDetailsDialogTest, ShowsTheConnectionAndSaveGivesTheEnteredExtras)
{
    StoredCredential web(StoredCredential::CredentialType::sftp, QStringLiteral("web"),
                         QStringLiteral("h.example"), 22, QStringLiteral("me"));
    // The markup in the nickname must show up literally in the window title.
    web.nickname = QStringLiteral("Web <b>server</b>");
    web.group = QStringLiteral("Work");
    auto* parent = new QWidget;
    parent->show();
    ConnectionDetailsPrompter prompter;
    auto editing = prompter.edit(web, {QStringLiteral("Home"), QStringLiteral("Work")}, parent);
    ConnectionDetailsDialog* dialog = nullptr;
    // The single equals sign is intended: the condition stores the dialog it finds and is true
    // once that pointer is not null. Polling runs the event loop, which gives the coroutine time
    // to show its dialog, for at most five seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (dialog = parent->findChild<ConnectionDetailsDialog*>()); }, 5000));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Details for \u201cWeb <b>server</b>\u201d"));
    EXPECT_EQ(dialog->extrasView().width(), ConnectionDetailsDialog::blockWidth);
    EXPECT_EQ(dialog->extrasView().groupField()->currentText(), QStringLiteral("Work"));
    // The spaces around the name are there to be trimmed: " Team " has to come back as "Team".
    dialog->extrasView().groupField()->setEditText(QStringLiteral(" Team "));
    dialog->extrasView().noteField()->setText(QStringLiteral("the web server"));
    dialog->saveButton().click();
    // A Task can only be moved. Waiting runs the event loop until the coroutine has finished with
    // the values entered.
    const std::optional<ConnectionExtras> extras = QCoro::waitFor(std::move(editing));
    ASSERT_TRUE(extras);
    EXPECT_EQ(extras->group, QStringLiteral("Team"));
    EXPECT_EQ(extras->note, QStringLiteral("the web server"));
    // The first dialog has to be gone before the second edit starts, or the next search under the
    // same parent could find the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !parent->findChild<ConnectionDetailsDialog*>(); }, 5000));

    auto cancelling = prompter.edit(web, {}, parent);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (dialog = parent->findChild<ConnectionDetailsDialog*>()); }, 5000));
    dialog->cancelButton().click();
    // Cancel yields an empty optional, not extras with empty fields.
    EXPECT_FALSE(QCoro::waitFor(std::move(cancelling)));
    delete parent;
}

}  // namespace

}  // namespace sidebarContextMenuTest
