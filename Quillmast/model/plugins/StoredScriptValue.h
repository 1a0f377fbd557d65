#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Script values as the user's defaults store them: booleans, numbers
// (integral ones as integers), texts, bytes (array buffers and typed arrays),
// arrays and objects of those; a date is kept as its ISO 8601 text. Reading
// back gives numbers, texts, Uint8Arrays, arrays and objects. Called inside a
// guarded run: reading an object's properties may run the script's getters.
namespace StoredScriptValue {

// Makes the error thrown for a value with no stored form; the bridge gives
// the engine's own TypeError.
using ErrorMaker = std::function<JSValueRef(JSContextRef ctx, const QString& message)>;

// The stored form of value, or nothing with *exception set: a function, a
// symbol, a cycle, a null or undefined inside an array, a null inside an
// object, a number that is not finite, or nesting deeper than 256 levels
// make a TypeError; a getter that threw leaves its exception. An object's
// undefined properties are left out, as JSON leaves them.
std::optional<QVariant> fromScript(JSContextRef ctx, JSValueRef value, const ErrorMaker& typeError,
                                   JSValueRef* exception);

// value, as fromScript stored it, made in ctx.
JSValueRef toScript(JSContextRef ctx, const QVariant& value);

}  // namespace StoredScriptValue
