/*
 * Checks how a plug-in's questions, notices, reports and tables reach the host, and how answers
 * travel back. A ScriptedPrompter supplies the answers and keeps the alerts it was asked, while
 * RecordingWindows keeps what would have been shown. The script's promises resolve with the
 * answers, and it sends the collected values back as a RESULT error, so each test can compare both
 * ends: what the script received and what the host was given.
 */
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/PluginWindows.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

// Keeps what the manager passes to the windows without showing it. Notices and reports pile up in
// order, whereas the table fields and noticeSeconds hold just the latest call.
class RecordingWindows : public PluginWindows
{
public:
    void notify(const QString& title, const QString& message, double seconds) override
    {
        notices.append({title, message});
        noticeSeconds = seconds;
    }
    void showReport(const QString& title, const QString& text) override { reports.append({title, text}); }
    void showTable(const QString& title, const QStringList& columns, const QList<QStringList>& rows,
                   const std::optional<QString>& summary) override
    {
        tableTitle = title;
        tableColumns = columns;
        tableRows = rows;
        tableSummary = summary;
    }

    QList<std::pair<QString, QString>> notices;
    double noticeSeconds = 0;
    QList<std::pair<QString, QString>> reports;
    QString tableTitle;
    QStringList tableColumns;
    QList<QStringList> tableRows;
    // Starts as a text no table is given here, so finding nullopt later proves that showTable ran
    // and was passed no summary.
    std::optional<QString> tableSummary = QStringLiteral("unset");
};

TEST(PluginUiTest, QuestionsAnswerThroughPromisesAndResultsGoToTheWindows)
{
    PluginTestBed bed;
    RecordingWindows windows;
    bed.manager->setWindows(&windows);
    bed.installFixture("ui");
    bed.discover();
    bed.approve("test.ui", {"notifications", "dialogs"});
    bed.activate("test.ui");
    // The answers stand in the order in which the script asks, and positions 0 to 6 of asked()
    // below match them. Button 0 is the confirming one and button 1 is Cancel, as the button
    // titles checked below show.
    bed.prompter.expect(QStringLiteral("Select an option"), AlertAnswer::choice(0, 0))
        .expect(QStringLiteral("Select an option"), AlertAnswer::button(1))
        .expect(QStringLiteral("Select an option"), AlertAnswer::choice(0, 0))
        .expect(QStringLiteral("Name"), AlertAnswer::button(0, false, QStringLiteral("typed")))
        .expect(QStringLiteral("Enter text"), AlertAnswer::button(1))
        .expect(QStringLiteral("UI"), AlertAnswer::button(0))
        .expect(QStringLiteral("Delete"), AlertAnswer::button(1));
    const QJsonObject r = bed.waitForResult("test.ui");

    EXPECT_EQ(r.value("notify").toString(), "undefined");
    EXPECT_EQ(r.value("pickFirst").toString(), "alpha");
    // Cancelling a pick or an input resolves its promise with null; cancelling a confirmation
    // gives false.
    EXPECT_TRUE(r.value("pickCancelled").isNull());
    // The third question had no titles to offer, yet it was confirmed, so the answer is an empty
    // text and not null.
    EXPECT_EQ(r.value("pickNotArray").toString(), "");
    EXPECT_EQ(r.value("input").toString(), "typed");
    EXPECT_TRUE(r.value("inputCancelled").isNull());
    EXPECT_TRUE(r.value("confirmed").toBool());
    // The default of true makes the check fail if the field is missing.
    EXPECT_FALSE(r.value("confirmCancelled").toBool(true));
    EXPECT_EQ(r.value("report").toString(), "undefined");
    EXPECT_EQ(r.value("table").toString(), "undefined");

    const QList<Alert>& asked = bed.prompter.asked();
    // Fatal, because the at() calls below would go out of range with fewer alerts.
    ASSERT_EQ(asked.size(), 7);
    EXPECT_EQ(asked.at(0).style, AlertStyle::informational);
    EXPECT_EQ(asked.at(0).informativeText, "");
    EXPECT_EQ(asked.at(0).popUp->titles, (QStringList{"alpha", "beta"}));
    EXPECT_EQ(asked.at(0).buttonTitles(), (QStringList{"OK", "Cancel"}));
    // With nothing to choose from, the pop-up is still there, only empty.
    EXPECT_TRUE(asked.at(2).popUp->titles.isEmpty());
    // A number as message is no message; secure masks the field.
    EXPECT_EQ(asked.at(3).informativeText, "");
    EXPECT_TRUE(asked.at(3).textField->secret);
    EXPECT_EQ(asked.at(3).textField->initialText, "start");
    EXPECT_EQ(asked.at(3).textField->placeholder, "your name");
    EXPECT_FALSE(asked.at(4).textField->secret);
    EXPECT_EQ(asked.at(5).style, AlertStyle::warning);
    EXPECT_EQ(asked.at(5).informativeText, "Sure?");
    EXPECT_EQ(asked.at(5).buttonTitles(), (QStringList{"OK", "Cancel"}));
    EXPECT_EQ(asked.at(6).style, AlertStyle::informational);
    // The confirming button can carry its own title, "Delete" here against "OK" above, while
    // Cancel stays second.
    EXPECT_EQ(asked.at(6).buttonTitles(), (QStringList{"Delete", "Cancel"}));

    ASSERT_EQ(windows.notices.size(), 2);
    EXPECT_EQ(windows.notices.at(0), std::make_pair(QStringLiteral("Notification"), QString()));
    EXPECT_EQ(windows.notices.at(1), std::make_pair(QStringLiteral("42"), QStringLiteral("done")));
    EXPECT_EQ(windows.noticeSeconds, 4);
    ASSERT_EQ(windows.reports.size(), 1);
    EXPECT_EQ(windows.reports.at(0), std::make_pair(QStringLiteral("UI"), QStringLiteral("report text")));
    EXPECT_EQ(windows.tableTitle, "Sizes");
    EXPECT_EQ(windows.tableColumns, (QStringList{"a", "2"}));
    // Rows are not fitted to the columns: under two columns the first row keeps its three cells,
    // one of them empty, and the second row keeps none.
    EXPECT_EQ(windows.tableRows, (QList<QStringList>{{"1", "", "s"}, {}}));
    EXPECT_EQ(windows.tableSummary, std::nullopt);
}

TEST(PluginUiTest, AnAnswersHandlerThatThrowsIsRecordedAndThePluginGoesOn)
{
    PluginTestBed bed;
    // The first handler throws and the second question's handler reports, so a result arrives only
    // if the plug-in keeps running after the throw. RESULT {} carries no data and is just the
    // signal.
    bed.install("t", PluginTestBed::manifest("test.throwing", {"dialogs"}), R"(
        quill.ui.confirm({ title: "Go?" }).then(() => { throw new Error("thrown in an answer"); });
        quill.ui.showInputBox({ title: "Name" }).then(() => Promise.reject("RESULT {}"));
    )");
    bed.discover();
    bed.approve("test.throwing", {"dialogs"});
    // "Name" is answered with Cancel, which still resolves the promise, so its then() handler
    // runs.
    bed.prompter.expect(QStringLiteral("Go?"), AlertAnswer::button(0)).expect(QStringLiteral("Name"), AlertAnswer::button(1));
    bed.activate("test.throwing");
    // The search covers the whole history, so this error is found even if the RESULT error has
    // already taken its place as the current one.
    EXPECT_EQ(bed.waitForError("test.throwing", QStringLiteral("Error: thrown")), "Error: thrown in an answer");
    // The returned object is of no interest; the call itself records a failure when no result
    // comes.
    bed.waitForResult("test.throwing");
    EXPECT_EQ(bed.state("test.throwing"), PluginState::active);
}

}  // namespace
