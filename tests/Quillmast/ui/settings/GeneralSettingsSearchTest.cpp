/*
 * Opens the settings window, requires the General page to sit at tab index 0, then types queries
 * into the window's search field and reads the result list back as plain strings. A query need not
 * occur in the expected title: "kiosk" has to find "Allow admin operations on this computer".
 */
#include "Quillmast/ui/settings/GeneralSettingsPage.h"

#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "tests/Quillmast/ui/settings/SettingsWindowFixture.h"

#include <QListWidget>
#include <QTabWidget>

namespace {

class GeneralSettingsSearchTest : public test::SettingsWindowFixture
{
};

TEST_F(GeneralSettingsSearchTest, TheGeneralTabIsTheFirstAndItsSettingsAreFound)
{
    std::unique_ptr<SettingsWindow> window = makeWindow();
    window->resize(870, 550);
    ASSERT_EQ(window->tabs()->widget(0), window->generalPage());
    const struct
    {
        const char* query;
        const char* expected;
    } cases[] = {
        {"copy confirm", "Confirm before copying files"},
        {"default file manager", "Default File Manager ▸ Use Quillmast as the default file manager"},
        {"show/hide", "Running in the Background ▸ Record Shortcut"},
        {"audit log", "Admin Mode ▸ Reveal Audit Log"},
        {"kiosk", "Admin Mode ▸ Allow admin operations on this computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        window->searchField()->setText(QString::fromUtf8(c.query));
        QStringList texts;
        for (int row = 0; row < window->resultsTable()->count(); ++row)
            texts.append(window->resultsTable()->item(row)->text());
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.endsWith(QString::fromUtf8(c.expected));
        })) << texts.join(" | ").toStdString();
        // Row 0 must be the page name, ahead of the settings found. value(0) gives an empty string
        // for an empty list, so no results means a failed check, not an out-of-range access.
        EXPECT_EQ(texts.value(0), "General");
    }
}

}  // namespace
