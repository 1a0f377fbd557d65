#pragma once

#include "Quillmast/model/plugins/ProtectedScriptValue.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class PluginBridges;
class ScriptGuard;

// The handlers one plug-in registered for its context-menu items, by item
// id; "quill.contextMenu.register" with "contextMenu". GUI thread only.
class ContextMenuBridge
{
public:
    explicit ContextMenuBridge(std::weak_ptr<ScriptGuard> context);

    static void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef contextMenu);

    // Replaces an earlier handler of the id; any value is kept as given.
    void registerHandler(const QString& id, JSValueRef handler);
    bool hasHandler(const QString& id) const { return m_handlers.contains(id); }
    // Calls the handler with files as its one argument (none when absent).
    void executeAction(const QString& id, std::optional<JSValueRef> files);

private:
    std::weak_ptr<ScriptGuard> m_context;
    QHash<QString, ProtectedScriptValue> m_handlers;
};
