#pragma once

#include <QCborArray>
#include <QCborMap>
#include <QString>

// The reply values of the operations: (success, message) or (value, message)
// with exactly one of the two set.
namespace HelperReplies {

inline QCborArray done()
{
    return {true, QCborValue(QCborValue::Null)};
}

inline QCborArray failed(const QString& message)
{
    return {false, message};
}

inline QCborArray value(const QCborValue& result)
{
    return {result, QCborValue(QCborValue::Null)};
}

inline QCborArray noValue(const QString& message)
{
    return {QCborValue(QCborValue::Null), message};
}

}  // namespace HelperReplies
