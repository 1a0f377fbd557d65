/*
 * Checks the two kinds of window a plug-in can raise: the short-lived toast and the result window
 * with a table or a report. Both are created and found through static calls, so state carries over
 * between tests and each test closes what it opened. QPointer shows when a window has really been
 * deleted and not just hidden. The save tests also put a scripted prompter in place to answer the
 * alert.
 */
#include "Quillmast/ui/plugins/PluginResultWindow.h"
#include "Quillmast/ui/plugins/PluginToast.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(PluginToastTest, ANewToastReplacesTheOldAtOnceAndGoesByItself)
{
    PluginToast::show(QStringLiteral("First"), QStringLiteral("one"), 4);
    QPointer<PluginToast> first = PluginToast::current();
    ASSERT_TRUE(first);
    PluginToast::show(QStringLiteral("Second"), QStringLiteral("two"), 0.3);
    QPointer<PluginToast> second = PluginToast::current();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first; }, 5000));
    // Proves that the replacement was immediate. Had the first toast stayed for its full 4, the
    // second, with only 0.3, would be gone by now.
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(second->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const QRect visible = QApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left plus width minus one, so 1 is added to get the true edge. On a screen
    // 1920 wide from 0, the toast's edge falls at 1900, a margin of 20.
    EXPECT_EQ(second->geometry().right() + 1, visible.right() + 1 - 20);
    EXPECT_EQ(second->geometry().top(), visible.top() + 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, 5000));
    EXPECT_EQ(PluginToast::current(), nullptr);
}

TEST(PluginToastTest, ItsSizeStaysWithinItsBounds)
{
    // Reads the size straight after show(), so the toast must have its final size by the time that
    // call returns.
    const auto shown = [](const QString& title, const QString& message) {
        PluginToast::show(title, message, 4);
        return PluginToast::current()->size();
    };
    const QSize small = shown(QStringLiteral("Done"), QStringLiteral("ok"));
    EXPECT_EQ(small.width(), 320);
    EXPECT_GE(small.height(), 60);
    EXPECT_EQ(shown(QString(200, QLatin1Char('T')), QStringLiteral("ok")).width(), 400);
    // A message of three lines and more makes it taller, never beyond 120.
    const QSize tall = shown(QStringLiteral("Done"), QStringLiteral("word ").repeated(200));
    EXPECT_GT(tall.height(), small.height());
    EXPECT_LE(tall.height(), 120);
    EXPECT_LE(tall.width(), 400);
    PluginToast::dismiss();
    EXPECT_EQ(PluginToast::current(), nullptr);
    // A second dismissal, with no toast left, must do nothing.
    PluginToast::dismiss();
}

TEST(PluginResultWindowTest, ATableShowsItsColumnsCellsAndCountAndCopiesCsv)
{
    // The rows are uneven on purpose: the first is one cell short and the last has one too many
    // for the two columns.
    PluginResultWindow* window = PluginResultWindow::showTable(
        QStringLiteral("Sizes"), {"Name", "Size"}, {{"a"}, {"b", "2", "extra"}}, std::nullopt);
    ASSERT_TRUE(PluginResultWindow::open().contains(window));
    auto* table = window->findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Size");
    // A missing cell gets no item at all, not an empty one.
    EXPECT_EQ(table->item(0, 1), nullptr);
    EXPECT_EQ(table->item(1, 1)->text(), "2");
    EXPECT_EQ(window->summary(), "2 rows");
    EXPECT_EQ(window->saveButton()->text(), QStringLiteral("Save CSV\u2026"));
    window->copyAll();
    // The copy keeps rows as they were given: the short row is not padded, and "extra" appears
    // although the table has no column for it.
    EXPECT_EQ(QApplication::clipboard()->text(), "Name,Size\na\nb,2,extra\n");

    // An empty string still counts as a given summary and is shown as it is; only std::nullopt
    // asks for the row count.
    PluginResultWindow* given = PluginResultWindow::showTable(QStringLiteral("Empty"), {"a"}, {}, QString());
    EXPECT_EQ(given->summary(), "");
    PluginResultWindow* none = PluginResultWindow::showTable(QStringLiteral("None"), {"a"}, {}, std::nullopt);
    EXPECT_EQ(none->summary(), "0 rows");
    // The Escape test expects open() to be empty at its end, so no window may be left behind here.
    for (PluginResultWindow* each : {window, given, none})
        each->close();
}

TEST(PluginResultWindowTest, EscapeClosesAReportAndReleasesIt)
{
    QPointer<PluginResultWindow> window = PluginResultWindow::showReport(QStringLiteral("a/b"), QStringLiteral("text"));
    EXPECT_EQ(window->exportText(), "text");
    EXPECT_EQ(window->saveButton()->text(), QStringLiteral("Save\u2026"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, 5000));
    EXPECT_TRUE(PluginResultWindow::open().isEmpty());
}

TEST(PluginResultWindowTest, SaveWritesTheExportAndAFailedSaveSaysSo)
{
    test::TempDir dir;
    test::ScriptedPrompter prompter;
    // The window class keeps a plain pointer to this local prompter, so it must be reset to null
    // before the test returns.
    PluginResultWindow::setPrompter(&prompter);
    PluginResultWindow* window = PluginResultWindow::showTable(QStringLiteral("T"), {"a"}, {{"x,y"}}, std::nullopt);
    window->saveTo(dir("t.csv"));
    QFile saved(dir("t.csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A cell with a comma is quoted, so that it reads back as one field.
    EXPECT_EQ(saved.readAll(), "a\n\"x,y\"\n");

    // The answer must be scripted before saveTo(), which asks while it runs. One question in total
    // also shows that the first save asked nothing.
    prompter.expect(QStringLiteral("Couldn't Save"), AlertAnswer::button(0));
    window->saveTo(dir("missing/t.csv"));
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked().first().informativeText.endsWith(dir("missing/t.csv")));
    window->close();
    PluginResultWindow::setPrompter(nullptr);
}

}  // namespace
