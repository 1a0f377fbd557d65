/*
 * Gives a plug-in's script its file functions and carries each call to the I/O queue and back.
 * Most functions end in submit, which stores the promise's resolve and reject in m_pending under a
 * request number and queues a job on m_io. The job applies the path policy, runs the operation and
 * posts the outcome through m_mailbox, where complete settles the promise. Results cross threads
 * as ValueMakers holding plain Qt data, and script values are made only once a context is passed
 * in. Watches bypass the queue: watch subscribes during the call, and deliver calls the script
 * back through the same mailbox.
 */
#include "Quillmast/model/plugins/PluginFileBridge.h"

#include "Quillmast/model/plugins/CompletionMailbox.h"
#include "Quillmast/model/plugins/PluginFileAccess.h"
#include "Quillmast/model/plugins/PluginFileError.h"
#include "Quillmast/model/plugins/PluginNative.h"
#include "Quillmast/model/plugins/PluginPathPolicy.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the rejections in hash and submit and by the log line in watch, so a refused path
// reads the same everywhere and does not say which rule refused it.
const QString kAccessDenied = QStringLiteral("Access denied: path is restricted for security");

using ValueMaker = PluginBridges::ValueMaker;

// For operations with nothing to return: the promise is fulfilled with undefined.
ValueMaker undefinedValue()
{
    return [](JSContextRef ctx) { return JSValueMakeUndefined(ctx); };
}

ValueMaker textValue(const QString& text)
{
    return [text](JSContextRef ctx) { return ScriptValues::text(ctx, text); };
}

// The map is turned into JSON text at once, on the calling thread, and parsed into a script object
// only when the maker runs. The closure then carries a single string, and nested maps and lists
// need no conversion code here.
ValueMaker mapValue(const QVariantMap& map)
{
    const QString json
        = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
    return [json](JSContextRef ctx) -> JSValueRef {
        const ScriptValues::String text(json);
        return JSValueMakeFromJSONString(ctx, text.get());
    };
}

// The restricted roots a walk from start passes over: all but those start
// was let into (removable media under /run).
QStringList rootsToSkip(const QString& start)
{
    QStringList roots = PluginPathPolicy::restrictedRoots();
    const QString lower = start.toLower();
    // Compares a lower-cased start with the roots. The added slash keeps "/running" from matching
    // "/run", while "/run/media/x" does match and drops "/run" from the list. Roots that lie below
    // start stay in it and are passed over during the walk.
    roots.removeIf(
        [&](const QString& root) { return lower == root || lower.startsWith(root + QLatin1Char('/')); });
    return roots;
}

// The sizes become doubles, as script numbers are, which is exact up to 2^53 bytes.
ValueMaker statValue(const PluginFileAccess::Status& status)
{
    return [status](JSContextRef ctx) -> JSValueRef {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        ScriptValues::set(ctx, object, "name", ScriptValues::text(ctx, status.name));
        ScriptValues::set(ctx, object, "path", ScriptValues::text(ctx, status.path));
        ScriptValues::set(ctx, object, "isDirectory", JSValueMakeBoolean(ctx, status.isDirectory));
        ScriptValues::set(ctx, object, "size", JSValueMakeNumber(ctx, double(status.size)));
        ScriptValues::set(ctx, object, "modificationDate", JSValueMakeNumber(ctx, status.modificationDate));
        ScriptValues::set(ctx, object, "creationDate", JSValueMakeNumber(ctx, status.creationDate));
        ScriptValues::set(ctx, object, "permissions", ScriptValues::text(ctx, status.permissions));
        return object;
    };
}

ValueMaker listValue(const QList<PluginFileAccess::Entry>& entries)
{
    return [entries](JSContextRef ctx) -> JSValueRef {
        // Each entry goes into the array as it is made: values held in a list
        // on the heap are hidden from the collector, which may free them.
        JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const PluginFileAccess::Entry& entry = entries.at(index);
            JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
            JSObjectSetPropertyAtIndex(ctx, array, unsigned(index), object, nullptr);
            ScriptValues::set(ctx, object, "name", ScriptValues::text(ctx, entry.name));
            ScriptValues::set(ctx, object, "path", ScriptValues::text(ctx, entry.path));
            ScriptValues::set(ctx, object, "isDirectory", JSValueMakeBoolean(ctx, entry.isDirectory));
            ScriptValues::set(ctx, object, "size", JSValueMakeNumber(ctx, double(entry.size)));
        }
        return array;
    };
}

// One callback per delivery: what happened to the item itself decides the
// type; a change among a folder's entries is a write; lost events a change.
QString watchEventType(const InotifyWatcher::Delivery& delivery, const QString& path)
{
    // After lost events the list cannot tell what happened, so it is not looked at.
    if (delivery.rescan)
        return QStringLiteral("change");
    bool deleted = false;
    bool renamed = false;
    bool written = false;
    bool attributes = false;
    for (const FileSystemEvent& event : delivery.events) {
        // Compares only the path an event starts from. A rename of another item that ends at the
        // watched path therefore counts as a write, not as a rename.
        const bool itself = event.from == path;
        if (!itself) {
            written = true;
            continue;
        }
        switch (event.kind) {
        case FileSystemEvent::Kind::deleted: deleted = true; break;
        case FileSystemEvent::Kind::renamed: renamed = true; break;
        case FileSystemEvent::Kind::modified:
        case FileSystemEvent::Kind::created: written = true; break;
        case FileSystemEvent::Kind::attributesChanged: attributes = true; break;
        }
    }
    // The flags are ranked, whatever order the events came in: deleted, renamed, written,
    // attributes. A delivery with an attribute change and a modification of the item gives
    // "write". One without events falls through to "change".
    if (deleted)
        return QStringLiteral("delete");
    if (renamed)
        return QStringLiteral("rename");
    if (written)
        return QStringLiteral("write");
    if (attributes)
        return QStringLiteral("attrib");
    return QStringLiteral("change");
}

}  // namespace

PluginFileBridge::PluginFileBridge(std::weak_ptr<PluginBridges> bridges, InotifyWatcher& watcher)
    : m_bridges(std::move(bridges))
    , m_watcher(watcher)
{
}

// The watches end first, while their subscriptions and callbacks can still be released. Closures
// handed to the mailbox capture this, so it is closed before the members they use are destroyed.
// It is null when install added nothing.
PluginFileBridge::~PluginFileBridge()
{
    endWatches();
    if (m_mailbox)
        m_mailbox->close();
}

// Adds every function or none. Holding either read or write is enough for all of them to appear,
// and the permission a function needs is checked when it is called. A plug-in holding only
// "fileSystem.watch" gets no functions here, watch included.
void PluginFileBridge::install(JSContextRef ctx, JSObjectRef fs)
{
    const auto bridges = m_bridges.lock();
    if (!bridges
        || (!bridges->holds(Permission::fileSystemRead) && !bridges->holds(Permission::fileSystemWrite)))
        return;
    // Must exist before any function can be called: submit and watch copy this pointer into the
    // closures they hand to other threads.
    m_mailbox = CompletionMailbox::create(bridges->receiver());
    using namespace PluginFileAccess;
    // A script string cannot carry arbitrary bytes, so they travel as Base64, which is plain ASCII
    // and survives fromLatin1 unchanged.
    addPromiseFunction(ctx, fs, "read", Permission::fileSystemRead, false, [](const QString& path) {
        return textValue(QString::fromLatin1(read(path).toBase64()));
    });
    addPromiseFunction(ctx, fs, "readText", Permission::fileSystemRead, false,
                       [](const QString& path) { return textValue(readText(path)); });
    // write is added below: its data decides how it writes.
    addPromiseFunction(ctx, fs, "stat", Permission::fileSystemRead, false,
                       [](const QString& path) { return statValue(PluginFileAccess::stat(path)); });
    addPromiseFunction(ctx, fs, "ls", Permission::fileSystemRead, false,
                       [](const QString& path) { return listValue(list(path)); });
    addPromiseFunction(
        ctx, fs, "exists", Permission::fileSystemRead, false, [](const QString& path) -> ValueMaker {
            const bool found = PluginFileAccess::exists(path);
            return [found](JSContextRef context) { return JSValueMakeBoolean(context, found); };
        });
    // Answers with undefined whether the folder was made or was already there.
    addPromiseFunction(ctx, fs, "mkdir", Permission::fileSystemWrite, false, [](const QString& path) {
        makeFolder(path);
        return undefinedValue();
    });
    // The only function registered as deleting, which the path policy is told in addition to the
    // write. The item goes to the Trash and is not unlinked.
    addPromiseFunction(ctx, fs, "rm", Permission::fileSystemWrite, true, [](const QString& path) {
        trash(path);
        return undefinedValue();
    });

    // The path given to rootsToSkip is the canonical one from the policy, not the script's text,
    // so a link into a restricted root has already been resolved when the roots are compared.
    addPromiseFunction(ctx, fs, "du", Permission::fileSystemRead, false, [](const QString& path) {
        return mapValue(PluginNative::diskUsage(path, rootsToSkip(path)));
    });
    addPromiseFunction(ctx, fs, "metadata", Permission::fileSystemRead, false,
                       [](const QString& path) { return mapValue(PluginNative::metadata(path)); });

    // The script's function object holds the bridges only weakly, so it does not keep them alive.
    // Once they are gone, a call returns before touching this.
    std::weak_ptr<PluginBridges> weak = m_bridges;
    ScriptValues::set(
        ctx, fs, "hash",
        ScriptValues::function(
            ctx,
            [this, weak](JSContextRef context, JSObjectRef, size_t count, const JSValueRef arguments[],
                         JSValueRef* exception) -> JSValueRef {
                const auto self = weak.lock();
                if (!self)
                    return nullptr;
                if (!self->holds(Permission::fileSystemRead))
                    return self->createRejectedPromise(context,
                                                       QStringLiteral("Permission denied: fileSystem.read"));
                const QString path
                    = count > 0 ? self->context()->text(arguments[0]).value_or(QString()) : QString();
                // A missing or non-string second argument means sha256. Names are lower-cased, so
                // "SHA1" is accepted as "sha1".
                QString algorithm = QStringLiteral("sha256");
                if (count > 1 && JSValueIsString(context, arguments[1]))
                    algorithm = self->context()->text(arguments[1]).value_or(QString()).toLower();
                if (self->context()->throwIfStopped(context, exception))
                    return nullptr;
                // Asked here as well as in the job, so that a restricted path is reported before
                // an unsupported algorithm. The answer is not kept: submit asks again when the job
                // runs and uses the path it gets then.
                if (!PluginPathPolicy::allowedPluginPath(path, false))
                    return self->createRejectedPromise(context, kAccessDenied);
                if (!PluginNative::hashAlgorithms().contains(algorithm))
                    return self->createRejectedPromise(
                        context,
                        QStringLiteral("Unsupported algorithm ") + algorithm
                            + QStringLiteral(" (use sha256, sha1, md5, sha384 or sha512)"));
                // The empty braces leave both PathUse flags false: hashing neither deletes nor
                // writes.
                return submit(*self, context, path, {}, [algorithm](const QString& canonical) {
                    return textValue(PluginNative::hash(canonical, algorithm));
                });
            }));
    // The type of the second argument picks the way of writing. A string is stored as UTF-8
    // through writeText, replacing the file in one step; anything else is turned into text, read
    // as Base64 and written in place by writeBytes.
    ScriptValues::set(
        ctx, fs, "write",
        ScriptValues::function(
            ctx,
            [this, weak](JSContextRef context, JSObjectRef, size_t count, const JSValueRef arguments[],
                         JSValueRef* exception) -> JSValueRef {
                const auto self = weak.lock();
                if (!self)
                    return nullptr;
                if (!self->holds(Permission::fileSystemWrite))
                    return self->createRejectedPromise(context,
                                                       QStringLiteral("Permission denied: fileSystem.write"));
                const ScriptGuard& guard = *self->context();
                const QString path
                    = count > 0 ? self->context()->text(arguments[0]).value_or(QString()) : QString();
                JSValueRef data = count > 1 ? arguments[1] : JSValueMakeUndefined(context);
                const bool isText = JSValueIsString(context, data);
                const QString dataText = self->context()->text(data).value_or(QString());
                // Both arguments have been turned into text by now. Nothing is queued when the
                // guard reports any stop, even one for which throwIfStopped returned false.
                if (self->context()->throwIfStopped(context, exception)
                    || guard.stopped() != ScriptGuard::Stop::none)
                    return nullptr;
                if (isText) {
                    return submit(*self, context, path, {false, true}, [dataText](const QString& canonical) {
                        PluginFileAccess::writeText(canonical, dataText);
                        return undefinedValue();
                    });
                }
                // Without the abort option the decoder would skip characters outside the alphabet
                // and return bytes from damaged data.
                const auto decoded = QByteArray::fromBase64Encoding(dataText.toLatin1(),
                                                                    QByteArray::AbortOnBase64DecodingErrors);
                // The last comparison holds only for pure ASCII. toLatin1 turns characters beyond
                // Latin-1 into a question mark, and "é" is one byte there but two in UTF-8, so
                // either makes the two arrays differ.
                const bool valid = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok
                    && !dataText.contains(QLatin1Char('\n')) && dataText.toLatin1() == dataText.toUtf8();
                const QByteArray bytes = decoded.decoded;
                // Queued even when the data did not decode, so a restricted path still rejects the
                // promise.
                return submit(*self, context, path, {false, true}, [valid, bytes](const QString& canonical) {
                    // Data that is not Base64 writes nothing and is not reported.
                    if (valid)
                        PluginFileAccess::writeBytes(canonical, bytes);
                    return undefinedValue();
                });
            }));
    // Answers at once with the id as a string, not with a promise. Any failure gives no id and a
    // line in the log.
    ScriptValues::set(ctx, fs, "watch",
                      ScriptValues::function(ctx,
                                             [this, weak](JSContextRef context, JSObjectRef, size_t count,
                                                          const JSValueRef arguments[],
                                                          JSValueRef* exception) -> JSValueRef {
                                                 const auto self = weak.lock();
                                                 if (!self)
                                                     return nullptr;
                                                 JSValueRef id = watch(*self, context, count, arguments);
                                                 // Asked after the call because watch turns the path
                                                 // argument into text but has no exception slot of
                                                 // its own.
                                                 self->context()->throwIfStopped(context, exception);
                                                 return id;
                                             }));
    ScriptValues::set(
        ctx, fs, "unwatch",
        ScriptValues::function(ctx,
                               [this, weak](JSContextRef, JSObjectRef, size_t count,
                                            const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                                   // Needs no permission: the id is looked up only among this
                                   // bridge's own watches, and an unknown one does nothing.
                                   const auto self = weak.lock();
                                   if (!self || count == 0)
                                       return nullptr;
                                   if (const auto id = self->context()->text(arguments[0]))
                                       unwatch(*id);
                                   return nullptr;
                               }));
}

// Builds the functions that take nothing but a path. The operation receives the canonical path on
// the I/O queue and must return its result as a ValueMaker, without touching script values itself.
void PluginFileBridge::addPromiseFunction(JSContextRef ctx, JSObjectRef fs, const char* name,
                                          Permission needed, bool deleting, Operation operation)
{
    std::weak_ptr<PluginBridges> weak = m_bridges;
    ScriptValues::set(
        ctx, fs, name,
        ScriptValues::function(
            ctx,
            [this, weak, needed, deleting, operation](JSContextRef context, JSObjectRef, size_t count,
                                                      const JSValueRef arguments[],
                                                      JSValueRef* exception) -> JSValueRef {
                const auto self = weak.lock();
                if (!self)
                    return nullptr;
                // Asked at every call, and the answer is a rejected promise rather than an
                // exception, so a script handles it like any other failure.
                if (!self->holds(needed))
                    return self->createRejectedPromise(
                        context, QStringLiteral("Permission denied: ") + Permissions::rawValue(needed));
                const QString path
                    = count > 0 ? self->context()->text(arguments[0]).value_or(QString()) : QString();
                // Comes after the path was turned into text and before the job is queued, so a
                // stopped script starts no file work.
                if (self->context()->throwIfStopped(context, exception))
                    return nullptr;
                // The write flag follows from the permission: mkdir passes {false, true}, rm
                // {true, true} and the reading functions {false, false}.
                return submit(*self, context, path, {deleting, needed == Permission::fileSystemWrite},
                              operation);
            }));
}

// Returns the promise at once and settles it later through complete. The policy runs inside the
// job, so it sees what earlier calls of the plug-in have done, such as a folder made by the mkdir
// just before.
JSValueRef PluginFileBridge::submit(PluginBridges& bridges, JSContextRef ctx, const QString& path,
                                    PathUse use, Operation operation)
{
    const quint64 request = m_nextRequest++;
    // The lambda captures by reference, which works because it is run during this call. It only
    // stores the two settle functions.
    JSValueRef promise
        = bridges.createAsyncPromise(ctx, [&](PluginBridges::Settle resolve, PluginBridges::Settle reject) {
              m_pending.insert(request, {std::move(resolve), std::move(reject)});
          });
    // No entry means the promise never handed over its settle functions. Nobody could receive a
    // result, so no file work is started.
    if (!m_pending.contains(request))
        return promise;
    // The job holds its own reference to the mailbox and uses this only inside the closure it
    // posts, so m_pending is not touched from the I/O thread.
    m_io.enqueue([mailbox = m_mailbox, path, use, operation, request, this] {
        bool fulfilled = false;
        ValueMaker value;
        try {
            const auto canonical = PluginPathPolicy::allowedPluginPath(path, use.deleting, use.writes);
            if (!canonical)
                throw PluginFileError(kAccessDenied);
            value = operation(*canonical);
            fulfilled = true;
        } catch (const QuillmastError& error) {
            // These messages already name the path or are complete as they are. Other exceptions
            // know nothing of the path, so it is added below.
            value = textValue(error.errorDescription());
        } catch (const std::exception& error) {
            value = textValue(QString::fromLocal8Bit(error.what()) + QStringLiteral(": ") + path);
        }
        // Posted for success and failure alike, so the entry in m_pending is taken out in either
        // case.
        mailbox->post([this, request, fulfilled, value] { complete(request, fulfilled, value); });
    });
    return promise;
}

// Taking the entry out means a promise is settled at most once; an unknown number yields two empty
// functions and nothing happens. The pair is a local copy because settling can lead to new script
// calls, which insert into m_pending.
void PluginFileBridge::complete(quint64 request, bool fulfilled, const ValueMaker& value)
{
    const auto pending = m_pending.take(request);
    const PluginBridges::Settle& settle = fulfilled ? pending.first : pending.second;
    if (settle)
        settle(value);
}

// Runs entirely during the call, the path policy included, because the script needs the id
// straight away. Each refusal writes a log line and returns null.
JSValueRef PluginFileBridge::watch(PluginBridges& bridges, JSContextRef ctx, size_t count,
                                   const JSValueRef arguments[])
{
    if (!bridges.holds(Permission::fileSystemWatch)) {
        PluginBridges::writeLine(QStringLiteral("[Plugin] Permission denied: fileSystem.watch"));
        return nullptr;
    }
    const QString path = count > 0 ? bridges.context()->text(arguments[0]).value_or(QString()) : QString();
    const auto canonical = PluginPathPolicy::allowedPluginPath(path, false);
    if (!canonical) {
        PluginBridges::writeLine(QStringLiteral("[Plugin] ") + kAccessDenied);
        return nullptr;
    }
    // Null or undefined gives no object, and the watch is then made without a callback. An object
    // that is not a function is accepted here and passed over in deliver.
    JSObjectRef callback = count > 1 ? JSValueToObject(ctx, arguments[1], nullptr) : nullptr;
    // The counter itself moves only after the subscription succeeds, so a failed attempt uses up
    // no number: the first watch that works is "watch_1".
    const QString id = QStringLiteral("watch_") + QString::number(m_watchCounter + 1);
    const QString watchedPath = *canonical;
    // The callback copies the id and path and works out the type from plain data. Only the posted
    // closure touches the bridge, and it passes the id rather than the watch, which may have ended
    // by then.
    const auto subscription = m_watcher.subscribe(
        watchedPath, [mailbox = m_mailbox, this, id, watchedPath](const InotifyWatcher::Delivery& delivery) {
            const QString type = watchEventType(delivery, watchedPath);
            mailbox->post([this, id, type] { deliver(id, type); });
        });
    if (subscription == 0) {
        PluginBridges::writeLine(QStringLiteral("[Plugin] Failed to open path for watching: ") + watchedPath);
        return nullptr;
    }
    ++m_watchCounter;
    // m_watches lives on the heap, where the collector does not look for references. Without this
    // the callback could be freed while the watch is active; unwatch releases it again.
    if (callback)
        JSValueProtect(ctx, callback);
    m_watches.insert(id, {subscription, callback, watchedPath});
    return ScriptValues::text(ctx, id);
}

void PluginFileBridge::unwatch(const QString& id)
{
    const auto found = m_watches.find(id);
    if (found == m_watches.end())
        return;
    // Copied because the erase invalidates the iterator, and the subscription and callback are
    // still needed afterwards.
    const Watch watch = found.value();
    // Erased first, so a delivery already posted finds no entry and is dropped in deliver.
    m_watches.erase(found);
    m_watcher.unsubscribe(watch.subscription);
    const auto bridges = m_bridges.lock();
    // Without the bridges there is no context to release the callback in, so that step is left
    // out.
    if (watch.callback && bridges)
        JSValueUnprotect(bridges->context()->context(), watch.callback);
}

void PluginFileBridge::endWatches()
{
    // keys returns a separate list, which is needed because unwatch erases from the map during the
    // loop. A second call, as from the destructor, finds nothing to do.
    for (const QString& id : m_watches.keys())
        unwatch(id);
    m_watches.clear();
}

void PluginFileBridge::deliver(const QString& id, const QString& type)
{
    // A delivery may have been waiting in the mailbox while its watch ended, so a missing id is
    // normal here and not an error.
    const auto found = m_watches.constFind(id);
    const auto bridges = m_bridges.lock();
    if (found == m_watches.cend() || !bridges || !found->callback)
        return;
    // Copied because the script may call unwatch from inside its callback, which would leave found
    // pointing at an erased entry.
    const Watch watch = *found;
    // The call goes through the context's run, and an exception thrown by the callback is handed
    // to it through the exception slot.
    bridges->context()->run([&](JSContextRef ctx, JSValueRef* exception) -> JSValueRef {
        JSObjectRef event = JSObjectMake(ctx, nullptr, nullptr);
        ScriptValues::set(ctx, event, "type", ScriptValues::text(ctx, type));
        ScriptValues::set(ctx, event, "path", ScriptValues::text(ctx, watch.path));
        JSValueRef argument = event;
        if (!JSObjectIsFunction(ctx, watch.callback))
            return nullptr;
        return JSObjectCallAsFunction(ctx, watch.callback, nullptr, 1, &argument, exception);
    });
}
