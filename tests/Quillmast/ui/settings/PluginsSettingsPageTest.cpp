/*
 * Drives the plug-in settings page against a plug-ins folder on disk: archives are built with
 * Python, installed through the page, and the outcome is read back from the folder, the page's
 * rows and the alerts that were raised. The fixture hands the page its manager, defaults and
 * prompter, and replaces the ZIP chooser with one that answers a path kept in the fixture. A test
 * queues its answers before the step that raises the alerts, since installing or removing runs to
 * its end inside one call. Rows are looked up by plug-in id, because the list is sorted and may
 * catch up only after an install has returned.
 */
#include "Quillmast/ui/settings/PluginsSettingsPage.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/plugins/PluginShellBridge.h"
#include "Quillmast/model/plugins/PluginsPageTexts.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;
using test::ScriptedPrompter;

struct Member
{
    // Goes into the archive as given, so it may hold folders, climb out with "../" or start with a
    // slash.
    QString name;
    // Has to be valid UTF-8, since it travels to the script inside a JSON string. For a link it is
    // the path the link points to.
    QByteArray data;
    // The member is a symbolic link to data.
    bool link = false;
};

// Writes the ZIP with exactly these member names, in this order.
void makeZip(const QString& path, const QList<Member>& members)
{
    QJsonArray list;
    for (const Member& member : members)
        list.append(QJsonObject{
            {"name", member.name}, {"data", QString::fromUtf8(member.data)}, {"link", member.link}});
    ProcessRequest request;
    request.program = "python3";
    request.arguments = {"-c", R"(
import json, sys, zipfile
spec = json.load(sys.stdin)
with zipfile.ZipFile(spec["path"], "w") as archive:
    for member in spec["members"]:
        info = zipfile.ZipInfo(member["name"])
        info.create_system = 3
        info.external_attr = ((0o120777 if member["link"] else 0o100644) << 16)
        archive.writestr(info, member["data"])
)"};
    request.input = QJsonDocument(QJsonObject{{"path", path}, {"members", list}}).toJson();
    const ProcessResult result = ProcessRunner::run(request);
    // A fatal assertion leaves only this helper, not the test that called it. The script's output
    // is added because a Python error would otherwise not show.
    ASSERT_TRUE(result.succeeded()) << result.standardOutput.toStdString()
                                    << result.standardError.toStdString();
}

QByteArray manifestJson(const QString& id, const QString& name, const QStringList& permissions = {},
                        const QString& version = "1.0.0")
{
    // Starts from the test bed's manifest for the id and permissions, then overwrites the name and
    // version, so tests can tell the shown name from the id and one version from another.
    QJsonObject manifest = PluginTestBed::manifest(id, permissions);
    manifest["name"] = name;
    manifest["version"] = version;
    return QJsonDocument(manifest).toJson();
}

QStringList entries(const QString& folder)
{
    // Hidden and System make dot folders and dangling links count too, so a leftover of either
    // kind shows in a before and after comparison. Sorting by name makes two listings of the same
    // content equal.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class PluginsSettingsPageTest : public ::testing::Test
{
protected:
    PluginsSettingsPageTest()
    {
        PluginsSettingsServices services;
        services.manager = bed.manager.get();
        services.context = &context;
        services.app.defaults = bed.defaults.get();
        // Reads chosenZip when the page asks, not when the page is built, so each install can
        // choose another file.
        services.chooseZip = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return chosenZip; };
        // The folder has to exist before a test lists it or puts a link into it.
        QDir().mkpath(pluginsFolder());
        page = std::make_unique<PluginsSettingsPage>(std::move(services));
        page->resize(560, 380);
    }

    QString pluginsFolder() const { return bed.manager->pluginsDirectory(); }
    // The parent of the plug-ins folder. Comparing its listing before and after an install shows
    // whether a temporary folder was left beside the plug-ins.
    QString dataFolder() const { return QFileInfo(pluginsFolder()).path(); }

    void install(const QString& zip)
    {
        chosenZip = zip;
        // Runs the event loop until the whole install has ended, including its alerts, so their
        // answers must be queued beforehand. The new row may still be on its way; waitForRow
        // covers that.
        QCoro::waitFor(page->installPlugin());
    }

    // Gives -1 when the id is not listed. Callers that use the result as an index wait for the row
    // first or have just reloaded the list.
    int rowOf(const QString& id) const
    {
        for (int row = 0; row < page->plugins().size(); ++row) {
            if (page->plugins().at(row).id == id)
                return row;
        }
        return -1;
    }

    bool waitForRow(const QString& id) const
    {
        // Returns as soon as the row appears; the 15 seconds are only the limit for a slow
        // machine.
        return QTest::qWaitFor([&] { return rowOf(id) >= 0; }, 15000);
    }

    // The page is declared last and so destroyed first, while the manager, defaults, context and
    // prompter it was given still exist. The context takes the prompter's address and therefore
    // follows it.
    PluginTestBed bed;
    ScriptedPrompter prompter;
    WindowContext context{.prompter = &prompter};
    std::optional<QString> chosenZip;
    std::unique_ptr<PluginsSettingsPage> page;
};

struct InstallCase
{
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // An empty list stands for a file that is not an archive at all.
    QList<Member> members;
    // The folder it lands in, or none for a failure.
    const char* folder;
    // The failure's text, or the installed plug-in's id.
    const char* outcome;
};

// Joins the page fixture with one table row, so every row starts with its own folders, prompter
// and page.
class PluginInstallTableTest : public PluginsSettingsPageTest,
                               public ::testing::WithParamInterface<InstallCase>
{
};

TEST_P(PluginInstallTableTest, InstallsFromTheTopOrTheFirstFolderOrFailsCleanly)
{
    const InstallCase& row = GetParam();
    const QString zip = bed.folders("in.zip");
    // Without members, plain text is written under the .zip name, so unpacking itself has to fail.
    if (row.members.isEmpty())
        bed.folders.file("in.zip", "this is no archive");
    else
        makeZip(zip, row.members);
    // Created before the listing is taken, so it belongs to the starting state. The link member in
    // the table points to a folder of this name, and anything written through that link would turn
    // up here.
    const QString outside = bed.folders("outside");
    QDir().mkpath(outside);
    const QStringList dataBefore = entries(dataFolder());
    // Success raises two alerts, the question whether to install and the report; button 0 agrees
    // to the first. A bad archive raises only the failure alert, so no question is asked about it.
    if (row.folder)
        prompter.expect(QString(), AlertAnswer::button(0)).expect("Plugin Installed", AlertAnswer::button(0));
    else
        prompter.expect("Installation Failed", AlertAnswer::button(0));
    install(zip);
    // Every queued alert must have come up; the checks below would mean little if the install had
    // stopped early.
    ASSERT_TRUE(prompter.isDone());
    if (row.folder) {
        EXPECT_EQ(entries(pluginsFolder()), QStringList{row.folder});
        EXPECT_TRUE(QFile::exists(pluginsFolder() + "/" + row.folder + "/manifest.json"));
        EXPECT_TRUE(waitForRow(row.outcome));
        // Installing does not enable: the new plug-in is only discovered until someone ticks it.
        EXPECT_EQ(page->plugins().at(rowOf(row.outcome)).state, PluginState::discovered);
    } else {
        EXPECT_EQ(prompter.asked().last().informativeText, row.outcome);
        EXPECT_TRUE(entries(pluginsFolder()).isEmpty());
    }
    // No extraction folder stays behind, and nothing was written beside it.
    EXPECT_EQ(entries(dataFolder()), dataBefore);
    EXPECT_TRUE(entries(outside).isEmpty());
    // Where the member ../up.js would land if it climbed one level out of a folder beside in.zip.
    EXPECT_FALSE(QFile::exists(bed.folders("up.js")));
}

const QByteArray kMain = "exports.activate = () => {};";

// A manifest at the top gets a folder named after its id with dots turned into dashes, so
// com.example.tool lands in com-example-tool; a manifest one folder down keeps that folder's name.
// TopWinsOverAFolder lists the inner manifest first, so the order in the archive does not decide.
// Two levels down is not searched. In the last three rows a single bad member fails the whole
// archive, even where a valid manifest stands at the top.
INSTANTIATE_TEST_SUITE_P(
    Zips, PluginInstallTableTest,
    ::testing::Values(
        InstallCase{"ManifestAtTheTop",
                    {{"manifest.json", manifestJson("com.example.tool", "Tool")}, {"main.js", kMain}},
                    "com-example-tool",
                    "com.example.tool"},
        InstallCase{"ManifestInAFolder",
                    {{"my-plugin/manifest.json", manifestJson("com.example.other", "Other")},
                     {"my-plugin/main.js", kMain}},
                    "my-plugin",
                    "com.example.other"},
        InstallCase{"TopWinsOverAFolder",
                    {{"inner/manifest.json", manifestJson("com.example.inner", "Inner")},
                     {"manifest.json", manifestJson("com.example.top", "Top")},
                     {"main.js", kMain}},
                    "com-example-top",
                    "com.example.top"},
        InstallCase{"TwoFoldersDeep",
                    {{"a/b/manifest.json", manifestJson("com.example.deep", "Deep")}},
                    nullptr,
                    "No plugin found in ZIP. Expected a folder with manifest.json or manifest.json at root."},
        InstallCase{"NotAZip", {}, nullptr, "Failed to extract ZIP file"},
        InstallCase{
            "WrittenThroughALink",
            {{"p", "../outside", true}, {"p/manifest.json", manifestJson("com.example.link", "Link")}},
            nullptr,
            "Failed to extract ZIP file"},
        InstallCase{"MemberClimbingOut",
                    {{"manifest.json", manifestJson("com.example.up", "Up")}, {"../up.js", kMain}},
                    nullptr,
                    "Failed to extract ZIP file"},
        InstallCase{"AbsoluteMember",
                    {{"manifest.json", manifestJson("com.example.abs", "Abs")}, {"/abs.js", kMain}},
                    nullptr,
                    "Failed to extract ZIP file"}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

TEST_F(PluginsSettingsPageTest, AZipWhoseNameLooksLikeAnOptionOrAPatternInstalls)
{
    // The leading dash could be taken for an option by a command-line tool, and the brackets for a
    // pattern: read that way, -x[1].zip would match -x1.zip and not this file.
    const QString zip = bed.folders("-x[1].zip");
    makeZip(zip, {{"manifest.json", manifestJson("com.example.odd", "Odd")}, {"main.js", kMain}});
    prompter.expect(QString(), AlertAnswer::button(0)).expect("Plugin Installed", AlertAnswer::button(0));
    install(zip);
    EXPECT_TRUE(QFile::exists(pluginsFolder() + "/com-example-odd/main.js"));
    // The text uses the manifest's name, "Odd", and not its id.
    EXPECT_EQ(prompter.asked().last().informativeText,
              "Odd has been installed. Enable it in the list above.");
}

TEST_F(PluginsSettingsPageTest, DecliningLeavesThePluginsFolderAsItWas)
{
    const QString zip = bed.folders("in.zip");
    makeZip(zip,
            {{"manifest.json", manifestJson("com.example.tool", "Tool", {"network", "fileSystem.read"})},
             {"main.js", kMain}});
    const QStringList dataBefore = entries(dataFolder());
    // Button 1 is Cancel, as the button titles checked below show.
    prompter.expect("Install \"Tool\"?", AlertAnswer::button(1));
    install(zip);
    EXPECT_TRUE(prompter.isDone());
    EXPECT_TRUE(entries(pluginsFolder()).isEmpty());
    EXPECT_EQ(entries(dataFolder()), dataBefore);
    const Alert& asked = prompter.asked().first();
    EXPECT_EQ(asked.style, AlertStyle::warning);
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Install", "Cancel"}));
    // Network access has its own warning sign while reading files gets a plain bullet, and this
    // pair of permissions brings the extra paragraph about sending files away. manifestJson sets
    // no author, which shows as "Unknown".
    EXPECT_EQ(
        asked.informativeText,
        "This plugin requests the following permissions:\n\n"
        "\u26A0\uFE0F Network Access (dangerous)\n   Make network requests\n\n"
        "\u2022 Read Files\n   Read files and directories\n\n"
        "\u26D4\uFE0F WARNING: This plugin can read your files and send them over the network. Only install "
        "plugins from trusted sources.\n\n"
        "Author: Unknown\nVersion: 1.0.0");
}

TEST_F(PluginsSettingsPageTest, ReinstallingReplacesTheFolderAndAnEnabledPluginRunsAgain)
{
    const QString zip = bed.folders("in.zip");
    makeZip(zip, {{"manifest.json", manifestJson("com.example.tool", "Tool")}, {"main.js", kMain}});
    prompter.expect(QString(), AlertAnswer::button(0)).expect("Plugin Installed", AlertAnswer::button(0));
    install(zip);
    ASSERT_TRUE(waitForRow("com.example.tool"));
    // Exists only in the first installation. If reinstalling merged the archive into the old
    // folder instead of replacing it, this file would survive.
    bed.folders.file("Plugins/com-example-tool/stale.txt", "old");
    QCoro::waitFor(page->togglePlugin(rowOf("com.example.tool"), true));
    ASSERT_EQ(bed.state("com.example.tool"), PluginState::active);

    // Same id and same path, but version 2.0.0, which is how the checks below tell the new
    // installation from the old.
    makeZip(zip,
            {{"manifest.json", manifestJson("com.example.tool", "Tool", {}, "2.0.0")}, {"main.js", kMain}});
    prompter.expect(QString(), AlertAnswer::button(0)).expect("Plugin Installed", AlertAnswer::button(0));
    install(zip);
    EXPECT_FALSE(QFile::exists(pluginsFolder() + "/com-example-tool/stale.txt"));
    // Waiting for the id alone would succeed at once on the old row, and the old plug-in was
    // active too, so version and state are polled together. The row is looked up afresh each time,
    // as it may be missing while the list reloads.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const int row = rowOf("com.example.tool");
            return row >= 0 && page->plugins().at(row).manifest.version == "2.0.0"
                && page->plugins().at(row).state == PluginState::active;
        },
        15000));
    EXPECT_TRUE(page->enabledBox(rowOf("com.example.tool"))->isChecked());
}

TEST_F(PluginsSettingsPageTest, ReinstallingOverALinkRemovesTheLinkAndNotWhatItPointsTo)
{
    const QString target = bed.folders("kept");
    bed.folders.file("kept/precious.txt", "keep me");
    // A link stands where the plug-in's folder will go. Deleting through it would empty the
    // target, and unpacking through it would write there; the last check rules out both.
    ASSERT_TRUE(QFile::link(target, pluginsFolder() + "/com-example-tool"));
    const QString zip = bed.folders("in.zip");
    makeZip(zip, {{"manifest.json", manifestJson("com.example.tool", "Tool")}, {"main.js", kMain}});
    prompter.expect(QString(), AlertAnswer::button(0)).expect("Plugin Installed", AlertAnswer::button(0));
    install(zip);
    EXPECT_FALSE(QFileInfo(pluginsFolder() + "/com-example-tool").isSymLink());
    EXPECT_TRUE(QFile::exists(pluginsFolder() + "/com-example-tool/main.js"));
    EXPECT_EQ(entries(target), QStringList{"precious.txt"});
}

TEST_F(PluginsSettingsPageTest, TheListIsSortedAndShowsStatePermissionsAndDetails)
{
    // Three permissions fit the table cell whole; test.alpha below has a fourth, which the cell
    // cuts to "...".
    bed.install("b",
                PluginTestBed::manifest("test.beta", {"fileSystem.read", "fileSystem.write", "clipboard"}),
                "exports.activate = () => {};");
    QJsonObject alpha = PluginTestBed::manifest(
        "test.alpha", {"fileSystem.read", "fileSystem.write", "clipboard", "shell"});
    alpha["name"] = "alpha";
    alpha["author"] = "Ann";
    alpha["description"] = "Does things";
    bed.install("a", alpha, "exports.activate = () => {};");
    QJsonObject broken = PluginTestBed::manifest("test.broken");
    broken["name"] = "Broken";
    bed.install("c", broken, "");
    // Bytes that are not valid UTF-8 replace the empty script, so the plug-in is listed normally
    // and fails only when it is enabled.
    bed.folders.file("Plugins/c/main.js", "\xff\xfe");
    bed.install("d", PluginTestBed::manifest("test.zero"), "exports.activate = () => {};");
    // The page was built before these plug-ins were written, so it has to read the folder again.
    QCoro::waitFor(page->reloadPlugins());
    ASSERT_EQ(page->table()->rowCount(), 4);
    // Plain code points: upper case before lower case.
    QStringList names;
    for (int row = 0; row < 4; ++row)
        names.append(page->table()->item(row, 1)->text());
    EXPECT_EQ(names, (QStringList{"Broken", "alpha", "beta", "zero"}));
    EXPECT_EQ(page->table()->item(rowOf("test.beta"), 4)->text(), "Read Files, Write Files, Clipboard");
    EXPECT_EQ(page->table()->item(rowOf("test.alpha"), 4)->text(), "Read Files, Write Files, Clipboard...");
    EXPECT_EQ(page->table()->item(rowOf("test.zero"), 4)->text(), "");
    EXPECT_EQ(page->table()->item(rowOf("test.zero"), 3)->text(), "Discovered");

    QCoro::waitFor(page->togglePlugin(rowOf("test.broken"), true));
    // Looked up again after the toggle, since a refreshed list need not keep its old row numbers.
    const int broke = rowOf("test.broken");
    EXPECT_FALSE(page->enabledBox(broke)->isChecked());
    EXPECT_EQ(page->table()->item(broke, 3)->text(), "Error");
    EXPECT_EQ(page->table()->item(broke, 3)->foreground().color(), QColor(255, 59, 48));
    // Clearing first makes the next selectRow a real change of selection, even if that row was
    // selected already.
    page->table()->clearSelection();
    page->table()->selectRow(broke);
    // Without permissions the ID line and the error line stand a blank line apart.
    EXPECT_TRUE(page->detailsLabel()->text().startsWith("ID: test.broken\n\nError: "))
        << page->detailsLabel()->text().toStdString();
    EXPECT_TRUE(page->detailsLabel()->text().contains("not UTF-8"));
    EXPECT_TRUE(page->removeButton()->isEnabled());

    page->table()->selectRow(rowOf("test.alpha"));
    // The details name all four permissions, unlike the shortened table cell.
    EXPECT_EQ(page->detailsLabel()->text(),
              "Does things\nAuthor: Ann\nID: test.alpha\nPermissions: Read Files, Write Files, Clipboard, "
              "Shell Commands");
    page->table()->selectRow(rowOf("test.zero"));
    // Parts the manifest leaves out take no line of their own.
    EXPECT_EQ(page->detailsLabel()->text(), "ID: test.zero");
}

TEST_F(PluginsSettingsPageTest, RemovingAsksThenClearsTheSelectionWhetherItWorkedOrNot)
{
    bed.install("z", PluginTestBed::manifest("test.zero"), "exports.activate = () => {};");
    QCoro::waitFor(page->reloadPlugins());
    page->table()->selectRow(0);
    // First round: button 1 cancels, so the files stay and the row remains selected, which keeps
    // the Remove button enabled for the second round.
    prompter.expect("Remove \u201Czero\u201D?", AlertAnswer::button(1));
    QCoro::waitFor(page->removePlugin());
    EXPECT_TRUE(QFile::exists(pluginsFolder() + "/z/manifest.json"));
    EXPECT_TRUE(page->removeButton()->isEnabled());

    prompter.expect("Remove \u201Czero\u201D?", AlertAnswer::button(0));
    QCoro::waitFor(page->removePlugin());
    EXPECT_FALSE(QFile::exists(pluginsFolder() + "/z"));
    EXPECT_EQ(page->table()->rowCount(), 0);
    EXPECT_FALSE(page->removeButton()->isEnabled());
    EXPECT_EQ(page->detailsLabel()->text(), PluginsPageTexts::noSelection);
    EXPECT_EQ(prompter.asked().last().buttonTitles(), (QStringList{"Remove", "Cancel"}));
}

TEST_F(PluginsSettingsPageTest, TheShellSwitchAsksBeforeTurningOnAndNotBeforeTurningOff)
{
    EXPECT_FALSE(page->shellCheckBox()->isChecked());
    prompter.expect("Enable Shell Commands?", AlertAnswer::button(1));
    page->shellCheckBox()->click();
    // The click ticks the box before the answer arrives. Waiting for the prompter alone could end
    // before the page has unticked it again, so both are awaited.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return prompter.isDone() && !page->shellCheckBox()->isChecked(); }, 5000));
    // Declining writes nothing, not even false.
    EXPECT_FALSE(bed.defaults->contains(PluginShellBridge::switchKey));

    prompter.expect("Enable Shell Commands?", AlertAnswer::button(0));
    page->shellCheckBox()->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return bed.defaults->boolForKey(PluginShellBridge::switchKey); }, 5000));
    EXPECT_TRUE(page->shellCheckBox()->isChecked());

    page->shellCheckBox()->click();
    // Turning off needs no wait because nothing is asked. The key stays stored as false and is not
    // removed.
    EXPECT_EQ(bed.defaults->boolValue(PluginShellBridge::switchKey), std::optional<bool>(false));
    EXPECT_EQ(prompter.asked().size(), 2);
}

}  // namespace
