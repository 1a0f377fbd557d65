/*
 * Adds register, unregister and open to a script object. Two records have to agree for this to
 * work: the shared ProviderRegistry, which turns a scheme into a provider, and the bridge's own
 * set of registered schemes, which says what this plug-in may unregister or open. register writes
 * the registry first and the set second; unregister goes through the set before it touches the
 * registry. Both are keyed by the lower-case scheme, so a lookup has to lower its argument first.
 */
#include "Quillmast/model/plugins/PluginProvidersBridge.h"

#include "Quillmast/model/plugins/JSPluginProvider.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/window/PluginOpenProvider.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QRegularExpression>

namespace {

// Spelled in lower case because isAvailable compares the lowered scheme. A name listed here is
// refused even when the registry has no provider for it.
const QStringList kReserved{QStringLiteral("file"), QStringLiteral("http"),   QStringLiteral("https"),
                            QStringLiteral("sftp"), QStringLiteral("ftp"),    QStringLiteral("ftps"),
                            QStringLiteral("s3"),   QStringLiteral("smb"),    QStringLiteral("afp"),
                            QStringLiteral("nfs"),  QStringLiteral("webdav"), QStringLiteral("zip"),
                            QStringLiteral("rar")};

// The null pointer is tested first, because a handlers value that was never read arrives here as
// one.
bool isPresent(JSContextRef ctx, JSValueRef value)
{
    return value && !JSValueIsUndefined(ctx, value) && !JSValueIsNull(ctx, value);
}

// Expects the scheme already lowered. The pattern wants a letter first and then letters, digits,
// "+", "." or "-": "my-fs2" passes, "2fs" and "my_fs" do not.
bool isAvailable(const PluginBridges& bridges, const QString& lower)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (!pattern.match(lower).hasMatch() || kReserved.contains(lower))
        return false;
    // A scheme the registry already supports still counts as available if this plug-in registered
    // it, so a second registration is not refused here.
    return !ProviderRegistry::shared().supports(lower) || bridges.registeredSchemes().contains(lower);
}

// Has three results: a null pointer when an option is missing, false when the scheme cannot be
// had, and true once both records hold it.
JSValueRef registerProvider(PluginBridges& self, JSContextRef ctx, size_t count, const JSValueRef arguments[])
{
    JSValueRef options = count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
    const bool isObject = JSValueIsObject(ctx, options);
    // Only an object is asked for its property; anything else leaves a null pointer, which
    // isPresent rejects below.
    JSValueRef handlers = isObject ? self.context()->property(options, "handlers") : nullptr;
    const auto scheme = self.stringOption(options, "scheme");
    const auto name = self.stringOption(options, "name");
    if (!scheme || !name || !isPresent(ctx, handlers)) {
        PluginBridges::writeLine(QStringLiteral("[Plugin] Provider registration requires: scheme, name, handlers"));
        return nullptr;
    }
    // "MyFS" is checked and stored as "myfs", while the provider and the log lines keep the
    // script's spelling.
    const QString lower = scheme->toLower();
    if (!isAvailable(self, lower)) {
        PluginBridges::writeLine(QStringLiteral("[Plugin] Provider scheme ") + *scheme + QStringLiteral(" is not available"));
        return JSValueMakeBoolean(ctx, false);
    }
    // Built once and captured by the factory below, so every call of that factory hands out this
    // same instance.
    auto provider = std::make_shared<JSPluginProvider>(*scheme, *name, self.plugin().id, self.context(), handlers);
    try {
        // A throw from the registry is reported like an unavailable scheme, and the plug-in's own
        // set stays untouched.
        ProviderRegistry::shared().register_(lower, [provider] { return provider; });
    } catch (const std::exception&) {
        PluginBridges::writeLine(QStringLiteral("[Plugin] Provider scheme ") + *scheme + QStringLiteral(" is not available"));
        return JSValueMakeBoolean(ctx, false);
    }
    // Must follow the successful registration: unregister and open trust this set to name schemes
    // that belong to the plug-in.
    self.addRegisteredScheme(lower);
    PluginBridges::writeLine(QStringLiteral("[Plugin] Registered provider: ") + *scheme + QStringLiteral("://  (") + *name
                             + QLatin1Char(')'));
    return JSValueMakeBoolean(ctx, true);
}

}  // namespace

namespace PluginProvidersBridge {

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef providers)
{
    // Without the permission the functions are not added at all, so the calls below need no check
    // of their own.
    if (!bridges.holds(Permission::providers))
        return;
    bridges.addFunction(ctx, providers, "register",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) { return registerProvider(self, context, count, arguments); });
    bridges.addFunction(ctx, providers, "unregister",
                        [](PluginBridges& self, JSContextRef, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            const auto scheme = self.argumentText(count, arguments, 0);
                            // Leaving the set is also the ownership test: a scheme this plug-in
                            // did not register stops here and stays in the registry.
                            if (!scheme || !self.removeRegisteredScheme(scheme->toLower()))
                                return nullptr;
                            ProviderRegistry::shared().unregister(scheme->toLower());
                            PluginBridges::writeLine(QStringLiteral("[Plugin] Unregistered provider: ") + *scheme
                                                     + QStringLiteral("://"));
                            return nullptr;
                        });
    bridges.addFunction(ctx, providers, "open",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            const auto scheme = self.argumentText(count, arguments, 0);
                            const QString lower = scheme.value_or(QString()).toLower();
                            if (!scheme || !self.registeredSchemes().contains(lower))
                                return JSValueMakeBoolean(context, false);
                            // The set alone is not enough, since the lookup may still come back
                            // empty; the script then gets false.
                            const auto provider = ProviderRegistry::shared().providerForScheme(lower);
                            if (!provider)
                                return JSValueMakeBoolean(context, false);
                            QString path = QStringLiteral("/");
                            // A second argument that is not a string is ignored and the path stays
                            // "/".
                            if (count > 1 && JSValueIsString(context, arguments[1]))
                                path = self.argumentText(count, arguments, 1).value_or(path);
                            // "docs/a" becomes "/docs/a", and an empty string becomes "/".
                            if (!path.startsWith(QLatin1Char('/')))
                                path.prepend(QLatin1Char('/'));
                            NotificationCenter::defaultCenter().post(PluginOpenProvider::notificationName, nullptr,
                                                                     PluginOpenProvider::userInfo(provider, path));
                            // True says that the request was posted; nothing here waits for or
                            // learns of a result.
                            return JSValueMakeBoolean(context, true);
                        });
}

}  // namespace PluginProvidersBridge
