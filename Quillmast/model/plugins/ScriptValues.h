#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QString>

#include <functional>

// Small conversions between Qt and JavaScriptCore values. Texts keep every
// UTF-16 unit, lone surrogates included, so names that are not UTF-8 (held
// as PathCodec escapes) travel through scripts and back unchanged.
namespace ScriptValues {

// A JavaScriptCore string owned for one scope.
class String
{
public:
    explicit String(const QString& text);
    explicit String(const char* latin1);
    ~String();
    String(const String&) = delete;
    String& operator=(const String&) = delete;
    JSStringRef get() const { return m_string; }

private:
    JSStringRef m_string;
};

QString fromJSString(JSStringRef string);
JSValueRef text(JSContextRef ctx, const QString& value);
// Sets a property that scripts may change, like a plain assignment.
void set(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value);

// A native function called with (this, arguments); sets *exception to throw.
using NativeCall = std::function<JSValueRef(JSContextRef ctx, JSObjectRef thisObject, size_t count,
                                            const JSValueRef arguments[], JSValueRef* exception)>;
// A script function that calls call; it is freed with the function object.
JSObjectRef function(JSContextRef ctx, NativeCall call);

}  // namespace ScriptValues
