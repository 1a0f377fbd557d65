/*
 * Builds tabs with a fresh random id and prints them as readable text.
 */
#include "Quillmast/model/pane/Tab.h"

#include "TessalCore/core/PathComponents.h"

#include <ostream>

// The title reads the member path, since tabPath is already moved from; path must stay declared
// before title.
Tab::Tab(QString tabPath, bool loading)
    : id(QUuid::createUuid())
    , path(std::move(tabPath))
    , title(PathComponents::last(path))
    , isLoading(loading)
{
}

void PrintTo(const Tab& tab, std::ostream* os)
{
    *os << "Tab(" << tab.title.toStdString() << " at " << tab.path.toStdString()
        << (tab.isLoading ? ", loading)" : ")");
}
