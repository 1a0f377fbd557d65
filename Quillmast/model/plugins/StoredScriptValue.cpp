/*
 * Turns script values into QVariant trees for storage and back again. fromScript() runs a
 * Converter, whose convert() picks a method by the value's type; array() and dictionary() call
 * convert() again for what they contain. The methods share one exception slot: a failure leaves
 * its error there and returns nothing, which every level above passes on, so a value is stored
 * whole or not at all. toScript() walks the finished tree in the same recursive way.
 */
#include "Quillmast/model/plugins/StoredScriptValue.h"

#include "Quillmast/model/plugins/ScriptValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstring>

namespace StoredScriptValue {

namespace {

// Counts the arrays and objects open at once, which bounds the recursion: 256 nested arrays
// convert, and opening the 257th fails. A plain value inside the innermost one does not count.
constexpr int kMaximumDepth = 256;
// Integers beyond this lose digits as script numbers; they stay doubles.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Does one conversion and is then dropped. The exception slot must hold null at the start, because
// several steps test it to learn whether the engine call just made has thrown.
class Converter
{
public:
    Converter(JSContextRef ctx, const ErrorMaker& typeError, JSValueRef* exception)
        : m_ctx(ctx)
        , m_typeError(typeError)
        , m_exception(exception)
    {
    }

    std::optional<QVariant> convert(JSValueRef value)
    {
        switch (JSValueGetType(m_ctx, value)) {
        case kJSTypeBoolean:
            return QVariant(JSValueToBoolean(m_ctx, value));
        case kJSTypeNumber:
            return number(JSValueToNumber(m_ctx, value, nullptr));
        case kJSTypeString:
            return text(value);
        case kJSTypeObject:
            return object(JSValueToObject(m_ctx, value, m_exception));
        case kJSTypeUndefined:
        // An object's undefined properties do not get here, as dictionary() skips them; a null or
        // undefined passed in as the whole value does.
        case kJSTypeNull:
            return fail(QStringLiteral("A null or undefined value inside an array or object cannot be stored"));
        case kJSTypeSymbol:
        case kJSTypeBigInt:
            break;
        }
        return fail(QStringLiteral("This kind of value cannot be stored"));
    }

private:
    std::optional<QVariant> fail(const QString& message)
    {
        *m_exception = m_typeError(m_ctx, message);
        return std::nullopt;
    }

    std::optional<QVariant> number(double value)
    {
        if (!std::isfinite(value))
            return fail(QStringLiteral("A number that is not finite cannot be stored"));
        // 3.0 is stored as the integer 3, while 0.5 and 1e300 stay doubles. The range check also
        // keeps the cast within what a qlonglong can hold.
        if (std::trunc(value) == value && std::fabs(value) <= kLargestExactInteger)
            return QVariant(qlonglong(value));
        return QVariant(value);
    }

    std::optional<QVariant> text(JSValueRef value)
    {
        JSStringRef string = JSValueToStringCopy(m_ctx, value, m_exception);
        if (!string)
            return std::nullopt;
        const QString result = ScriptValues::fromJSString(string);
        // The copy belongs to this method, so it is released once its text has been taken.
        JSStringRelease(string);
        return QVariant(result);
    }

    // Functions, dates and byte buffers are objects to the engine too, so they are sorted out
    // first; otherwise they would be stored as dictionaries of their properties.
    std::optional<QVariant> object(JSObjectRef object)
    {
        if (!object)
            return std::nullopt;
        if (JSObjectIsFunction(m_ctx, object))
            return fail(QStringLiteral("A function cannot be stored"));
        if (JSValueIsDate(m_ctx, object))
            return date(object);
        // An empty buffer still gives a byte array, of length zero; only an object that is no
        // buffer gives nothing and goes on.
        if (const auto bytes = this->bytes(object))
            return QVariant(*bytes);
        // Only the containers around this one are in m_open, so [a, a] is stored with two copies
        // of a, while an a that holds itself fails here instead of recursing on.
        if (m_open.contains(object))
            return fail(QStringLiteral("A value that contains itself cannot be stored"));
        if (m_open.size() >= kMaximumDepth)
            return fail(QStringLiteral("A value nested this deeply cannot be stored"));
        m_open.append(object);
        std::optional<QVariant> result = JSValueIsArray(m_ctx, object) ? array(object) : dictionary(object);
        // Reached after a failure as well, since failures are returned and not thrown; the list
        // again matches the path to the caller's value.
        m_open.removeLast();
        return result;
    }

    std::optional<QVariant> date(JSObjectRef object)
    {
        // A date's number is its milliseconds since 1970 in UTC: 0 becomes
        // "1970-01-01T00:00:00.000Z".
        const double milliseconds = JSValueToNumber(m_ctx, object, m_exception);
        if (*m_exception)
            return std::nullopt;
        if (!std::isfinite(milliseconds))
            return fail(QStringLiteral("An invalid date cannot be stored"));
        return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC).toString(Qt::ISODateWithMs));
    }

    // Copies the bytes at once, so the result does not depend on the script's buffer afterwards.
    std::optional<QByteArray> bytes(JSObjectRef object)
    {
        const JSTypedArrayType type = JSValueGetTypedArrayType(m_ctx, object, nullptr);
        if (type == kJSTypedArrayTypeNone)
            return std::nullopt;
        if (type == kJSTypedArrayTypeArrayBuffer) {
            const auto* start = static_cast<const char*>(JSObjectGetArrayBufferBytesPtr(m_ctx, object, nullptr));
            return QByteArray(start, qsizetype(JSObjectGetArrayBufferByteLength(m_ctx, object, nullptr)));
        }
        JSObjectRef buffer = JSObjectGetTypedArrayBuffer(m_ctx, object, nullptr);
        if (!buffer)
            return QByteArray();
        const auto* start = static_cast<const char*>(JSObjectGetArrayBufferBytesPtr(m_ctx, buffer, nullptr));
        const size_t offset = JSObjectGetTypedArrayByteOffset(m_ctx, object, nullptr);
        // A view may cover just part of its buffer: one of 4 bytes at offset 8 stores bytes 8 to
        // 11 and nothing else. The length is in bytes, not elements.
        return QByteArray(start + offset, qsizetype(JSObjectGetTypedArrayByteLength(m_ctx, object, nullptr)));
    }

    std::optional<QVariant> array(JSObjectRef object)
    {
        const ScriptValues::String lengthName("length");
        JSValueRef lengthValue = JSObjectGetProperty(m_ctx, object, lengthName.get(), m_exception);
        if (*m_exception)
            return std::nullopt;
        const double length = JSValueToNumber(m_ctx, lengthValue, m_exception);
        QVariantList list;
        // The exception test in the condition also catches a failed conversion of the length,
        // before any element is read. A hole in the array normally reads as undefined and so fails
        // in convert().
        for (unsigned index = 0; index < length && !*m_exception; ++index) {
            JSValueRef element = JSObjectGetPropertyAtIndex(m_ctx, object, index, m_exception);
            if (*m_exception)
                return std::nullopt;
            const auto converted = convert(element);
            if (!converted)
                return std::nullopt;
            list.append(*converted);
        }
        if (*m_exception)
            return std::nullopt;
        return QVariant(list);
    }

    std::optional<QVariant> dictionary(JSObjectRef object)
    {
        JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(m_ctx, object);
        // Sorted by key, so the order in which the script added the properties is not kept.
        QVariantMap map;
        bool failed = false;
        const size_t count = JSPropertyNameArrayGetCount(names);
        for (size_t i = 0; i < count && !failed; ++i) {
            // Borrowed from the names array, so it is not released here and must not be used after
            // that array is.
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef property = JSObjectGetProperty(m_ctx, object, name, m_exception);
            if (*m_exception) {
                failed = true;
            } else if (!JSValueIsUndefined(m_ctx, property)) {
                const auto converted = convert(property);
                // Failures set a flag instead of returning, so that the names array is released on
                // every path.
                failed = !converted;
                if (converted)
                    map.insert(ScriptValues::fromJSString(name), *converted);
            }
        }
        JSPropertyNameArrayRelease(names);
        if (failed)
            return std::nullopt;
        return QVariant(map);
    }

    JSContextRef m_ctx;
    const ErrorMaker& m_typeError;
    JSValueRef* m_exception;
    // The arrays and objects from the outermost down to the one being converted, for the cycle and
    // depth checks.
    QList<JSObjectRef> m_open;
};

JSValueRef bytesToScript(JSContextRef ctx, const QByteArray& bytes)
{
    JSObjectRef array = JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeUint8Array, size_t(bytes.size()), nullptr);
    if (!array)
        return JSValueMakeUndefined(ctx);
    // An empty array is skipped, as its data pointer may be null, which memcpy does not allow even
    // for a length of zero.
    if (!bytes.isEmpty())
        std::memcpy(JSObjectGetTypedArrayBytesPtr(ctx, array, nullptr), bytes.constData(), size_t(bytes.size()));
    return array;
}

}  // namespace

// The caller passes *exception as null; an error already in it would be taken for one raised here.
std::optional<QVariant> fromScript(JSContextRef ctx, JSValueRef value, const ErrorMaker& typeError,
                                   JSValueRef* exception)
{
    return Converter(ctx, typeError, exception).convert(value);
}

JSValueRef toScript(JSContextRef ctx, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return JSValueMakeBoolean(ctx, value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        // Going through double loses nothing for integers from fromScript(), which makes them only
        // up to 2 to the power 53.
        return JSValueMakeNumber(ctx, value.toDouble());
    case QMetaType::QString:
        return ScriptValues::text(ctx, value.toString());
    case QMetaType::QByteArray:
        return bytesToScript(ctx, value.toByteArray());
    case QMetaType::QVariantList: {
        // Each element goes in as it is made: a list on the heap would hide
        // the ones made earlier from the collector.
        JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
        const QVariantList list = value.toList();
        for (qsizetype index = 0; index < list.size(); ++index)
            JSObjectSetPropertyAtIndex(ctx, array, unsigned(index), toScript(ctx, list.at(index)), nullptr);
        return array;
    }
    case QMetaType::QVariantMap: {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const ScriptValues::String name(it.key());
            JSObjectSetProperty(ctx, object, name.get(), toScript(ctx, it.value()), kJSPropertyAttributeNone, nullptr);
        }
        return object;
    }
    // Types that fromScript() does not make, and an invalid QVariant, come out as undefined.
    default:
        break;
    }
    return JSValueMakeUndefined(ctx);
}

}  // namespace StoredScriptValue
