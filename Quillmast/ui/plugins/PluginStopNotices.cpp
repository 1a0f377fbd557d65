/*
 * Turns the manager's pluginStopped signal into a toast; the manager is also the parent, so it
 * deletes this object with itself.
 */
#include "Quillmast/ui/plugins/PluginStopNotices.h"

#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/PluginsPageTexts.h"
#include "Quillmast/ui/plugins/PluginToast.h"

PluginStopNotices::PluginStopNotices(PluginManager& manager)
    : QObject(&manager)
{
    connect(&manager, &PluginManager::pluginStopped, this, [&manager](const QString& id, ScriptStop why) {
        const auto plugin = manager.plugin(id);
        // The id stands in for the name when the manager does not find the plug-in.
        const QString name = plugin ? plugin->manifest.name : id;
        PluginToast::show(QStringLiteral("Plugin Stopped"), PluginsPageTexts::stoppedNotice(name, why),
                          seconds);
    });
}
