#pragma once

#include <JavaScriptCore/JavaScript.h>

class PluginBridges;

// "quill.storage" and "quill.settings" of one plug-in, kept in the user's
// defaults under "plugin.<id>.<key>" and "PluginSettings.<id>.<key>".
// Settings also read, never write, the application's settings that pass
// PluginAppSettings::isReadableAppSetting(). Synchronous; GUI thread only.
namespace PluginDefaultsBridge {

// Fills storage for every plug-in, and settings when it holds "settings".
void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef storage, JSObjectRef settings);

}  // namespace PluginDefaultsBridge
