/*
 * Runs small JavaScript plug-ins in a PluginTestBed and checks what they can read and keep through
 * the clipboard, settings, storage and secrets objects. A script hands its findings back by
 * rejecting a promise with RESULT and a JSON text; the bed records that as the plug-in's error and
 * parses it, so the expectations compare JSON fields with values held on the host side. Tests that
 * run a plug-in install it first, then discover, approve where permissions matter, activate and
 * wait for the result. The secrets tests also share one Secret Service peer, so they clear its
 * items before they start.
 */
#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/plugins/PluginAppSettings.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"
#include "tests/support/SecretServicePeer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

// Keeps one in-memory set of formats, so a test can seed what a plug-in reads and inspect what it
// wrote. A write replaces the whole set: no format seeded earlier survives it.
class MemoryClipboard : public ClipboardAccess
{
public:
    ClipboardFormats read() const override { return formats; }
    void write(const ClipboardFormats& written) override { formats = written; }
    void clear() override { formats = {}; }

    ClipboardFormats formats;
};

// A plug-in beside the fixture that uses the same storage and secret key.
const char* const kNeighbour = R"(
    quill.storage.set("shared", "neighbour");
    quill.secrets.set("shared", "neighbour");
    Promise.reject("RESULT " + JSON.stringify({ storage: quill.storage.get("shared"), secret: quill.secrets.get("shared") }));
)";

TEST(PluginStoresTest, ClipboardStorageAndSettingsKeepEachPluginsValuesApart)
{
    PluginTestBed bed;
    MemoryClipboard clipboard;
    clipboard.formats.data.insert(QStringLiteral("text/plain"), "hello");
    bed.manager->setClipboard(&clipboard);
    // ThemeName has a readable prefix. QuillSyncPASSWORD has one too but names something private,
    // in capitals. ShowHiddenFiles must still be true at the end, whatever the plug-in stored for
    // itself.
    bed.defaults->set(QStringLiteral("ThemeName"), QStringLiteral("Amber"));
    bed.defaults->set(QStringLiteral("QuillSyncPASSWORD"), QStringLiteral("hunter2"));
    bed.defaults->set(QStringLiteral("ShowHiddenFiles"), true);
    bed.installFixture("stores");
    // This manifest asks for no permissions; storage and secrets work without them.
    bed.install("n", PluginTestBed::manifest("test.neighbour"), kNeighbour);
    bed.discover();
    // The clipboard and settings objects are empty for a plug-in that lacks these two permissions,
    // so approval has to come before the script runs.
    bed.approve("test.stores", {"clipboard", "settings"});
    // Both scripts write the key "shared". If they used one common store, one value would
    // overwrite the other and one of the checks on "shared" below would fail.
    bed.activate("test.neighbour");
    bed.activate("test.stores");
    const QJsonObject r = bed.waitForResult("test.stores");

    EXPECT_EQ(r.value("clipboardBefore").toString(), "hello");
    EXPECT_EQ(r.value("clipboardWrite").toString(), "undefined");
    EXPECT_EQ(r.value("clipboardAfter").toString(), "42");
    // The seed was plain text/plain, whereas a plug-in's write must leave its text under the type
    // that names the charset.
    EXPECT_EQ(clipboard.formats.data.value(QStringLiteral("text/plain;charset=utf-8")), "42");

    // Storage reports an absent value as undefined, while settings and secrets report null. JSON
    // cannot carry undefined, so it arrives here as the text "undefined".
    EXPECT_EQ(r.value("unset").toString(), "undefined");
    EXPECT_EQ(r.value("k").toInt(), 1);
    EXPECT_EQ(r.value("afterNull").toString(), "undefined");
    EXPECT_EQ(r.value("afterOmitted").toString(), "undefined");
    EXPECT_EQ(r.value("shared").toString(), "stores");
    EXPECT_EQ(bed.waitForResult("test.neighbour").value("storage").toString(), "neighbour");
    // Both plug-ins' values sit in the same defaults, kept apart only by the key, which is
    // "plugin.", the plug-in's id, a dot and the script's own key.
    EXPECT_EQ(bed.defaults->string(QStringLiteral("plugin.test.stores.shared")), QStringLiteral("stores"));
    EXPECT_EQ(bed.defaults->string(QStringLiteral("plugin.test.neighbour.shared")), QStringLiteral("neighbour"));

    const QJsonObject complex = r.value("complex").toObject();
    EXPECT_EQ(complex.value("text").toString(), QStringLiteral("\u00e9\u2713"));
    EXPECT_EQ(complex.value("n").toDouble(), 1.5);
    EXPECT_EQ(complex.value("i").toInt(), 7);
    // This is 2 to the power 60, which a double holds exactly, so comparing for equality is sound
    // despite the size.
    EXPECT_EQ(complex.value("big").toDouble(), 1152921504606846976.0);
    // The default of true makes a missing field fail the check; a plain toBool() would give false
    // for it and pass.
    EXPECT_FALSE(complex.value("yes").toBool(true));
    EXPECT_EQ(complex.value("list").toArray(), (QJsonArray{1, "two", QJsonArray{3}}));
    EXPECT_EQ(complex.value("nested").toObject().value("a").toObject().value("b").toString(), "c");
    EXPECT_FALSE(complex.contains("skipped"));
    EXPECT_EQ(bed.defaults->typeOf(QStringLiteral("plugin.test.stores.complex")), UserDefaults::StoredType::dictionary);
    EXPECT_TRUE(r.value("bytes").toObject().value("isUint8Array").toBool());
    // 255 shows that the bytes come back unsigned; read as signed, it would be -1.
    EXPECT_EQ(r.value("bytes").toObject().value("values").toArray(), (QJsonArray{1, 255}));
    EXPECT_EQ(r.value("date").toString(), "2024-01-02T03:04:05.006Z");

    // Values with no stored form throw the engine's TypeError, the global one replaced, and store nothing.
    for (const char* name : {"cycle", "function", "symbol", "nullInObject", "holeInArray", "notFinite", "deep"}) {
        // The thrown text is printed on failure, which tells a wrong kind of error from no error
        // at all.
        EXPECT_TRUE(r.value(name).toObject().value("isTypeError").toBool()) << name << ": "
            << r.value(name).toObject().value("threw").toString().toStdString();
    }
    // An error raised by the script's own getter comes through unchanged instead of turning into a
    // TypeError.
    EXPECT_EQ(r.value("getterThrows").toObject().value("threw").toString(), "Error: from a getter");
    EXPECT_EQ(r.value("badStored").toString(), "undefined");
    EXPECT_FALSE(bed.defaults->contains(QStringLiteral("plugin.test.stores.bad")));

    // isNull() is false for a field that is missing from the JSON, so this passes only when the
    // script really reported null.
    EXPECT_TRUE(r.value("settingUnset").isNull());
    EXPECT_EQ(r.value("theme").toString(), "Amber");
    EXPECT_TRUE(r.value("password").isNull());
    EXPECT_TRUE(r.value("notQuill").isNull());
    EXPECT_EQ(r.value("shadowed").toString(), "mine");
    // The plug-in saw its own value "mine" for a shadowed setting, yet the application's default
    // keeps its value: plug-ins' settings go under a separate key.
    EXPECT_EQ(bed.defaults->boolValue(QStringLiteral("ShowHiddenFiles")), true);
    EXPECT_EQ(r.value("own").toObject().value("x").toArray(), (QJsonArray{1}));
    // The list joins readable application settings with the plug-in's own keys and leaves the
    // private one out. Capitals sort before small letters, so "own" comes last.
    EXPECT_EQ(r.value("keys").toArray(), (QJsonArray{"ShowHiddenFiles", "ThemeName", "own"}));
    EXPECT_TRUE(r.value("ownAfterNull").isNull());
    // Setting null removes the stored entry; it does not leave a null behind.
    EXPECT_FALSE(bed.defaults->contains(QStringLiteral("PluginSettings.test.stores.own")));
}

TEST(PluginStoresTest, ReadableApplicationSettingsBeginWithQuillThemeOrShowAndNameNothingPrivate)
{
    // A key needs a prefix in exact case, so themeName fails, and must hold no private word
    // further in, so ShowBookmarksBar fails despite its prefix. ThemeTOKEN shows that such a word
    // also counts in capitals.
    const std::pair<const char*, bool> cases[] = {
        {"ThemeName", true},           {"ShowHiddenFiles", true},      {"QuillFontSize", true},
        {"themeName", false},          {"EnabledPlugins", false},      {"QuillSyncPassword", false},
        {"ShowBookmarksBar", false},   {"QuillWorkspaceList", false},  {"ShowConnectionPanel", false},
        {"QuillCredentialHint", false}, {"ThemeTOKEN", false},         {"QuillSecretHint", false},
        {"ShowPluginsMenu", false},    {"QuillAdminMode", false},      {"ShowShellBar", false},
        {"", false},
    };
    for (const auto& [key, readable] : cases)
        EXPECT_EQ(PluginAppSettings::isReadableAppSetting(QString::fromLatin1(key)), readable) << key;
}

TEST(PluginStoresTest, APluginWithoutTheirPermissionsSeesClipboardAndSettingsEmptyButStorageAndSecretsFilled)
{
    PluginTestBed bed;
    // Object.keys would throw on undefined and no result would arrive, so this also shows that all
    // four objects exist without permissions. Sorting makes the comparison independent of the
    // order in which members were added.
    bed.install("p", PluginTestBed::manifest("test.plain"), R"(
        const shape = {};
        for (const name of ["clipboard", "settings", "storage", "secrets"]) shape[name] = Object.keys(quill[name]).sort();
        Promise.reject("RESULT " + JSON.stringify(shape));
    )");
    bed.discover();
    bed.activate("test.plain");
    const QJsonObject shape = bed.waitForResult("test.plain");
    EXPECT_TRUE(shape.value("clipboard").toArray().isEmpty());
    EXPECT_TRUE(shape.value("settings").toArray().isEmpty());
    EXPECT_EQ(shape.value("storage").toArray(), (QJsonArray{"get", "set"}));
    EXPECT_EQ(shape.value("secrets").toArray(), (QJsonArray{"delete", "get", "set"}));
}

// Works on a peer shared between tests, so secrets left by one test would be seen by the next.
// Clearing the two services used here gives each test an empty start.
class PluginSecretsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a peer that did not start
        // gives one clear message instead of many failed expectations.
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(QStringLiteral("com.quillmast.plugin.test.secrets"));
        peer.clearItems(QStringLiteral("com.quillmast.plugin.test.neighbour"));
    }

    test::SecretServicePeer& peer = test::SecretServicePeer::shared();
};

TEST_F(PluginSecretsTest, SecretsAreTextsInTheKeyringUnderThePluginsOwnService)
{
    PluginTestBed bed;
    bed.installFixture("secrets");
    bed.install("n", PluginTestBed::manifest("test.neighbour"), kNeighbour);
    bed.discover();
    bed.activate("test.neighbour");
    bed.activate("test.secrets");
    const QJsonObject r = bed.waitForResult("test.secrets");
    EXPECT_TRUE(r.value("never").isNull());
    EXPECT_TRUE(r.value("setNumber").toBool());
    // Secrets hold text only: the number comes back as the string "42".
    EXPECT_EQ(r.value("number").toString(), "42");
    EXPECT_EQ(r.value("numberType").toString(), "string");
    EXPECT_TRUE(r.value("setNullMissing").toBool());
    EXPECT_TRUE(r.value("first").toBool());
    EXPECT_TRUE(r.value("second").toBool());
    // Both writes succeed, and the later one replaces the earlier instead of adding a second item.
    EXPECT_EQ(r.value("kept").toString(), "two");
    EXPECT_EQ(r.value("shared").toString(), "secrets");
    EXPECT_EQ(bed.waitForResult("test.neighbour").value("secret").toString(), "neighbour");
    // The last character lies outside the basic plane, two UTF-16 units in a QString and four
    // bytes in UTF-8, so a conversion that splits such pairs would show here.
    EXPECT_EQ(r.value("unicode").toString(), QStringLiteral("p\u00e4ssw\u00f6rd \u2713 \U0001F511"));
    EXPECT_EQ(r.value("emptyKey").toString(), "empty key");
    EXPECT_EQ(r.value("deleted").toString(), "undefined");
    EXPECT_TRUE(r.value("afterDelete").isNull());
    EXPECT_TRUE(r.value("setUndefined").toBool());
    EXPECT_TRUE(r.value("afterUndefined").isNull());

    const QHash<QString, QString> labels = peer.labels(QStringLiteral("com.quillmast.plugin.test.secrets"));
    EXPECT_EQ(labels.value(QStringLiteral("kept")), QStringLiteral("Quillmast plugin test.secrets"));
    // This secret was read back as "42" above but has no item now, so a removed secret leaves
    // nothing in the keyring.
    EXPECT_FALSE(labels.contains(QStringLiteral("number")));
    EXPECT_EQ(peer.labels(QStringLiteral("com.quillmast.plugin.test.neighbour")).keys(), QStringList{"shared"});
}

TEST_F(PluginSecretsTest, WithoutASecretServiceGetGivesNullAndSetFalse)
{
    PluginTestBed bed;
    // String() is needed around delete because JSON.stringify leaves out a field whose value is
    // undefined.
    bed.install("p", PluginTestBed::manifest("test.secrets"), R"(
        const set = quill.secrets.set("k", "v");
        const got = quill.secrets.get("k");
        Promise.reject("RESULT " + JSON.stringify({ set, got, deleted: String(quill.secrets.delete("k")) }));
    )");
    bed.discover();
    // Stopped before activation, so the script's calls already find no service.
    peer.stopKeyring();
    bed.activate("test.secrets");
    const QJsonObject r = bed.waitForResult("test.secrets");
    // The peer is shared, so the keyring comes back before any checks. A timeout in waitForResult
    // is a non-fatal failure, so this line is reached then too.
    peer.startKeyring();
    EXPECT_FALSE(r.value("set").toBool(true));
    EXPECT_TRUE(r.value("got").isNull());
    EXPECT_EQ(r.value("deleted").toString(), "undefined");
    // Neither the failed calls nor the rejection that carries the result takes the plug-in out of
    // the active state.
    EXPECT_EQ(bed.state("test.secrets"), PluginState::active);
}

}  // namespace
