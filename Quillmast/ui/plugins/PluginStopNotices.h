#pragma once

#include <QObject>

class PluginManager;

// Tells the user, with a toast, of each plug-in a guard stopped: while its
// script held the GUI thread nothing repainted, so the stop must be seen
// once the window works again. Lives as long as the manager it watches.
class PluginStopNotices : public QObject
{
public:
    // How long the notice stays: longer than a plug-in's own, as it asks the user to act.
    static constexpr double seconds = 8;

    explicit PluginStopNotices(PluginManager& manager);
};
