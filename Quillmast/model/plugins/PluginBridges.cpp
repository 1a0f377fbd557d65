/*
 * Builds the script objects "quill" and "console" for one plug-in and carries calls between them
 * and native code. An object from create is filled in by inject, which lets each bridge install
 * its functions on its own sub-object. A script call reaches native code through a weak reference,
 * and its result is dropped once the guard has stopped the plug-in. Asynchronous work hands the
 * script a promise, whose two settling functions enter the script again through the guard.
 * Destruction closes the mailbox, undoes the registrations and releases the kept script value.
 */
#include "Quillmast/model/plugins/PluginBridges.h"

#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/plugins/CommandsBridge.h"
#include "Quillmast/model/plugins/CompletionMailbox.h"
#include "Quillmast/model/plugins/ContextMenuBridge.h"
#include "Quillmast/model/plugins/EventsBridge.h"
#include "Quillmast/model/plugins/PluginClipboardBridge.h"
#include "Quillmast/model/plugins/PluginDefaultsBridge.h"
#include "Quillmast/model/plugins/PluginFileBridge.h"
#include "Quillmast/model/plugins/PluginHttpBridge.h"
#include "Quillmast/model/plugins/PluginProvidersBridge.h"
#include "Quillmast/model/plugins/PluginSecretsBridge.h"
#include "Quillmast/model/plugins/PluginShellBridge.h"
#include "Quillmast/model/plugins/PluginUiBridge.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"
#include "Quillmast/model/plugins/StatusBarBridge.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The names of quill's sub-objects, in the order they are made and set.
constexpr const char* kSubObjects[] = {"fs",     "ui",       "contextMenu", "clipboard", "storage",
                                       "http",   "shell",    "events",      "commands",  "statusBar",
                                       "settings", "providers", "secrets"};

QString escapedControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\n')
            out += QLatin1String("\\n");
        else if (unit == u'\r')
            out += QLatin1String("\\r");
        else if (unit == u'\t')
            out += QLatin1String("\\t");
        else if (unit < 0x20 || unit == 0x7f || unit == 0x2028 || unit == 0x2029 || (unit >= 0x80 && unit < 0xa0))
            out += QStringLiteral("\\u%1").arg(int(unit), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The stored resolve and reject of one pending promise, kept from the
// collector until it settles or is dropped.
struct PromiseSlots
{
    // Weak, so a promise that never settles doesn't keep the plug-in's context alive.
    std::weak_ptr<ScriptGuard> guard;
    JSObjectRef resolve = nullptr;
    JSObjectRef reject = nullptr;

    ~PromiseSlots()
    {
        // With the guard gone there is no context left to unprotect the functions in, so they are
        // left alone.
        const auto alive = guard.lock();
        if (!alive)
            return;
        if (resolve)
            JSValueUnprotect(alive->context(), resolve);
        if (reject)
            JSValueUnprotect(alive->context(), reject);
    }

    void store(JSContextRef ctx, JSValueRef resolveValue, JSValueRef rejectValue)
    {
        // Protection is needed because the collector does not look into this heap object; each
        // protect here is paired with one unprotect in the destructor.
        resolve = JSValueToObject(ctx, resolveValue, nullptr);
        reject = JSValueToObject(ctx, rejectValue, nullptr);
        if (resolve)
            JSValueProtect(ctx, resolve);
        if (reject)
            JSValueProtect(ctx, reject);
    }
};

// The returned function shares ownership of the slots, so resolve and reject stay protected until
// the last copy is dropped. The value is made inside the guard's run, in the context that receives
// it. Nothing happens if the guard is gone or the function was never stored, and a second
// settlement is ignored by the promise itself.
PluginBridges::Settle settleWith(const std::shared_ptr<PromiseSlots>& slots, bool fulfil)
{
    return [slots, fulfil](const PluginBridges::ValueMaker& makeValue) {
        const auto guard = slots->guard.lock();
        JSObjectRef function = fulfil ? slots->resolve : slots->reject;
        if (!guard || !function)
            return;
        guard->run([&](JSContextRef ctx, JSValueRef* exception) -> JSValueRef {
            JSValueRef value = makeValue(ctx);
            return JSObjectCallAsFunction(ctx, function, nullptr, 1, &value, exception);
        });
    };
}

}  // namespace

// The object must be owned by a shared pointer, because the functions given to the script and the
// file bridge refer to it through weak_from_this.
std::shared_ptr<PluginBridges> PluginBridges::create(std::shared_ptr<ScriptGuard> context, LoadedPlugin plugin,
                                                     PermissionSet permissions, Services services)
{
    return std::shared_ptr<PluginBridges>(
        new PluginBridges(std::move(context), std::move(plugin), std::move(permissions), services));
}

PluginBridges::PluginBridges(std::shared_ptr<ScriptGuard> context, LoadedPlugin plugin, PermissionSet permissions,
                             Services services)
    : m_context(std::move(context))
    , m_plugin(std::move(plugin))
    , m_permissions(std::move(permissions))
    , m_services(services)
    , m_receiver(std::make_unique<QObject>())
    , m_mailbox(CompletionMailbox::create(m_receiver.get()))
    , m_contextMenuBridge(std::make_unique<ContextMenuBridge>(m_context))
    , m_eventsBridge(std::make_unique<EventsBridge>(m_context))
    , m_commandsBridge(std::make_unique<CommandsBridge>(m_context))
    , m_statusBarBridge(std::make_unique<StatusBarBridge>(m_context, services.statusArea))
{
    // Null services fall back to the shared ones; the status area has no such fallback and is
    // passed on as given.
    if (!m_services.defaults)
        m_services.defaults = &UserDefaults::standard();
    if (!m_services.keychain)
        m_services.keychain = &Keychain::shared();
}

PluginBridges::~PluginBridges()
{
    // The mailbox is closed before the bridges are taken down. The type error constructor is
    // released here, while m_context still holds the context it was protected in.
    m_mailbox->close();
    cleanup();
    if (m_typeError)
        JSValueUnprotect(m_context->context(), m_typeError);
}

// Must run after create has returned, not from the constructor: weak_from_this is empty until a
// shared pointer owns the object, and every installed function would then find no bridges.
void PluginBridges::inject()
{
    m_fileBridge = std::make_unique<PluginFileBridge>(weak_from_this());
    JSContextRef ctx = m_context->context();
    // Read before any plug-in code runs, so the script cannot replace it.
    const ScriptValues::String typeErrorName("TypeError");
    m_typeError = JSValueToObject(ctx, JSEvaluateScript(ctx, typeErrorName.get(), nullptr, nullptr, 1, nullptr), nullptr);
    // Only a C++ member refers to the constructor from here on, which the collector can't see. If
    // the script deleted or replaced the global TypeError, an unprotected one could be collected.
    if (m_typeError)
        JSValueProtect(ctx, m_typeError);
    JSObjectRef quill = JSObjectMake(ctx, nullptr, nullptr);
    ScriptValues::set(ctx, JSContextGetGlobalObject(ctx), "quill", quill);
    ScriptValues::set(ctx, quill, "appVersion", ScriptValues::text(ctx, QCoreApplication::applicationVersion()));
    ScriptValues::set(ctx, quill, "apiLevel", JSValueMakeNumber(ctx, 3));
    // Each is set on quill as it is made, so the collector sees it from then on.
    QList<JSObjectRef> subObjects;
    for (const char* name : kSubObjects) {
        subObjects.append(JSObjectMake(ctx, nullptr, nullptr));
        ScriptValues::set(ctx, quill, name, subObjects.last());
    }
    injectConsole(ctx);
    // The file bridge takes the first sub-object, so "fs" has to stay at the head of kSubObjects;
    // the other bridges find theirs by name.
    m_fileBridge->install(ctx, subObjects.first());
    const auto subObject = [&subObjects](const char* name) {
        // The position in kSubObjects is also the position in subObjects: "clipboard" is entry 3
        // in both. The name asked for must be in the table, since one that isn't would give an
        // index past the end of the list.
        const auto found = std::find_if(std::begin(kSubObjects), std::end(kSubObjects),
                                        [name](const char* each) { return std::strcmp(each, name) == 0; });
        return subObjects.at(qsizetype(found - std::begin(kSubObjects)));
    };
    PluginClipboardBridge::install(*this, ctx, subObject("clipboard"));
    PluginDefaultsBridge::install(*this, ctx, subObject("storage"), subObject("settings"));
    PluginSecretsBridge::install(*this, ctx, subObject("secrets"));
    PluginUiBridge::install(*this, ctx, subObject("ui"));
    ContextMenuBridge::install(*this, ctx, subObject("contextMenu"));
    PluginHttpBridge::install(*this, ctx, subObject("http"));
    PluginShellBridge::install(*this, ctx, subObject("shell"));
    StatusBarBridge::install(*this, ctx, subObject("statusBar"));
    PluginProvidersBridge::install(*this, ctx, subObject("providers"));
    EventsBridge::install(*this, ctx, subObject("events"));
    CommandsBridge::install(*this, ctx, subObject("commands"));
}

// The script may keep the function for as long as it likes, so it holds the bridges weakly and
// returns null once they are gone. During a call the locked pointer keeps them alive, even if the
// call leads to the last other owner letting go.
void PluginBridges::addFunction(JSContextRef ctx, JSObjectRef object, const char* name, Call call)
{
    std::weak_ptr<PluginBridges> weakSelf = weak_from_this();
    ScriptValues::set(ctx, object, name,
                      ScriptValues::function(ctx, [weakSelf, call](JSContextRef context, JSObjectRef, size_t count,
                                                                  const JSValueRef arguments[], JSValueRef* exception) -> JSValueRef {
                          const auto self = weakSelf.lock();
                          if (!self)
                              return nullptr;
                          JSValueRef result = call(*self, context, count, arguments, exception);
                          // Checked after the call, since the plug-in may have been stopped while
                          // it ran; the result is then discarded in favour of the exception.
                          if (self->m_context->throwIfStopped(context, exception))
                              return nullptr;
                          return result;
                      }));
}

// A missing argument is read as undefined, just as in a script function. Nothing is returned once
// the plug-in is stopped, even if a text was obtained, so callers don't act on it.
std::optional<QString> PluginBridges::argumentText(size_t count, const JSValueRef arguments[], size_t index)
{
    JSValueRef value = index < count ? arguments[index] : JSValueMakeUndefined(m_context->context());
    auto text = m_context->text(value);
    if (m_context->stopped() != ScriptGuard::Stop::none)
        return std::nullopt;
    return text;
}

// An absent, undefined or null property counts as not given. Any other value goes through the
// guard's text conversion, so a number is not turned away here.
std::optional<QString> PluginBridges::stringOption(JSValueRef object, const char* name)
{
    JSContextRef ctx = m_context->context();
    if (!object || !JSValueIsObject(ctx, object))
        return std::nullopt;
    JSValueRef value = m_context->property(object, name);
    if (!value || JSValueIsUndefined(ctx, value) || JSValueIsNull(ctx, value))
        return std::nullopt;
    return m_context->text(value);
}

// Stricter than stringOption: a property that isn't already a string, such as the number 42,
// counts as not given instead of being converted.
std::optional<QString> PluginBridges::stringOnlyOption(JSValueRef object, const char* name)
{
    JSContextRef ctx = m_context->context();
    if (!object || !JSValueIsObject(ctx, object))
        return std::nullopt;
    JSValueRef value = m_context->property(object, name);
    if (!value || !JSValueIsString(ctx, value))
        return std::nullopt;
    return m_context->text(value);
}

// Uses the constructor saved by inject, so a script that replaces the global TypeError doesn't
// change what is thrown. A plain Error with the same message is the fallback when none was saved
// or constructing it fails.
JSValueRef PluginBridges::makeTypeError(JSContextRef ctx, const QString& message) const
{
    JSValueRef argument = ScriptValues::text(ctx, message);
    if (m_typeError) {
        if (JSObjectRef error = JSObjectCallAsConstructor(ctx, m_typeError, 1, &argument, nullptr))
            return error;
    }
    return JSObjectMakeError(ctx, 1, &argument, nullptr);
}

void PluginBridges::injectConsole(JSContextRef ctx)
{
    JSObjectRef console = JSObjectMake(ctx, nullptr, nullptr);
    const std::pair<const char*, QString> levels[] = {{"log", QStringLiteral("[Plugin] ")},
                                                      {"warn", QStringLiteral("[Plugin WARN] ")},
                                                      {"error", QStringLiteral("[Plugin ERROR] ")}};
    for (const auto& level : levels) {
        const char* name = level.first;
        const QString prefix = level.second;
        std::weak_ptr<PluginBridges> weakSelf = weak_from_this();
        ScriptValues::set(ctx, console, name,
                          ScriptValues::function(ctx, [weakSelf, prefix](JSContextRef context, JSObjectRef, size_t count,
                                                                        const JSValueRef arguments[], JSValueRef* exception) -> JSValueRef {
                              const auto self = weakSelf.lock();
                              if (!self)
                                  return nullptr;
                              QString text;
                              // Only the first argument is written: console.log("a", "b") prints
                              // "[Plugin] a". No argument, or one that can't be converted, leaves
                              // just the prefix.
                              if (count > 0)
                                  text = self->m_context->text(arguments[0]).value_or(QString());
                              if (self->m_context->throwIfStopped(context, exception))
                                  return nullptr;
                              writeLine(prefix + text);
                              return nullptr;
                          }));
    }
    ScriptValues::set(ctx, JSContextGetGlobalObject(ctx), "console", console);
}

// Can be called again without harm to the registry, as the destructor does: the scheme list is
// emptied after the first pass. The file bridge is null until inject has run, hence the test.
void PluginBridges::cleanup()
{
    if (m_fileBridge)
        m_fileBridge->endWatches();
    m_statusBarBridge->clear();
    for (const QString& scheme : std::as_const(m_registeredSchemes))
        ProviderRegistry::shared().unregister(scheme);
    m_registeredSchemes.clear();
}

// Only reports the denial on standard output; refusing the call is left to the caller.
void PluginBridges::permissionDenied(const QString& permission) const
{
    writeLine(QStringLiteral("[Plugin ") + m_plugin.id + QStringLiteral("] Permission denied: ") + permission
              + QStringLiteral(" \u2014 declare it in manifest.permissions to use this API."));
}

// The line break is added after escaping, so it is the only real one in the output. Flushing makes
// the line appear at once even when output goes to a pipe.
void PluginBridges::writeLine(const QString& line)
{
    const QByteArray bytes = escapedControls(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The value is handed over before createAsyncPromise returns, because the work runs within that
// call; it is not kept for later.
JSValueRef PluginBridges::createResolvedPromise(JSContextRef ctx, JSValueRef value)
{
    return createAsyncPromise(ctx, [value](Settle resolve, Settle) {
        resolve([value](JSContextRef) { return value; });
    });
}

// Rejects with the message itself as text, not wrapped in an error object, so a script's catch
// handler receives it directly.
JSValueRef PluginBridges::createRejectedPromise(JSContextRef ctx, const QString& message)
{
    return createAsyncPromise(ctx, [message](Settle, Settle reject) {
        reject([message](JSContextRef context) { return ScriptValues::text(context, message); });
    });
}

// The Promise constructor calls its executor at once, so the slots are filled by the time the
// promise is returned and work may settle it immediately or keep the two functions for later. Work
// runs on the calling thread before the promise reaches the script.
JSValueRef PluginBridges::createAsyncPromise(JSContextRef ctx, const std::function<void(Settle, Settle)>& work)
{
    auto slots = std::make_shared<PromiseSlots>();
    slots->guard = m_context;
    JSObjectRef executor = ScriptValues::function(
        ctx, [slots](JSContextRef context, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
            // Only the first call stores its functions; a repeat would overwrite protected values,
            // which could then no longer be unprotected.
            if (count >= 2 && !slots->resolve && !slots->reject)
                slots->store(context, arguments[0], arguments[1]);
            return nullptr;
        });
    JSValueRef promise = m_context->run(
        [executor](JSContextRef context, JSValueRef* exception) -> JSValueRef {
            const ScriptValues::String name("Promise");
            JSValueRef constructorValue = JSEvaluateScript(context, name.get(), nullptr, nullptr, 1, exception);
            if (!constructorValue)
                return nullptr;
            JSObjectRef constructor = JSValueToObject(context, constructorValue, exception);
            if (!constructor || !JSObjectIsConstructor(context, constructor))
                return nullptr;
            JSValueRef argument = executor;
            return JSObjectCallAsConstructor(context, constructor, 1, &argument, exception);
        },
        false);
    // Without a promise the work is never started, and the script gets undefined.
    if (!promise)
        return JSValueMakeUndefined(ctx);
    work(settleWith(slots, true), settleWith(slots, false));
    return promise;
}
