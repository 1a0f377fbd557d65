#pragma once

#include <QString>

class PluginBridges;
// JavaScriptCore's JSContextRef and JSObjectRef, so that tests need not see its headers.
struct OpaqueJSContext;
struct OpaqueJSValue;

// "quill.shell" of a plug-in holding "shell": exec(command) runs the command
// line with "/bin/sh -c -- command" (so a command beginning with "-" or "+"
// is a command, not an option) while the application-wide switch is on,
// read anew at every call. Standard input is /dev/null; each output stream
// keeps its first MiB; a command still running after the time limit gets
// SIGTERM to its process group, and SIGKILL 5 s later; reading ends 5 s
// after the shell itself ended. Commands run on the plug-ins' own thread
// pool; results arriving after the plug-in went are dropped, but the
// command is not stopped. GUI thread only.
namespace PluginShellBridge {

// The switch the Plugins settings page writes; absent reads as off.
inline const QString switchKey = QStringLiteral("PluginShellPermissionEnabled");
inline constexpr qsizetype streamCap = 1024 * 1024;

void install(PluginBridges& bridges, const OpaqueJSContext* ctx, OpaqueJSValue* shell);

}  // namespace PluginShellBridge
