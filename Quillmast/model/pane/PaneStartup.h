#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/Tab.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class PaneDefaults;
class TessalProvider;

// Where a new pane starts: its tabs, each tab's provider, the active tab and
// its folder, from the side's start-up mode.
struct PaneStart
{
    QList<Tab> tabs;
    QHash<QUuid, std::shared_ptr<TessalProvider>> providers;
    // The saved records of restored server tabs, which connect on first listing.
    QHash<QUuid, std::optional<StoredCredential>> credentials;
    QHash<QUuid, StoredCredential> pendingConnections;
    int activeTabIndex = 0;
    QString currentPath;
};

namespace PaneStartup {

// The unconnected provider restored tabs of one saved connection share.
using PlaceholderFactory = std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)>;

// The start-up mode applies only on the local disk; any other provider
// starts as for home. A restored server tab gets the placeholder for its
// record, shared by every tab naming the same record; a record that does
// not decode leaves its tab out.
PaneStart resolve(const std::shared_ptr<TessalProvider>& provider, bool isLocal, const QString& initialPath,
                  PaneSide side, const PaneDefaults& defaults, const PlaceholderFactory& placeholderFor);

}  // namespace PaneStartup
