#pragma once

// JavaScriptCore exports these calls without declaring them in the headers
// Debian installs; they are what keeps a runaway plug-in in bounds.
#include <JavaScriptCore/JavaScript.h>

extern "C" {

// Answers whether the script running in ctx is to be stopped; called once a
// VM entry has used the whole time limit. Re-arming goes through the setter.
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);

// Called after each garbage collection of the group's heap; it must not read the heap.
typedef void (*JSHeapFinalizer)(JSContextGroupRef group, void* userData);
JS_EXPORT void JSContextGroupAddHeapFinalizer(JSContextGroupRef group, JSHeapFinalizer finalizer,
                                              void* userData);
JS_EXPORT void JSContextGroupRemoveHeapFinalizer(JSContextGroupRef group, JSHeapFinalizer finalizer,
                                                 void* userData);

// An object describing the heap of ctx's group ("heapCapacity", "extraMemorySize", ...).
JS_EXPORT JSObjectRef JSGetMemoryUsageStatistics(JSContextRef ctx);

// Collects the whole heap of ctx's group now; tests force it where a value
// the collector cannot see would be lost.
JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

// Calls function with (promise, reason) for each rejection no handler took.
JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef ctx, JSObjectRef function,
                                                            JSValueRef* exception);
}

namespace JavaScriptCoreExtras {

// Runs the promise jobs queued in group's engine now, holding its lock.
// Called from a native function, the jobs run inside that call's entry into
// the engine, so the time limit goes on counting across them instead of
// restarting with each. The engine exports these calls only as C++ (a group
// is its engine object); they are looked up at run time.
bool canDrainJobs();
void drainJobs(JSContextGroupRef group);

}  // namespace JavaScriptCoreExtras
