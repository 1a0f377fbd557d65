/*
 * Runs a plug-in's shell command in the background and settles a promise with its result. exec
 * checks the arguments and the switch on the calling thread and builds a complete request; perform
 * runs it on the work pool and returns an Outcome made of plain Qt data; the mailbox then carries
 * that Outcome back, and only there are script values created. The pool's work holds the request
 * and the mailbox but not the bridge, so it does not depend on the plug-in still being there.
 */
#include "Quillmast/model/plugins/PluginShellBridge.h"

#include "Quillmast/model/plugins/CompletionMailbox.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/PluginWorkPool.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"

#include <QThreadPool>

namespace PluginShellBridge {

namespace {

using namespace std::chrono_literals;

// fulfilled decides how the promise is settled: if true the result fields are used, otherwise only
// failure is.
struct Outcome
{
    bool fulfilled = false;
    QString failure;
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    bool truncated = false;
    bool timedOut = false;
};

ProcessRequest requestFor(const QString& command, std::chrono::milliseconds timeLimit)
{
    ProcessRequest request;
    // Not the user's login shell: plug-in command lines are written for a
    // POSIX shell, and fish or tcsh would not parse them.
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QStringLiteral("--"), command};
    request.timeout = timeLimit;
    request.terminateGrace = 5s;
    request.readAfterExit = 5s;
    request.streamCap = PluginShellBridge::streamCap;
    return request;
}

// Runs on a pool thread and so touches no script value. A command that ends with an error code is
// still fulfilled; only a TessalError from the runner leads to a rejection.
Outcome perform(const ProcessRequest& request)
{
    Outcome outcome;
    try {
        const ProcessResult result = ProcessRunner::runToEnd(request);
        outcome.fulfilled = true;
        // A signal takes the place of the exit code: a command ended by signal 9 reports 9, not
        // the 137 a shell would show, and one that exits with 3 reports 3.
        outcome.exitCode = result.terminatingSignal != 0 ? result.terminatingSignal : result.exitCode;
        // Bytes that are not valid UTF-8 become replacement characters, so binary output does not
        // fail the call.
        outcome.standardOutput = QString::fromUtf8(result.standardOutput);
        outcome.standardError = QString::fromUtf8(result.standardError);
        outcome.truncated = result.outputDropped || result.errorDropped;
        outcome.timedOut = result.stoppedBy == ProcessResult::Stop::timedOut;
        if (outcome.timedOut) {
            if (!outcome.standardError.isEmpty())
                outcome.standardError += QLatin1Char('\n');
            // The note goes on a line of its own after existing error output, or stands alone when
            // there was none. Its wording is fixed while the limit comes from the context, so a
            // change of shellCommandTime has to be matched here.
            outcome.standardError += QStringLiteral("Stopped after 10 minutes.");
        }
    } catch (const TessalError& error) {
        outcome.failure = error.errorDescription();
    }
    return outcome;
}

// Must run where the context may be used, which is why it is called from the resolve function and
// not from perform.
JSValueRef resultObject(JSContextRef ctx, const Outcome& outcome)
{
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    ScriptValues::set(ctx, object, "exitCode", JSValueMakeNumber(ctx, outcome.exitCode));
    ScriptValues::set(ctx, object, "stdout", ScriptValues::text(ctx, outcome.standardOutput));
    ScriptValues::set(ctx, object, "stderr", ScriptValues::text(ctx, outcome.standardError));
    ScriptValues::set(ctx, object, "truncated", JSValueMakeBoolean(ctx, outcome.truncated));
    ScriptValues::set(ctx, object, "timedOut", JSValueMakeBoolean(ctx, outcome.timedOut));
    return object;
}

JSValueRef exec(PluginBridges& self, JSContextRef ctx, size_t count, const JSValueRef arguments[])
{
    const auto command = self.argumentText(count, arguments, 0);
    if (!command)
        return nullptr;
    // A refusal from here on is a rejected promise, whereas a missing command above returns a null
    // pointer and makes no promise.
    if (!self.defaults().boolForKey(PluginShellBridge::switchKey))
        return self.createRejectedPromise(
            ctx, QStringLiteral("Shell commands are disabled. Enable them in Settings > Plugins."));
    // The shell would read the command only up to the NUL and run that part.
    if (command->contains(QChar(0)))
        return self.createRejectedPromise(ctx, QStringLiteral("Shell command contains a NUL character"));
    // The time limit is read here, while the bridge is at hand; the pool thread gets a finished
    // copy.
    const ProcessRequest request = requestFor(*command, self.context()->limits().shellCommandTime);
    const std::shared_ptr<CompletionMailbox> mailbox = self.mailbox();
    return self.createAsyncPromise(
        ctx, [request, mailbox](PluginBridges::Settle resolve, PluginBridges::Settle reject) {
            // The settles move on to the GUI thread: they must be dropped there.
            PluginWorkPool::pool().start([request, mailbox, resolve = std::move(resolve),
                                          reject = std::move(reject)]() mutable {
                const Outcome outcome = perform(request);
                // The lambda around this is mutable so that these moves really move. From a const
                // capture they would copy, and the pool thread would be left to drop its own
                // copies.
                mailbox->post([outcome, resolve = std::move(resolve), reject = std::move(reject)] {
                    // Both settles are given a function that makes the value once it receives a
                    // context, so the Outcome is copied into it.
                    if (outcome.fulfilled)
                        resolve([outcome](JSContextRef context) { return resultObject(context, outcome); });
                    else
                        reject([failure = outcome.failure](JSContextRef context) {
                            return ScriptValues::text(context, failure);
                        });
                });
            });
        });
}

}  // namespace

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef shell)
{
    // Checked once, at installation; the switch is what exec checks on each call.
    if (!bridges.holds(Permission::shell))
        return;
    bridges.addFunction(ctx, shell, "exec",
                        [](PluginBridges& self, JSContextRef context, size_t count,
                           const JSValueRef arguments[],
                           JSValueRef*) { return exec(self, context, count, arguments); });
}

}  // namespace PluginShellBridge
