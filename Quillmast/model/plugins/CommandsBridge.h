#pragma once

#include "Quillmast/model/plugins/ProtectedScriptValue.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PluginBridges;
class ScriptGuard;

// The handlers one plug-in registered for its commands, by command id;
// "quill.commands.register" and "execute". GUI thread only.
class CommandsBridge
{
public:
    explicit CommandsBridge(std::weak_ptr<ScriptGuard> context);

    static void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef commands);

    // Replaces an earlier handler of the id; any value is kept as given.
    void registerHandler(const QString& id, JSValueRef handler);
    bool hasCommand(const QString& id) const { return m_commands.contains(id); }
    // Calls the handler with args as its arguments (none when absent).
    void execute(const QString& id, const std::optional<QList<JSValueRef>>& args);

private:
    std::weak_ptr<ScriptGuard> m_context;
    QHash<QString, ProtectedScriptValue> m_commands;
};
