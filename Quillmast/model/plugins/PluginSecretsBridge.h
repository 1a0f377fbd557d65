#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QString>

class PluginBridges;

// "quill.secrets" of every plug-in: get, set and delete of texts in the
// user's keyring, one item per key under the service
// "com.quillmast.plugin.<id>". The calls are synchronous for the script: each
// runs on a worker while the GUI thread waits for it, at most 30 s (a locked
// keyring asks the user in a prompt of its own), and the wait is not charged
// to the plug-in's time. Keyring failures are never thrown: get gives null,
// set false. GUI thread only.
namespace PluginSecretsBridge {

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef secrets);

QString serviceName(const QString& pluginId);

}  // namespace PluginSecretsBridge
