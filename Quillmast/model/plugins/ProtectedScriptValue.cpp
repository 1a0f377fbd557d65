/*
 * Protects a script value once and shares that protection among all copies through one
 * reference-counted record.
 */
#include "Quillmast/model/plugins/ProtectedScriptValue.h"

#include "Quillmast/model/plugins/ScriptGuard.h"

ProtectedScriptValue::ProtectedScriptValue(const std::shared_ptr<ScriptGuard>& guard, JSValueRef value)
    : m_held(std::make_shared<Held>())
{
    m_held->guard = guard;
    m_held->value = value;
    JSValueProtect(guard->context(), value);
}

ProtectedScriptValue::Held::~Held()
{
    // Once the guard has expired, its context must not be touched.
    if (const auto alive = guard.lock())
        JSValueUnprotect(alive->context(), value);
}
