/*
 * Runs the tag commands through the command registry and reads the resulting tags back from real
 * files in the fixture's home folder. The fixture class gives TagCommands a scripted prompter and
 * a callback that records the paths meant for the tag editor, and puts a TagChangeReload on the
 * same notification center. A toggle thus goes from registry to files to change notice, and the
 * tests wait for that notice before they look. The later tests ask TagChangeReload directly
 * whether a list of changed paths affects a pane.
 */
#include "Quillmast/model/items/TagCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/items/TagChangeReload.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Entries = QList<FileItem::TagEntry>;

// Goes straight to the file, past the commands, so that a test starts from known tags. A name
// without a colour index is stored with 0, and an empty list writes no entries.
void writeTags(const QString& path, const QStringList& names)
{
    Entries entries;
    for (const QString& name : names)
        entries.append({name, FinderTags::colorIndex(name).value_or(0)});
    FileItem::writeTagEntries(entries, path);
}

QStringList namesOf(const Entries& entries)
{
    QStringList names;
    for (const FileItem::TagEntry& entry : entries)
        names.append(entry.name);
    return names;
}

class TagCommandsTest : public test::PaneToolsFixture
{
protected:
    // The reload object is made in the body, when every member, m_changes included, is already
    // built. editorPaths is declared ahead of m_commands because the callback given to m_commands
    // writes to it.
    TagCommandsTest()
    {
        m_reload = std::make_unique<TagChangeReload>(*m_window, m_center);
        m_commands.registerOn(m_registry);
    }

    // Runs toggleTag and waits until the panes heard of the change.
    void toggle(const QString& tag)
    {
        // Taken before the command runs, so a notice posted during run() counts too.
        const int before = m_changes.count();
        CommandContext context;
        context.argument = tag;
        ASSERT_TRUE(m_registry.run(CommandId::toggleTag, context));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_changes.count() > before && m_prompter.isDone(); }));
    }

    QStringList editorPaths;
    TagCommands m_commands{
        *m_window,
        {&m_prompter, &m_center, [this](const QStringList& paths) { editorPaths = paths; }, nullptr}};
    std::unique_ptr<TagChangeReload> m_reload;
    test::NotificationCounter m_changes{m_center, FinderTags::didChangeNotification, nullptr};
};

struct ToggleCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* name;
    QStringList a;
    QStringList b;
    const char* tag;
    QStringList aAfter;
    QStringList bAfter;
};

class TagToggleTest : public TagCommandsTest, public ::testing::WithParamInterface<ToggleCase>
{
};

// Removal needs the tag on every selected item. With a = [Red, Work] and b = [Blue], toggling Red
// leaves a alone and appends to b, giving [Blue, Red]; with [Red] and [Work, Red] both lose it,
// giving [] and [Work].
TEST_P(TagToggleTest, ATagEveryItemCarriesGoesElseEveryItemGetsItOnce)
{
    const ToggleCase& c = GetParam();
    writeTags(home("a.txt"), c.a);
    writeTags(home("b.txt"), c.b);
    select(pane(), {"a.txt", "b.txt"});

    toggle(QString::fromUtf8(c.tag));

    EXPECT_EQ(namesOf(FileItem::readTagEntries(home("a.txt"))), c.aAfter);
    EXPECT_EQ(namesOf(FileItem::readTagEntries(home("b.txt"))), c.bAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagToggleTest,
    ::testing::Values(
        ToggleCase{"mixedAdds", {"Red"}, {}, "Red", {"Red"}, {"Red"}},
        ToggleCase{"mixedKeepsTheOrderOfTheTaggedOne",
                   {"Red", "Work"},
                   {"Blue"},
                   "Red",
                   {"Red", "Work"},
                   {"Blue", "Red"}},
        ToggleCase{"allCarryRemoves", {"Red"}, {"Work", "Red"}, "Red", {}, {"Work"}},
        ToggleCase{
            "customNameWithSpaces", {}, {}, "Project Alpha ü", {"Project Alpha ü"}, {"Project Alpha ü"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagCommandsTest, NewStandardTagsCarryTheirColourAndKeptTagsKeepTheirs)
{
    FileItem::writeTagEntries({{"Work", 4}}, home("a.txt"));
    select(pane(), {"a.txt"});

    toggle("Orange");

    // Compares whole entries, so the colour 4 that Work was given by hand must survive next to the
    // 7 that Orange brings.
    EXPECT_EQ(FileItem::readTagEntries(home("a.txt")), (Entries{{"Work", 4}, {"Orange", 7}}));
}

TEST_F(TagCommandsTest, TagsReachAFileWhoseNameIsNotUtf8AndTheListingShowsThem)
{
    // 0xE9 opens a three-byte sequence in UTF-8, but a space follows, so the name cannot be valid
    // UTF-8.
    const QString odd = PathCodec::decode(QByteArray("caf\xE9 menu.txt"));
    // QFile would write the name as UTF-8; the bytes go through the codec.
    const int made = ::creat(PathCodec::encode(home(odd)).constData(), 0644);
    ASSERT_GE(made, 0);
    ::close(made);
    QCoro::waitFor(pane().refresh());
    cursorOn(pane(), odd);

    toggle("Green");

    EXPECT_EQ(namesOf(FileItem::readTagEntries(home(odd))), QStringList{"Green"});
    // The change notice makes the pane list its folder again, tags included.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const int row = rowOf(pane(), odd);
        return row >= 0 && pane().filteredItems().at(row).tags() == QStringList{"Green"};
    }));
}

TEST_F(TagCommandsTest, AFileThatCannotTakeTheTagIsNamedAndTheOthersGetIt)
{
    ASSERT_EQ(
        ::symlink(PathCodec::encode(home("a.txt")).constData(), PathCodec::encode(home("link")).constData()),
        0);
    QCoro::waitFor(pane().refresh());
    select(pane(), {"b.txt", "link"});
    // Has to be set up before the toggle, since the alert comes up while the command runs.
    m_prompter.expect(QStringLiteral("Couldn\u2019t Change Tags"), AlertAnswer::button(0));

    toggle("Red");

    EXPECT_EQ(namesOf(FileItem::readTagEntries(home("b.txt"))), QStringList{"Red"});
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked().first().informativeText.contains(home("link")));
    // The link points at a.txt, so an empty list here shows the tag was not written through the
    // link to its target.
    EXPECT_TRUE(FileItem::readTagEntries(home("a.txt")).isEmpty());
}

TEST_F(TagCommandsTest, NeitherCommandActsOnTheParentEntryOrAServer)
{
    QCoro::waitFor(pane().navigate(home("sub")));
    pane().setCursorIndex(0);
    ASSERT_TRUE(pane().currentItem()->isParentDirectoryEntry());
    CommandContext red;
    red.argument = "Red";
    EXPECT_FALSE(m_registry.isAvailable(CommandId::toggleTag, red));
    EXPECT_FALSE(m_registry.isAvailable(CommandId::editTags));

    showServer(pane());
    cursorOn(pane(), "remote.txt");
    EXPECT_FALSE(m_registry.isAvailable(CommandId::toggleTag, red));
    EXPECT_FALSE(m_registry.isAvailable(CommandId::editTags));
}

TEST_F(TagCommandsTest, TagsOpensTheEditorForTheSelectedPaths)
{
    select(pane(), {"a.txt", "sub"});

    ASSERT_TRUE(m_registry.run(CommandId::editTags));

    editorPaths.sort();
    EXPECT_EQ(editorPaths, (QStringList{home("a.txt"), home("sub")}));
}

struct ConcernCase
{
    const char* name;
    const char* changed;
    bool flat;
    bool concerns;
};

class TagChangeConcernTest : public TagCommandsTest, public ::testing::WithParamInterface<ConcernCase>
{
};

TEST_P(TagChangeConcernTest, APaneListsAgainForItsOwnFilesOrThoseBelowInAFlatView)
{
    const ConcernCase& c = GetParam();
    pane().setFlatViewMode(c.flat ? FlatViewMode::mixed : FlatViewMode::off);

    // The unrelated path comes first, so one matching path anywhere in the list has to be enough.
    // For sub/inner.txt the answer turns from false to true when the flat view is on.
    EXPECT_EQ(TagChangeReload::concerns(pane(), {home("elsewhere/x"), home(c.changed)}), c.concerns);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagChangeConcernTest,
                         ::testing::Values(ConcernCase{"fileInFolder", "a.txt", false, true},
                                           ConcernCase{"fileBelow", "sub/inner.txt", false, false},
                                           ConcernCase{"fileBelowInFlatView", "sub/inner.txt", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagCommandsTest, AServerPaneIsNotListedAgainForLocalTagChanges)
{
    showServer(pane());

    EXPECT_FALSE(TagChangeReload::concerns(pane(), {"/srv/remote.txt"}));
}

}  // namespace
