/*
 * Checks how a plug-in manifest is decoded, validated, loaded from a folder and matched against
 * activation events. The validation tests start from one complete manifest, change a few keys and
 * compare the error text, so a case shows the effect of just those keys. Loading tests build a
 * real folder with links, because whether "main" is accepted depends on what is on disk. The
 * activation tests go from text to a parsed event and then to a match, without a manifest.
 */
#include "Quillmast/model/plugins/PluginManifest.h"

#include "Quillmast/model/plugins/PluginManifestError.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Insertion replaces a key that is already there, so `changes` can override a default as well as
// add to it. Removal comes last and wins when a key is in both arguments. With {"id": "sample"},
// the other three defaults stay valid and the id alone can be at fault.
QByteArray withKeys(const QJsonObject& changes, const QStringList& removed = {})
{
    QJsonObject object{{"name", "Sample"}, {"id", "com.example.sample"}, {"version", "1.0.0"}, {"main", "main.js"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString& key : removed)
        object.remove(key);
    return QJsonDocument(object).toJson();
}

// The message decoding and validating gives; empty when the manifest is accepted.
QString problemOf(const QByteArray& json)
{
    // Decoding runs first, so a value of the wrong JSON type is reported before any validation
    // rule is looked at. Only PluginManifestError is turned into text; another exception type
    // would escape and fail the test.
    try {
        PluginManifest::decode(json).validate();
        return {};
    } catch (const PluginManifestError& error) {
        return error.errorDescription();
    }
}

struct ValidationCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // Laid over the default manifest by withKeys(); the keys not listed here keep their valid
    // values.
    QJsonObject changes;
    // The exact message, "decode" for any decoding failure, empty when accepted.
    QString expected;
};

class ManifestValidationTest : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(ManifestValidationTest, GivesTheFirstBrokenRulesMessage)
{
    const ValidationCase& c = GetParam();
    const QString problem = problemOf(withKeys(c.changes));
    // For "decode" cases only the presence of a message is checked, so the wording of decoding
    // errors can change without touching the table.
    if (c.expected == QLatin1String("decode"))
        EXPECT_FALSE(problem.isEmpty());
    else
        EXPECT_EQ(problem, c.expected) << c.name;
}

// The apiVersion rows show a numeric reading: "+1" and "01" pass as 1, while "1.0" and " 1" are
// refused and quoted unchanged, hence the two spaces in one expected message. "emptyNameFirst"
// breaks two rules at once and pins their order, name before id. A name of two spaces passes
// because it is not empty. A pre-release may be "beta1" but not the dotted "beta.1".
INSTANTIATE_TEST_SUITE_P(
    Rules, ManifestValidationTest,
    ::testing::Values(
        ValidationCase{"numberApiVersion", {{"apiVersion", 1}}, "decode"},
        ValidationCase{"decimalApiVersion", {{"apiVersion", "1.0"}}, "Unsupported API version: 1.0"},
        ValidationCase{"emptyApiVersion", {{"apiVersion", ""}}, "Unsupported API version: "},
        ValidationCase{"plusOne", {{"apiVersion", "+1"}}, ""},
        ValidationCase{"leadingZero", {{"apiVersion", "01"}}, ""},
        ValidationCase{"spaceBeforeOne", {{"apiVersion", " 1"}}, "Unsupported API version:  1"},
        ValidationCase{"oneLabel", {{"id", "sample"}}, "Invalid plugin identifier format"},
        ValidationCase{"capital", {{"id", "Com.example.x"}}, "Invalid plugin identifier format"},
        ValidationCase{"hyphen", {{"id", "com.example.my-plugin"}}, ""},
        ValidationCase{"twoPartVersion", {{"version", "1.2"}}, "Invalid version format (expected semver)"},
        ValidationCase{"buildMetadata", {{"version", "1.2.3+4"}}, "Invalid version format (expected semver)"},
        ValidationCase{"preRelease", {{"version", "1.2.3-beta1"}}, ""},
        ValidationCase{"dottedPreRelease", {{"version", "1.2.3-beta.1"}}, "Invalid version format (expected semver)"},
        ValidationCase{"emptyNameFirst", {{"name", ""}, {"id", ""}}, "Plugin name is required"},
        ValidationCase{"emptyId", {{"id", ""}}, "Plugin identifier is required"},
        ValidationCase{"spacesAreAName", {{"name", "  "}}, ""},
        ValidationCase{"upperCaseJs", {{"main", "main.JS"}}, "Main file must be a .js file"},
        ValidationCase{"numberVersion", {{"version", 1}}, "decode"},
        ValidationCase{"permissionsNotArray", {{"permissions", "network"}}, "decode"},
        ValidationCase{"permissionNotText", {{"permissions", QJsonArray{1}}}, "decode"},
        ValidationCase{"providerWithoutScheme",
                       {{"contributes", QJsonObject{{"providers", QJsonArray{QJsonObject{{"id", "p"}, {"name", "P"}}}}}}},
                       "decode"},
        ValidationCase{"commandTitleNumber",
                       {{"contributes", QJsonObject{{"commands", QJsonArray{QJsonObject{{"id", "c"}, {"title", 3}}}}}}},
                       "decode"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

// The four default keys are enough to decode. A missing activationEvents list becomes one `always`
// event rather than an empty list, while missing contributions stay an empty optional.
TEST(PluginManifestTest, AMinimalManifestTakesTheDefaults)
{
    const PluginManifest manifest = PluginManifest::decode(withKeys({}));
    EXPECT_EQ(manifest.apiVersion, "1");
    EXPECT_TRUE(manifest.permissions.isEmpty());
    ASSERT_EQ(manifest.activationEvents.size(), 1);
    EXPECT_EQ(manifest.activationEvents.first().kind, ActivationEvent::Kind::always);
    EXPECT_FALSE(manifest.contributes.has_value());
}

TEST(PluginManifestTest, UnknownPermissionsAreDroppedAndDuplicatesKept)
{
    // An unknown name does not fail decoding, unlike a non-text entry. Here three entries become
    // two: "teleport" goes, and both "network" entries stay in order.
    const PluginManifest manifest
        = PluginManifest::decode(withKeys({{"permissions", QJsonArray{"network", "teleport", "network"}}}));
    EXPECT_EQ(manifest.permissions, (QList<Permission>{Permission::network, Permission::network}));
}

TEST(PluginManifestTest, MalformedInputIsRefusedWithAMessage)
{
    // The brackets balance, so this is well-formed JSON 10000 levels deep; it must end in a
    // PluginManifestError and not in exhausted stack. The plain "[]" beside it covers a root that
    // is not an object.
    const QByteArray nested = QByteArray(10000, '[') + QByteArray(10000, ']');
    for (const QByteArray& input : {QByteArray("not json"), QByteArray("[]"), nested, QByteArray("{\"name\": 1}"),
                                    withKeys({}, {"main"})}) {
        // Cuts the failure text to 40 bytes, as the nested input alone is 20000 bytes long.
        EXPECT_FALSE(problemOf(input).isEmpty()) << input.left(40).constData();
    }
}

TEST(PluginManifestTest, EncodingWritesBackWhatWasDecoded)
{
    // "onCommand:a:b" has a second colon that must stay in the pattern, and "onFileOpen:" has an
    // empty pattern, which is written back as "*".
    const QByteArray json = withKeys({{"permissions", QJsonArray{"shell"}},
                                      {"activationEvents", QJsonArray{"onCommand:a:b", "onFileOpen:"}},
                                      {"contributes", QJsonObject{{"commands", QJsonArray{QJsonObject{{"id", "c"}, {"title", "C"}}}}}}});
    const PluginManifest manifest = PluginManifest::decode(json);
    const QJsonObject encoded = manifest.encode();
    EXPECT_EQ(encoded.value("activationEvents").toArray(), (QJsonArray{"onCommand:a:b", "onFileOpen:*"}));
    // Compares two encoded forms and not the original text, since encoding may normalise, as with
    // "onFileOpen:*". A second round must change nothing more.
    EXPECT_EQ(PluginManifest::decode(QJsonDocument(encoded).toJson()).encode(), encoded);
}

// --- loading from a folder ---

struct LoadCase
{
    const char* name;
    // Goes unchanged into the manifest's "main" key; `expected` is then the exact message, or
    // empty when loading succeeds.
    QString main;
    QString expected;
};

class ManifestLoadTest : public ::testing::TestWithParam<LoadCase>
{
protected:
    test::TempDir dir;
};

TEST_P(ManifestLoadTest, MainMustNameAFileInsideTheFolder)
{
    const LoadCase& c = GetParam();
    // This file really exists, so "../outside.js" and link.js can be refused only for leading out
    // of the plug-in folder, not for a missing target.
    dir.file("outside.js", "1");
    dir.file("plugin/main.js", "1");
    dir.file("plugin/lib/entry.js", "1");
    dir.symlink(dir("outside.js"), "plugin/link.js");
    // Together with link.js this shows that links are judged by where they lead: one ending inside
    // the folder is accepted.
    dir.symlink(dir("plugin/main.js"), "plugin/inner-link.js");
    // A folder whose name ends in .js passes the suffix rule, so the refusal has to come from the
    // check that "main" is a file.
    dir.mkdir("plugin/folder.js");
    dir.file("plugin/manifest.json", withKeys({{"main", c.main}}));
    // Stays empty unless load() throws, which is how the accepted rows are recognised.
    QString problem;
    try {
        PluginManifest::load(dir("plugin"));
    } catch (const PluginManifestError& error) {
        problem = error.errorDescription();
    }
    EXPECT_EQ(problem, c.expected) << c.name;
}

// Missing files, folders and paths that leave the plug-in all give the same "not found" message,
// with "main" quoted as written.
INSTANTIATE_TEST_SUITE_P(
    Mains, ManifestLoadTest,
    ::testing::Values(LoadCase{"plain", "main.js", ""}, LoadCase{"subfolder", "lib/entry.js", ""},
                      LoadCase{"missingSubfolderFile", "lib/none.js", "Main file not found: lib/none.js"},
                      LoadCase{"dotDot", "../outside.js", "Main file not found: ../outside.js"},
                      LoadCase{"absolute", "/etc/hosts.js", "Main file not found: /etc/hosts.js"},
                      LoadCase{"linkOut", "link.js", "Main file not found: link.js"},
                      LoadCase{"linkInside", "inner-link.js", ""},
                      LoadCase{"folder", "folder.js", "Main file not found: folder.js"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(PluginManifestTest, AFolderWithoutManifestSaysSo)
{
    test::TempDir dir;
    dir.mkdir("plugin");
    try {
        PluginManifest::load(dir("plugin"));
        // Reached only when load() returns normally; without it the test would pass though nothing
        // was thrown.
        FAIL() << "loaded";
    } catch (const PluginManifestError& error) {
        EXPECT_EQ(error.errorDescription(), "manifest.json not found");
    }
}

// --- activation events ---

struct EventCase
{
    const char* name;
    QString text;
    // The event held against the parsed text. For the fallback rows it is deliberately of an
    // unrelated kind, so that only an event matching everything gives true.
    PluginEvent event;
    bool matches;
};

class ActivationEventTest : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(ActivationEventTest, MatchesAsItsPatternSays)
{
    const EventCase& c = GetParam();
    EXPECT_EQ(ActivationEvent::parse(c.text).matches(c.event), c.matches) << c.name;
}

// Text of no known kind falls back to matching everything: "onstartup", "" and ":::" all do,
// whereas "onStartup" refuses a command. ":onStartup" is still read as onStartup, so a leading
// colon is skipped. File patterns respect case and are not tied to the ends of the path: "report"
// is found in "/annual-report.pdf", and "a*b" matches the "ab" inside "/xaby".
INSTANTIATE_TEST_SUITE_P(
    Events, ActivationEventTest,
    ::testing::Values(EventCase{"extension", "onFileOpen:*.md", PluginEvent::fileOpen("/a/notes.md"), true},
                      EventCase{"extensionCase", "onFileOpen:*.md", PluginEvent::fileOpen("/a/notes.MD"), false},
                      EventCase{"folderIsNotFile", "onFileOpen:*.md", PluginEvent::directoryOpen("/a/x.md"), false},
                      EventCase{"substring", "onFileOpen:report", PluginEvent::fileOpen("/annual-report.pdf"), true},
                      EventCase{"noPattern", "onFileOpen:", PluginEvent::fileOpen("/x"), true},
                      EventCase{"star", "onFileOpen:*", PluginEvent::fileOpen("/x"), true},
                      EventCase{"starsAlone", "onFileOpen:**", PluginEvent::fileOpen("/x"), true},
                      EventCase{"innerStar", "onFileOpen:a*b", PluginEvent::fileOpen("/xaby"), true},
                      EventCase{"twoExtensions", "onFileOpen:*.tar.gz", PluginEvent::fileOpen("/x.tar.gz"), true},
                      EventCase{"lowerStartup", "onstartup", PluginEvent::command("x"), true},
                      EventCase{"startup", "onStartup", PluginEvent::command("x"), false},
                      EventCase{"command", "onCommand:a:b", PluginEvent::command("a:b"), true},
                      EventCase{"empty", "", PluginEvent::contextMenu(), true},
                      EventCase{"colons", ":::", PluginEvent::startup(), true},
                      EventCase{"leadingColon", ":onStartup", PluginEvent::command("x"), false},
                      EventCase{"provider", "onProvider:demo", PluginEvent::providerRequest("demo"), true}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// Uses texts already in their normal form; "onFileOpen:" would fail here, because it comes back
// with a star.
TEST(PluginManifestTest, ParsedEventsWriteBackUnchanged)
{
    for (const QString& text : {"onCommand:a:b", "onFileOpen:*.md", "onProvider:x", "*", "onStartup", "onContextMenu"})
        EXPECT_EQ(ActivationEvent::parse(text).stringValue(), text);
}

}  // namespace
