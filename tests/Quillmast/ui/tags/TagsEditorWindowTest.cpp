/*
 * Checks the tags editor against real files in a temporary folder: what it shows for one or
 * several files, how typing, toggling and pasting change its tokens, and what it writes. A typical
 * case prepares tagged files, opens an editor, waits until it has read them, plays the user's
 * actions and looks at the tokens or at the files again. Files are compared both as tags and as
 * raw stored bytes, which tells a file left alone from one rewritten with equal tags. Known tag
 * names are shared by the whole process, so the fixture takes back the ones a case added.
 */
#include "Quillmast/ui/tags/TagsEditorWindow.h"

#include "Quillmast/ui/tags/TagColorButton.h"
#include "Quillmast/ui/tags/TagTokenField.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/plist/PropertyList.h"
#include "TessalCore/tags/FinderTagColors.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Entries = QList<FileItem::TagEntry>;
using Toggle = TagEditSession::Toggle;

// The stored attribute as it is, so a rewrite shows even within one clock tick.
std::optional<QByteArray> rawTags(const QString& path)
{
    return ExtendedAttributes(path, ExtendedAttributes::Links::noFollow).value(FileItem::userTagsXattr);
}

// Tags stored with their colours written "06": read the same, but never
// written so by the application, so any rewrite changes the stored bytes.
void writeMarked(const QList<FileItem::TagEntry>& entries, const QString& path)
{
    // An entry {"Red", 6} becomes the name, a line break and "06"; {"Work", 0} becomes "Work", a
    // line break and "00".
    QStringList texts;
    for (const FileItem::TagEntry& entry : entries)
        texts.append(entry.name + QStringLiteral("\n0") + QString::number(entry.colorIndex));
    ExtendedAttributes(path, ExtendedAttributes::Links::noFollow)
        .setValue(FileItem::userTagsXattr, PropertyList::binaryFromStrings(texts));
}

// Holds the files, the names known beforehand and the outcome of applying. An editor from
// editorFor() writes into these members, so it must not outlive the fixture; the tests keep it as
// a local.
class TagsEditorWindowTest : public ::testing::Test
{
protected:
    // The tags a case reads or writes stay known to the process and would
    // be offered to the next case's typing.
    ~TagsEditorWindowTest() override
    {
        // The names known now, less those known at the start, are the ones this case brought in;
        // older names stay known.
        const QStringList known = FinderTagColors::knownNames();
        FinderTagColors::forget(QSet<QString>(known.begin(), known.end()) - m_knownBefore);
    }

    // Makes one file for each element and returns the paths in the same order, so index i means
    // the same file throughout a case. An empty element leaves a newly made file without any tag
    // attribute.
    QStringList files(const QList<Entries>& tags)
    {
        QStringList paths;
        for (qsizetype i = 0; i < tags.size(); ++i) {
            // Index 0 gives "a.txt", 1 gives "b.txt"; the names stay letters for up to 26 files.
            // Some tests rely on "a.txt" being the first.
            const QString path = m_dir.path() + QStringLiteral("/%1.txt").arg(QChar(char16_t(u'a' + i)));
            // Opening for writing creates the file, and the temporary QFile closes it again at the
            // end of the statement, before the tags are set.
            QFile(path).open(QIODevice::WriteOnly);
            if (!tags.at(i).isEmpty())
                writeMarked(tags.at(i), path);
            paths.append(path);
        }
        return paths;
    }

    // An editor that writes through FinderTags, as the window's commands do.
    std::unique_ptr<TagsEditorWindow> editorFor(const QStringList& paths)
    {
        auto editor = std::make_unique<TagsEditorWindow>(
            paths, [this](const QStringList& chosen, FinderTags::Transform transform) {
                // Counts calls, not files: one Apply over three files adds one.
                ++m_applied;
                m_failure = FinderTags::apply(chosen, transform).failure;
            });
        editor->show();
        // The tags arrive after show(), and until then the controls are disabled, so actions
        // played earlier would be lost. EXPECT is used because gtest's ASSERT macros cannot stand
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&editor] { return editor->hasReadTags(); }));
        return editor;
    }

    // Sends the text key by key, so a comma in it finishes a token just as it does for a user.
    static void type(TagsEditorWindow& editor, const QString& text)
    {
        editor.tokenField()->editor()->setFocus();
        QTest::keyClicks(editor.tokenField()->editor(), text);
    }

    static void removeToken(TagsEditorWindow& editor, const QString& tag)
    {
        // Tokens have no lookup by name here, so the button is found by its tooltip, "Remove " and
        // the tag. Hidden buttons are passed over, and a tag without a visible token fails the
        // test.
        for (QToolButton* remove : editor.tokenField()->findChildren<QToolButton*>()) {
            if (remove->isVisible() && remove->toolTip() == QStringLiteral("Remove ") + tag) {
                remove->click();
                // Leaves at once, since the click may change the very children this loop walks
                // through.
                return;
            }
        }
        ADD_FAILURE() << "no token " << tag.toStdString();
    }

    // Meant for tags that have a colour button, such as "Red"; a custom tag such as "Work" has no
    // toggle to ask.
    static Toggle state(const TagsEditorWindow& editor, const QString& tag)
    {
        return editor.colorButton(tag)->triState();
    }

    // Kept as a member so that begin() and end() below come from the same list; two calls to
    // knownNames() would give iterators into two different temporaries. It must stay declared
    // before m_knownBefore, which is built from it.
    const QStringList m_knownAtStart = FinderTagColors::knownNames();
    const QSet<QString> m_knownBefore{m_knownAtStart.begin(), m_knownAtStart.end()};
    test::TempDir m_dir;
    // Tests expect 1 after an Apply and 0 after a cancel or a plain Return.
    int m_applied = 0;
    // Overwritten by each Apply; empty means the last one reported no failure, or that there was
    // none yet.
    std::optional<PlatformError> m_failure;
};

// One editing scenario. The lists before, after and written run in parallel, with one element for
// each file.
struct EditCase
{
    const char* title;
    QList<Entries> before;
    // "click:Tag" a colour toggle, "type:text" into the field, "remove:Tag" a token's ×.
    QStringList actions;
    QList<Entries> after;
    // Which files were written.
    QList<bool> written;
};

class TagsEditorEditTest : public TagsEditorWindowTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(TagsEditorEditTest, ApplyWritesWhatTheTokensAndTogglesSay)
{
    const EditCase& c = GetParam();
    const QStringList paths = files(c.before);
    // Taken before the editor opens, so a write at any later point, even while reading, would
    // show.
    QList<std::optional<QByteArray>> before;
    for (const QString& path : paths)
        before.append(rawTags(path));
    const auto editor = editorFor(paths);

    for (const QString& action : c.actions) {
        // Splits at the first colon: "type:Review," gives "type" and "Review,". The argument runs
        // to the end of the string, so it may itself contain colons.
        const QString what = action.section(QLatin1Char(':'), 0, 0);
        const QString argument = action.section(QLatin1Char(':'), 1);
        if (what == "click")
            QTest::mouseClick(editor->colorButton(argument), Qt::LeftButton);
        else if (what == "type")
            type(*editor, argument);
        else
            removeToken(*editor, argument);
    }
    // Ctrl+Return applies, whereas a plain Return just finishes a token. Text still in the field
    // counts too: the "type:Red" case has no comma and still expects the tag.
    QTest::keyClick(editor->tokenField()->editor(), Qt::Key_Return, Qt::ControlModifier);

    EXPECT_EQ(m_applied, 1);
    EXPECT_FALSE(m_failure);
    EXPECT_FALSE(editor->isVisible());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(FileItem::readTagEntries(paths.at(i)), c.after.at(i)) << "file " << i;
        // Equal tags with changed bytes mean a needless rewrite. An untouched Blue stays stored
        // with "04", so its bytes compare equal and written is false.
        EXPECT_EQ(rawTags(paths.at(i)) != before.at(i), c.written.at(i)) << "file " << i;
    }
}

// The mixed cases start with Blue on the first of two files. One click turns the toggle on: only
// the second file is written, as the first has the tag already. A second click turns it off: only
// the first file changes, as the second never had it. Removing and retyping Trip leaves the mixed
// state as it was, so neither file is written. A new tag goes behind each file's own tags, whose
// order is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagsEditorEditTest,
    ::testing::Values(
        EditCase{"removingATokenRemovesTheTag",
                 {{{"Red", 6}, {"Work", 0}}},
                 {"remove:Work"},
                 {{{"Red", 6}}},
                 {true}},
        EditCase{
            "anUntouchedMixedTagStaysAsItWas", {{{"Blue", 4}}, {}}, {}, {{{"Blue", 4}}, {}}, {false, false}},
        EditCase{"aMixedToggleTurnedOnGoesOntoEveryFile",
                 {{{"Blue", 4}}, {}},
                 {"click:Blue"},
                 {{{"Blue", 4}}, {{"Blue", 4}}},
                 {false, true}},
        EditCase{"aMixedToggleClickedTwiceComesOffEveryFile",
                 {{{"Blue", 4}}, {}},
                 {"click:Blue", "click:Blue"},
                 {{}, {}},
                 {true, false}},
        EditCase{"aCommonToggleClickedOffComesOffEveryFile",
                 {{{"Green", 2}}, {{"Green", 2}}},
                 {"click:Green"},
                 {{}, {}},
                 {true, true}},
        EditCase{"aNewTagGoesAtTheEndOfEachFilesOwnList",
                 {{{"Work", 0}, {"Red", 3}}, {{"Trip", 0}}, {}},
                 {"type:Review,"},
                 {{{"Work", 0}, {"Red", 3}, {"Review", 0}}, {{"Trip", 0}, {"Review", 0}}, {{"Review", 0}}},
                 {true, true, true}},
        EditCase{"aRetypedMixedCustomTagIsNotForced",
                 {{{"Trip", 0}}, {}},
                 {"remove:Trip", "type:Trip,"},
                 {{{"Trip", 0}}, {}},
                 {false, false}},
        EditCase{"aTypedColourNameAddsTheColourTag", {{}}, {"type:Red"}, {{{"Red", 6}}}, {true}}));

// One display scenario: the tags of the files, text typed but not finished, and the state expected
// for each colour button.
struct ToggleCase
{
    const char* title;
    QList<Entries> before;
    QString typed;
    QList<Toggle> expected;  // Red, Orange, Yellow, Green, Blue, Purple, Gray
};

class TagsEditorToggleTest : public TagsEditorWindowTest, public ::testing::WithParamInterface<ToggleCase>
{
};

TEST_P(TagsEditorToggleTest, TogglesShowWhetherAllSomeOrNoneCarryTheTag)
{
    const ToggleCase& c = GetParam();
    const auto editor = editorFor(files(c.before));
    if (!c.typed.isEmpty())
        type(*editor, c.typed);

    QList<Toggle> shown;
    // The buttons are compared by position, so colorButtons() has to return them in the order the
    // expected list uses.
    for (const TagColorButton* button : editor->colorButtons())
        shown.append(button->triState());
    EXPECT_EQ(shown, c.expected);
}

constexpr Toggle off = Toggle::off;
constexpr Toggle on = Toggle::on;
constexpr Toggle mixed = Toggle::mixed;

// Blue on one of two files gives mixed in fifth place, while Green on both gives on in fourth.
// Work in the first case has no button and so changes nothing in the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagsEditorToggleTest,
    ::testing::Values(
        ToggleCase{"oneFile", {{{"Red", 6}, {"Work", 0}}}, {}, {on, off, off, off, off, off, off}},
        ToggleCase{"someFiles", {{{"Blue", 4}}, {}}, {}, {off, off, off, off, mixed, off, off}},
        ToggleCase{"everyFile", {{{"Green", 2}}, {{"Green", 2}}}, {}, {off, off, off, on, off, off, off}},
        // As soon as the text changes, before the token is finished.
        ToggleCase{"typedName", {{}}, "Purple", {off, off, off, off, off, on, off}}));

TEST_F(TagsEditorWindowTest, TheTitleAndHintNameWhatIsEdited)
{
    const QStringList paths = files({{}, {}});
    // A single file is called by its name; from two on, the title gives a count and the hint warns
    // that a removal reaches every item.
    const auto one = editorFor({paths.first()});
    EXPECT_EQ(one->titleLabel()->text(), "Tags for \u201Ca.txt\u201D");
    EXPECT_EQ(one->hintLabel()->text(), "Separate tags with commas or Return.");
    EXPECT_EQ(one->tokenField()->editor()->placeholderText(), "Add tags\u2026");

    const auto two = editorFor(paths);
    EXPECT_EQ(two->titleLabel()->text(), "Tags for 2 items");
    EXPECT_EQ(two->hintLabel()->text(),
              "Removing a tag removes it from every item; new tags are added to all.");

    // A long name gives way in its middle; the window keeps its width.
    const QString longName = m_dir.path() + "/" + QString(200, QLatin1Char('n')) + ".txt";
    // The name has 204 characters, enough to need shortening but below the 255 bytes that common
    // file systems allow.
    QFile(longName).open(QIODevice::WriteOnly);
    const auto shortened = editorFor({longName});
    const QString title = shortened->titleLabel()->text();
    // The start, the end with its extension and the ellipsis are checked separately, because where
    // exactly the cut falls depends on the font.
    EXPECT_TRUE(title.startsWith("Tags for \u201Cnnn")) << title.toStdString();
    EXPECT_TRUE(title.endsWith("n.txt\u201D")) << title.toStdString();
    EXPECT_TRUE(title.contains(QChar(0x2026))) << title.toStdString();
    EXPECT_LT(shortened->width(), 500);
}

TEST_F(TagsEditorWindowTest, TheFieldCompletesKnownTagsNotYetInIt)
{
    FinderTagColors::record("Work", 0);
    FinderTagColors::record("workshop", 0);
    FinderTagColors::record("Worn", 0);
    // Worn is already a token of this file, so it must be missing from the offers although it
    // matches the typed text.
    const auto editor = editorFor(files({{{"Worn", 0}}}));

    type(*editor, "wo");

    // Reads the offers from the completer's own model, so the popup need not be visible.
    const QStringList offered
        = qobject_cast<QStringListModel*>(editor->tokenField()->completer()->model())->stringList();
    EXPECT_TRUE(offered.contains("Work"));
    EXPECT_TRUE(offered.contains("workshop"));
    EXPECT_FALSE(offered.contains("Worn"));
    // Asking with "WO" must give the same list in the same order: case plays no part in the match.
    EXPECT_EQ(editor->completions("WO"), offered);
}

TEST_F(TagsEditorWindowTest, AChosenCompletionBecomesAToken)
{
    FinderTagColors::record("Trip84", 0);
    const auto editor = editorFor(files({{{"Red", 6}}}));
    type(*editor, "tr");
    // The keys below go to the popup itself, not to the line edit, so the test has to wait until
    // it is visible.
    QAbstractItemView* popup = editor->tokenField()->completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);

    // The typed text gives way to a finished token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->tokenField()->editor()->text().isEmpty(); }));
    // The chosen name replaces the typed "tr" and comes after the token the file already had.
    EXPECT_EQ(editor->currentTokens(), (QStringList{"Red", "Trip84"}));
}

TEST_F(TagsEditorWindowTest, APastedLineBreakSplitsTwoTags)
{
    const auto editor = editorFor(files({{}}));
    // A line edit holds a single line, so the break has to be turned into two tokens during the
    // paste.
    QApplication::clipboard()->setText("Alpha\nBeta");
    editor->tokenField()->editor()->setFocus();
    QTest::keyClick(editor->tokenField()->editor(), Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(editor->currentTokens(), (QStringList{"Alpha", "Beta"}));
    editor->applyButton()->click();
    EXPECT_EQ(FileItem::readTags(m_dir.path() + "/a.txt"), (QStringList{"Alpha", "Beta"}));
}

TEST_F(TagsEditorWindowTest, BackspaceInTheEmptyFieldRemovesTheLastToken)
{
    const auto editor = editorFor(files({{{"One", 0}, {"Two", 0}}}));
    editor->tokenField()->editor()->setFocus();
    // With no text before the cursor there is nothing to delete, so the key acts on the tokens
    // instead.
    QTest::keyClick(editor->tokenField()->editor(), Qt::Key_Backspace);
    EXPECT_EQ(editor->currentTokens(), QStringList{"One"});
}

TEST_F(TagsEditorWindowTest, CancelAndEscapeWriteNothing)
{
    for (const bool escape : {false, true}) {
        // Both rounds use the same "a.txt"; its tags are written afresh each time, so the second
        // does not depend on the first.
        const QStringList paths = files({{{"Red", 6}}});
        const auto editor = editorFor(paths);
        // Turns Red off first, so there is a pending change that cancelling has to drop.
        QTest::mouseClick(editor->colorButton("Red"), Qt::LeftButton);
        if (escape)
            QTest::keyClick(editor->tokenField()->editor(), Qt::Key_Escape);
        else
            editor->cancelButton()->click();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(editor->result(), QDialog::Rejected);
        EXPECT_EQ(m_applied, 0);
        EXPECT_EQ(FileItem::readTags(paths.first()), QStringList{"Red"});
    }
}

TEST_F(TagsEditorWindowTest, ReturnFinishesATokenWithoutApplying)
{
    const auto editor = editorFor(files({{}}));
    type(*editor, "Errand");
    QTest::keyClick(editor->tokenField()->editor(), Qt::Key_Return);
    EXPECT_EQ(m_applied, 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->tokenField()->editor()->text().isEmpty());
    EXPECT_EQ(editor->currentTokens(), QStringList{"Errand"});
}

TEST_F(TagsEditorWindowTest, ActsOnNothingUntilTheTagsAreReadAndThenShowsThem)
{
    const QStringList paths = files({{{"Red", 6}, {"Trip", 0}}});
    int applied = 0;
    // Built directly, because editorFor() would wait for the read and skip the state this test is
    // about.
    TagsEditorWindow editor(paths, [&](const QStringList&, FinderTags::Transform) { ++applied; });
    // The spy is connected before show(), so the signal cannot be missed.
    QSignalSpy read(&editor, &TagsEditorWindow::tagsRead);
    editor.show();

    // An Apply now would remove from the file every tag the field does not show yet.
    EXPECT_TRUE(editor.currentTokens().isEmpty());
    EXPECT_FALSE(editor.applyButton()->isEnabled());
    EXPECT_FALSE(editor.tokenField()->isEnabled());
    EXPECT_FALSE(editor.colorButton("Red")->isEnabled());
    // Sent to the window and not to the field, which is disabled at this point; the shortcut must
    // be refused as well as the button.
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(editor.isVisible());

    // Runs the event loop until the tags have arrived; from here on the controls are expected to
    // work.
    ASSERT_TRUE(read.wait());
    EXPECT_EQ(editor.currentTokens(), (QStringList{"Red", "Trip"}));
    EXPECT_EQ(state(editor, "Red"), Toggle::on);
    EXPECT_TRUE(editor.applyButton()->isEnabled());
    editor.applyButton()->click();
    EXPECT_EQ(applied, 1);
}

}  // namespace
