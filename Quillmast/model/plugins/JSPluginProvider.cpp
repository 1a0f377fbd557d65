/*
 * Presents a plug-in's script handlers as a read-only file system. Callers wait on a worker thread
 * while the handler runs on the GUI thread: askAndWait() queues the question there, Core::ask()
 * calls the script, and the outcome comes back through a Settlement shared by both sides. Each
 * operation supplies a Handling that turns the script's answer into its own result type. A handler
 * may answer directly or with a promise, and the wait ends on an answer, an error, a cancel or the
 * time bound.
 */
#include "Quillmast/model/plugins/JSPluginProvider.h"

#include "Quillmast/model/plugins/ProtectedScriptValue.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

using SteadyClock = std::chrono::steady_clock;

TessalError pluginError(const QString& message)
{
    return TessalError::unknown(PlatformError{QStringLiteral("JSPlugin"), -1, message, {}});
}

// The cast drops fractions, so a bound of 1500 ms is reported as "1 second" and one of 500 ms as
// "0 seconds".
QString silenceMessage(std::chrono::milliseconds bound)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
    return QStringLiteral("The plugin did not answer within %1 %2")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

// The first outcome counts; later ones (a "then" calling both callbacks) are dropped.
template <typename T>
class Settlement
{
public:
    void fulfil(T value)
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_value = std::move(value);
        m_done = true;
        m_changed.notify_all();
    }
    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_error = std::move(error);
        m_done = true;
        m_changed.notify_all();
    }
    // Blocks until an outcome is there and returns the value or rethrows the error. An outcome
    // already present wins over a cancel or a passed deadline, as the loop is then not entered.
    // After a throw the settlement may still be filled by the GUI thread, which harms nothing
    // because both sides share its ownership.
    T wait(std::chrono::milliseconds bound, const std::function<bool()>& cancelled)
    {
        const auto deadline = SteadyClock::now() + bound;
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            // Called with the mutex held, so the callback must be quick and must not touch this
            // settlement.
            if (cancelled())
                throw TessalError::operationCancelled();
            // The steady clock is not moved by changes to the system time. With 120 ms left, the
            // waits are at most 50, 50 and 20 ms.
            const auto now = SteadyClock::now();
            if (now >= deadline)
                throw pluginError(silenceMessage(bound));
            // Short slices, so a cancel ends the wait at once whoever cancels.
            m_changed.wait_for(
                lock, std::min<SteadyClock::duration>(deadline - now, std::chrono::milliseconds(50)));
        }
        if (m_error)
            std::rethrow_exception(m_error);
        // Moves the value out, so a settlement can be waited on successfully only once.
        return std::move(*m_value);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

// What one operation makes of the handler's outcomes; called on the GUI thread inside a guarded run.
struct Handling
{
    // The plug-in has no function for the operation; each operation decides whether that means
    // empty, absent or not found.
    std::function<void()> noHandler;
    // settledPromise tells a promise's result from a value the handler returned directly; read()
    // treats the two differently.
    std::function<void(JSContextRef ctx, JSValueRef answer, bool settledPromise)> answer;
    // The script threw in "then", rejected its promise or gave an answer that cannot be used;
    // existence() takes this as a plain no.
    std::function<void(const QString& message)> rejected;
    // The guard stopped the script. askAndWait() sets this one itself, so the makers of a Handling
    // leave it empty.
    std::function<void(std::exception_ptr error)> failed;
};

// The conversion can run script code, such as an object's own toString, and so can throw; that
// gives nullopt. The string is a copy this function owns and must release.
std::optional<QString> textOf(JSContextRef ctx, JSValueRef value)
{
    JSValueRef thrown = nullptr;
    JSStringRef string = JSValueToStringCopy(ctx, value ? value : JSValueMakeUndefined(ctx), &thrown);
    if (thrown || !string)
        return std::nullopt;
    const QString text = ScriptValues::fromJSString(string);
    JSStringRelease(string);
    return text;
}

// Undefined when absent, for a value that is no object, or when the getter threw.
JSValueRef propertyOf(JSContextRef ctx, JSValueRef value, const char* name, bool* threw = nullptr)
{
    // Null and undefined cannot be turned into objects, so they are sorted out first. A primitive
    // such as a string is wrapped, and then simply lacks most names.
    JSObjectRef object = value && !JSValueIsUndefined(ctx, value) && !JSValueIsNull(ctx, value)
        ? JSValueToObject(ctx, value, nullptr)
        : nullptr;
    if (!object)
        return JSValueMakeUndefined(ctx);
    const ScriptValues::String key(name);
    JSValueRef thrown = nullptr;
    JSValueRef found = JSObjectGetProperty(ctx, object, key.get(), &thrown);
    if (threw)
        *threw = thrown != nullptr;
    return thrown || !found ? JSValueMakeUndefined(ctx) : found;
}

// Prefers the "message" of an Error-like object when it is non-empty text, else the reason itself:
// both new Error("offline") and a bare "offline" give "offline". The fixed sentence is for a
// reason that cannot be made into text.
QString messageOf(JSContextRef ctx, JSValueRef reason)
{
    JSValueRef message = propertyOf(ctx, reason, "message");
    if (JSValueIsString(ctx, message)) {
        if (const auto text = textOf(ctx, message); text && !text->isEmpty())
            return *text;
    }
    return textOf(ctx, reason).value_or(QStringLiteral("The plugin reported an error."));
}

qint64 sizeOf(JSContextRef ctx, JSValueRef value)
{
    if (JSValueIsUndefined(ctx, value))
        return 0;
    JSValueRef thrown = nullptr;
    const double number = JSValueToNumber(ctx, value, &thrown);
    // Converting a double outside qint64's range is undefined in C++, so it is refused first. The
    // upper bound is 2^63, one past the largest qint64, hence >= there and < at the bottom. Of the
    // rest, 12.9 becomes 12, and text that is no number becomes NaN and so 0.
    if (thrown || !std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
        return 0;
    return qint64(std::trunc(number));
}

std::optional<FileItem> entryOf(JSContextRef ctx, JSValueRef value)
{
    bool threw = false;
    const auto name = textOf(ctx, propertyOf(ctx, value, "name", &threw));
    // The name comes from the script, so it has to pass as a single path component before an item
    // is built from it.
    if (threw || !name || !RemoteNames::isSafeComponent(*name))
        return std::nullopt;
    const auto path = textOf(ctx, propertyOf(ctx, value, "path", &threw));
    if (threw || !path)
        return std::nullopt;
    FileItem item;
    item.setName(*name);
    item.setPath(*path);
    // JavaScript truthiness: a missing property is false, but any non-empty string, even "false",
    // is true.
    item.setDirectory(JSValueToBoolean(ctx, propertyOf(ctx, value, "isDirectory")));
    item.setSize(sizeOf(ctx, propertyOf(ctx, value, "size")));
    JSValueRef modified = propertyOf(ctx, value, "modificationDate");
    qint64 milliseconds = 0;
    // Only a number counts, read as milliseconds since 1970 in UTC; anything else leaves 0, the
    // epoch itself. The range test also keeps the conversion to qint64 defined.
    if (JSValueIsNumber(ctx, modified)) {
        const double number = JSValueToNumber(ctx, modified, nullptr);
        if (std::isfinite(number) && std::abs(number) < 8.64e15)
            milliseconds = qint64(number);
    }
    item.setModificationDate(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC));
    // The script is not asked for a creation date or permissions: the item gets the time of this
    // call and 0644.
    item.setCreationDate(QDateTime::currentDateTimeUtc());
    item.setPosixPermissions(0644);
    return item;
}

std::optional<QByteArray> strictBase64(const QString& text)
{
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    // The length test makes the padding compulsory: "QQ==" decodes to "A", while "QQ" is refused.
    // Empty text passes and gives empty bytes.
    if (text.size() % 4 != 0 || !alphabet.match(text).hasMatch())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

bool currentTransferCancelled()
{
    const auto token = TransferCancellationToken::current();
    return token && token->isCancelled();
}

}  // namespace

// The state the provider shares with questions in flight, held by shared_ptr so that a queued
// question still finds its guard and handlers after the provider has gone. Members are destroyed
// in reverse order, so the handlers are released while the guard is still held.
struct JSPluginProvider::Core
{
    // Belongs to the thread that creates the Core; that thread is the one questions are queued to.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    std::shared_ptr<ScriptGuard> guard;
    std::optional<ProtectedScriptValue> handlers;

    // On the GUI thread: asks the handler named operation about path.
    void ask(const char* operation, const QString& path, const std::shared_ptr<Handling>& handling) const
    {
        // The guard is asked again after each step that can run script, since a stop may come in
        // any of them and the waiter would otherwise sit out its whole bound.
        if (guard->stopped() != ScriptGuard::Stop::none) {
            handling->failed(std::make_exception_ptr(pluginError(ScriptGuard::stopMessage(guard->stopped()))));
            return;
        }
        JSContextRef ctx = guard->context();
        JSValueRef function = guard->property(handlers->get(), operation);
        if (!function || JSValueIsUndefined(ctx, function)) {
            handling->noHandler();
            return;
        }
        JSValueRef argument = ScriptValues::text(ctx, path);
        // A handler that throws is reported by the guard and answers undefined.
        JSValueRef result = guard->call(function, nullptr, {argument});
        if (guard->stopped() != ScriptGuard::Stop::none) {
            handling->failed(std::make_exception_ptr(pluginError(ScriptGuard::stopMessage(guard->stopped()))));
            return;
        }
        // Reading the answer can run script as well, through getters and "then", so it happens
        // inside a guarded run too.
        guard->run(
            [&](JSContextRef context, JSValueRef*) -> JSValueRef {
                settle(context, result ? result : JSValueMakeUndefined(context), handling);
                return nullptr;
            },
            false);
        // Has no effect when settle() already delivered an outcome, since the settlement keeps the
        // first.
        if (guard->stopped() != ScriptGuard::Stop::none)
            handling->failed(std::make_exception_ptr(pluginError(ScriptGuard::stopMessage(guard->stopped()))));
    }

    // Tells a direct answer from a promise by its "then" property, so any object with such a
    // function is treated as a promise, whoever made it. The property is read once and that value
    // is used throughout, so a getter cannot answer differently the second time.
    static void settle(JSContextRef ctx, JSValueRef result, const std::shared_ptr<Handling>& handling)
    {
        bool threw = false;
        JSValueRef then = propertyOf(ctx, result, "then", &threw);
        if (threw) {
            handling->rejected(QStringLiteral("The plugin's answer could not be read"));
            return;
        }
        if (JSValueIsUndefined(ctx, then)) {
            handling->answer(ctx, result, false);
            return;
        }
        JSObjectRef thenFunction = JSValueToObject(ctx, then, nullptr);
        JSObjectRef promise = JSValueToObject(ctx, result, nullptr);
        if (!thenFunction || !promise || !JSObjectIsFunction(ctx, thenFunction)) {
            handling->rejected(QStringLiteral("The plugin answered with a \"then\" that is not a function"));
            return;
        }
        // Each callback owns a share of the handling. The promise may settle long after this
        // function has returned, even after the waiter gave up, and the callbacks still find valid
        // state.
        JSValueRef callbacks[2] = {
            ScriptValues::function(ctx,
                                   [handling](JSContextRef context, JSObjectRef, size_t count, const JSValueRef arguments[],
                                              JSValueRef*) -> JSValueRef {
                                       handling->answer(context, count > 0 ? arguments[0] : JSValueMakeUndefined(context), true);
                                       return nullptr;
                                   }),
            ScriptValues::function(ctx,
                                   [handling](JSContextRef context, JSObjectRef, size_t count, const JSValueRef arguments[],
                                              JSValueRef*) -> JSValueRef {
                                       handling->rejected(
                                           messageOf(context, count > 0 ? arguments[0] : JSValueMakeUndefined(context)));
                                       return nullptr;
                                   }),
        };
        JSValueRef thrown = nullptr;
        // The promise is passed as "this", which "then" needs to know what it works on.
        JSObjectCallAsFunction(ctx, thenFunction, promise, 2, callbacks, &thrown);
        // A "then" that calls back and throws afterwards keeps the result of its callback, as the
        // settlement drops this later rejection.
        if (thrown)
            handling->rejected(messageOf(ctx, thrown));
    }
};

namespace {

// A handling whose rejections fail the settlement with the plug-in's message.
template <typename T>
std::shared_ptr<Handling> failingWithPluginErrors(const std::shared_ptr<Settlement<T>>& settlement)
{
    // noHandler and answer are still empty here; the caller has to set both before the handling is
    // used.
    auto handling = std::make_shared<Handling>();
    handling->rejected = [settlement](const QString& message) {
        settlement->fail(std::make_exception_ptr(pluginError(message)));
    };
    return handling;
}

// Runs the question on the GUI thread and waits for its settlement here.
template <typename T>
T askAndWait(const std::shared_ptr<JSPluginProvider::Core>& core, const char* operation, const QString& path,
             std::chrono::milliseconds bound, const std::function<bool()>& cancelled,
             const std::function<std::shared_ptr<Handling>(const std::shared_ptr<Settlement<T>>&)>& makeHandling)
{
    // The handler runs on the GUI thread: waiting there would hold it for the whole bound.
    if (QThread::currentThread() == core->receiver->thread())
        throw pluginError(QStringLiteral("A plugin's file system cannot be read on the GUI thread (%1)").arg(path));
    auto settlement = std::make_shared<Settlement<T>>();
    const std::shared_ptr<Handling> handling = makeHandling(settlement);
    handling->failed = [settlement](std::exception_ptr error) { settlement->fail(std::move(error)); };
    // The call owns the core and the handling, so both outlive a waiter that times out. operation
    // is captured as a bare pointer and must stay valid until the call runs, as the string
    // literals passed here do.
    QMetaObject::invokeMethod(
        core->receiver.get(), [core, operation, path, handling] { core->ask(operation, path, handling); },
        Qt::QueuedConnection);
    return settlement->wait(bound, cancelled);
}

}  // namespace

JSPluginProvider::JSPluginProvider(QString scheme, QString name, QString pluginId, std::shared_ptr<ScriptGuard> context,
                                   const OpaqueJSValue* handlers)
    : ProviderBase(kProviderID, std::move(name), scheme + QStringLiteral("://"), true)
    , m_providerScheme(std::move(scheme))
    , m_pluginId(std::move(pluginId))
    , m_core(std::make_shared<Core>())
{
    m_core->guard = std::move(context);
    // Protecting the handlers object needs the guard, so the guard must be set first.
    m_core->handlers.emplace(m_core->guard, handlers);
}

JSPluginProvider::~JSPluginProvider()
{
    // Script values are released on the GUI thread only.
    if (QThread::currentThread() == m_core->receiver->thread() || !QCoreApplication::instance())
        return;
    // Moves this provider's share of the core into a call on the application's thread, where it is
    // dropped. Without an application there is no event loop to carry the call, hence the early
    // return above.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [core = std::move(m_core)]() mutable { core.reset(); },
                              Qt::QueuedConnection);
}

ProviderTraits JSPluginProvider::traits() const
{
    ProviderTraits traits;
    traits.isPluginFileSystem = true;
    traits.keepsNamesAsSent = false;
    return traits;
}

AsyncStream<FileItem> JSPluginProvider::ls(const QString& path, bool)
{
    // The job copies the core and the bound and never touches the provider, which may be destroyed
    // while the listing runs.
    auto core = m_core;
    const auto bound = m_answerBound;
    return AsyncStream<FileItem>::run(ioPool(), [core, path, bound](const AsyncStream<FileItem>::Continuation& out) {
        using Items = QList<FileItem>;
        // The whole listing is collected before the first item is yielded, so an error reaches the
        // reader ahead of any items. Either the stream's own cancel or the current transfer's ends
        // the wait.
        const Items items = askAndWait<Items>(
            core, "ls", path, bound, [&out] { return out.isCancelled() || currentTransferCancelled(); },
            [](const std::shared_ptr<Settlement<Items>>& settlement) {
                auto handling = failingWithPluginErrors(settlement);
                // A plug-in without "ls" lists as an empty directory, and so does an answer that
                // is no array; neither is an error.
                handling->noHandler = [settlement] { settlement->fulfil({}); };
                handling->answer = [settlement](JSContextRef ctx, JSValueRef answer, bool) {
                    if (!JSValueIsArray(ctx, answer)) {
                        settlement->fulfil({});
                        return;
                    }
                    JSObjectRef array = JSValueToObject(ctx, answer, nullptr);
                    const double length = JSValueToNumber(ctx, propertyOf(ctx, answer, "length"), nullptr);
                    // Written as a negation so that NaN is refused as well. The limit is checked
                    // before the loop, which runs on the GUI thread and would hold it for as long
                    // as the list is long.
                    if (!(length <= JSPluginProvider::maximumEntries)) {
                        settlement->fail(std::make_exception_ptr(pluginError(QStringLiteral("The plugin listed too many entries"))));
                        return;
                    }
                    Items items;
                    for (unsigned index = 0; index < unsigned(std::max(0.0, length)); ++index) {
                        JSValueRef thrown = nullptr;
                        JSValueRef element = JSObjectGetPropertyAtIndex(ctx, array, index, &thrown);
                        // One bad element does not spoil the listing: a getter that throws, or an
                        // entry entryOf() refuses, is left out and the others are kept.
                        if (thrown)
                            continue;
                        if (auto item = entryOf(ctx, element))
                            items.append(std::move(*item));
                    }
                    settlement->fulfil(std::move(items));
                };
                return handling;
            });
        for (const FileItem& item : items) {
            // The reader no longer wants items, so the rest are not offered.
            if (!out.yield(item))
                return;
        }
        out.finish();
    });
}

void JSPluginProvider::mkdir(const QString& path, bool)
{
    // Plug-in file systems are read-only. This and the other changing operations are refused at
    // once, without asking the script, so they may be called on any thread.
    throw TessalError::permissionDenied(path);
}

void JSPluginProvider::cp(const QString& source, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::permissionDenied(source);
}

void JSPluginProvider::mv(const QString& source, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::permissionDenied(source);
}

void JSPluginProvider::rm(const QString& path, bool)
{
    throw TessalError::permissionDenied(path);
}

void JSPluginProvider::write(const QString& path, const QByteArray&, bool)
{
    throw TessalError::permissionDenied(path);
}

QByteArray JSPluginProvider::read(const QString& path)
{
    return askAndWait<QByteArray>(
        m_core, "read", path, m_answerBound, currentTransferCancelled,
        [path](const std::shared_ptr<Settlement<QByteArray>>& settlement) {
            auto handling = failingWithPluginErrors(settlement);
            const auto notFound = [settlement, path] {
                settlement->fail(std::make_exception_ptr(TessalError::notFound(path)));
            };
            handling->noHandler = notFound;
            handling->answer = [settlement, notFound](JSContextRef ctx, JSValueRef answer, bool settledPromise) {
                // A direct answer is taken as text whatever its type, so 42 gives the bytes "42".
                // Only a promise's result is examined for "base64", the way to deliver binary
                // content.
                if (!settledPromise) {
                    const auto text = textOf(ctx, answer);
                    text ? settlement->fulfil(text->toUtf8()) : notFound();
                    return;
                }
                JSValueRef base64 = propertyOf(ctx, answer, "base64");
                if (JSValueIsObject(ctx, answer) && JSValueIsString(ctx, base64)) {
                    // Broken base64 is reported as a plug-in error and not as a missing file: the
                    // plug-in had an answer, but a damaged one. "aGk=" gives the two bytes "hi".
                    if (const auto bytes = strictBase64(textOf(ctx, base64).value_or(QString())))
                        settlement->fulfil(*bytes);
                    else
                        settlement->fail(std::make_exception_ptr(
                            pluginError(QStringLiteral("The plugin returned data that isn't valid base64"))));
                    return;
                }
                if (JSValueIsString(ctx, answer)) {
                    settlement->fulfil(textOf(ctx, answer).value_or(QString()).toUtf8());
                    return;
                }
                // A promise that resolves to null, a number or an object without base64 text has
                // no content to give.
                notFound();
            };
            return handling;
        });
}

FileItem JSPluginProvider::stat(const QString& path)
{
    return askAndWait<FileItem>(m_core, "stat", path, m_answerBound, currentTransferCancelled,
                                [path](const std::shared_ptr<Settlement<FileItem>>& settlement) {
                                    auto handling = failingWithPluginErrors(settlement);
                                    const auto notFound = [settlement, path] {
                                        settlement->fail(std::make_exception_ptr(TessalError::notFound(path)));
                                    };
                                    handling->noHandler = notFound;
                                    handling->answer = [settlement, notFound](JSContextRef ctx, JSValueRef answer, bool) {
                                        // Reads the answer by the same rules as one element of
                                        // "ls", but here a refused entry means the path was not
                                        // found.
                                        if (auto item = entryOf(ctx, answer))
                                            settlement->fulfil(std::move(*item));
                                        else
                                            notFound();
                                    };
                                    return handling;
                                });
}

Existence JSPluginProvider::existence(const QString& path)
{
    try {
        const bool found = askAndWait<bool>(m_core, "exists", path, m_answerBound, currentTransferCancelled,
                                            [](const std::shared_ptr<Settlement<bool>>& settlement) {
                                                // Built by hand because a rejection must not become
                                                // an error here: it counts as no. A time-out or a
                                                // stopped script still throws out of askAndWait()
                                                // and ends as unknown, so callers can tell a
                                                // definite no from silence.
                                                auto handling = std::make_shared<Handling>();
                                                handling->noHandler = [settlement] { settlement->fulfil(false); };
                                                handling->rejected = [settlement](const QString&) { settlement->fulfil(false); };
                                                handling->answer = [settlement](JSContextRef ctx, JSValueRef answer, bool) {
                                                    settlement->fulfil(JSValueToBoolean(ctx, answer));
                                                };
                                                return handling;
                                            });
        return found ? Existence::yes() : Existence::no();
    } catch (const TessalError& error) {
        return Existence::unknown(error);
    }
}

bool JSPluginProvider::exists(const QString& path)
{
    // Unknown counts as false here; a caller that must not mistake a silent plug-in for a missing
    // file should use existence().
    return existence(path).isYes();
}

AsyncStream<FileItem> JSPluginProvider::search(const QString&, const QString&, const SearchOptions&)
{
    // The stream is finished before it is returned, so a search ends at once without results and
    // does not ask the plug-in.
    auto [stream, continuation] = AsyncStream<FileItem>::make();
    continuation.finish();
    return stream;
}

AsyncStream<FileSystemEvent> JSPluginProvider::watch(const QString&)
{
    // Ends at once as well: changes inside a plug-in's file system are not reported through this
    // stream.
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}
