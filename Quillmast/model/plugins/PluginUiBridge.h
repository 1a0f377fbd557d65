#pragma once

#include <JavaScriptCore/JavaScript.h>

class PluginBridges;

// "quill.ui" of every plug-in: notify ("notifications"); showQuickPick,
// showInputBox and confirm, questions asked through the prompter after the
// calling script returns, each answering through a promise; and showReport
// and showTable ("dialogs"). Options are read while the script waits; all
// showing happens afterwards. The permission is tested at the call.
namespace PluginUiBridge {

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef ui);

}  // namespace PluginUiBridge
