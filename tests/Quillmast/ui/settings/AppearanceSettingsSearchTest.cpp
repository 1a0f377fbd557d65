/*
 * Types queries into the settings window's search field and checks that the result list names both
 * the Appearance page and the matching row.
 */
#include "Quillmast/ui/settings/AppearanceSettingsPage.h"

#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "tests/Quillmast/ui/settings/SettingsWindowFixture.h"

#include <QListWidget>
#include <QTabWidget>

namespace {

class AppearanceSettingsSearchTest : public test::SettingsWindowFixture
{
};

TEST_F(AppearanceSettingsSearchTest, TheThemeRowAndTheBlinkingCursorAreFound)
{
    std::unique_ptr<SettingsWindow> window = makeWindow();
    window->resize(870, 550);
    ASSERT_EQ(window->tabs()->widget(2), window->appearancePage());
    // The first three queries differ in accent and case yet expect the same row, so matching has
    // to ignore both.
    const struct
    {
        const char* query;
        const char* expected;
    } cases[] = {
        {"théme", "Theme"},           {"THEME", "Theme"},
        {"theme", "Theme"},           {"blink", "Terminal ▸ Blink cursor"},
        {"row height", "Row height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // The results are read straight after this call, so the list must be refilled while the
        // text is being set, not after a delay.
        window->searchField()->setText(QString::fromUtf8(c.query));
        QStringList texts;
        for (int row = 0; row < window->resultsTable()->count(); ++row)
            texts.append(window->resultsTable()->item(row)->text());
        EXPECT_TRUE(texts.contains(QStringLiteral("Appearance"))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t == QString::fromUtf8(c.expected);
        })) << texts.join(" | ").toStdString();
    }
}

}  // namespace
