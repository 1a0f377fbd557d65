#pragma once

#include "Quillmast/model/plugins/LoadedPlugin.h"
#include "Quillmast/model/plugins/Permission.h"

#include <JavaScriptCore/JavaScript.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ClipboardAccess;
class CommandsBridge;
class CompletionMailbox;
class ContextMenuBridge;
class EventsBridge;
class HttpClient;
class Keychain;
class PluginFileBridge;
class PluginWindows;
class ScriptGuard;
class StatusArea;
class StatusBarBridge;
class UserDefaults;
class UserPrompter;

// Everything one active plug-in's scripts see of the application: the
// global object "quill" with its sub-objects, filled by the permissions the
// manifest asks for, and "console". It owns what scripts create through it
// (file watches, registered schemes) and releases it in cleanup(). Script
// functions hold it weakly: once it is gone they do nothing and give
// undefined. GUI thread only.
class PluginBridges : public std::enable_shared_from_this<PluginBridges>
{
public:
    // Makes a value in the plug-in's context; called inside a guarded run.
    using ValueMaker = std::function<JSValueRef(JSContextRef ctx)>;
    using Settle = std::function<void(const ValueMaker& value)>;
    // A script function's work, given the live bridges; sets *exception to throw.
    using Call = std::function<JSValueRef(PluginBridges& self, JSContextRef ctx, size_t count,
                                          const JSValueRef arguments[], JSValueRef* exception)>;

    // Where the bridges keep and find what plug-ins store, and the clipboard;
    // the standard defaults and keychain when null; no clipboard, no
    // questions (each answered as cancelled) and no windows when null.
    struct Services
    {
        UserDefaults* defaults = nullptr;
        Keychain* keychain = nullptr;
        ClipboardAccess* clipboard = nullptr;
        // Asked at each question: the window that answers may come and go.
        std::function<UserPrompter*()> prompter;
        PluginWindows* windows = nullptr;
        // Where HTTP requests go; the plug-ins' own client when null.
        HttpClient* http = nullptr;
        // Where status-bar items show; they are kept unseen when null.
        StatusArea* statusArea = nullptr;
    };

    static std::shared_ptr<PluginBridges> create(std::shared_ptr<ScriptGuard> context, LoadedPlugin plugin,
                                                 PermissionSet permissions, Services services);
    ~PluginBridges();
    PluginBridges(const PluginBridges&) = delete;
    PluginBridges& operator=(const PluginBridges&) = delete;

    const std::shared_ptr<ScriptGuard>& context() const { return m_context; }
    const LoadedPlugin& plugin() const { return m_plugin; }
    const PermissionSet& permissions() const { return m_permissions; }
    bool holds(Permission permission) const { return m_permissions.contains(permission); }
    // Where completions of work off the GUI thread are delivered; gone with the bridge.
    QObject* receiver() const { return m_receiver.get(); }
    // Delivers to receiver() from any thread; closed when the bridges go.
    const std::shared_ptr<CompletionMailbox>& mailbox() const { return m_mailbox; }
    const QSet<QString>& registeredSchemes() const { return m_registeredSchemes; }
    // Lower-case schemes this plug-in holds in the provider registry.
    void addRegisteredScheme(const QString& scheme) { m_registeredSchemes.insert(scheme); }
    bool removeRegisteredScheme(const QString& scheme) { return m_registeredSchemes.remove(scheme); }
    UserDefaults& defaults() const { return *m_services.defaults; }
    Keychain& keychain() const { return *m_services.keychain; }
    ClipboardAccess* clipboard() const { return m_services.clipboard; }
    UserPrompter* prompter() const { return m_services.prompter ? m_services.prompter() : nullptr; }
    PluginWindows* windows() const { return m_services.windows; }
    HttpClient* httpClient() const { return m_services.http; }
    // What the scripts registered for menus, commands and events; filled
    // while the plug-in runs and freed with the bridges.
    ContextMenuBridge& contextMenuBridge() const { return *m_contextMenuBridge; }
    EventsBridge& eventsBridge() const { return *m_eventsBridge; }
    CommandsBridge& commandsBridge() const { return *m_commandsBridge; }
    StatusBarBridge& statusBarBridge() const { return *m_statusBarBridge; }

    // Builds "quill" and "console" in the context, before any plug-in code runs.
    void inject();
    // Ends the watches, takes the status-bar items away and unregisters the
    // schemes; a second call finds nothing.
    void cleanup();
    // Writes the line telling a plug-in to declare permission in its manifest.
    void permissionDenied(const QString& permission) const;

    // Promises made with the context's own "Promise" as it is now; undefined
    // when the script made that something that does not construct.
    JSValueRef createResolvedPromise(JSContextRef ctx, JSValueRef value);
    // Rejected with the message text itself, not an error object.
    JSValueRef createRejectedPromise(JSContextRef ctx, const QString& message);
    // work gets the promise's resolve and reject, to call now or later on
    // the GUI thread; each settles through the guard, and does nothing once
    // the plug-in's context is gone.
    JSValueRef createAsyncPromise(JSContextRef ctx, const std::function<void(Settle resolve, Settle reject)>& work);

    // Sets a function called name on object; it holds the bridges weakly
    // and, once they are gone, does nothing and gives undefined.
    void addFunction(JSContextRef ctx, JSObjectRef object, const char* name, Call call);
    // The script's own text of argument index (of undefined when absent);
    // nothing when the conversion threw or the plug-in was stopped.
    std::optional<QString> argumentText(size_t count, const JSValueRef arguments[], size_t index);
    // The text of object's property name by the script's own conversion;
    // nothing when absent, undefined or null.
    std::optional<QString> stringOption(JSValueRef object, const char* name);
    // The property only when it is a script string.
    std::optional<QString> stringOnlyOption(JSValueRef object, const char* name);
    // A TypeError of the engine's own, whatever the script did to the global one.
    JSValueRef makeTypeError(JSContextRef ctx, const QString& message) const;

    // One line on standard output, control characters escaped so a line stays one line.
    static void writeLine(const QString& line);

private:
    PluginBridges(std::shared_ptr<ScriptGuard> context, LoadedPlugin plugin, PermissionSet permissions,
                  Services services);
    void injectConsole(JSContextRef ctx);

    std::shared_ptr<ScriptGuard> m_context;
    LoadedPlugin m_plugin;
    PermissionSet m_permissions;
    Services m_services;
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<CompletionMailbox> m_mailbox;
    // The engine's TypeError, protected from the collector from inject() on.
    JSObjectRef m_typeError = nullptr;
    std::unique_ptr<PluginFileBridge> m_fileBridge;
    std::unique_ptr<ContextMenuBridge> m_contextMenuBridge;
    std::unique_ptr<EventsBridge> m_eventsBridge;
    std::unique_ptr<CommandsBridge> m_commandsBridge;
    std::unique_ptr<StatusBarBridge> m_statusBarBridge;
    QSet<QString> m_registeredSchemes;
};
