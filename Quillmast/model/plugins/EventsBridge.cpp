/*
 * Keeps a plug-in's event listeners and calls them when an event is emitted, by the script itself
 * or by native code. The three script functions forward to on(), off() and emit(), and calls to
 * listeners go through the script guard. With the guard gone, adding, removing and emitting do
 * nothing.
 */
#include "Quillmast/model/plugins/EventsBridge.h"

#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptGuard.h"

EventsBridge::EventsBridge(std::weak_ptr<ScriptGuard> context)
    : m_context(std::move(context))
{
}

void EventsBridge::install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef events)
{
    // Stands in undefined for a missing second argument. A script's emit("saved") thus calls its
    // listeners with one undefined argument, while native code can pass nullopt for none.
    const auto handlerArgument = [](JSContextRef context, size_t count, const JSValueRef arguments[]) {
        return count > 1 ? arguments[1] : JSValueMakeUndefined(context);
    };
    bridges.addFunction(ctx, events, "on",
                        [handlerArgument](PluginBridges& self, JSContextRef context, size_t count,
                                          const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            if (const auto event = self.argumentText(count, arguments, 0))
                                self.eventsBridge().on(*event, handlerArgument(context, count, arguments));
                            return nullptr;
                        });
    bridges.addFunction(ctx, events, "off",
                        [handlerArgument](PluginBridges& self, JSContextRef context, size_t count,
                                          const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            if (const auto event = self.argumentText(count, arguments, 0))
                                self.eventsBridge().off(*event, handlerArgument(context, count, arguments));
                            return nullptr;
                        });
    bridges.addFunction(ctx, events, "emit",
                        [handlerArgument](PluginBridges& self, JSContextRef context, size_t count,
                                          const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            if (const auto event = self.argumentText(count, arguments, 0))
                                self.eventsBridge().emit(*event, handlerArgument(context, count, arguments));
                            return nullptr;
                        });
}

void EventsBridge::on(const QString& event, JSValueRef handler)
{
    // The list for an event is created by its first listener; operator[] makes it when the name is
    // new.
    if (const auto guard = m_context.lock())
        m_listeners[event].append(ProtectedScriptValue(guard, handler));
}

void EventsBridge::off(const QString& event, JSValueRef handler)
{
    const auto guard = m_context.lock();
    const auto found = m_listeners.find(event);
    if (!guard || found == m_listeners.end())
        return;
    JSContextRef ctx = guard->context();
    // Strict equality on functions is identity: a script must pass the very function it gave to
    // "on", as a second one with the same source text is not removed. An emptied list stays in the
    // table and emits to nobody.
    found->removeIf([ctx, handler](const ProtectedScriptValue& listener) {
        return JSValueIsStrictEqual(ctx, listener.get(), handler);
    });
}

void EventsBridge::emit(const QString& event, std::optional<JSValueRef> data)
{
    const auto guard = m_context.lock();
    if (!guard)
        return;
    // A copy: listeners may add or remove listeners while they run.
    const QList<ProtectedScriptValue> listeners = m_listeners.value(event);
    for (const ProtectedScriptValue& listener : listeners) {
        // Asked before each listener, because the one before may have got the script stopped; the
        // rest are then skipped.
        if (guard->stopped() != ScriptStop::none)
            return;
        // The list's copies keep each function protected, so a listener that was removed during
        // this round still gets its call.
        guard->call(listener.get(), nullptr, data ? QList<JSValueRef>{*data} : QList<JSValueRef>{});
    }
}
