#include "tests/Quillmast/keyboard/dispatch/FakeMainView.h"

#include "TessalCore/core/FileItem.h"

namespace test {

FakeMainView::FakeMainView(DualPaneController& panes)
    : m_panes(panes)
{
}

void FakeMainView::open(ItemOpening opening, const FileItem& item, PaneManager& pane)
{
    m_opened.append({opening, item.name()});
    m_openedIn = &pane;
}

bool FakeMainView::navigateToBookmark(const QString& shortcut)
{
    if (!m_bookmarks.contains(shortcut))
        return false;
    m_bookmarksVisited.append(shortcut);
    return true;
}

}  // namespace test
