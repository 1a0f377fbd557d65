/*
 * Fills a private home and a fake server, then puts panes on them for the menu tests. The
 * constructor makes the files before makeWindow() lists them. Each coroutine is waited for, so a
 * caller can check the pane as soon as a helper returns.
 */
#include "tests/Quillmast/menu/MenuFixture.h"

#include "TessalCore/archive/ZIPProvider.h"

#include <QDir>

namespace test {

MenuFixture::MenuFixture()
{
    QDir home(m_home.path());
    for (const char* name : {"a.txt", "b.txt", "sub/inner.txt"}) {
        // Creates the parent folder first: "sub" for "sub/inner.txt", and the home itself for the
        // others.
        home.mkpath(QFileInfo(home.filePath(name)).path());
        QFile file(home.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("text");
    }
    home.mkpath("empty");
    m_server->setFolder("/srv", FakeFolder{{fileItem("remote.txt", 3, false, "/srv")}, nullptr, 0, nullptr});
}

std::unique_ptr<DualPaneController> MenuFixture::makeWindow()
{
    auto window = std::make_unique<DualPaneController>(services());
    QCoro::waitFor(window->loadListings());
    return window;
}

void MenuFixture::select(PaneManager& pane, const QStringList& names)
{
    QSet<int> rows;
    for (const QString& name : names)
        rows.insert(rowOf(pane, name));
    pane.setSelectedIndices(rows);
}

void MenuFixture::showServer(PaneManager& pane)
{
    QCoro::waitFor(pane.switchProvider(m_server, "/srv", std::nullopt, false));
}

void MenuFixture::showArchive(PaneManager& pane)
{
    // The fixture creates no such file; callers depend on the kind of provider, not on a listing.
    auto archive = std::make_shared<ZIPProvider>(QDir::homePath() + "/missing.zip");
    QCoro::waitFor(pane.switchProvider(archive, "/", std::nullopt, false));
}

const MenuEntry& MenuFixture::entry(const QString& title) const
{
    const MenuEntry* found = MainMenuLayout::find(m_menus, title);
    EXPECT_NE(found, nullptr) << title.toStdString();
    return *found;
}

const MenuEntry& MenuFixture::entry(const QString& submenu, const QString& representedObject) const
{
    for (const MenuEntry& child : entry(submenu).children) {
        if (!child.isSeparator() && child.representedObject == representedObject)
            return child;
    }
    // The failure is recorded, and the submenu itself serves as a valid reference to return.
    ADD_FAILURE() << representedObject.toStdString();
    return entry(submenu);
}

}  // namespace test
