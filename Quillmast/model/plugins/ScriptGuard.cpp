#include "Quillmast/model/plugins/ScriptGuard.h"

#include "Quillmast/model/plugins/JavaScriptCoreExtras.h"
#include "Quillmast/model/plugins/ScriptValues.h"

namespace {

// 50 ms of CPU between checks: a spinning script is seen within that, and a
// busy one pays for one look at its heap per slice.
constexpr double kSliceSeconds = 0.05;

// The time a run holds the GUI thread, not only its CPU: much of a script's
// allocation is paid for by the collector's own threads while the script waits.
std::chrono::nanoseconds heldTime()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

double numberProperty(JSContextRef ctx, JSObjectRef object, const char* name)
{
    const ScriptValues::String key(name);
    JSValueRef value = JSObjectGetProperty(ctx, object, key.get(), nullptr);
    return value ? JSValueToNumber(ctx, value, nullptr) : 0;
}

// Values kept from the collector for as long as this lives.
class ProtectedValues
{
public:
    ProtectedValues(JSContextRef ctx, QList<JSValueRef> values)
        : m_context(ctx)
        , m_values(std::move(values))
    {
        m_values.removeAll(nullptr);
        for (JSValueRef value : std::as_const(m_values))
            JSValueProtect(m_context, value);
    }
    ~ProtectedValues()
    {
        for (JSValueRef value : std::as_const(m_values))
            JSValueUnprotect(m_context, value);
    }
    ProtectedValues(const ProtectedValues&) = delete;
    ProtectedValues& operator=(const ProtectedValues&) = delete;

private:
    JSContextRef m_context;
    QList<JSValueRef> m_values;
};

}  // namespace

std::shared_ptr<ScriptGuard> ScriptGuard::create(Limits limits)
{
    return std::shared_ptr<ScriptGuard>(new ScriptGuard(limits));
}

ScriptGuard::ScriptGuard(Limits limits)
    : m_limits(limits)
    , m_group(JSContextGroupCreate())
    , m_context(JSGlobalContextCreateInGroup(m_group, nullptr))
{
    JSContextGroupAddHeapFinalizer(m_group, &ScriptGuard::afterCollection, this);
    installRejectionReporter();
    installEntry();
}

ScriptGuard::~ScriptGuard()
{
    JSContextGroupRemoveHeapFinalizer(m_group, &ScriptGuard::afterCollection, this);
    if (m_stop == Stop::none)
        JSContextGroupClearExecutionTimeLimit(m_group);
    if (m_entry)
        JSValueUnprotect(m_context, m_entry);
    JSGlobalContextRelease(m_context);
    JSContextGroupRelease(m_group);
}

QString ScriptGuard::stopMessage(Stop why)
{
    switch (why) {
    case Stop::time: return QStringLiteral("Plugin stopped: ran longer than 5 seconds");
    case Stop::memory: return QStringLiteral("Plugin stopped: used more than 512 MiB");
    case Stop::none: break;
    }
    return {};
}

void ScriptGuard::installRejectionReporter()
{
    JSObjectRef reporter = ScriptValues::function(
        m_context,
        [this](JSContextRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef*) {
            // Called inside a run, while its promise jobs drain.
            report(count > 1 ? arguments[1] : nullptr);
            return nullptr;
        });
    JSGlobalContextSetUnhandledRejectionCallback(m_context, reporter, nullptr);
}

void ScriptGuard::installEntry()
{
    if (!JavaScriptCoreExtras::canDrainJobs())
        return;
    m_entry = ScriptValues::function(
        m_context,
        [this](JSContextRef ctx, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) -> JSValueRef {
            m_entryWork(ctx);
            return nullptr;
        });
    JSValueProtect(m_context, m_entry);
}

JSValueRef ScriptGuard::run(const Work& work, bool reportExceptions)
{
    if (m_stop != Stop::none)
        return nullptr;
    const auto keepAlive = shared_from_this();
    const bool outermost = m_depth++ == 0;
    if (outermost) {
        m_runStart = heldTime();
        arm(kSliceSeconds);
    }
    JSValueRef exception = nullptr;
    JSValueRef result = outermost ? enterAndDrain(work, &exception) : work(m_context, &exception);
    if (exception) {
        result = nullptr;
        if (reportExceptions && m_stop == Stop::none)
            report(exception);
    }
    if (--m_depth == 0) {
        if (m_stop == Stop::none)
            JSContextGroupClearExecutionTimeLimit(m_group);
        else
            refuseScript();
        if (m_stop != Stop::none && !m_stopReported) {
            m_stopReported = true;
            if (onStopped)
                onStopped(m_stop);
        }
    }
    return m_stop == Stop::none ? result : nullptr;
}

JSValueRef ScriptGuard::enterAndDrain(const Work& work, JSValueRef* exception)
{
    if (!m_entry)
        return work(m_context, exception);
    // Left to the engine, the jobs would run after work, each entering the
    // engine afresh and so restarting its time limit: a loop of short jobs
    // (an endless "await null") would never be charged.
    JSValueRef result = nullptr;
    m_entryWork = [&](JSContextRef ctx) {
        result = work(ctx, exception);
        if (m_stop == Stop::none)
            JavaScriptCoreExtras::drainJobs(JSContextGetGroup(ctx));
    };
    JSValueRef escaped = nullptr;
    JSObjectCallAsFunction(m_context, m_entry, nullptr, 0, nullptr, &escaped);
    m_entryWork = nullptr;
    if (escaped && !*exception)
        *exception = escaped;
    return result;
}

JSValueRef ScriptGuard::evaluate(const QString& script)
{
    return run([&script](JSContextRef ctx, JSValueRef* exception) {
        const ScriptValues::String source(script);
        return JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, exception);
    });
}

JSValueRef ScriptGuard::call(JSValueRef function, JSObjectRef thisObject, const QList<JSValueRef>& arguments)
{
    const ProtectedValues held(m_context, QList<JSValueRef>{function, thisObject} + arguments);
    // Outside the run: a collection under the time limit's watch trips the engine's traps.
    if (m_collectsBeforeCalls && m_stop == Stop::none)
        JSSynchronousGarbageCollectForDebugging(m_context);
    return run([&](JSContextRef ctx, JSValueRef* exception) -> JSValueRef {
        JSObjectRef callee = JSValueToObject(ctx, function, exception);
        if (!callee)
            return nullptr;
        if (!JSObjectIsFunction(ctx, callee)) {
            const ScriptValues::String message("The value is not a function");
            JSValueRef argument = JSValueMakeString(ctx, message.get());
            *exception = JSObjectMakeError(ctx, 1, &argument, nullptr);
            return nullptr;
        }
        return JSObjectCallAsFunction(ctx, callee, thisObject, size_t(arguments.size()),
                                      arguments.constData(), exception);
    });
}

JSValueRef ScriptGuard::property(JSValueRef object, const char* name)
{
    return run([&](JSContextRef ctx, JSValueRef* exception) -> JSValueRef {
        JSObjectRef target = JSValueToObject(ctx, object, exception);
        if (!target)
            return nullptr;
        const ScriptValues::String key(name);
        return JSObjectGetProperty(ctx, target, key.get(), exception);
    });
}

std::optional<QString> ScriptGuard::text(JSValueRef value)
{
    std::optional<QString> result;
    run(
        [&](JSContextRef ctx, JSValueRef* exception) -> JSValueRef {
            JSStringRef string = JSValueToStringCopy(ctx, value, exception);
            if (!string)
                return nullptr;
            result = ScriptValues::fromJSString(string);
            JSStringRelease(string);
            return JSValueMakeUndefined(ctx);
        },
        false);
    return m_stop == Stop::none ? result : std::nullopt;
}

bool ScriptGuard::throwIfStopped(JSContextRef ctx, JSValueRef* exception)
{
    if (m_stop == Stop::none)
        return false;
    // The next check of the engine asks shouldTerminate, which now always says yes.
    arm(0);
    *exception = ScriptValues::text(ctx, stopMessage(m_stop));
    return true;
}

void ScriptGuard::report(JSValueRef exception)
{
    QString message = QStringLiteral("Unknown error");
    if (exception) {
        if (const auto converted = text(exception))
            message = *converted;
    }
    if (m_stop == Stop::none && onException)
        onException(message);
}

void ScriptGuard::arm(double seconds)
{
    JSContextGroupSetExecutionTimeLimit(m_group, seconds, &ScriptGuard::shouldTerminate, this);
}

void ScriptGuard::refuseScript()
{
    // Jobs a stop left queued run when the engine next releases its lock
    // (any later call, the context's release included); a limit of zero
    // that always stops ends each of them at its first check.
    JSContextGroupSetExecutionTimeLimit(
        m_group, 0, [](JSContextRef, void*) { return true; }, nullptr);
}

bool ScriptGuard::shouldTerminate(JSContextRef ctx, void* self)
{
    return static_cast<ScriptGuard*>(self)->checkLimits(ctx);
}

void ScriptGuard::afterCollection(JSContextGroupRef, void* self)
{
    auto* guard = static_cast<ScriptGuard*>(self);
    // The heap may not be read here: a limit of zero makes the engine's next
    // check call shouldTerminate, which reads it. This is what catches
    // promise chains whose every job is short but which allocate.
    if (guard->m_depth > 0 && !guard->m_checking)
        guard->arm(0);
}

bool ScriptGuard::checkLimits(JSContextRef ctx)
{
    if (m_stop != Stop::none)
        return true;
    if (m_depth == 0)
        return false;
    if (heldTime() - m_runStart > m_limits.time) {
        m_stop = Stop::time;
        return true;
    }
    m_checking = true;
    const qint64 heap = heapBytes(ctx);
    m_checking = false;
    if (heap > m_limits.heapBytes) {
        m_stop = Stop::memory;
        return true;
    }
    arm(kSliceSeconds);
    return false;
}

qint64 ScriptGuard::heapBytes(JSContextRef ctx) const
{
    JSObjectRef statistics = JSGetMemoryUsageStatistics(ctx);
    if (!statistics)
        return 0;
    return qint64(numberProperty(ctx, statistics, "heapCapacity")
                  + numberProperty(ctx, statistics, "extraMemorySize"));
}
