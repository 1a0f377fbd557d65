/*
 * Gives scripts get and set over the user's defaults, with each script key put behind a prefix
 * built from the plug-in's id. Storage and settings share the same write path and differ in
 * reading: settings fall back to readable application settings and can list their keys. Values
 * pass through StoredScriptValue in both directions, and nothing is cached here, so each call sees
 * the defaults as they are.
 */
#include "Quillmast/model/plugins/PluginDefaultsBridge.h"

#include "Quillmast/model/plugins/PluginAppSettings.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/StoredScriptValue.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QSet>

namespace PluginDefaultsBridge {

namespace {

// An argument left out counts the same as an explicit undefined or null. The index is checked
// first, since arguments holds just count entries.
bool isAbsent(JSContextRef ctx, size_t count, const JSValueRef arguments[], size_t index)
{
    return index >= count || JSValueIsUndefined(ctx, arguments[index]) || JSValueIsNull(ctx, arguments[index]);
}

// Both callers check contains() first and settle a missing key themselves: storage returns no
// value, settings go on to their fallback.
JSValueRef read(const UserDefaults& defaults, JSContextRef ctx, const QString& key)
{
    return StoredScriptValue::toScript(ctx, defaults.value(key));
}

// Stores argument 1 under prefix + the text of argument 0; null or
// undefined removes the key. A value with no stored form throws and stores nothing.
JSValueRef write(PluginBridges& self, JSContextRef ctx, const QString& prefix, size_t count, const JSValueRef arguments[],
                 JSValueRef* exception)
{
    // The key is converted before the value is looked at; if that fails, nothing is stored or
    // removed.
    const auto key = self.argumentText(count, arguments, 0);
    if (!key)
        return nullptr;
    if (isAbsent(ctx, count, arguments, 1)) {
        // For settings, removing the plug-in's own value lets a readable application setting of
        // the same name show through get again.
        self.defaults().remove(prefix + *key);
        return nullptr;
    }
    // Lets the conversion raise the bridges' own TypeError without knowing about them.
    const auto typeError = [&self](JSContextRef context, const QString& message) {
        return self.makeTypeError(context, message);
    };
    // On failure the conversion reports through exception and value stays empty, so an earlier
    // stored value is kept.
    const auto value = StoredScriptValue::fromScript(ctx, arguments[1], typeError, exception);
    if (value)
        self.defaults().set(prefix + *key, *value);
    return nullptr;
}

void installStorage(PluginBridges& bridges, JSContextRef ctx, JSObjectRef storage)
{
    // For the id "demo", the script's key "theme" is stored as "plugin.demo.theme". The functions
    // copy the prefix, so it outlives this call.
    const QString prefix = QStringLiteral("plugin.") + bridges.plugin().id + QLatin1Char('.');
    bridges.addFunction(ctx, storage, "get",
                        [prefix](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                                 JSValueRef*) -> JSValueRef {
                            const auto key = self.argumentText(count, arguments, 0);
                            if (!key || !self.defaults().contains(prefix + *key))
                                return nullptr;
                            return read(self.defaults(), context, prefix + *key);
                        });
    bridges.addFunction(ctx, storage, "set",
                        [prefix](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                                 JSValueRef* exception) { return write(self, context, prefix, count, arguments, exception); });
}

void installSettings(PluginBridges& bridges, JSContextRef ctx, JSObjectRef settings)
{
    // A different first word from storage's, so the same script key can hold one value in each:
    // "PluginSettings.demo.theme" beside "plugin.demo.theme".
    const QString prefix = QStringLiteral("PluginSettings.") + bridges.plugin().id + QLatin1Char('.');
    bridges.addFunction(ctx, settings, "get",
                        [prefix](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                                 JSValueRef*) -> JSValueRef {
                            const auto key = self.argumentText(count, arguments, 0);
                            if (!key)
                                return nullptr;
                            const UserDefaults& defaults = self.defaults();
                            // The plug-in's own value comes first and hides an application setting
                            // of the same name.
                            if (defaults.contains(prefix + *key))
                                return read(defaults, context, prefix + *key);
                            // The bare key is looked up only after the filter accepts it; without
                            // that test a script could read whatever the defaults hold.
                            if (PluginAppSettings::isReadableAppSetting(*key) && defaults.contains(*key))
                                return read(defaults, context, *key);
                            // An unknown key and an application setting the filter refuses both
                            // give null, so a script can't tell them apart.
                            return JSValueMakeNull(context);
                        });
    bridges.addFunction(ctx, settings, "set",
                        [prefix](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                                 JSValueRef* exception) { return write(self, context, prefix, count, arguments, exception); });
    // Lists names in the form get accepts, in the order the defaults return their keys.
    bridges.addFunction(ctx, settings, "keys",
                        [prefix](PluginBridges& self, JSContextRef context, size_t, const JSValueRef[],
                                 JSValueRef*) -> JSValueRef {
                            QVariantList names;
                            QSet<QString> seen;
                            for (const QString& key : self.defaults().keys()) {
                                QString name;
                                // The prefix is cut off: "PluginSettings.demo.theme" is listed as
                                // "theme". Application settings keep their full key, and other
                                // keys are left out.
                                if (key.startsWith(prefix))
                                    name = key.mid(prefix.size());
                                else if (PluginAppSettings::isReadableAppSetting(key))
                                    name = key;
                                else
                                    continue;
                                // A name can turn up twice, once as the plug-in's own value and
                                // once as an application setting; the list keeps the first.
                                if (!seen.contains(name)) {
                                    seen.insert(name);
                                    names.append(name);
                                }
                            }
                            return StoredScriptValue::toScript(context, QVariant(names));
                        });
}

}  // namespace

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef storage, JSObjectRef settings)
{
    installStorage(bridges, ctx, storage);
    // Without the permission the settings object gets no functions from here, while storage is
    // filled regardless.
    if (bridges.holds(Permission::settings))
        installSettings(bridges, ctx, settings);
}

}  // namespace PluginDefaultsBridge
