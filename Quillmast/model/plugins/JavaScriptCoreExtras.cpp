#include "Quillmast/model/plugins/JavaScriptCoreExtras.h"

#include <dlfcn.h>

#include <cstddef>

namespace JavaScriptCoreExtras {

namespace {

// JSC::VM::drainMicrotasks() and JSC::JSLockHolder's constructor from a VM
// and its destructor: non-virtual members take their object first.
struct EngineCalls
{
    void (*drain)(JSContextGroupRef vm);
    void (*lock)(void* holder, JSContextGroupRef vm);
    void (*unlock)(void* holder);
};

template <typename Function>
Function lookUp(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, symbol));
}

const EngineCalls* engine()
{
    static const EngineCalls calls{
        lookUp<decltype(EngineCalls::drain)>("_ZN3JSC2VM15drainMicrotasksEv"),
        lookUp<decltype(EngineCalls::lock)>("_ZN3JSC12JSLockHolderC1EPNS_2VME"),
        lookUp<decltype(EngineCalls::unlock)>("_ZN3JSC12JSLockHolderD1Ev"),
    };
    return calls.drain && calls.lock && calls.unlock ? &calls : nullptr;
}

}  // namespace

bool canDrainJobs()
{
    return engine() != nullptr;
}

void drainJobs(JSContextGroupRef group)
{
    // A lock holder keeps one reference to its engine; the room is generous.
    alignas(std::max_align_t) unsigned char holder[64];
    engine()->lock(holder, group);
    engine()->drain(group);
    engine()->unlock(holder);
}

}  // namespace JavaScriptCoreExtras
