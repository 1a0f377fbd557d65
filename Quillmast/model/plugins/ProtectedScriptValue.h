#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>

class ScriptGuard;

// A script value kept from the collector while held; released when the last
// copy goes, and only while the plug-in's context still lives. GUI thread only.
class ProtectedScriptValue
{
public:
    ProtectedScriptValue(const std::shared_ptr<ScriptGuard>& guard, JSValueRef value);

    JSValueRef get() const { return m_held->value; }

private:
    struct Held
    {
        std::weak_ptr<ScriptGuard> guard;
        JSValueRef value = nullptr;
        ~Held();
    };
    std::shared_ptr<Held> m_held;
};
