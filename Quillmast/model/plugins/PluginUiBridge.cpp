/*
 * Gives scripts functions that show questions, notices, reports and tables. Each function checks
 * its permission when called, reads its options into plain Qt values at once and queues the
 * display, so that nothing opens while the script is still running. Questions go through ask,
 * which returns a promise and settles it from the user's answer; notices and result windows return
 * nothing to the script. Option values are script values and are not kept for the queued work.
 */
#include "Quillmast/model/plugins/PluginUiBridge.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/PluginWindows.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"

#include <QCoreApplication>

namespace PluginUiBridge {

namespace {

constexpr double kNoticeSeconds = 4;
const QString kDialogsDenied = QStringLiteral("Permission denied: dialogs");

// Gives undefined for a missing argument, so that callers can pass the result to JavaScriptCore
// without checking the count again.
JSValueRef argument(JSContextRef ctx, size_t count, const JSValueRef arguments[])
{
    return count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
}

// Follows JavaScript's truthiness: 1 and the text "no" count as true, while 0, an empty text and a
// missing property count as false.
bool boolOption(PluginBridges& self, JSContextRef ctx, JSValueRef object, const char* name)
{
    if (!JSValueIsObject(ctx, object))
        return false;
    JSValueRef value = self.context()->property(object, name);
    return value && JSValueToBoolean(ctx, value);
}

// The texts of an array-like value's elements; empty for anything that is
// not an object. Each element goes through convert.
template <typename Convert>
QList<Convert> elements(PluginBridges& self, JSContextRef ctx, JSValueRef value,
                        const std::function<Convert(JSValueRef element)>& convert)
{
    QList<Convert> list;
    if (!value || !JSValueIsObject(ctx, value))
        return list;
    JSValueRef lengthValue = self.context()->property(value, "length");
    // A missing length converts to NaN. The loop's comparison with NaN is false, so such an object
    // gives an empty list.
    const double length = lengthValue ? JSValueToNumber(ctx, lengthValue, nullptr) : 0;
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    // The length comes from the script and may be huge, so the loop also ends as soon as the
    // context reports a stop. The list then holds what was read so far.
    for (unsigned index = 0; object && index < length && self.context()->stopped() == ScriptGuard::Stop::none; ++index) {
        // Reading an element can run a getter of the script, so it goes through run, which
        // supplies the exception slot.
        JSValueRef element = self.context()->run([&](JSContextRef context, JSValueRef* exception) {
            return JSObjectGetPropertyAtIndex(context, object, index, exception);
        });
        // A failed read still adds an entry, which keeps later elements at their index. An object
        // with length 3 and only elements 0 and 2 gives three entries, the middle one made from
        // undefined.
        list.append(convert(element ? element : JSValueMakeUndefined(ctx)));
    }
    return list;
}

// null is turned into an empty cell before text() is asked; a value for which text() has no answer
// gives an empty cell too.
QString cellText(PluginBridges& self, JSContextRef ctx, JSValueRef value)
{
    if (JSValueIsNull(ctx, value))
        return QString();
    return self.context()->text(value).value_or(QString());
}

// Runs after the calling script has returned, as the queued work of the GUI thread.
void later(const std::function<void()>& work)
{
    // The queued connection defers the work even when the caller is already on the application
    // object's thread. The work therefore has to own copies of all it uses.
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::QueuedConnection);
}

using Answer = std::function<PluginBridges::ValueMaker(const AlertAnswer& answer)>;

// A promise settled with what answer makes of the user's answer to alert;
// a question nobody can ask is answered as cancelled.
JSValueRef ask(PluginBridges& self, JSContextRef ctx, Alert alert, Answer answer)
{
    // The question is asked later, when the plug-in may be gone. A weak pointer does not keep the
    // bridge alive; if it can't be locked, there is no prompter and the answer counts as
    // dismissed.
    std::weak_ptr<PluginBridges> weak = self.weak_from_this();
    // This lambda captures by reference and so has to run before ask returns. The one queued
    // inside it copies what it needs.
    return self.createAsyncPromise(ctx, [&](PluginBridges::Settle resolve, PluginBridges::Settle) {
        later([weak, alert, answer, resolve] {
            const auto bridges = weak.lock();
            UserPrompter* prompter = bridges ? bridges->prompter() : nullptr;
            // This lambda is a coroutine and takes everything as parameters instead of captures.
            // Parameters are copied into the coroutine's frame and survive the co_await, whereas
            // captures would vanish with the temporary lambda object while the dialog was still
            // open.
            [](UserPrompter* asked, Alert shown, Answer make, PluginBridges::Settle settle) -> QCoro::Task<> {
                const AlertAnswer given = asked ? co_await asked->ask(std::move(shown)) : AlertAnswer::dismissed();
                settle(make(given));
            }(prompter, alert, answer, resolve);
        });
    });
}

// Relies on each question adding its confirming button first. Adding Cancel before it would turn
// the meaning of the answers round.
bool choseFirst(const AlertAnswer& answer)
{
    return answer.response == Alert::firstButtonResponse;
}

// Returns a function rather than a value, because the script value can be made only when the
// promise is settled and a context is passed in.
PluginBridges::ValueMaker textOrNull(const std::optional<QString>& text)
{
    return [text](JSContextRef ctx) { return text ? ScriptValues::text(ctx, *text) : JSValueMakeNull(ctx); };
}

// The functions here share one course: check the permission, build an Alert, and hand ask a
// function that turns the answer into a value. A missing permission is a rejected promise, so the
// script can handle it like any other failure.
void installQuestions(PluginBridges& bridges, JSContextRef ctx, JSObjectRef ui)
{
    bridges.addFunction(ctx, ui, "showQuickPick",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            if (!self.holds(Permission::dialogs))
                                return self.createRejectedPromise(context, kDialogsDenied);
                            JSValueRef items = argument(context, count, arguments);
                            QStringList entries;
                            // Anything but an array leaves the list empty, and the dialog is still
                            // shown.
                            if (JSValueIsArray(context, items)) {
                                entries = elements<QString>(self, context, items, [&](JSValueRef element) {
                                    return self.context()->text(element).value_or(QString());
                                });
                            }
                            Alert alert;
                            alert.style = AlertStyle::informational;
                            // Title and placeholder are read from the same value as the entries,
                            // so a script sets them as extra properties on the array it passes.
                            alert.title = self.stringOption(items, "title").value_or(QStringLiteral("Select an option"));
                            alert.informativeText = self.stringOption(items, "placeholder").value_or(QString());
                            alert.popUp = AlertPopUp{entries, 0};
                            alert.addButton(QStringLiteral("OK"));
                            alert.addButton(QStringLiteral("Cancel"));
                            alert.defaultButton = 0;
                            // The entries are copied into the function, since the answer brings an
                            // index that has to be looked up after this call has returned.
                            return ask(self, context, alert, [entries](const AlertAnswer& answer) {
                                if (!choseFirst(answer))
                                    return textOrNull(std::nullopt);
                                const int chosen = answer.popUpIndex;
                                // With entries "a" and "b", index 1 gives "b". An index outside
                                // the list, as when there are no entries, gives an empty text,
                                // which stays distinct from the null of a cancelled dialog.
                                return textOrNull(chosen >= 0 && chosen < entries.size() ? entries.at(chosen) : QString());
                            });
                        });
    bridges.addFunction(ctx, ui, "showInputBox",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            if (!self.holds(Permission::dialogs))
                                return self.createRejectedPromise(context, kDialogsDenied);
                            JSValueRef options = argument(context, count, arguments);
                            Alert alert;
                            alert.style = AlertStyle::informational;
                            alert.title = self.stringOption(options, "title").value_or(QStringLiteral("Enter text"));
                            alert.informativeText = self.stringOnlyOption(options, "message").value_or(QString());
                            AlertTextField field;
                            field.placeholder = self.stringOption(options, "placeholder").value_or(QString());
                            field.initialText = self.stringOption(options, "value").value_or(QString());
                            field.secret = boolOption(self, context, options, "secure");
                            alert.textField = field;
                            alert.addButton(QStringLiteral("OK"));
                            alert.addButton(QStringLiteral("Cancel"));
                            alert.defaultButton = 0;
                            return ask(self, context, alert, [](const AlertAnswer& answer) {
                                // OK with nothing typed gives an empty text, and cancelling gives
                                // null, so the script can tell the two apart.
                                return textOrNull(choseFirst(answer) ? std::optional<QString>(answer.text) : std::nullopt);
                            });
                        });
    // Read once at installation and captured, to serve as the title when the script gives none.
    const QString pluginName = bridges.plugin().manifest.name;
    bridges.addFunction(ctx, ui, "confirm",
                        [pluginName](PluginBridges& self, JSContextRef context, size_t count,
                                     const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            if (!self.holds(Permission::dialogs))
                                return self.createRejectedPromise(context, kDialogsDenied);
                            JSValueRef options = argument(context, count, arguments);
                            const bool destructive = boolOption(self, context, options, "destructive");
                            Alert alert;
                            // Being destructive changes only the style; the order of the buttons
                            // and the default button stay the same.
                            alert.style = destructive ? AlertStyle::warning : AlertStyle::informational;
                            alert.title = self.stringOption(options, "title").value_or(pluginName);
                            alert.informativeText = self.stringOnlyOption(options, "message").value_or(QString());
                            alert.addButton(self.stringOnlyOption(options, "confirmTitle").value_or(QStringLiteral("OK")));
                            alert.addButton(QStringLiteral("Cancel"));
                            alert.defaultButton = 0;
                            return ask(self, context, alert, [](const AlertAnswer& answer) -> PluginBridges::ValueMaker {
                                const bool confirmed = choseFirst(answer);
                                // Cancelling settles the promise with false; it is neither null
                                // nor a rejection.
                                return [confirmed](JSContextRef ctx) { return JSValueMakeBoolean(ctx, confirmed); };
                            });
                        });
}

// These functions return no promise, so a missing permission is reported through permissionDenied
// and the call simply ends.
void installWindows(PluginBridges& bridges, JSContextRef ctx, JSObjectRef ui)
{
    bridges.addFunction(ctx, ui, "notify",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            if (!self.holds(Permission::notifications)) {
                                self.permissionDenied(QStringLiteral("notifications"));
                                return nullptr;
                            }
                            JSValueRef options = argument(context, count, arguments);
                            const QString title = self.stringOption(options, "title").value_or(QStringLiteral("Notification"));
                            const QString message = self.stringOption(options, "message").value_or(QString());
                            // Without windows the notice is dropped silently. The queued work
                            // keeps a bare pointer, so the windows object has to live until that
                            // work has run.
                            if (PluginWindows* windows = self.windows())
                                later([windows, title, message] { windows->notify(title, message, kNoticeSeconds); });
                            return nullptr;
                        });
    const QString pluginName = bridges.plugin().manifest.name;
    bridges.addFunction(ctx, ui, "showReport",
                        [pluginName](PluginBridges& self, JSContextRef context, size_t count,
                                     const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            if (!self.holds(Permission::dialogs)) {
                                self.permissionDenied(QStringLiteral("dialogs"));
                                return nullptr;
                            }
                            JSValueRef options = argument(context, count, arguments);
                            // All options are read before queuing, because the queued function
                            // gets only copies of the title and the text.
                            const QString title = self.stringOption(options, "title").value_or(pluginName);
                            const QString text = self.stringOption(options, "text").value_or(QString());
                            if (PluginWindows* windows = self.windows())
                                later([windows, title, text] { windows->showReport(title, text); });
                            return nullptr;
                        });
    bridges.addFunction(ctx, ui, "showTable",
                        [pluginName](PluginBridges& self, JSContextRef context, size_t count,
                                     const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            if (!self.holds(Permission::dialogs)) {
                                self.permissionDenied(QStringLiteral("dialogs"));
                                return nullptr;
                            }
                            JSValueRef options = argument(context, count, arguments);
                            const QString title = self.stringOption(options, "title").value_or(pluginName);
                            // Used for both column titles and cells. It captures by reference,
                            // which holds because elements calls it before this function returns.
                            const auto text = [&](JSValueRef element) { return cellText(self, context, element); };
                            // Options that are not an object give null pointers, which elements
                            // turns into empty lists, so an empty table is shown.
                            JSValueRef columnsValue = JSValueIsObject(context, options)
                                ? self.context()->property(options, "columns") : nullptr;
                            JSValueRef rowsValue = JSValueIsObject(context, options)
                                ? self.context()->property(options, "rows") : nullptr;
                            const QStringList columns = elements<QString>(self, context, columnsValue, text);
                            const QList<QStringList> rows = elements<QStringList>(
                                self, context, rowsValue, [&](JSValueRef row) {
                                    // A row that is not an object becomes an empty row instead of
                                    // being skipped. Rows of ["a", null] and 5 give one row with
                                    // "a" and an empty cell, then one without cells.
                                    return JSValueIsObject(context, row) ? elements<QString>(self, context, row, text)
                                                                         : QStringList();
                                });
                            // Stays optional on its way to showTable, so that a missing summary
                            // can be told from an empty one.
                            const auto summary = self.stringOnlyOption(options, "summary");
                            if (PluginWindows* windows = self.windows())
                                later([windows, title, columns, rows, summary] {
                                    windows->showTable(title, columns, rows, summary);
                                });
                            return nullptr;
                        });
}

}  // namespace

// Checks no permission, as each function does so when called; a plug-in without one still finds
// the functions and gets a denial.
void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef ui)
{
    installWindows(bridges, ctx, ui);
    installQuestions(bridges, ctx, ui);
}

}  // namespace PluginUiBridge
