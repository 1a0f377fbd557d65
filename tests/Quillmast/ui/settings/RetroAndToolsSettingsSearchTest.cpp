/*
 * Types queries into the settings window's search field and reads the result rows to check that
 * the retro and tools pages can be found and opened. Results form one flat list in which a page's
 * title comes before its settings. A row number taken from that list is what the window accepts to
 * reveal a result, so the list must not change in between.
 */
#include "Quillmast/ui/settings/ExternalToolsSettingsPage.h"
#include "Quillmast/ui/settings/RetroEffectsSettingsPage.h"
#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "tests/Quillmast/ui/settings/SettingsWindowFixture.h"

#include <QListWidget>
#include <QTabWidget>

namespace {

class RetroAndToolsSettingsSearchTest : public test::SettingsWindowFixture
{
protected:
    QStringList search(SettingsWindow& window, const QString& query)
    {
        // Setting the text refreshes the results directly, so they are read without waiting. Page
        // titles and settings come back in one list, in the order shown.
        window.searchField()->setText(query);
        QStringList texts;
        for (int row = 0; row < window.resultsTable()->count(); ++row)
            texts.append(window.resultsTable()->item(row)->text());
        return texts;
    }
};

TEST_F(RetroAndToolsSettingsSearchTest, TheTabsSitAtTheirPlacesAndTheirSettingsAreFound)
{
    std::unique_ptr<SettingsWindow> window = makeWindow();
    window->resize(870, 550);
    EXPECT_EQ(window->tabs()->widget(4), window->retroEffectsPage());
    EXPECT_EQ(window->tabIdentifier(4), "retro");
    EXPECT_EQ(window->tabs()->widget(7), window->externalToolsPage());
    EXPECT_EQ(window->tabIdentifier(7), "tools");
    const struct
    {
        const char* query;
        const char* page;
        const char* expected;
    } cases[] = {
        {"scanlines", "Retro Effects", "CRT Scanlines"},
        {"intensity", "Retro Effects", "Scanline intensity"},
        {"bleeps", "Retro Effects", "Bleeps & boops (system sounds on copy / delete / conflict)"},
        {"80×25", "Retro Effects", "DOS Resolution (big 80×25 text-mode glyphs)"},
        {"discover", "External Tools", "Tool Settings ▸ Discover Tools"},
        {"f4 editor", "External Tools", "Default Apps ▸ Editor (F4)"},
        {"compare tool", "External Tools", "Default Apps ▸ Compare tool"},
        {"context menu", "External Tools", "Tool Settings ▸ Show in context menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // The queries and titles are converted as UTF-8 because some hold characters outside
        // ASCII, such as the × in 80×25.
        const QStringList texts = search(*window, QString::fromUtf8(c.query));
        const qsizetype page = texts.indexOf(QString::fromUtf8(c.page));
        ASSERT_GE(page, 0) << texts.join(" | ").toStdString();
        // The search starts at the page's title, so a setting listed only before it does not
        // count. Other matches may stand between the two.
        EXPECT_TRUE(std::any_of(texts.begin() + page, texts.end(), [&](const QString& t) {
            return t == QString::fromUtf8(c.expected);
        })) << texts.join(" | ").toStdString();
    }
}

TEST_F(RetroAndToolsSettingsSearchTest, ChoosingAResultOpensItsTab)
{
    std::unique_ptr<SettingsWindow> window = makeWindow();
    window->resize(870, 550);
    const QStringList texts = search(*window, QStringLiteral("flicker"));
    const qsizetype row = texts.indexOf(QStringLiteral("Screen Flicker"));
    ASSERT_GE(row, 0) << texts.join(" | ").toStdString();
    // Takes the row within the results, not a tab index. It selects the page's tab and also leaves
    // the results view.
    window->revealSearchResult(int(row));
    EXPECT_EQ(window->currentTabIdentifier(), "retro");
    EXPECT_FALSE(window->isShowingResults());
}

}  // namespace
