// The workspaces panel over a main window's panes: saving, removing and
// opening workspaces as the user reaches them from Window > Workspaces...

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/model/window/WorkspaceManager.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "Quillmast/ui/workspaces/WorkspacePanelController.h"
#include "Quillmast/ui/workspaces/WorkspaceRowView.h"
#include "Quillmast/ui/workspaces/WorkspacesUI.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

// Fixture that runs a real MainWindow over four temporary folders, with a scripted prompter
// answering its alerts and a workspace store the tests can also fill directly. Every test starts
// with the left pane on "one" and the right on "two", so a test that checks a restore has to move
// the panes away first.
class WorkspacePanelTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"one", "two", "three", "four"})
            ASSERT_TRUE(QDir().mkpath(m_dir(QString::fromLatin1(folder))));
        // The services carry plain pointers to the prompter and the store, which stay owned by the
        // fixture. They must be set before the move, because the window is built from the moved
        // struct.
        MainWindowServices services = windowServices(m_themes, m_activities);
        services.context.prompter = &m_prompter;
        services.workspaces = &m_store;
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
        showPanes(m_dir(QStringLiteral("one")), m_dir(QStringLiteral("two")));
    }

    PaneManager& left() { return m_window->dualPaneController().leftPaneManager(); }
    PaneManager& right() { return m_window->dualPaneController().rightPaneManager(); }

    // Waits for each navigation to finish before the next starts, then checks that the panes
    // really arrived. It must return void because ASSERT_EQ returns on failure, and that leaves
    // only this helper, not the calling test.
    void showPanes(const QString& leftPath, const QString& rightPath)
    {
        QCoro::waitFor(left().navigate(leftPath));
        QCoro::waitFor(right().navigate(rightPath));
        ASSERT_EQ(left().currentPath(), leftPath);
        ASSERT_EQ(right().currentPath(), rightPath);
    }

    // Takes the same route as the menu item: run the command, then find the UI object among the
    // window's children. Returns null when there is none, so callers assert the result before
    // using it.
    WorkspacePanelController* openPanel()
    {
        EXPECT_TRUE(m_window->commands().run(CommandId::showWorkspaces));
        auto* ui = m_window->findChild<WorkspacesUI*>();
        return ui ? ui->workspacePanelController() : nullptr;
    }

    // Answers the name question with the text (Save) or a dismissal (none).
    void saveAs(WorkspacePanelController& panel, const std::optional<QString>& text)
    {
        // The answer is queued before the save starts, since the wait below does not return until
        // the save is done. Button 0 is Save and carries the typed text; button 1 is Cancel.
        m_prompter.expect(QStringLiteral("Save Workspace"),
                          text ? AlertAnswer::button(0, false, *text) : AlertAnswer::button(1));
        QCoro::waitFor(panel.saveCurrentWorkspace());
    }

    static QStringList rowNames(const WorkspacePanelController& panel)
    {
        // Reads the names from the row widgets instead of the store, so a table that was not
        // refreshed after a change shows up as a mismatch.
        QStringList names;
        for (int row = 0; row < panel.tableView()->rowCount(); ++row)
            names.append(rowView(panel, row)->nameLabel()->text());
        return names;
    }

    static WorkspaceRowView* rowView(const WorkspacePanelController& panel, int row)
    {
        // Null when the cell holds no widget or one of another type. Ask again after anything that
        // rebuilds the table, because the old row widget is then replaced.
        return qobject_cast<WorkspaceRowView*>(panel.tableView()->cellWidget(row, 0));
    }

    void addLocal(const QString& name)
    {
        // Goes straight to the store, without prompt or panel. The tests call it before opening
        // the panel, which then lists the entries.
        m_store.addWorkspace(name, WorkspacePane::make(m_dir(QStringLiteral("one"))),
                             WorkspacePane::make(m_dir(QStringLiteral("two"))));
    }

    ActivityManager m_activities{m_clock};
    ThemeManager m_themes{m_defaults, m_center};
    WorkspaceManager m_store{m_defaults};
    test::ScriptedPrompter m_prompter;
    // Declared last so that it is destroyed first, while the store, prompter, themes and
    // activities it was given still exist.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(WorkspacePanelTest, TheWindowMenuOpensAThemedPanelCentredOnTheWindow)
{
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Workspaces"));
    EXPECT_EQ(panel->size(), QSize(500, 400));
    EXPECT_EQ(panel->minimumSize(), QSize(400, 300));
    // Allows two pixels in total across both axes, since QRect::center() rounds to whole pixels: a
    // 500 wide rectangle at x = 0 has its centre at 249, not 250.
    EXPECT_LE((panel->geometry().center() - m_window->frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(panel->backgroundView()->palette().color(QPalette::Window),
              m_themes.currentTheme()->backgroundColor());
    EXPECT_EQ(panel->tableView()->rowCount(), 0);

    // Running the command a second time yields a different controller. The first pointer is only
    // compared from here on, not dereferenced.
    WorkspacePanelController* again = openPanel();
    EXPECT_NE(again, panel);
    EXPECT_TRUE(again->isVisible());
}

TEST_F(WorkspacePanelTest, AnEmptyListMakesRemoveAndOpenDoNothing)
{
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    // With no rows nothing can be selected. A successful open closes the panel, so its staying
    // visible shows that the call stopped early.
    panel->removeSelectedWorkspace();
    panel->openWorkspace();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(m_store.workspaces().isEmpty());
    EXPECT_EQ(left().currentPath(), m_dir(QStringLiteral("one")));
}

TEST_F(WorkspacePanelTest, SaveCurrentStoresBothPanesUnderTheTrimmedName)
{
    struct Case
    {
        const char* label;
        std::optional<QString> answer;
        QStringList names;
    };
    // The rows run in order against one panel and one store, so names is the running total. The
    // last row expects "Work" twice, as a name need not be unique.
    const QList<Case> cases{
        {"cancel", std::nullopt, {}},
        {"spaces only", QStringLiteral("  \t \n"), {}},
        {"trimmed", QStringLiteral("  Work \n"), {"Work"}},
        {"the same name again", QStringLiteral("Work"), {"Work", "Work"}},
    };
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    test::NotificationCounter posts(m_center, WorkspaceManager::saveWorkspaceRequested, nullptr);
    int expectedPosts = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        saveAs(*panel, row.answer);
        // Only an answer with text left after trimming posts a request, so the expected count goes
        // 0, 0, 1, 2 over the four cases.
        if (row.answer && !row.answer->trimmed().isEmpty())
            ++expectedPosts;
        EXPECT_EQ(posts.count(), expectedPosts);
        EXPECT_EQ(rowNames(*panel), row.names);
        EXPECT_EQ(m_store.workspaces().size(), row.names.size());
    }
    // The first prompt is the one from the cancelled case; it looks the same whatever the answer.
    // The title order confirms the button indices that saveAs uses.
    const Alert& asked = m_prompter.asked().at(0);
    EXPECT_EQ(asked.informativeText, QStringLiteral("Enter a name for this workspace:"));
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Save", "Cancel"}));
    ASSERT_TRUE(asked.textField);
    EXPECT_EQ(asked.textField->initialText, QStringLiteral("My Workspace"));
    const Workspace& saved = m_store.workspaces().at(0);
    EXPECT_EQ(saved.leftPath(), m_dir(QStringLiteral("one")));
    EXPECT_EQ(saved.rightPath(), m_dir(QStringLiteral("two")));
    EXPECT_FALSE(saved.left.connection);
    EXPECT_EQ(rowView(*panel, 0)->detailText(),
              QStringLiteral("Left: %1\nRight: %2")
                  .arg(m_dir(QStringLiteral("one")), m_dir(QStringLiteral("two"))));
}

TEST_F(WorkspacePanelTest, ARequestWithoutATextNameIsIgnored)
{
    // Posted directly to the centre, past the panel and its trimming: first with a number as the
    // name, then with no values at all.
    m_center.post(WorkspaceManager::saveWorkspaceRequested, nullptr, {{WorkspaceManager::nameKey, 7}});
    m_center.post(WorkspaceManager::saveWorkspaceRequested);
    EXPECT_TRUE(m_store.workspaces().isEmpty());
}

TEST_F(WorkspacePanelTest, AFolderThatIsNotUtf8IsRefusedWithAnAlertNamingIt)
{
    // A lone 0xE9 byte at the end is not valid UTF-8. The name is built as raw bytes and passed to
    // mkdir, and PathCodec then turns it into a QString the pane can navigate to.
    const QByteArray odd = PathCodec::encode(m_dir(QStringLiteral("three"))) + "/caf\xe9";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    showPanes(m_dir(QStringLiteral("one")), PathCodec::decode(odd));
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    // Two alerts are scripted in order: the name question, then the refusal.
    m_prompter.expect(QStringLiteral("Save Workspace"), AlertAnswer::button(0, false, QStringLiteral("Odd")))
        .expect(QStringLiteral("Workspace Not Saved"), AlertAnswer::button(0));

    QCoro::waitFor(panel->saveCurrentWorkspace());

    // The refusal may appear after the save call has returned, so poll until both alerts have been
    // asked.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_prompter.asked().size() == 2; }, 5000));
    EXPECT_TRUE(m_prompter.asked().at(1).informativeText.contains(QStringLiteral("caf")));
    EXPECT_TRUE(m_store.workspaces().isEmpty());
    // The refused workspace must be missing from the saved defaults as well as from the list in
    // memory.
    EXPECT_FALSE(m_defaults.contains(WorkspaceManager::storageKey));
}

TEST_F(WorkspacePanelTest, AServerPaneShowsItsConnectionBeforeThePath)
{
    StoredCredential record(StoredCredential::CredentialType::sftp, QStringLiteral("box"),
                            QStringLiteral("example.org"), 22, QStringLiteral("ann"));
    // The panes are never opened here, so neither the paths nor the server need to exist.
    m_store.addWorkspace(QStringLiteral("Remote"), WorkspacePane::make(QStringLiteral("/l")),
                         WorkspacePane::make(QStringLiteral("/srv/www"), record));
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(rowView(*panel, 0)->detailText(),
              QStringLiteral("Left: /l\nRight: ") + record.displayString() + QStringLiteral(":/srv/www"));
}

TEST_F(WorkspacePanelTest, RemoveTakesOnlyTheSelectedWorkspaceWithoutAsking)
{
    for (const char* name : {"A", "B", "C"})
        addLocal(QString::fromLatin1(name));
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(rowNames(*panel), (QStringList{"A", "B", "C"}));

    // Rows count from 0, so this selects "B". Removing the middle entry shows that the neighbours
    // on both sides survive.
    panel->tableView()->selectRow(1);
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);

    EXPECT_EQ(rowNames(*panel), (QStringList{"A", "C"}));
    EXPECT_EQ(m_store.workspaces().size(), 2);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(WorkspacePanelTest, OpenClosesThePanelThenRestoresBothPanes)
{
    struct Case
    {
        const char* label;
        std::function<void(WorkspacePanelController&)> open;
    };
    const QList<Case> cases{
        {"Open button",
         [](WorkspacePanelController& p) { QTest::mouseClick(p.openButton(), Qt::LeftButton); }},
        {"Return", [](WorkspacePanelController& p) { QTest::keyClick(p.tableView(), Qt::Key_Return); }},
        {"double click",
         [](WorkspacePanelController& p) {
             // Item views receive mouse events on their viewport, and visualRect gives its
             // coordinates relative to that viewport.
             QWidget* viewport = p.tableView()->viewport();
             const QPoint centre = p.tableView()->visualRect(p.tableView()->model()->index(0, 0)).center();
             // A view opens only the row that the press of the double click hit.
             QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre);
             QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
         }},
    };
    addLocal(QStringLiteral("Work"));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Moves the panes away in each round. Otherwise the "one" and "two" restored by the
        // previous case would satisfy the wait below before anything was opened.
        showPanes(m_dir(QStringLiteral("three")), m_dir(QStringLiteral("four")));
        // A QPointer becomes null if the panel is deleted on closing, so the check below accepts
        // either a deleted or a hidden panel.
        QPointer<WorkspacePanelController> panel = openPanel();
        ASSERT_TRUE(panel);
        panel->tableView()->setFocus();
        panel->tableView()->selectRow(0);

        row.open(*panel);

        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel || !panel->isVisible(); }, 5000));
        // Navigation finishes some time after the panel has closed, so poll until both panes match
        // in the same check.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return left().currentPath() == m_dir(QStringLiteral("one"))
                    && right().currentPath() == m_dir(QStringLiteral("two"));
            },
            10000));
    }
}

TEST_F(WorkspacePanelTest, TheCallbackRunsAfterThePanelClosed)
{
    addLocal(QStringLiteral("Work"));
    struct Case
    {
        const char* label;
        bool withCallback;
    };
    for (const Case& row : {Case{"callback", true}, Case{"no callback", false}}) {
        SCOPED_TRACE(row.label);
        QPointer<WorkspacePanelController> panel;
        // Three outcomes: unset means the callback never ran, false that it ran with the panel
        // already closed, true that it ran too early.
        std::optional<bool> visibleWhenCalled;
        QString chosen;
        WorkspacePanelController::OnSelected callback;
        if (row.withCallback) {
            // Captures panel by reference because it is assigned only after the lambda is made.
            // The lambda runs during openWorkspace, when panel is set and these locals are still
            // alive.
            callback = [&](const Workspace& workspace) {
                visibleWhenCalled = panel && panel->isVisible();
                chosen = workspace.name;
            };
        }
        panel = new WorkspacePanelController({m_store, m_themes, m_prompter, m_center}, callback);
        panel->showRelativeTo(nullptr);
        panel->tableView()->selectRow(0);

        panel->openWorkspace();

        // Checked without waiting: the panel must be closed by the time openWorkspace returns,
        // with or without a callback.
        EXPECT_TRUE(!panel || !panel->isVisible());
        EXPECT_EQ(visibleWhenCalled, row.withCallback ? std::optional<bool>(false) : std::nullopt);
        EXPECT_EQ(chosen, row.withCallback ? QStringLiteral("Work") : QString());
        // The panel has no owner here and must delete itself. That may happen later in the event
        // loop, so wait for the QPointer to clear.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel; }, 5000));
    }
}

TEST_F(WorkspacePanelTest, AThemeChangeRecoloursThePanelAndRebuildsItsRows)
{
    addLocal(QStringLiteral("Work"));
    WorkspacePanelController* panel = openPanel();
    ASSERT_TRUE(panel);
    // If the rebuild deletes the old row, this turns null instead of dangling, and the comparison
    // with the new, non-null row still holds.
    const QPointer<WorkspaceRowView> before = rowView(*panel, 0);

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));

    // Nothing waits after setTheme, so the panel must have recoloured and rebuilt its rows by the
    // time that call returns.
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    EXPECT_EQ(panel->backgroundView()->palette().color(QPalette::Window), theme->backgroundColor());
    WorkspaceRowView* after = rowView(*panel, 0);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before.data());
    EXPECT_EQ(after->nameLabel()->font().family(), theme->font().family());
    EXPECT_EQ(after->nameLabel()->font().pointSize(), 14);
    EXPECT_EQ(after->detailLabel()->font().pointSize(), 11);
    EXPECT_EQ(after->nameLabel()->palette().color(QPalette::WindowText), theme->foregroundColor());
    // The detail text uses the foreground colour at 60 percent opacity. QColor equality includes
    // alpha, so a fully opaque label would fail.
    QColor faded = theme->foregroundColor();
    faded.setAlphaF(0.6f);
    EXPECT_EQ(after->detailLabel()->palette().color(QPalette::WindowText), faded);
}

}  // namespace
