/*
 * Pins the built-in tips to a recorded list and checks how tip JSON is read and refused. Each
 * tip's title is compared as text and its other fields as one short digest, place by place, so an
 * edit, a swap or an extra tip fails. The parser is fed good JSON from a literal and faulty JSON
 * from a table of parameters, and the errors are compared word for word. A change to a tip or to a
 * message therefore needs a matching change here.
 */
#include "Quillmast/model/tips/TipsResource.h"

#include "Quillmast/model/tips/BuiltInTips.h"
#include "Quillmast/model/tips/TipsResourceError.h"

#include <QCryptographicHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// A tip's description, fallback keys, actions and category, as one digest.
QByteArray fingerprint(const Tip& tip)
{
    QStringList actions;
    for (KeyboardAction action : tip.actions)
        actions.append(toRaw(action));
    // The title is left out because the test compares it on its own. The sign in front tells a
    // missing shortcut from a present one: none gives “-”, Tab gives “=Tab”, and a shortcut that
    // is itself a minus gives “=-”.
    const QStringList fields{tip.description,
                             tip.shortcut ? QStringLiteral("=") + *tip.shortcut : QStringLiteral("-"),
                             actions.join(QLatin1Char(',')), toRaw(tip.category)};
    // The control character between the fields keeps text from sliding from one to the next:
    // without it, “ab” and “c” would hash like “a” and “bc”. Of the 64 hex digits of SHA-256 the
    // first 16 are kept, which is 64 bits.
    return QCryptographicHash::hash(fields.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .left(16);
}

struct RecordedTip
{
    // Read as UTF-8, because the titles are not all ASCII; “Folders on Top — or Not” has a long
    // dash.
    const char* title;
    const char* fingerprint;
};

// Every tip as it was when the tips became data, in its place.
const RecordedTip recorded[] = {
    {"Dual-Pane Power", "58f70093cd057bb6"},
    {"Vim-Style Navigation", "855c97049bb77de8"},
    {"Jump to Top or Bottom", "730f502b8571feef"},
    {"Breadcrumb Navigation", "061950a1ecb499d1"},
    {"Go to Any Path", "87b353af3bcc21d8"},
    {"Sync Browsing", "a89594e46a0e70cd"},
    {"Mirror the Other Pane", "4fdf1d7894f53067"},
    {"Swap Panes", "443220a777009f77"},
    {"Three-Finger Swipe", "57d907bbd0283736"},
    {"Focus the Sidebar", "30b37ca7a395862d"},
    {"See Where Focus Can Go", "1ca6ce7fbc0ddc78"},
    {"Classic F-Key Operations", "e92ba07ad9b07d09"},
    {"Ctrl-Key Alternatives", "abdcc7f5c7ff39b2"},
    {"View and Edit", "9ced14f51f601f4f"},
    {"Quick Rename", "cfda20d65271e0aa"},
    {"Batch Rename", "85c5b9dbbf9e8334"},
    {"Selection Made Easy", "dc6abb37ed8ab7bd"},
    {"Visual Selection Mode", "c4579d60efa7b50b"},
    {"Clipboard Operations", "cd3522716ac31717"},
    {"Create New Files", "304bc3f14ecee965"},
    {"App Deleter", "5a3328915147d569"},
    {"Empty Trash and Put Back", "79078d59949c6c25"},
    {"Set Permissions", "39f964db9cc60cf7"},
    {"Compress and Extract Anywhere", "f8cc8a2955eca8aa"},
    {"Copy Name or Path", "250e6d70f4d9ad4c"},
    {"Quick Filter", "57e6183d889bc79e"},
    {"Navigate Filter Matches", "4af66c17e2fa3898"},
    {"Quick Search", "ba384e7556a513c7"},
    {"Quick Open", "a1d3e6e2550d8e8a"},
    {"Full Search", "75e68fea33bb88f5"},
    {"Search with Regular Expressions", "0bf73bee59b90def"},
    {"Search Inside Archives", "0c29839bc8c30b49"},
    {"SFTP Connection", "04da9b9c05d24336"},
    {"Cloud Storage", "aa76d43bff53a3a2"},
    {"Network Shares", "ad975283c4843ad2"},
    {"WebDAV Support", "962af50e41cdd92b"},
    {"Create Share Links", "5a2ddf211f7bf2c7"},
    {"Git Status at a Glance", "47a773c489eb6520"},
    {"Git Branch Display", "927c0c9c5d7050ab"},
    {"Git Context Actions", "2b2bbff88aff3c5e"},
    {"Git Status Panel", "6610b380b3347b05"},
    {"Built-in Terminal", "15b83036e35c98f3"},
    {"Bidirectional Sync", "c3d56799cc713bb1"},
    {"Resize Terminal", "898974f079c0ee7d"},
    {"Terminal Font Size", "b2d13dcbe0418cda"},
    {"Follow Your External Terminal", "89653d8edf04149f"},
    {"Terminal on a Server", "bfed9beb4ffe2bfa"},
    {"Select Text in Any Terminal Program", "fde7f003698899f0"},
    {"Toggle Sidebar", "eec9b7b499fff1f0"},
    {"Preview Panel", "e17fc170706f880f"},
    {"Hex View for Binary Files", "1792d26959c3fab7"},
    {"Quick Look", "0f2545a5f005c803"},
    {"Activity View", "c504dd0865074000"},
    {"Custom Columns", "9850c4c9ed1a3553"},
    {"Four View Modes", "c3fbb01b2d71ea82"},
    {"Flat View", "a831bb8df83049df"},
    {"Stack Your Panes", "bc9e0d2e01f4d3e4"},
    {"Toggle Hidden Files", "f8c8df18fa2feabc"},
    {"Retro Column View Experience", "088fcf491c26da07"},
    {"Tabs for Organization", "712190cac9f8f99c"},
    {"Bookmarks", "96a98f93679a90bf"},
    {"Workspaces", "8d163dcdeedc3f0c"},
    {"Dropstack", "7d0dbcf1d9eead21"},
    {"Folder Sync", "ddd5e933e32b0013"},
    {"Compare Files", "4bfdea2af720c8ba"},
    {"Disk Usage Analyzer", "c0a798eacde84678"},
    {"Process Viewer", "b954de5ecb030fb2"},
    {"Browse Archives", "5d1b5b010480e5bc"},
    {"Extract to Other Pane", "ae0cc926f86c1efb"},
    {"Encrypted Archives", "d02f6548425cb483"},
    {"Page Navigation", "8c6d0a7a0994f679"},
    {"File Information", "14ade16a6eb20ae3"},
    {"Open with Default App", "15dd4fd01ead8378"},
    {"Admin Operations", "ce8b82b17bcafb9a"},
    {"Jump to Visible Screen Edges", "8c75c787e3c3c039"},
    {"Scroll Cursor into View", "3e9f6055e6f8d857"},
    {"Scroll Without Moving Cursor", "22ee2a9ec7793026"},
    {"Customize Keyboard Shortcuts", "df0efee5bc065a23"},
    {"Keyboard Presets", "9ab98bc1474b877b"},
    {"Chord Shortcuts", "4ec412a0f98feb3c"},
    {"Type-Ahead Search Setting", "546d8cb22f83865d"},
    {"Light or Dark, Your Call", "18873df1fb73ccf0"},
    {"Make Themes Your Own", "052eadc0f996132a"},
    {"Cobalt Commander Theme", "2787ffdfd871e2f9"},
    {"Retro Effects", "9acaa5c148165c4c"},
    {"Highlight the Active Pane", "0670fd72062ff111"},
    {"Folders on Top — or Not", "b5fc56ed8f782e7f"},
    {"Folder Sizes", "707960527e0c1c2f"},
    {"Sidebar, Your Way", "5ca209bd9a4a34f6"},
    {"Default File Manager", "62e73591bfc68b96"},
    {"Admin Mode Controls", "5e30ef71c0f97cfc"},
    {"Pause Mid-Transfer", "bcd6525c4f247c6d"},
    {"Slow Down a Transfer", "6b70b60c22e2bfdc"},
    {"Servers from Your SSH Config", "be206383799ba98a"},
    {"Size Bars", "6ad5ae9637a09ce4"},
    {"Folder Sizes on Demand", "971828fbcd8fbe41"},
    {"Merge Single Lines", "fb3e50c2e8323e36"},
    {"Garbled Names on an FTP Server?", "c06a83fdf5a32ce6"},
    {"Select by Pattern", "523b77ec7672d13e"},
    {"Deselect Everything", "db5818d6080bfae6"},
    {"Duplicate in Place", "447b399992032d77"},
    {"New Folder with Selection", "03161b59230a326b"},
    {"Copy Under a New Name", "723a87c5bdd334c3"},
    {"Aliases and Symlinks", "5f1d3d909c69f6e2"},
    {"Archives Your Way", "1648898c2c7a68b4"},
    {"Answer Dialogs with One Key", "821d8d198a6401d9"},
    {"Colour Tags", "561f0c537d500c63"},
    {"More Ways to Sort", "501f19c647f18d2b"},
    {"Group By", "183b970d36b89e30"},
    {"Make It the Default", "73c9ea98df344842"},
    {"Cycle Through Themes", "ced33a60f8543896"},
    {"Decide Once for Conflicts", "47e4d9b8f27f6397"},
    {"Merge Folders", "5e451905a68e4548"},
    {"Resume Big Copies", "651d5b18e9352b5b"},
    {"Retry Automatically", "5cc8d566c1144974"},
    {"One Transfer at a Time", "0501b207eb71c9c5"},
    {"Separate Upload and Download Limits", "04d4660a00829e8b"},
    {"Organise Your Servers", "47ec32fa96d78926"},
    {"Pair a Server with a Local Folder", "ea543407ff713d8d"},
    {"Copy a File's Web Address", "6a622e677622242b"},
    {"Your Terminal, Your Choice", "aa3e8087528b1fb9"},
    {"Your Favourite Diff Tool", "f37a5dd5897289df"},
    {"Safer Drag and Drop", "e0a0cd14dd669f60"},
    {"Right-Click to Select", "4771ca95e22ca7cb"},
    {"Search Your Settings", "c49e987f0a92d50f"},
    {"Type a Server Address", "86c3e5710af0c2cb"},
    {"Copy Straight Between Servers", "175a524212afc0d7"},
    {"Bigger List Text", "659143a6a0aa1241"},
    {"Back and Forward with Your Mouse", "979c0931198d4a04"},
    {"Search Inside Office Documents", "c9e0f0cc261ca483"},
    {"Server Tabs Come Back", "ad16d50422b95b24"},
    {"Browse GitHub in a Pane", "9be537b8e85cd4e1"},
    {"Light Terminal Colours", "d822940507365e95"},
    {"Keep It Running", "b8dfd13133f7c09a"},
    {"Show It from Any App", "0d76752cc1d258c5"},
    {"Delete Without the Trash", "e9f44d999ae951ab"},
    {"Paste Asks Before Replacing", "dbe124e19f10575f"},
    {"Edit Several Files at Once", "3a21b03f8f9896b1"},
    {"Rearrange Your Tabs", "41829749409a5b1c"},
    {"Quick Open Looks in Subfolders", "3cdb6252a14a323e"},
    {"Servers Reconnect by Themselves", "242fbc61b64af01c"},
    {"AWS SSO for S3", "ca18e7dc9909de47"},
    {"Pause a Big Copy", "e6679c2123ad4386"},
    {"Web-Friendly File Names", "2eeaa3758d9e43ad"},
    {"Ledger Commander Keys", "1b3f3dce39b90142"},
};

// A tip that is changed on purpose needs its new digest in the table, and a new tip needs an entry
// at the same place as in the list.
TEST(BuiltInTipsTest, EveryTipIsTheOneRecordedInItsPlace)
{
    const QList<Tip>& tips = allTips();
    // Stops here when the counts differ: the loop runs over the tips and would read past the end
    // of the table if the list were longer. The cast gives both sides the same signed type.
    ASSERT_EQ(tips.size(), qsizetype(std::size(recorded)));
    for (qsizetype index = 0; index < tips.size(); ++index) {
        // Swapping tips 3 and 4 would fail here at both places, and the titles tell which tips
        // moved. Messages count from 1, as the parser's errors do.
        EXPECT_EQ(tips[index].title, QString::fromUtf8(recorded[index].title)) << "tip " << index + 1;
        EXPECT_EQ(fingerprint(tips[index]), QByteArray(recorded[index].fingerprint))
            << "tip " << index + 1 << ": " << tips[index].title.toStdString();
    }
}

TEST(BuiltInTipsTest, TheResourceReadsWithoutError)
{
    // Calls read() on the resource directly, so a fault in it comes up here as an exception, and
    // the count must agree with what allTips() gives.
    EXPECT_EQ(TipsResource::read(TipsResource::builtInPath).size(), allTips().size());
}

TEST(TipsResourceTest, ReadsEachFieldOfATip)
{
    // The first tip fills in all the fields, the second leaves out shortcut and actions, which are
    // optional. Its empty description is accepted, while an empty title is a fault in the table
    // below.
    const QList<Tip> tips = TipsResource::parse(R"([
        {"title": "One", "description": "Press {shortcut}.", "shortcut": "Tab",
         "actions": ["switch_pane", "go_to"], "category": "Views & Panels"},
        {"title": "Two", "description": "", "category": "Git"}
    ])",
                                                QStringLiteral("tips.json"));
    ASSERT_EQ(tips.size(), 2);
    EXPECT_EQ(tips[0].title, QStringLiteral("One"));
    // The placeholder comes back as written: parse() does not put the fallback keys into the text.
    EXPECT_EQ(tips[0].description, QStringLiteral("Press {shortcut}."));
    EXPECT_EQ(tips[0].shortcut, QStringLiteral("Tab"));
    // Names in the JSON are turned into enumerators and keep their order: switch_pane first, then
    // go_to.
    EXPECT_EQ(tips[0].actions, (QList<KeyboardAction>{KeyboardAction::switchPane, KeyboardAction::goTo}));
    EXPECT_EQ(tips[0].category, TipCategory::views);
    // A missing shortcut stays unset and does not turn into an empty string; missing actions give
    // an empty list.
    EXPECT_EQ(tips[1].shortcut, std::nullopt);
    EXPECT_TRUE(tips[1].actions.isEmpty());
    EXPECT_EQ(tips[1].category, TipCategory::git);
}

struct FaultCase
{
    // Ends up in the test's name, so it may hold only letters, digits and underscores and must
    // differ from the other cases.
    const char* name;
    const char* json;
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FaultCase. Without it a failure would print the struct's bytes, which are mere pointers.
void PrintTo(const FaultCase& fault, std::ostream* os)
{
    *os << fault.name;
}

class TipsResourceFaultTest : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(TipsResourceFaultTest, IsAClearErrorNamingTheResourceAndTheTip)
{
    try {
        // The name is handed over beside the text and serves to label the error; subject() must
        // give it back unchanged.
        TipsResource::parse(GetParam().json, QStringLiteral(":/tips/test.json"));
        // Reached only when parse() accepts the text. An exception of another type passes the
        // catch below and fails the test through GoogleTest.
        FAIL() << "read without error";
    } catch (const TipsResourceError& error) {
        EXPECT_EQ(error.subject(), QStringLiteral(":/tips/test.json"));
        EXPECT_EQ(error.problem(), QString::fromUtf8(GetParam().problem));
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The tips in “:/tips/test.json” cannot be read. ")
                      + QString::fromUtf8(GetParam().problem));
    }
}

// Puts a good tip in front, so the faulty one is the second and its errors must say “Tip 2”; a
// parser that counted from 0 would fail. The pieces are joined as adjacent string literals, so the
// argument has to be a literal too.
#define QM_TIP(fields) "[{\"title\": \"Ok\", \"description\": \"\", \"category\": \"Git\"}, {" fields "}]"

// The cut text is 11 bytes long, so its error lies at the very end: two brackets, seven bytes for
// the quoted name, a colon and a space. An empty list is refused like an object, “git” is unknown
// where “Git” is read, a null shortcut is not the same as none, and an unknown field is an error,
// so a misspelt name does not pass unnoticed. One placeholder needs a shortcut; two are refused
// even with one. The last argument ends each test's name with its case's name.
INSTANTIATE_TEST_SUITE_P(
    Faults, TipsResourceFaultTest,
    ::testing::Values(
        FaultCase{"Empty", "", "It is not JSON: illegal value at byte 0."},
        FaultCase{"Cut", "[{\"title\": ", "It is not JSON: unterminated object at byte 11."},
        FaultCase{"AnObject", "{}", "It is not a list of tips."},
        FaultCase{"NoTips", "[]", "It is not a list of tips."},
        FaultCase{"NotAnObject", "[\"tip\"]", "Tip 1 is not an object."},
        FaultCase{"NoTitle", QM_TIP("\"description\": \"\", \"category\": \"Git\""),
                  "Tip 2 needs a text “title”."},
        FaultCase{"EmptyTitle", QM_TIP("\"title\": \"\", \"description\": \"\", \"category\": \"Git\""),
                  "Tip 2 has an empty title."},
        FaultCase{"NumberDescription", QM_TIP("\"title\": \"T\", \"description\": 7, \"category\": \"Git\""),
                  "Tip 2 needs a text “description”."},
        FaultCase{
            "NullShortcut",
            QM_TIP("\"title\": \"T\", \"description\": \"\", \"shortcut\": null, \"category\": \"Git\""),
            "Tip 2 needs a text “shortcut”."},
        FaultCase{"UnknownCategory", QM_TIP("\"title\": \"T\", \"description\": \"\", \"category\": \"git\""),
                  "Tip 2 has an unknown category “git”."},
        FaultCase{
            "UnknownAction",
            QM_TIP("\"title\": \"T\", \"description\": \"\", \"actions\": [\"fly\"], \"category\": \"Git\""),
            "Tip 2 names an unknown action “fly”."},
        FaultCase{
            "ActionsNotAList",
            QM_TIP("\"title\": \"T\", \"description\": \"\", \"actions\": \"go_to\", \"category\": \"Git\""),
            "Tip 2 needs a list of action names in “actions”."},
        FaultCase{
            "UnknownField",
            QM_TIP("\"title\": \"T\", \"description\": \"\", \"shortcuts\": \"Tab\", \"category\": \"Git\""),
            "Tip 2 has an unknown field “shortcuts”."},
        FaultCase{"PlaceholderWithoutKeys",
                  QM_TIP("\"title\": \"T\", \"description\": \"Press {shortcut}.\", \"category\": \"Git\""),
                  "Tip 2 needs one placeholder at most, and fallback keys for it."},
        FaultCase{
            "TwoPlaceholders",
            QM_TIP("\"title\": \"T\", \"description\": \"{shortcut} {shortcut}\", \"shortcut\": \"Tab\", "
                   "\"category\": \"Git\""),
            "Tip 2 needs one placeholder at most, and fallback keys for it."}),
    [](const auto& info) { return std::string(info.param.name); });

#undef QM_TIP

TEST(TipsResourceTest, AMissingResourceIsAClearError)
{
    try {
        TipsResource::read(QStringLiteral(":/tips/Missing.json"));
        FAIL() << "read without error";
    } catch (const TipsResourceError& error) {
        // Same opening as for faulty JSON; only the last sentence tells that there was nothing to
        // read.
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The tips in “:/tips/Missing.json” cannot be read. It is missing."));
    }
}

}  // namespace
