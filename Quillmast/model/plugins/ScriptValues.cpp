/*
 * Wraps C++ callables as script functions and copies strings between Qt and the engine. function()
 * moves the callable to the heap as the new object's private data, callNative finds it there on
 * each call, and finalizeNative deletes it when the object is collected.
 */
#include "Quillmast/model/plugins/ScriptValues.h"

namespace ScriptValues {

namespace {

JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject, size_t count,
                      const JSValueRef arguments[], JSValueRef* exception)
{
    auto* call = static_cast<NativeCall*>(JSObjectGetPrivate(function));
    if (!call)
        return JSValueMakeUndefined(ctx);
    JSValueRef result = (*call)(ctx, thisObject, count, arguments, exception);
    // A callable may return null for "no value"; the script then sees undefined.
    return result ? result : JSValueMakeUndefined(ctx);
}

void finalizeNative(JSObjectRef object)
{
    delete static_cast<NativeCall*>(JSObjectGetPrivate(object));
}

JSClassRef nativeFunctionClass()
{
    // Created on first use and shared by every context for the life of the process.
    static JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Function";
        definition.callAsFunction = callNative;
        definition.finalize = finalizeNative;
        return JSClassCreate(&definition);
    }();
    return cls;
}

}  // namespace

String::String(const QString& text)
    : m_string(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()), size_t(text.size())))
{
}

String::String(const char* latin1)
    : m_string(JSStringCreateWithUTF8CString(latin1))
{
}

String::~String()
{
    JSStringRelease(m_string);
}

QString fromJSString(JSStringRef string)
{
    // Passing the length keeps embedded null characters, and the copy outlives the engine's
    // string.
    return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(string)),
                   qsizetype(JSStringGetLength(string)));
}

JSValueRef text(JSContextRef ctx, const QString& value)
{
    const String string(value);
    return JSValueMakeString(ctx, string.get());
}

void set(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value)
{
    const String key(name);
    // With no exception pointer, a failed assignment goes unnoticed by the caller.
    JSObjectSetProperty(ctx, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
}

JSObjectRef function(JSContextRef ctx, NativeCall call)
{
    return JSObjectMake(ctx, nativeFunctionClass(), new NativeCall(std::move(call)));
}

}  // namespace ScriptValues
