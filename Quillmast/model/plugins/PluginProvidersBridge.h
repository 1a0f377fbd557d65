#pragma once

#include <JavaScriptCore/JavaScript.h>

class PluginBridges;

// "quill.providers" of a plug-in holding "providers": register a file system
// of its own under a scheme no one else holds (a JSPluginProvider in the
// shared ProviderRegistry), unregister it, and ask the main window to open it
// in the active pane. GUI thread only.
namespace PluginProvidersBridge {

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef providers);

}  // namespace PluginProvidersBridge
