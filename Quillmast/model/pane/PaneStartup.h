#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/Tab.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

class PaneDefaults;
class TessalProvider;

// Where a new pane starts: its tabs, each tab's provider, the active tab and
// its folder, from the side's start-up mode.
struct PaneStart
{
    QList<Tab> tabs;
    QHash<QUuid, std::shared_ptr<TessalProvider>> providers;
    int activeTabIndex = 0;
    QString currentPath;
};

namespace PaneStartup {

// The start-up mode applies only on the local disk; any other provider
// starts as for home. Saved tabs of a server connection are left out until
// saved connections can be rebuilt into providers.
PaneStart resolve(const std::shared_ptr<TessalProvider>& provider, bool isLocal, const QString& initialPath,
                  PaneSide side, const PaneDefaults& defaults);

}  // namespace PaneStartup
