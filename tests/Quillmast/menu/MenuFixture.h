#pragma once

#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <memory>

namespace test {

// Two panes on a private home holding "a.txt", "b.txt", the folder "sub"
// with "inner.txt", and the empty folder "empty"; private defaults and
// notifications; the menu's items by title.
class MenuFixture : public PaneFixture
{
protected:
    MenuFixture();

    // Both panes listed at home, the left one active.
    std::unique_ptr<DualPaneController> makeWindow();
    // Selects exactly the rows with these names.
    static void select(PaneManager& pane, const QStringList& names);
    // Puts the pane on a server whose "/srv" holds "remote.txt".
    void showServer(PaneManager& pane);
    // Puts the pane inside an archive.
    static void showArchive(PaneManager& pane);

    const MenuEntry& entry(const QString& title) const;
    // The item of the submenu with that represented object.
    const MenuEntry& entry(const QString& submenu, const QString& representedObject) const;

    ScopedHome m_home;
    std::shared_ptr<FakeListingProvider> m_server = std::make_shared<FakeListingProvider>();
    const QList<MenuEntry> m_menus = MainMenuLayout::menus({{"modern", "Modern"}, {"paper", "Paper"}});
};

}  // namespace test
