#pragma once

#include <JavaScriptCore/JavaScript.h>

class PluginBridges;

// "quill.clipboard" of a plug-in holding "clipboard": read and write the
// clipboard's plain text through promises made already settled. Without a
// clipboard (no desktop) it reads "" and writes nothing. GUI thread only.
namespace PluginClipboardBridge {

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef clipboard);

}  // namespace PluginClipboardBridge
