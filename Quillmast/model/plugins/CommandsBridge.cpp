/*
 * Keeps a plug-in's command handlers and runs them through its script guard. install() puts the
 * script-facing functions in place; these find the bridge through the PluginBridges they are
 * given, so no pointer to it is captured. The guard is held weakly, and once it has gone handlers
 * are neither stored nor called.
 */
#include "Quillmast/model/plugins/CommandsBridge.h"

#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptGuard.h"

CommandsBridge::CommandsBridge(std::weak_ptr<ScriptGuard> context)
    : m_context(std::move(context))
{
}

void CommandsBridge::install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef commands)
{
    bridges.addFunction(ctx, commands, "register",
                        [](PluginBridges& self, JSContextRef context, size_t count,
                           const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            // Without a text id nothing is stored. A missing handler is stored as
                            // undefined, so hasCommand() answers true for that id.
                            if (const auto id = self.argumentText(count, arguments, 0))
                                self.commandsBridge().registerHandler(
                                    *id, count > 1 ? arguments[1] : JSValueMakeUndefined(context));
                            return nullptr;
                        });
    bridges.addFunction(ctx, commands, "execute",
                        [](PluginBridges& self, JSContextRef, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            // A script's own execute passes no arguments on to the handler,
                            // whatever follows the id; only native callers can supply some.
                            if (const auto id = self.argumentText(count, arguments, 0))
                                self.commandsBridge().execute(*id, std::nullopt);
                            return nullptr;
                        });
}

void CommandsBridge::registerHandler(const QString& id, JSValueRef handler)
{
    if (const auto guard = m_context.lock())
        m_commands.insert(id, ProtectedScriptValue(guard, handler));
}

void CommandsBridge::execute(const QString& id, const std::optional<QList<JSValueRef>>& args)
{
    const auto guard = m_context.lock();
    const auto found = m_commands.constFind(id);
    // Checked ahead of the guard, so an unknown id is logged even when the script context has
    // gone.
    if (found == m_commands.cend()) {
        PluginBridges::writeLine(QStringLiteral("[Commands] No handler for command ") + id);
        return;
    }
    if (!guard)
        return;
    // Held here: the handler may replace itself while it runs.
    const ProtectedScriptValue handler = *found;
    guard->call(handler.get(), nullptr, args.value_or(QList<JSValueRef>{}));
}
