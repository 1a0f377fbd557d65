/*
 * Runs a script command that loops forever and follows its stop through to the user interface. The
 * script time limit ends the command, the manager marks the plug-in as failed, and both the toast
 * and the Plugins page report it. A second plug-in then runs its own command, which shows that the
 * stop touched only the first. Toasts are reached through static calls, so the fixture dismisses
 * any toast before and after each test.
 */
#include "Quillmast/ui/plugins/PluginStopNotices.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/ui/plugins/PluginToast.h"
#include "Quillmast/ui/settings/PluginsSettingsPage.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

ScriptLimits shortLimit()
{
    ScriptLimits limits;
    // Short, so that the endless loop ends soon. The expected messages still say 5 seconds, so
    // their wording does not follow this value.
    limits.time = std::chrono::milliseconds(300);
    return limits;
}

QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// Two plug-ins with a command each, one that never returns; the Plugins page
// and the stop notices watch the manager as in the running application.
class PluginStopNoticesTest : public ::testing::Test
{
protected:
    PluginStopNoticesTest()
        : bed(shortLimit())
    {
        PluginToast::dismiss();
        QJsonObject runaway = PluginTestBed::manifest("test.runaway");
        runaway["name"] = "Runaway";
        bed.install("runaway", runaway, R"(quill.commands.register("spin", () => { while (true) {} });)");
        // The script reports back through an unhandled rejection, which the bed picks up as an
        // error starting with "RESULT ".
        bed.install("steady", PluginTestBed::manifest("test.steady"),
                    R"(quill.commands.register("report", () => { Promise.reject("RESULT ran"); });)");
        bed.discover();
        bed.activate("test.runaway");
        bed.activate("test.steady");
        new PluginStopNotices(*bed.manager);
        PluginsSettingsServices services;
        services.manager = bed.manager.get();
        services.context = &context;
        services.app.defaults = bed.defaults.get();
        page = std::make_unique<PluginsSettingsPage>(std::move(services));
        page->resize(560, 380);
        page->show();
        // rowOf() reads the page's list, so the tests must not start until both plug-ins are in
        // it.
        EXPECT_TRUE(QTest::qWaitFor([this] { return page->plugins().size() == 2; }));
    }
    ~PluginStopNoticesTest() override { PluginToast::dismiss(); }

    int rowOf(const QString& id) const
    {
        for (int row = 0; row < page->plugins().size(); ++row) {
            if (page->plugins().at(row).id == id)
                return row;
        }
        return -1;
    }

    // Order matters: context points at the bed's prompter and the page uses both, so the page is
    // declared last and destroyed first.
    PluginTestBed bed;
    WindowContext context{.prompter = &bed.prompter};
    std::unique_ptr<PluginsSettingsPage> page;
};

TEST_F(PluginStopNoticesTest, ARunawayCommandsStopIsShownAndTheOtherPluginGoesOn)
{
    const int row = rowOf("test.runaway");
    ASSERT_GE(row, 0);
    page->table()->selectRow(row);
    bed.manager->executeCommand("spin", "test.runaway", {});

    ASSERT_TRUE(QTest::qWaitFor([] { return PluginToast::current() != nullptr; }, 10000));
    QPointer<PluginToast> toast = PluginToast::current();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(
        labelTexts(toast).contains(QStringLiteral("\u201CRunaway\u201D was stopped: it ran longer than 5 "
                                                  "seconds. Turn it on again in Settings > Plugins.")))
        << labelTexts(toast).join(" | ").toStdString();

    // The row is looked up again because the page may have rebuilt its list when the plug-in's
    // state changed.
    const int stoppedRow = rowOf("test.runaway");
    ASSERT_GE(stoppedRow, 0);
    const QTableWidgetItem* status = page->table()->item(stoppedRow, 3);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Error");
    EXPECT_EQ(status->toolTip(), "Plugin stopped: ran longer than 5 seconds");
    EXPECT_FALSE(page->enabledBox(stoppedRow)->isChecked());
    EXPECT_TRUE(page->detailsLabel()->text().endsWith("Error: Plugin stopped: ran longer than 5 seconds"))
        << page->detailsLabel()->text().toStdString();
    const QImage shot = page->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // The steady plug-in must still answer after the stop and stay active.
    bed.manager->executeCommand("report", "test.steady", {});
    EXPECT_EQ(bed.waitForError("test.steady", "RESULT "), "RESULT ran");
    EXPECT_EQ(bed.state("test.steady"), PluginState::active);
}

}  // namespace
