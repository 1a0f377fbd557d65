#pragma once

#include "Quillmast/model/plugins/ScriptLimits.h"

#include <JavaScriptCore/JavaScript.h>

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One plug-in's script context in a context group of its own, and the one
// way into it: every call into script (evaluation, hooks, callbacks, promise
// settlements, a conversion that may run a getter or toString) goes through
// run(). A run may hold the GUI thread for the time limit, the promise jobs
// drained at its end included, and the group's heap may hold the heap
// limit; a script over either is stopped, and the guard then runs no more
// script. Exceptions a run leaves uncaught, and rejections no handler took,
// go to the exception reporter with their text.
//
// The promise jobs a run leaves are drained inside its own entry into the
// engine, so an endless chain of short jobs ("await null") is charged too.
// GUI thread only.
class ScriptGuard : public std::enable_shared_from_this<ScriptGuard>
{
public:
    using Limits = ScriptLimits;
    using Stop = ScriptStop;
    using Work = std::function<JSValueRef(JSContextRef ctx, JSValueRef* exception)>;

    static std::shared_ptr<ScriptGuard> create(Limits limits = Limits());
    ~ScriptGuard();
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;

    JSGlobalContextRef context() const { return m_context; }
    const Limits& limits() const { return m_limits; }

    // Called with each uncaught exception's text ("Unknown error" when it has none).
    std::function<void(const QString& text)> onException;
    // Called once, after the run that was stopped has ended.
    std::function<void(Stop why)> onStopped;

    Stop stopped() const { return m_stop; }
    static QString stopMessage(Stop why);

    // Runs work under the limits; work passes exception to the engine's
    // calls. Returns work's value, or null when it threw or was stopped, or
    // at once when the guard has stopped. With report false an exception is
    // only dropped (a conversion whose failure the caller handles).
    JSValueRef run(const Work& work, bool report = true);
    JSValueRef evaluate(const QString& script);
    // Callee, receiver and arguments stay protected from the collector until
    // the call returns: the collector sees only the stack, not a caller's list.
    JSValueRef call(JSValueRef function, JSObjectRef thisObject, const QList<JSValueRef>& arguments);
    JSValueRef property(JSValueRef object, const char* name);
    // The script's own string conversion of value; nothing when it threw.
    std::optional<QString> text(JSValueRef value);

    // Takes waited off the running call's time: a wait the plug-in did not
    // cause (the keyring asking the user to unlock it) is not charged.
    void notCharged(std::chrono::nanoseconds waited) { m_runStart += waited; }

    // A test seam: a full collection just before each call, where a value
    // only a list on the heap held would be freed.
    void setCollectsBeforeCalls(bool collects) { m_collectsBeforeCalls = collects; }

    // For a native function the script called: after a nested run was
    // stopped, it throws so the script unwinds and the stop can finish.
    bool throwIfStopped(JSContextRef ctx, JSValueRef* exception);

private:
    explicit ScriptGuard(Limits limits);
    static bool shouldTerminate(JSContextRef ctx, void* self);
    static void afterCollection(JSContextGroupRef group, void* self);
    bool checkLimits(JSContextRef ctx);
    qint64 heapBytes(JSContextRef ctx) const;
    void arm(double seconds);
    void report(JSValueRef exception);
    void installRejectionReporter();
    void installEntry();
    JSValueRef enterAndDrain(const Work& work, JSValueRef* exception);
    void refuseScript();

    Limits m_limits;
    JSContextGroupRef m_group = nullptr;
    JSGlobalContextRef m_context = nullptr;
    // The native function an outermost run enters the engine through, and what it does.
    JSObjectRef m_entry = nullptr;
    std::function<void(JSContextRef ctx)> m_entryWork;
    int m_depth = 0;
    std::chrono::nanoseconds m_runStart{};
    Stop m_stop = Stop::none;
    bool m_stopReported = false;
    bool m_checking = false;
    bool m_collectsBeforeCalls = false;
};
