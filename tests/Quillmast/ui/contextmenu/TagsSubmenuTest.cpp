/*
 * Checks the menu that TagsSubmenu::build() makes from the tags of some items: the order and state
 * of its rows, the command a row runs, and the reading of tags an item does not carry yet. No
 * window is needed, only a CommandRegistry. The tests declare it before the menu, so that it
 * outlives the rows that use it.
 */
#include "Quillmast/ui/contextmenu/TagsSubmenu.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "TessalCore/core/FileItem.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The path does not exist, so the tags can only come from the item.
FileItem listed(const QString& name, const std::optional<QStringList>& tags)
{
    FileItem item;
    item.setName(name);
    item.setPath(QStringLiteral("/nowhere/") + name);
    item.setTags(tags);
    return item;
}

// "title:state" for each item, "-" for a separator.
QStringList shown(const QMenu& menu)
{
    // The state is read from a dynamic property, because a check mark alone cannot tell "mixed"
    // from "off".
    QStringList rows;
    for (const QAction* action : menu.actions())
        rows.append(action->isSeparator() ? QStringLiteral("-")
                                          : action->text() + ':' + action->property("tagState").toString());
    return rows;
}

QAction* find(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

TEST(TagsSubmenuTest, StandardTagsFirstThenTheOthersInNaturalOrderEachWithItsState)
{
    CommandRegistry registry;
    // Both items have Red, so it is "on"; one of two has Blue, so it is "mixed" and stays
    // unchecked. Natural order puts file2 before file10, where plain text order would not.
    const QList<FileItem> items{listed("one", QStringList{"Red", "file10", "Blue"}),
                                listed("two", QStringList{"Red", "file2"})};

    std::unique_ptr<QMenu> menu(TagsSubmenu::build(items, registry, nullptr));

    EXPECT_EQ(menu->title(), "Tags");
    EXPECT_EQ(shown(*menu),
              (QStringList{"Red:on", "Orange:off", "Yellow:off", "Green:off", "Blue:mixed", "Purple:off",
                           "Gray:off", "-", "file2:mixed", "file10:mixed"}));
    EXPECT_TRUE(find(*menu, "Red")->isChecked());
    EXPECT_FALSE(find(*menu, "Blue")->isChecked());
    EXPECT_FALSE(find(*menu, "Red")->icon().isNull());
}

TEST(TagsSubmenuTest, ChoosingATagRunsTheToggleWithItsName)
{
    CommandRegistry registry;
    QStringList toggled;
    registry.add(CommandId::toggleTag,
                 [&](const CommandContext& context) { toggled.append(context.argument); });
    std::unique_ptr<QMenu> menu(
        TagsSubmenu::build({listed("one", QStringList{"Rock & Roll"})}, registry, nullptr));

    // Qt reads a single ampersand in an action's text as a mnemonic, so the title doubles it. The
    // command must still receive the tag's real name.
    find(*menu, "Rock && Roll")->trigger();
    find(*menu, "Purple")->trigger();

    EXPECT_EQ(toggled, (QStringList{"Rock & Roll", "Purple"}));
}

TEST(TagsSubmenuTest, ItemsListedWithoutTagsAreReadFromTheirFiles)
{
    test::TempDir dir;
    const QString path = dir.path() + "/tagged.txt";
    // The temporary creates an empty file and closes it at once, so there is something to attach
    // tags to.
    QFile(path).open(QIODevice::WriteOnly);
    FileItem::writeTagEntries({{"Green", 2}, {"Later", 0}}, path);
    // setTags() is never called on this item, unlike those from listed().
    FileItem unread;
    unread.setName("tagged.txt");
    unread.setPath(path);
    CommandRegistry registry;

    std::unique_ptr<QMenu> menu(TagsSubmenu::build({unread}, registry, nullptr));

    EXPECT_EQ(find(*menu, "Green")->property("tagState"), "on");
    // The seven standard tags take rows 0 to 6, so mid(7) starts at the separator.
    EXPECT_EQ(shown(*menu).mid(7), (QStringList{"-", "Later:on"}));
}

}  // namespace
