/*
 * Decodes a client's message and checks it against the operation table before a HelperRequest
 * exists. read goes from the outer form inwards: one CBOR value, a map, an id and operation, then
 * the arguments by count and kind. The first problem found ends the reading and becomes the text
 * in `invalid`.
 */
#include "helper/lib/HelperRequestReader.h"

#include <QCborMap>
#include <QCborStreamReader>

namespace {

bool fits(const QCborValue& value, HelperArgumentKind kind)
{
    switch (kind) {
    case HelperArgumentKind::path:
    case HelperArgumentKind::linkTarget:
    case HelperArgumentKind::bytes: return value.isByteArray();
    case HelperArgumentKind::text: return value.isString();
    case HelperArgumentKind::uid:
        // number() later narrows to 32 bits, so the range is checked here: 4294967296 would
        // otherwise turn into 0, the id of root.
        return value.isInteger() && value.toInteger() >= 0 && value.toInteger() <= 0xffffffffLL;
    case HelperArgumentKind::permissions:
        return value.isInteger() && value.toInteger() >= 0 && value.toInteger() <= 0xffff;
    case HelperArgumentKind::boolean: return value.isBool();
    }
    return false;
}

QString argumentsProblem(const HelperOperation& operation, const QCborValue& arguments)
{
    if (!arguments.isArray())
        return QStringLiteral("The arguments of %1 are not a list").arg(operation.selector);
    const QCborArray list = arguments.toArray();
    // The loop below indexes both lists with one counter, so their sizes must agree first.
    if (list.size() != operation.arguments.size())
        return QStringLiteral("%1 takes %2 arguments, not %3")
            .arg(operation.selector)
            .arg(operation.arguments.size())
            .arg(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!fits(list.at(i), operation.arguments.at(i)))
            return QStringLiteral("Argument %1 of %2 has the wrong type").arg(i + 1).arg(operation.selector);
    }
    return {};
}

}  // namespace

HelperRequestRead HelperRequestReader::read(const QByteArray& message)
{
    HelperRequestRead result;
    QCborStreamReader reader(message);
    const QCborValue value = QCborValue::fromCbor(reader);
    // Bytes left over after a complete value also make the message invalid.
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != message.size()) {
        result.invalid = QStringLiteral("The request is not one CBOR value");
        return result;
    }
    if (!value.isMap()) {
        result.invalid = QStringLiteral("The request is not a map");
        return result;
    }
    const QCborMap map = value.toMap();
    // Token and id are stored before the later checks, so they come back even when the operation
    // is refused. A missing token reads as an empty array.
    result.token = map.value(QStringLiteral("token")).toByteArray();
    result.id = map.value(QStringLiteral("id"));
    const QCborValue op = map.value(QStringLiteral("op"));
    if (result.id.isUndefined() || !op.isString()) {
        result.invalid = QStringLiteral("The request has no id or no operation");
        return result;
    }
    const HelperOperation* operation = HelperProtocol::find(op.toString());
    if (!operation) {
        result.invalid = QStringLiteral("Unknown operation: %1").arg(op.toString());
        return result;
    }
    // An operation without arguments still needs an empty list, since a missing "args" is not an
    // array.
    const QCborValue arguments = map.value(QStringLiteral("args"));
    result.invalid = argumentsProblem(*operation, arguments);
    if (result.invalid.isEmpty())
        result.request = HelperRequest{result.id, operation->op, arguments.toArray()};
    return result;
}
