#pragma once

#include "Quillmast/model/plugins/ProtectedScriptValue.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PluginBridges;
class ScriptGuard;

// The listeners one plug-in added for named events, in the order added;
// "quill.events.on", "off" and "emit". GUI thread only.
class EventsBridge
{
public:
    explicit EventsBridge(std::weak_ptr<ScriptGuard> context);

    static void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef events);

    // The same function added twice is called twice.
    void on(const QString& event, JSValueRef handler);
    // Removes every entry strictly equal to handler.
    void off(const QString& event, JSValueRef handler);
    // Calls each listener in order with data as its one argument (none when
    // absent); one that throws is reported and the rest still run.
    void emit(const QString& event, std::optional<JSValueRef> data);

private:
    std::weak_ptr<ScriptGuard> m_context;
    QHash<QString, QList<ProtectedScriptValue>> m_listeners;
};
