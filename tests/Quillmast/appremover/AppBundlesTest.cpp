/*
 * Checks which paths count as applications that can be removed, and what is read from those that
 * do. The table cases each build one item in a new sandbox and ask isAppBundle about its path. The
 * tests after them call read on entries and Flatpak folders and compare identifier, name, icon and
 * related apps. The sandbox has to outlive these calls, because it holds both the files and the
 * environment that point to its folders.
 */
#include "Quillmast/model/appremover/AppBundles.h"

#include "tests/Quillmast/appremover/AppSandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The item is made by a function because its sandbox exists only once the test body runs.
struct BundleCase
{
    // Labels may hold spaces, since they are only printed; without a name generator the tests are
    // numbered.
    const char* label;
    // Makes the item in the sandbox and returns its path.
    std::function<QString(const test::AppSandbox&)> make;
    bool isApp;
};

void PrintTo(const BundleCase& c, std::ostream* os)
{
    *os << c.label;
}

class AppBundlesTest : public ::testing::TestWithParam<BundleCase>
{
};

TEST_P(AppBundlesTest, TellsApplicationsFromOtherItems)
{
    test::AppSandbox sandbox;
    const QString path = GetParam().make(sandbox);
    EXPECT_EQ(AppBundles::isAppBundle(path), GetParam().isApp) << path.toStdString();
}

// The group header is missing here because AppSandbox::entry writes it in front.
const QByteArray kApplication = "Type=Application\nName=Foo\nExec=foo\n";

// Place and content both decide. A link is judged by what it leads to: the one to a user entry is
// an application, the one to a system entry is not, though both links lie in the home. Suffixes
// differ in strictness, as .appimage is accepted and .DESKTOP is not. An AppImage also needs its
// magic, which 200 bytes of x do not have.
INSTANTIATE_TEST_SUITE_P(
    Items, AppBundlesTest,
    ::testing::Values(
        BundleCase{"user entry",
                   [](const test::AppSandbox& s) { return s.userEntry(QStringLiteral("org.x.Foo"), "Foo"); },
                   true},
        BundleCase{"entry elsewhere in the home",
                   [](const test::AppSandbox& s) {
                       return s.entry(s.home() + "/Desktop/foo.desktop", kApplication);
                   },
                   true},
        BundleCase{"link in the home to a user entry",
                   [](const test::AppSandbox& s) {
                       // QFile::link takes the existing file first and the name of the new link
                       // second.
                       const QString target = s.userEntry(QStringLiteral("foo"), "Foo");
                       QFile::link(target, s.home() + "/link.desktop");
                       return s.home() + "/link.desktop";
                   },
                   true},
        BundleCase{"Type=Link entry",
                   [](const test::AppSandbox& s) {
                       return s.entry(s.home() + "/web.desktop",
                                      "Type=Link\nName=Web\nURL=https://example.org\n");
                   },
                   false},
        BundleCase{"upper-case suffix",
                   [](const test::AppSandbox& s) { return s.entry(s.home() + "/X.DESKTOP", kApplication); },
                   false},
        BundleCase{"no [Desktop Entry] group",
                   [](const test::AppSandbox& s) { return s.file(s.home() + "/plain.desktop", 20); }, false},
        BundleCase{
            "AppImage",
            [](const test::AppSandbox& s) { return s.appImage(s.home() + "/Applications/Tool.AppImage"); },
            true},
        BundleCase{"AppImage named in lower case",
                   [](const test::AppSandbox& s) { return s.appImage(s.home() + "/tool.appimage"); }, true},
        BundleCase{".AppImage without the magic",
                   [](const test::AppSandbox& s) { return s.file(s.home() + "/Fake.AppImage", 200); }, false},
        BundleCase{"user Flatpak app",
                   [](const test::AppSandbox& s) { return s.flatpak("org.x.Paint", "Paint"); }, true},
        BundleCase{"Flatpak folder without metadata",
                   [](const test::AppSandbox& s) {
                       // The app folder has its current/active tree but no metadata file, which is
                       // the one thing the accepted Flatpak case has there.
                       const QString folder = s.data() + "/flatpak/app/org.x.Broken";
                       s.file(folder + "/current/active/files/bin/x", 5);
                       return folder;
                   },
                   false},
        BundleCase{"entry in the system folder",
                   [](const test::AppSandbox& s) {
                       return s.entry(s.system() + "/applications/sys.desktop", kApplication);
                   },
                   false},
        BundleCase{"link in the home to a system entry",
                   [](const test::AppSandbox& s) {
                       // The link lies where a user entry would be accepted, so a check of the
                       // unresolved path alone would get this wrong.
                       const QString target = s.entry(s.system() + "/applications/sys.desktop", kApplication);
                       QFile::link(target, s.home() + "/sys.desktop");
                       return s.home() + "/sys.desktop";
                   },
                   false},
        BundleCase{
            "missing path",
            [](const test::AppSandbox& s) { return s.home() + "/.local/share/applications/gone.desktop"; },
            false}));

TEST(AppBundlesRead, AnEntryReadsItsIdItsUntranslatedNameAndTheAppImageItRuns)
{
    test::AppSandbox sandbox;
    const QString image = sandbox.appImage(sandbox.home() + "/Applications/Foo.AppImage");
    // The command hides the image behind env, two assignments and quotes, with a field code after
    // it; only the image may end up in relatedApps. userEntry also writes a German name, so
    // getting "Foo" shows that the translation was passed over.
    const QString entry
        = sandbox.userEntry("org.x.Foo", "Foo", "env A=1 B=2 \"" + image + "\" %U", "Icon=foo\n");
    const std::optional<AppBundle> bundle = AppBundles::read(entry);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->identifier, QStringLiteral("org.x.Foo"));
    EXPECT_EQ(bundle->name, "Foo");
    EXPECT_EQ(bundle->icon, "foo");
    EXPECT_EQ(bundle->relatedApps, QStringList{image});
}

TEST(AppBundlesRead, TheOverrideOfASystemEntryHasNoIdentifier)
{
    test::AppSandbox sandbox;
    // Both entries have the same file name, org.x.Sys.desktop, which is what makes the user's one
    // an override. Its command is the default "true", so there is no AppImage to relate.
    sandbox.entry(sandbox.system() + "/applications/org.x.Sys.desktop", kApplication);
    const std::optional<AppBundle> bundle = AppBundles::read(sandbox.userEntry("org.x.Sys", "Sys"));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->identifier);
    EXPECT_TRUE(bundle->relatedApps.isEmpty());
}

TEST(AppBundlesRead, AFlatpakAppTakesItsExportedEntrysName)
{
    test::AppSandbox sandbox;
    // The metadata file in the sandbox is only filler, so the name can come from nowhere but the
    // exported entry.
    const std::optional<AppBundle> bundle = AppBundles::read(sandbox.flatpak("org.x.Paint", "Paint"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->identifier, QStringLiteral("org.x.Paint"));
    EXPECT_EQ(bundle->name, "Paint");
    EXPECT_EQ(AppBundles::flatpakIdOf(bundle->path), QStringLiteral("org.x.Paint"));
}

}  // namespace
