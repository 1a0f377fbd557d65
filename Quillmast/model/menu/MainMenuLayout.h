#pragma once

#include "Quillmast/model/menu/MenuEntry.h"

#include <QList>
#include <QString>

// A theme as the Theme menu lists it.
struct ThemeChoice
{
    QString id;
    QString name;
};

// The main menu as data: the menus "File", "Edit", "View", "Go", "Tools",
// "Window" and "Help" with every item's command in its place. An item's
// title and key come from its command's row in the CommandTable.
//
// There is no application menu on this desktop: "Quit Quillmast" ends the
// File menu, "Preferences..." the Edit menu, and "Check for Updates..." and
// "About Quillmast" the Help menu, where Linux applications keep them.
class MainMenuLayout
{
public:
    // The Theme submenu lists the themes in the given order.
    static QList<MenuEntry> menus(const QList<ThemeChoice>& themes);

    // Every item that can hold a key, in the order in which keys are handed
    // out: the application items first, then the menus top to bottom.
    static QList<const MenuEntry*> keyOrder(const QList<MenuEntry>& menus);

    // The first item of the menus, depth first, with that title; null when none.
    static const MenuEntry* find(const QList<MenuEntry>& menus, const QString& title);
};
