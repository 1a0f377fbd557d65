/*
 * Adds "read" and "write" to the script object it is given, or nothing when the permission is
 * lacking. Both do their clipboard work at once, inside the script's call, and only then make the
 * promise, so a script that awaits it finds the work done.
 */
#include "Quillmast/model/plugins/PluginClipboardBridge.h"

#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptValues.h"

namespace PluginClipboardBridge {

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef clipboard)
{
    if (!bridges.holds(Permission::clipboard))
        return;
    bridges.addFunction(ctx, clipboard, "read",
                        [](PluginBridges& self, JSContextRef context, size_t, const JSValueRef[], JSValueRef*) {
                            // The clipboard is asked for at each call; null gives empty text, so
                            // the promise still resolves.
                            const QString text = self.clipboard() ? self.clipboard()->plainText() : QString();
                            return self.createResolvedPromise(context, ScriptValues::text(context, text));
                        });
    bridges.addFunction(ctx, clipboard, "write",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            // Converts as the script would: write(5) puts "5" on the clipboard,
                            // and write() puts "undefined".
                            const auto text = self.argumentText(count, arguments, 0);
                            // With no text the clipboard keeps its content and no promise is made.
                            if (!text)
                                return nullptr;
                            if (ClipboardAccess* clipboard = self.clipboard()) {
                                const QByteArray bytes = text->toUtf8();
                                // The same UTF-8 bytes go under both names, so a reader asking for
                                // either type finds the text.
                                ClipboardFormats formats;
                                formats.data.insert(QStringLiteral("text/plain"), bytes);
                                formats.data.insert(QStringLiteral("text/plain;charset=utf-8"), bytes);
                                clipboard->write(formats);
                            }
                            return self.createResolvedPromise(context, JSValueMakeUndefined(context));
                        });
}

}  // namespace PluginClipboardBridge
