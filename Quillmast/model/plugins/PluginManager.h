#pragma once

#include "Quillmast/model/plugins/ContextMenuItem.h"
#include "Quillmast/model/plugins/LoadedPlugin.h"
#include "Quillmast/model/plugins/Permission.h"
#include "Quillmast/model/plugins/PluginCommandItem.h"
#include "Quillmast/model/plugins/PluginEvent.h"
#include "Quillmast/model/plugins/ScriptLimits.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ClipboardAccess;
class FileItem;
class HttpClient;
class Keychain;
class ScriptGuard;
struct OpaqueJSValue;
class PluginBridges;
class PluginWindows;
class StatusArea;
class UserDefaults;
class UserPrompter;

// The one owner of the JavaScript plug-ins: finds them in the plug-ins
// folder, asks the user to approve what they ask for, runs each enabled one
// in a script context of its own with its bridges, stops, reloads and
// removes them, and keeps "EnabledPlugins". A plug-in that a guard stopped
// (too long, too much memory) is deactivated without its deactivate hook
// and left in error with the stop's text. GUI thread only.
class PluginManager : public QObject
{
    Q_OBJECT

public:
    static inline const QString enabledPluginsKey = QStringLiteral("EnabledPlugins");
    static inline const QString approvedPermissionsKey = QStringLiteral("PluginApprovedPermissions");
    static constexpr int currentAPIVersion = 1;

    struct Services
    {
        UserDefaults* defaults = nullptr;
        Keychain* keychain = nullptr;
        // The folder holding the plug-ins; AppPaths::dataDir() + "/Plugins" when empty.
        QString pluginsDirectory;
        ScriptLimits limits;
        // The client plug-ins' requests go through; their own, trusting the
        // system's CAs, when null.
        HttpClient* httpClient = nullptr;
    };

    // The application's manager, over the standard defaults and the keychain.
    static PluginManager& shared();
    explicit PluginManager(Services services, QObject* parent = nullptr);
    ~PluginManager() override;

    // Where approval alerts are asked; until one is set, an activation that
    // needs an approval is refused as if the user had said no.
    void setPrompter(UserPrompter* prompter) { m_prompter = prompter; }
    // The clipboard plug-ins read and write; until one is set they see it empty.
    void setClipboard(ClipboardAccess* clipboard) { m_clipboard = clipboard; }
    // Where plug-ins' notices and result windows show; until one is set they show nothing.
    void setWindows(PluginWindows* windows) { m_windows = windows; }
    // Where plug-ins' status-bar items show, for plug-ins activated from then
    // on; until one is set their items are kept unseen.
    void setStatusArea(StatusArea* area) { m_statusArea = area; }

    const QHash<QString, LoadedPlugin>& plugins() const { return m_plugins; }
    std::optional<LoadedPlugin> plugin(const QString& id) const;
    bool isLoading() const { return m_isLoading; }
    const QString& pluginsDirectory() const { return m_pluginsDirectory; }
    // The bridges of an active plug-in; null for others.
    std::shared_ptr<PluginBridges> bridges(const QString& id) const { return m_bridges.value(id); }

    QCoro::Task<> discoverPlugins();
    QCoro::Task<> activatePlugin(QString id);
    QCoro::Task<> deactivatePlugin(QString id, bool rememberDisabled);
    QCoro::Task<> reloadAllPlugins();
    QCoro::Task<> reloadPlugin(QString id);
    // Throws the Trash's TessalError when the folder cannot be moved there.
    QCoro::Task<> removePlugin(QString id);

    // "EnabledPlugins" in its stored order.
    QStringList enabledPluginIds() const;

    std::optional<PermissionSet> approvedPermissions(const QString& id) const;
    void setApprovedPermissions(const PermissionSet& permissions, const QString& id);
    void setPluginEnabled(const QString& id, bool enabled);
    void handlePluginError(const QString& id, const QString& error);

    // The commands active plug-ins declare and have a handler for, by
    // category, then title.
    QList<PluginCommandItem> availableCommands() const;
    // Hands the command's handler one array of the files; nothing unless
    // the plug-in is active.
    void executeCommand(const QString& id, const QString& pluginId, const QList<FileItem>& files);
    // The items of active plug-ins (only onlyPlugin's when given) whose
    // "when" holds for files, plug-ins in table order, items in manifest order.
    QList<ContextMenuItem> getContextMenuItems(const QList<FileItem>& files,
                                               const std::optional<QString>& onlyPlugin = std::nullopt) const;
    // Hands the item's handler one array of the files. The owner is the
    // plug-in declaring the id, else the one whose id is its longest prefix.
    void executeContextMenuAction(const QString& id, const QList<FileItem>& files);
    // Tells each active plug-in with a matching activation event, once;
    // an event never activates a plug-in.
    void dispatchEvent(const PluginEvent& event);

    std::function<void(const LoadedPlugin&)> onPluginLoaded;
    std::function<void(const LoadedPlugin&, const QString& error)> onPluginError;

Q_SIGNALS:
    // After any change of plugins() or isLoading().
    void pluginsChanged();
    // After a guard stopped a plug-in's script and the plug-in was left in
    // error: the window tells the user, who saw it hold the GUI thread.
    void pluginStopped(const QString& id, ScriptStop why);

private:
    QCoro::Task<bool> confirmPermissions(LoadedPlugin plugin, PermissionSet permissions,
                                         bool previouslyApproved);
    void startScript(const QString& id);
    void fail(const QString& id, const QString& message);
    void stopPlugin(const QString& id, const std::shared_ptr<ScriptGuard>& guard, ScriptStop why);
    void forgetScript(const QString& id);
    void store(const LoadedPlugin& plugin);
    void removeStoredKeys(const QString& id);
    std::optional<QString> contextMenuOwner(const QString& itemId) const;
    void callQuillFunction(const QString& id, const char* object, const char* function,
                           const QStringList& arguments);

    UserDefaults& m_defaults;
    Keychain& m_keychain;
    UserPrompter* m_prompter = nullptr;
    ClipboardAccess* m_clipboard = nullptr;
    PluginWindows* m_windows = nullptr;
    StatusArea* m_statusArea = nullptr;
    QString m_pluginsDirectory;
    ScriptLimits m_limits;
    HttpClient* m_httpClient = nullptr;
    QHash<QString, LoadedPlugin> m_plugins;
    bool m_isLoading = false;
    QHash<QString, std::shared_ptr<ScriptGuard>> m_contexts;
    QHash<QString, std::shared_ptr<PluginBridges>> m_bridges;
    // Protected from the collector while stored.
    QHash<QString, const OpaqueJSValue*> m_moduleExports;
    // Plug-ins whose approval alert is up.
    QSet<QString> m_asking;
};
