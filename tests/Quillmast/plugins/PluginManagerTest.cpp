#include "Quillmast/model/plugins/PluginManager.h"

#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

const QString kAllowTitle = QStringLiteral("Allow \u201Cclip\u201D to run with these permissions?");

QStringList stored(const UserDefaults& defaults, const QString& key)
{
    return defaults.value(key).toStringList();
}

class PluginManagerTest : public ::testing::Test
{
protected:
    PluginTestBed bed;
};

TEST_F(PluginManagerTest, OnlyFoldersWithAValidManifestBecomePlugins)
{
    bed.folders.file("Plugins/file.txt", "x");
    bed.folders.mkdir("Plugins/empty");
    bed.install("invalid", PluginTestBed::manifest("Invalid"), "");
    bed.install("good", PluginTestBed::manifest("test.good"), "");
    bed.discover();
    EXPECT_EQ(bed.manager->plugins().keys(), QStringList{"test.good"});
    EXPECT_EQ(bed.state("test.good"), PluginState::discovered);
}

TEST_F(PluginManagerTest, OfTwoFoldersWithOneIdTheLaterWinsUnlessTheFirstIsActive)
{
    bed.install("a", PluginTestBed::manifest("test.same"), "");
    bed.install("b", PluginTestBed::manifest("test.same"), "");
    bed.discover();
    EXPECT_TRUE(bed.manager->plugin("test.same")->directory.endsWith("/b"));
    bed.activate("test.same");
    bed.install("c", PluginTestBed::manifest("test.same", {"shell"}), "");
    bed.discover();
    EXPECT_TRUE(bed.manager->plugin("test.same")->directory.endsWith("/b"));
    EXPECT_EQ(bed.state("test.same"), PluginState::active);
}

TEST_F(PluginManagerTest, APluginWithoutPermissionsRunsWithoutAskingOrStoring)
{
    bed.install("p", PluginTestBed::manifest("test.quiet"), "exports.activate = () => {};");
    bed.discover();
    bed.activate("test.quiet");
    EXPECT_EQ(bed.state("test.quiet"), PluginState::active);
    EXPECT_TRUE(bed.prompter.asked().isEmpty());
    EXPECT_FALSE(bed.defaults->contains(PluginManager::approvedPermissionsKey));
    EXPECT_EQ(stored(*bed.defaults, PluginManager::enabledPluginsKey), QStringList{"test.quiet"});
}

TEST_F(PluginManagerTest, TheApprovalListsPermissionsInTheirOwnOrderAndAsksAgainOnlyForNewOnes)
{
    bed.install("p", PluginTestBed::manifest("test.clip", {"network", "clipboard"}), "");
    bed.discover();
    bed.prompter.expect(kAllowTitle, AlertAnswer::button(0));
    bed.activate("test.clip");
    ASSERT_EQ(bed.prompter.asked().size(), 1);
    const Alert first = bed.prompter.asked().first();
    EXPECT_EQ(first.style, AlertStyle::warning);
    EXPECT_EQ(first.informativeText, QStringLiteral("\u2022 Clipboard \u2014 Access system clipboard\n"
                                                    "\u26A0\uFE0F Network Access \u2014 Make network requests"));
    EXPECT_EQ(first.buttonTitles(), (QStringList{"Allow", QStringLiteral("Don\u2019t Allow")}));

    bed.deactivate("test.clip");
    bed.install("p", PluginTestBed::manifest("test.clip", {"network", "clipboard", "shell"}), "");
    bed.discover();
    bed.prompter.expect(QStringLiteral("\u201Cclip\u201D is asking for new permissions"), AlertAnswer::button(0));
    bed.activate("test.clip");
    ASSERT_EQ(bed.prompter.asked().size(), 2);
    EXPECT_EQ(bed.prompter.asked().at(1).informativeText,
              QStringLiteral("Its manifest changed since you last allowed it. It now also wants to:\n\n"
                             "\u26A0\uFE0F Shell Commands \u2014 Execute shell commands\n\n"
                             "If you didn\u2019t update this plugin, it may have changed itself \u2014 don\u2019t allow it."));
    EXPECT_EQ(bed.defaults->value(PluginManager::approvedPermissionsKey).toMap().value("test.clip").toStringList(),
              (QStringList{"clipboard", "network", "shell"}));

    bed.deactivate("test.clip");
    bed.install("p", PluginTestBed::manifest("test.clip", {"clipboard"}), "");
    bed.discover();
    bed.activate("test.clip");
    EXPECT_EQ(bed.prompter.asked().size(), 2);
    EXPECT_EQ(bed.defaults->value(PluginManager::approvedPermissionsKey).toMap().value("test.clip").toStringList().size(), 3);
}

TEST_F(PluginManagerTest, RefusingLeavesThePluginInactiveAndOffTheEnabledList)
{
    bed.defaults->set(PluginManager::enabledPluginsKey, QStringList{"test.clip", "test.other"});
    bed.install("p", PluginTestBed::manifest("test.clip", {"clipboard"}), "");
    bed.discover();
    bed.prompter.expect(kAllowTitle, AlertAnswer::button(1));
    bed.activate("test.clip");
    EXPECT_EQ(bed.state("test.clip"), PluginState::inactive);
    EXPECT_EQ(stored(*bed.defaults, PluginManager::enabledPluginsKey), QStringList{"test.other"});
    EXPECT_FALSE(bed.defaults->contains(PluginManager::approvedPermissionsKey));
}

TEST_F(PluginManagerTest, AnActivationWhileItsAlertIsUpDoesNothing)
{
    bed.install("p", PluginTestBed::manifest("test.clip", {"clipboard"}), "");
    bed.discover();
    bed.prompter.expect(kAllowTitle, AlertAnswer::button(0));
    bed.prompter.onAsk = [this](const Alert&) { QCoro::waitFor(bed.manager->activatePlugin("test.clip")); };
    bed.activate("test.clip");
    EXPECT_EQ(bed.prompter.asked().size(), 1);
    EXPECT_EQ(bed.state("test.clip"), PluginState::active);
}

struct ModuleCase
{
    const char* name;
    const char* script;
    const char* expected;
};

class PluginModuleTest : public ::testing::TestWithParam<ModuleCase>
{
protected:
    PluginTestBed bed;
};

TEST_P(PluginModuleTest, CallsTheActivateOfTheModuleValue)
{
    const ModuleCase& c = GetParam();
    bed.install("p", PluginTestBed::manifest("test.module"), QString::fromUtf8(c.script));
    bed.discover();
    bed.activate("test.module");
    EXPECT_EQ(bed.state("test.module"), PluginState::active);
    // A script that threw leaves no module value; reading its activate is the last exception.
    EXPECT_FALSE(bed.waitForError("test.module", QString::fromUtf8(c.expected)).isEmpty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, PluginModuleTest,
    ::testing::Values(
        ModuleCase{"moduleExports", "module.exports = { activate() { throw 'module'; } };", "module"},
        ModuleCase{"exports", "exports.activate = () => { throw 'exports'; };", "exports"},
        ModuleCase{"both", "exports.activate = () => { throw 'exports'; }; module.exports = { activate() { throw 'module'; } };",
                   "module"},
        ModuleCase{"argument", "exports.activate = (c) => { throw Object.keys(c).join() + ' ' + c.version; };",
                   "pluginId,pluginPath,version 1.0.0"},
        ModuleCase{"topLevelThrow", "exports.activate = () => { throw 'called'; }; throw 'top';", "top"}),
    [](const ::testing::TestParamInfo<ModuleCase>& info) { return info.param.name; });

TEST_F(PluginManagerTest, DeactivationCallsAnyDeactivateButNull)
{
    bed.install("n", PluginTestBed::manifest("test.null"), "exports.deactivate = null;");
    bed.install("v", PluginTestBed::manifest("test.value"), "exports.deactivate = () => { throw 'deactivated'; };");
    bed.discover();
    bed.activate("test.null");
    bed.activate("test.value");
    bed.deactivate("test.null", true);
    bed.deactivate("test.value");
    EXPECT_EQ(bed.waitForError("test.value"), "deactivated");
    EXPECT_FALSE(bed.manager->plugin("test.null")->error.has_value());
    EXPECT_EQ(bed.state("test.null"), PluginState::inactive);
    EXPECT_EQ(stored(*bed.defaults, PluginManager::enabledPluginsKey), QStringList{"test.value"});
}

TEST_F(PluginManagerTest, TheEnabledListHoldsEachIdOnce)
{
    bed.manager->setPluginEnabled("a.b", true);
    bed.manager->setPluginEnabled("a.b", true);
    bed.defaults->set(PluginManager::enabledPluginsKey, QStringList{"a.b", "c.d", "a.b"});
    bed.manager->setPluginEnabled("a.b", false);
    EXPECT_EQ(stored(*bed.defaults, PluginManager::enabledPluginsKey), QStringList{"c.d"});
}

TEST_F(PluginManagerTest, AMissingMainScriptIsAnErrorAndStaysEnabled)
{
    const QString folder = bed.install("p", PluginTestBed::manifest("test.gone"), "");
    bed.discover();
    QFile::remove(folder + "/main.js");
    bed.manager->setPluginEnabled("test.gone", true);
    bed.activate("test.gone");
    EXPECT_EQ(bed.state("test.gone"), PluginState::error);
    EXPECT_TRUE(bed.manager->plugin("test.gone")->error->endsWith(folder + "/main.js"));
    EXPECT_EQ(stored(*bed.defaults, PluginManager::enabledPluginsKey), QStringList{"test.gone"});
}

TEST_F(PluginManagerTest, ReloadingRediscoversAndRestartsOnlyEnabledPlugins)
{
    const QString folder = bed.install("p", PluginTestBed::manifest("test.reload"), "");
    bed.discover();
    QCoro::waitFor(bed.manager->reloadPlugin("test.reload"));
    EXPECT_EQ(bed.state("test.reload"), PluginState::discovered);
    bed.activate("test.reload");
    QCoro::waitFor(bed.manager->reloadAllPlugins());
    EXPECT_EQ(bed.state("test.reload"), PluginState::active);
    QDir(folder).removeRecursively();
    QCoro::waitFor(bed.manager->reloadPlugin("test.reload"));
    EXPECT_FALSE(bed.manager->plugin("test.reload").has_value());
}

TEST_F(PluginManagerTest, RemovalTrashesTheFolderAndForgetsOnlyThisPluginsData)
{
    const QString folder = bed.install("p", PluginTestBed::manifest("a.b"), "");
    bed.install("q", PluginTestBed::manifest("a.b.c"), "");
    bed.discover();
    bed.approve("a.b", {});
    bed.approve("a.b.c", {});
    bed.manager->setPluginEnabled("a.b", true);
    for (const char* key : {"plugin.a.b.k", "PluginSettings.a.b.k", "plugin.a.b.c.k", "PluginSettings.a.b.c.k", "plugin.a.bc.k"})
        bed.defaults->set(QString::fromLatin1(key), 1);
    QCoro::waitFor(bed.manager->removePlugin("a.b"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(bed.manager->plugin("a.b").has_value());
    EXPECT_EQ(bed.keychain.cleared, QStringList{"com.quillmast.plugin.a.b"});
    EXPECT_EQ(bed.defaults->value(PluginManager::approvedPermissionsKey).toMap().keys(), QStringList{"a.b.c"});
    for (const char* key : {"plugin.a.b.c.k", "PluginSettings.a.b.c.k", "plugin.a.bc.k"})
        EXPECT_TRUE(bed.defaults->contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(bed.defaults->contains("plugin.a.b.k"));
    EXPECT_FALSE(bed.defaults->contains("PluginSettings.a.b.k"));
    // It was never active: the deactivation that removal begins with did nothing.
    EXPECT_EQ(stored(*bed.defaults, PluginManager::enabledPluginsKey), QStringList{"a.b"});
}

TEST_F(PluginManagerTest, RemovingAPluginWhoseFolderIsGoneStillForgetsItsData)
{
    const QString folder = bed.install("p", PluginTestBed::manifest("test.gone"), "");
    bed.discover();
    bed.approve("test.gone", {"clipboard"});
    QDir(folder).removeRecursively();
    QCoro::waitFor(bed.manager->removePlugin("test.gone"));
    EXPECT_TRUE(bed.defaults->value(PluginManager::approvedPermissionsKey).toMap().isEmpty());
    EXPECT_EQ(bed.keychain.cleared, QStringList{"com.quillmast.plugin.test.gone"});
}

}  // namespace
