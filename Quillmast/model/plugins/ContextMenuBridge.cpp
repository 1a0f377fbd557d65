/*
 * Keeps a plug-in's context-menu handlers by item id and runs the chosen one through the script
 * guard. Scripts add handlers through the function install() sets up, while native code starts
 * them with executeAction(). The guard is held weakly, so both do nothing to the script once it
 * has gone.
 */
#include "Quillmast/model/plugins/ContextMenuBridge.h"

#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptGuard.h"

ContextMenuBridge::ContextMenuBridge(std::weak_ptr<ScriptGuard> context)
    : m_context(std::move(context))
{
}

void ContextMenuBridge::install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef contextMenu)
{
    // Without the permission the script's object does not get "register" from here at all, rather
    // than one that refuses when called.
    if (!bridges.holds(Permission::contextMenu))
        return;
    bridges.addFunction(ctx, contextMenu, "register",
                        [](PluginBridges& self, JSContextRef context, size_t count,
                           const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            const auto id = self.argumentText(count, arguments, 0);
                            // A missing handler is kept as undefined, and hasHandler() then still
                            // answers true for the id.
                            if (id)
                                self.contextMenuBridge().registerHandler(
                                    *id, count > 1 ? arguments[1] : JSValueMakeUndefined(context));
                            return nullptr;
                        });
}

void ContextMenuBridge::registerHandler(const QString& id, JSValueRef handler)
{
    if (const auto guard = m_context.lock())
        m_handlers.insert(id, ProtectedScriptValue(guard, handler));
}

void ContextMenuBridge::executeAction(const QString& id, std::optional<JSValueRef> files)
{
    const auto guard = m_context.lock();
    const auto found = m_handlers.constFind(id);
    if (found == m_handlers.cend()) {
        PluginBridges::writeLine(QStringLiteral("[ContextMenu] No handler for action ") + id);
        return;
    }
    if (!guard)
        return;
    // Held here: the handler may replace itself while it runs.
    const ProtectedScriptValue handler = *found;
    // An absent files value gives an empty argument list, which a script can tell from one
    // undefined argument.
    guard->call(handler.get(), nullptr, files ? QList<JSValueRef>{*files} : QList<JSValueRef>{});
}
