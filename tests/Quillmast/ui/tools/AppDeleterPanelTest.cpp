/*
 * Runs the panel that deletes applications inside a temporary home directory. A test writes
 * launcher files and leftovers there, opens the panel, waits until the sizes are known and then
 * presses its buttons. A scripted prompter answers the question the panel asks, and a counter
 * shows whether the completion callback ran. The panel destroys itself after closing, which the
 * tests notice by their pointer to it becoming null.
 */
#include "Quillmast/ui/tools/AppDeleterPanel.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/ui/tools/AppDeleterManager.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AppDeleterPanelTest : public ::testing::Test
{
protected:
    QString entry(const QString& id, const QString& name)
    {
        // The place below the home directory where a user's own launchers are kept. The id becomes
        // the file name, and the panel's heading shows that name.
        const QString folder = m_home.path() + "/.local/share/applications";
        QDir().mkpath(folder);
        QFile file(folder + "/" + id + ".desktop");
        file.open(QIODevice::WriteOnly);
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n");
        return file.fileName();
    }
    void leftover(const QString& relative, qsizetype bytes)
    {
        const QString path = m_home.path() + "/" + relative;
        // Opening a file for writing does not create its folders, so they have to be made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, 'x'));
    }
    // Opens a window and waits until its rows are measured.
    AppDeleterPanel* open(const QStringList& apps)
    {
        auto* panel = new AppDeleterPanel(apps, {&m_context, QStringLiteral("flatpak"), {}});
        m_panel = panel;
        // The callback reaches into the fixture, so no panel may complete after its test has
        // ended.
        panel->setOnComplete([this] { ++m_completed; });
        panel->show(nullptr);
        // Waiting runs the event loop, which the measuring needs to finish. This has to be an
        // EXPECT, since the ASSERT macros work only in functions that return nothing.
        EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->session().isLoaded(); }, 10000));
        return panel;
    }
    QCheckBox* checkBox(int row) const
    {
        // The box sits inside a container widget that fills the cell, so it is looked up as a
        // child.
        return m_panel->tableView()->cellWidget(row, 0)->findChild<QCheckBox*>();
    }

    test::ScopedHome m_home;
    test::ScriptedPrompter m_prompter;
    // Points at the prompter, which is therefore declared before it.
    WindowContext m_context{.prompter = &m_prompter};
    // Becomes null by itself when the panel is destroyed, so a test can wait for that without
    // touching a dead object.
    QPointer<AppDeleterPanel> m_panel;
    int m_completed = 0;
};

TEST_F(AppDeleterPanelTest, ShowsTheRowsWithTheirTypesPathsAndTotal)
{
    // The folder is found by the launcher's id. It makes one row for the folder as a whole, not
    // one for the file inside.
    leftover(".cache/org.x.Foo/blob", 2000000);
    AppDeleterPanel* panel = open({entry("org.x.Foo", "Foo")});
    EXPECT_EQ(panel->windowTitle(), "Delete Application");
    EXPECT_EQ(panel->appNameLabel()->text(), "Delete org.x.Foo.desktop");
    EXPECT_TRUE(panel->deleteButton()->isEnabled());
    ASSERT_EQ(panel->tableView()->rowCount(), 2);
    const QList<QLabel*> labels = panel->tableView()->cellWidget(1, 1)->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.at(0)->text(), "Cache");
    EXPECT_EQ(labels.at(1)->toolTip(), "~/.cache/org.x.Foo");
    EXPECT_EQ(qobject_cast<QLabel*>(panel->tableView()->cellWidget(1, 2))->text(), "2 MB");
    // Units are decimal: 2000000 bytes read as 2 MB, and the 52 bytes of the launcher vanish in
    // the rounding.
    EXPECT_EQ(panel->totalSizeLabel()->text(), "Total: 2 MB");

    // Unchecking lowers the total at once; Deselect All shows the zero text.
    checkBox(1)->setChecked(false);
    // Only the launcher is left. Its few bytes read as 1 KB, so that the zero text is kept for an
    // empty selection.
    EXPECT_EQ(panel->totalSizeLabel()->text(), "Total: 1 KB");
    panel->deselectAllButton()->click();
    EXPECT_EQ(panel->totalSizeLabel()->text(), "Total: Zero KB");
    EXPECT_FALSE(checkBox(0)->isChecked());
    panel->selectAllButton()->click();
    EXPECT_TRUE(checkBox(1)->isChecked());
    EXPECT_EQ(panel->totalSizeLabel()->text(), "Total: 2 MB");
    panel->close();
}

TEST_F(AppDeleterPanelTest, TwoApplicationsAreCountedInTheHeading)
{
    AppDeleterPanel* panel = open({entry("a", "A"), entry("b", "B")});
    // A single application is named in the heading, several are only counted.
    EXPECT_EQ(panel->appNameLabel()->text(), "Delete 2 Applications");
    panel->close();
}

TEST_F(AppDeleterPanelTest, NothingCheckedClosesAtOnceWithoutTheCallback)
{
    const QString app = entry("a", "A");
    open({app});
    m_panel->deselectAllButton()->click();
    m_panel->deleteButton()->click();
    // The panel is destroyed some time after the click, so the test has to let events run until
    // the pointer is null.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_panel; }, 10000));
    // With nothing to delete the user is not asked at all.
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_EQ(m_completed, 0);
    EXPECT_TRUE(QFileInfo::exists(app));
}

TEST_F(AppDeleterPanelTest, CancelClosesWithoutTheCallback)
{
    open({entry("a", "A")});
    m_panel->cancelButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_panel; }, 10000));
    EXPECT_EQ(m_completed, 0);
}

TEST_F(AppDeleterPanelTest, MoveToTrashClosesAndThenCallsBack)
{
    const QString app = entry("a", "A");
    open({app});
    // The answer has to be in place before the click that brings up the question.
    m_prompter.expect("Move to Trash?", AlertAnswer::button(0));
    m_panel->deleteButton()->click();
    // The callback and the end of the panel are waited for separately, so the test does not depend
    // on which of them comes first.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_completed == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_panel; }, 10000));
    EXPECT_FALSE(QFileInfo::exists(app));
    // The info file in the trash proves that the launcher was moved there and not erased.
    EXPECT_TRUE(QFileInfo::exists(m_home.path() + "/.local/share/Trash/info/a.desktop.trashinfo"));
}

// The alert comes from a static function, so neither a panel nor the temporary home is needed.
TEST(AppDeleterManagerText, NoApplicationSelected)
{
    const Alert alert = AppDeleterManager::noApplicationAlert();
    EXPECT_EQ(alert.title, "No Application Selected");
    EXPECT_EQ(alert.informativeText,
              "Select an application (a .desktop launcher, an AppImage or a Flatpak app) in "
              "the file list to delete it along with its associated files.");
    EXPECT_EQ(alert.style, AlertStyle::informational);
}

}  // namespace
