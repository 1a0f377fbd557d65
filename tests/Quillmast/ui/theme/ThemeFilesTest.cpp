/*
 * Checks how themes from the data folder and themes saved in the user defaults join the built-in
 * list. A manager reads both sources when it is constructed, so tests write their files first and
 * call makeManager() afterwards; later changes to the folder count only after reloadDiskThemes().
 * Built-in themes come first in the list, and a file wins over a stored theme with the same id.
 * The fixture counts theme change posts, which lets tests tell a quiet load from a real change.
 */
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/CustomThemeFormat.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/ui/theme/ThemeFileSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

// A private home whose themes folder the test fills, and a manager made on demand.
class ThemeFilesTest : public ::testing::Test
{
protected:
    ThemeFilesTest()
    {
        // Registered before any manager exists, so posts made during a manager's construction
        // would be counted too.
        m_token = m_center.addObserver(ThemeManager::themeDidChangeNotification, nullptr,
                                       [this](const Notification&) { ++m_themePosts; });
    }

    // Spelled out here instead of taken from ThemeManager, so that the folder it reports can be
    // checked against it.
    QString themesFolder() const { return m_home.path() + QStringLiteral("/.local/share/quillmast/themes"); }

    // Replaces a file of the same name. QFile does not make folders, so the themes folder must
    // exist already. A failed ASSERT leaves only this helper, not the calling test.
    void writeTheme(const QString& fileName, const QByteArray& content)
    {
        QFile file(themesFolder() + QLatin1Char('/') + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void writeTheme(const QString& fileName, const QString& id, const QString& name,
                    const QString& background)
    {
        writeTheme(fileName, test::customThemeJson(id, name, background));
    }

    // Made on demand and not as a member, so a test can fill the folder before the manager reads
    // it.
    std::unique_ptr<ThemeManager> makeManager()
    {
        return std::make_unique<ThemeManager>(m_defaults, m_center);
    }

    // Keeps the order of the list, which several tests compare.
    static QStringList idsOf(const QList<std::shared_ptr<const Theme>>& themes)
    {
        QStringList ids;
        for (const std::shared_ptr<const Theme>& theme : themes)
            ids.append(theme->id());
        return ids;
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    // Declared after m_dir because its file lies in that folder, and before the managers' use of
    // it in the tests.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    NotificationToken m_token;
    int m_themePosts = 0;
};

TEST_F(ThemeFilesTest, TheThemesFolderIsMadeInTheDataFolder)
{
    // This call also creates the folder, which the stat() below relies on.
    EXPECT_EQ(ThemeManager::themesDirectory(), themesFolder());
    struct stat info;
    ASSERT_EQ(::stat(PathCodec::encode(themesFolder()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(idsOf(makeManager()->availableThemes()), BuiltInThemes::ids())
        << "an empty folder adds nothing";
}

TEST_F(ThemeFilesTest, AThemeFileIsListedAfterTheBuiltInThemesWithItsValues)
{
    // Called for its side effect: the folder must be there before a file can be written.
    ThemeManager::themesDirectory();
    writeTheme(QStringLiteral("dusk.json"), QStringLiteral("custom-0000d05c"), QStringLiteral("Dusk"),
               QStringLiteral("1F3568"));
    // JSON cut off in the middle. The list below shows that such a file is passed over without
    // losing its valid neighbour.
    writeTheme(QStringLiteral("broken.json"), "{\"id\": ");

    auto themes = makeManager();
    EXPECT_EQ(idsOf(themes->availableThemes()), BuiltInThemes::ids() + QStringList{"custom-0000d05c"});
    const std::shared_ptr<const Theme> dusk = themes->availableThemes().last();
    EXPECT_EQ(dusk->name(), QStringLiteral("Dusk"));
    EXPECT_EQ(dusk->backgroundColor(), QColor(0x1F, 0x35, 0x68));
    EXPECT_EQ(dusk->rowHeight(), 20);
    // Loading themes at the start is not a theme change and posts nothing.
    EXPECT_EQ(m_themePosts, 0);

    ASSERT_TRUE(themes->setTheme(QStringLiteral("custom-0000d05c")));
    // A second manager on the same defaults stands for the restart: it finds the chosen id there
    // and the theme itself in the folder.
    EXPECT_EQ(ThemeManager(m_defaults, m_center).currentTheme()->name(), QStringLiteral("Dusk"))
        << "the choice survives a restart";
}

TEST_F(ThemeFilesTest, TheMainMenuListsTheFolderThemesAndSelectsThem)
{
    ThemeManager::themesDirectory();
    writeTheme(QStringLiteral("dusk.json"), QStringLiteral("custom-0000d05c"), QStringLiteral("Dusk"),
               QStringLiteral("1F3568"));
    auto themes = makeManager();
    // The settings and the manager are handed to the menu as pointers and are declared before it,
    // so they outlive it.
    KeyboardShortcutSettings shortcuts(m_defaults, m_center);
    MainMenuServices services;
    services.app.defaults = &m_defaults;
    services.app.notifications = &m_center;
    services.shortcuts = &shortcuts;
    services.themes = themes.get();
    const MainMenu menu(services);

    const QList<QAction*> items = menu.actions(CommandId::selectTheme);
    // Five built-in themes and the one from the folder.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.last()->text(), QStringLiteral("Dusk"));
    EXPECT_EQ(items.last()->data().toString(), QStringLiteral("custom-0000d05c"));
    // Acts as a click on the entry; the id kept in the action's data is what should become
    // current.
    items.last()->trigger();
    EXPECT_EQ(themes->currentTheme()->id(), QStringLiteral("custom-0000d05c"));
}

TEST_F(ThemeFilesTest, ReloadingListsTheFolderAfreshAndAppliesAChangedCurrentTheme)
{
    ThemeManager::themesDirectory();
    writeTheme(QStringLiteral("dusk.json"), QStringLiteral("custom-0000d05c"), QStringLiteral("Dusk"),
               QStringLiteral("1F3568"));
    auto themes = makeManager();
    ASSERT_TRUE(themes->setTheme(QStringLiteral("custom-0000d05c")));
    // setTheme() has already posted, so the posts of the reload are counted from here.
    const int posts = m_themePosts;

    // Same file and same id with another background, so the reload has to replace the current
    // theme's value.
    writeTheme(QStringLiteral("dusk.json"), QStringLiteral("custom-0000d05c"), QStringLiteral("Dusk"),
               QStringLiteral("5B8CFF"));
    writeTheme(QStringLiteral("dawn.json"), QStringLiteral("custom-0000da3e"), QStringLiteral("Dawn"),
               QStringLiteral("FFB547"));
    themes->reloadDiskThemes();
    // Skips the five built-in themes. The rest is sorted because the test does not rely on the
    // order in which folder files are listed.
    QStringList listed = idsOf(themes->availableThemes()).mid(5);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"custom-0000d05c", "custom-0000da3e"}));
    EXPECT_EQ(themes->currentTheme()->backgroundColor(), QColor(0x5B, 0x8C, 0xFF))
        << "the file's new colours";
    EXPECT_EQ(m_themePosts, posts + 2) << "once for the new current value, once for the reload";

    ASSERT_TRUE(QFile::remove(themesFolder() + QStringLiteral("/dusk.json")));
    themes->reloadDiskThemes();
    EXPECT_EQ(idsOf(themes->availableThemes()), BuiltInThemes::ids() + QStringList{"custom-0000da3e"});
    EXPECT_EQ(themes->currentTheme()->id(), BuiltInThemes::modernId) << "a theme whose file went gives way";

    // After the reload paper is listed only once, in its built-in place, so the earlier
    // registration leaves no second entry.
    themes->registerTheme(BuiltInThemes::make(QStringLiteral("paper")));
    themes->reloadDiskThemes();
    EXPECT_EQ(idsOf(themes->availableThemes()), BuiltInThemes::ids() + QStringList{"custom-0000da3e"});
}

// Goes through the decoder to get a record as a file would give it. The result is dereferenced
// unchecked, so the arguments must make a valid theme.
ThemeRecord userTheme(const QString& id, const QString& name, const QString& background)
{
    return *CustomThemeFormat::decode(test::customThemeJson(id, name, background)).theme;
}

TEST_F(ThemeFilesTest, SavedThemesAreStoredAndListedAfterTheBuiltInOnesAtTheNextStart)
{
    auto themes = makeManager();
    QSignalSpy listChanged(themes.get(), &ThemeManager::availableThemesChanged);
    themes->saveCustomTheme(userTheme("dusk", "Dusk", "202020"));
    themes->saveCustomTheme(userTheme("dawn", "Dawn", "F0E0D0"));
    // One signal for each save.
    EXPECT_EQ(listChanged.size(), 2);
    EXPECT_EQ(idsOf(themes->availableThemes()).last(2), (QStringList{"dusk", "dawn"}));

    // Saved again it moves to the end; the current theme of its id takes the new colours.
    ASSERT_TRUE(themes->setTheme("dusk"));
    // Taken after setTheme(), so only posts caused by the save that follows count.
    const int posts = m_themePosts;
    themes->saveCustomTheme(userTheme("dusk", "Dusk", "303030"));
    EXPECT_EQ(idsOf(themes->availableThemes()).last(2), (QStringList{"dawn", "dusk"}));
    EXPECT_EQ(themes->currentTheme()->backgroundColor(), QColor(0x30, 0x30, 0x30));
    // Asks for at least one post and leaves the exact number open.
    EXPECT_GT(m_themePosts, posts);

    // Reads the defaults file anew, so this restart sees only what has reached the disk, not
    // values held in memory.
    UserDefaults reread(m_dir(QStringLiteral("defaults.json")));
    ThemeManager restarted(reread, m_center);
    const QStringList ids = idsOf(restarted.availableThemes());
    // Two more than the built-in ones: saving dusk twice has not stored it twice.
    EXPECT_EQ(ids.size(), BuiltInThemes::all().size() + 2);
    EXPECT_EQ(ids.last(2), (QStringList{"dawn", "dusk"}));
    EXPECT_EQ(restarted.currentTheme()->id(), "dusk");
    EXPECT_EQ(restarted.currentTheme()->backgroundColor(), QColor(0x30, 0x30, 0x30));
}

TEST_F(ThemeFilesTest, AFileWinsOverAStoredThemeOfItsId)
{
    auto themes = makeManager();
    themes->saveCustomTheme(userTheme("dusk", "Stored Dusk", "202020"));
    // Written after the save, so both sources hold a theme with the id dusk when the folder is
    // reloaded.
    writeTheme("dusk.json", "dusk", "File Dusk", "404040");
    themes->reloadDiskThemes();
    const QList<std::shared_ptr<const Theme>> listed = themes->availableThemes();
    // The stored theme gives way instead of being listed beside the file's.
    EXPECT_EQ(idsOf(listed).count("dusk"), 1);
    EXPECT_EQ(listed.last()->name(), "File Dusk");
}

TEST_F(ThemeFilesTest, DeletingTheCurrentThemeFallsBackToTheFirstAndKeepsTheFile)
{
    ThemeManager::themesDirectory();
    writeTheme("dusk.json", "dusk", "Dusk", "404040");
    auto themes = makeManager();
    themes->saveCustomTheme(userTheme("dawn", "Dawn", "F0E0D0"));
    ASSERT_TRUE(themes->setTheme("dusk"));

    // Removes the theme from the list and from the stored themes. As it is the current one, the
    // manager also has to choose another.
    themes->deleteCustomTheme("dusk");
    EXPECT_FALSE(idsOf(themes->availableThemes()).contains("dusk"));
    EXPECT_EQ(themes->currentTheme()->id(), BuiltInThemes::modernId);
    EXPECT_TRUE(QFile::exists(themesFolder() + "/dusk.json"));

    // The stored list holds what is left, the folder's theme saved with it before.
    const std::optional<QList<ThemeRecord>> stored = CustomThemeFormat::decodeList(
        m_defaults.data(ThemeManager::customThemesKey).value_or(QByteArray()));
    ASSERT_TRUE(stored);
    // Only dawn is left; an entry for dusk here would bring it back even without its file.
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(stored->first().id, "dawn");

    themes->reloadDiskThemes();
    // The deletion lasts only until the folder is read again, because the file is still there.
    EXPECT_TRUE(idsOf(themes->availableThemes()).contains("dusk"));
}

}  // namespace
