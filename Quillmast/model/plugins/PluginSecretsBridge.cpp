/*
 * Lets a script read, write and delete texts in the keyring. Each keyring call goes through
 * onWorker, which runs it on a thread of its own, blocks the caller for a limited time and turns
 * an exception or a timeout into an empty optional. The script functions then map that to null or
 * false. Whatever a worker uses is captured by value, because it may still be running after the
 * script function has returned.
 */
#include "Quillmast/model/plugins/PluginSecretsBridge.h"

#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"

#include <QStringDecoder>

#include <chrono>
#include <future>
#include <thread>

namespace PluginSecretsBridge {

namespace {

constexpr std::chrono::seconds kLongestWait{30};

// work's answer, or nothing when it threw or took longer than the longest
// wait; a late worker still ends its call, and its answer is dropped.
template <typename Result>
std::optional<Result> onWorker(PluginBridges& bridges, std::function<Result()> work)
{
    // Shared between this function and the thread, so that the task outlives a wait that gave up.
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> answer = task->get_future();
    const auto began = std::chrono::steady_clock::now();
    // Detached, since joining would wait for the work without limit. The future of a packaged_task
    // does not block when destroyed either, so a timeout can return at once.
    std::thread([task] { (*task)(); }).detach();
    const bool ready = answer.wait_for(kLongestWait) == std::future_status::ready;
    // Reported before any of the returns, so that a wait that timed out is left out of the
    // plug-in's time as well.
    bridges.context()->notCharged(std::chrono::steady_clock::now() - began);
    // Needed before get(), which would otherwise go on blocking until the work ended.
    if (!ready)
        return std::nullopt;
    try {
        // The packaged_task stored any exception the work threw, and get() rethrows it here on the
        // waiting thread.
        return answer.get();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool isAbsent(JSContextRef ctx, size_t count, const JSValueRef arguments[], size_t index)
{
    return index >= count || JSValueIsUndefined(ctx, arguments[index]) || JSValueIsNull(ctx, arguments[index]);
}

// The outcome is not passed on. The worker holds only a pointer to the keychain, which therefore
// has to outlive a late worker.
void remove(PluginBridges& self, const QString& key)
{
    Keychain* keychain = &self.keychain();
    onWorker<bool>(self, [keychain, service = serviceName(self.plugin().id), key] {
        return keychain->removePassword(service, key);
    });
}

}  // namespace

// Reading, writing and deleting all have to use this same name; changing its form would leave the
// items already stored out of reach.
QString serviceName(const QString& pluginId)
{
    return QStringLiteral("com.quillmast.plugin.") + pluginId;
}

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef secrets)
{
    bridges.addFunction(ctx, secrets, "get",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            const auto key = self.argumentText(count, arguments, 0);
                            if (!key)
                                return nullptr;
                            Keychain* keychain = &self.keychain();
                            // There are two layers of optional: the outer one is empty after an
                            // exception or a timeout, the inner one when the keychain returned no
                            // password. Both give the script null.
                            const auto stored = onWorker<std::optional<QByteArray>>(
                                self, [keychain, service = serviceName(self.plugin().id), account = *key] {
                                    return keychain->password(service, account);
                                });
                            if (!stored || !*stored)
                                return JSValueMakeNull(context);
                            // Stateless makes a sequence cut off at the end of the bytes an error,
                            // instead of keeping it for a further call.
                            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                            const QString text = decoder(**stored);
                            // Has meaning only after the decoding above; bytes that are not UTF-8
                            // give null rather than altered text.
                            if (decoder.hasError())
                                return JSValueMakeNull(context);
                            return ScriptValues::text(context, text);
                        });
    bridges.addFunction(ctx, secrets, "set",
                        [](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            const auto key = self.argumentText(count, arguments, 0);
                            if (!key)
                                return nullptr;
                            // A value that is missing, undefined or null deletes the item instead
                            // of storing an empty text.
                            if (isAbsent(context, count, arguments, 1)) {
                                remove(self, *key);
                                return JSValueMakeBoolean(context, true);
                            }
                            const QString value = self.argumentText(count, arguments, 1).value_or(QString());
                            Keychain* keychain = &self.keychain();
                            const QString id = self.plugin().id;
                            const auto stored = onWorker<bool>(self, [keychain, id, account = *key, value] {
                                keychain->setPassword(serviceName(id), account, QStringLiteral("Quillmast plugin ") + id,
                                                      value.toUtf8());
                                // Reached only if setPassword did not throw. After a timeout the
                                // script gets false, although the late worker may still store the
                                // value.
                                return true;
                            });
                            return JSValueMakeBoolean(context, stored.value_or(false));
                        });
    bridges.addFunction(ctx, secrets, "delete",
                        [](PluginBridges& self, JSContextRef, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            if (const auto key = self.argumentText(count, arguments, 0))
                                remove(self, *key);
                            return nullptr;
                        });
}

}  // namespace PluginSecretsBridge
