#pragma once

#include <QList>

class CommandRegistry;
class FileItem;
class QMenu;
class QWidget;

// The "Tags" submenu of the item context menu: one checkable item per
// standard tag, then, after a separator, the other tags the items carry in
// natural order. Each item is checked when every item carries its tag and
// shows a dash in its swatch when only some do; its property "tagState"
// says "off", "on" or "mixed". Choosing one runs toggleTag with the tag's
// name, which removes a tag all items carry and adds any other.
class TagsSubmenu
{
public:
    TagsSubmenu() = delete;

    // items: never the parent entry. Reads the tags of items whose listing
    // carries none.
    static QMenu* build(const QList<FileItem>& items, CommandRegistry& registry, QWidget* parent);
};
