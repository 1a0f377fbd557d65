#pragma once

#include <QStringList>

namespace test {

// The main menu, one line per row, as MainMenuRecordTest writes it: a
// submenu "> title", a separator "-", an item "title | command | represented
// object | fixed key | shortcut action | shown key per preset (built-in,
// then each preset in the chooser's order) | extra keys | marks", children
// indented two spaces.
QStringList mainMenuRecord();

}  // namespace test
