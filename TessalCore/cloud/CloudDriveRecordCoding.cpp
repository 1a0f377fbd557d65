/*
 * Turns a cloud drive's saved fields into JSON and back, and compares two sets of them. Reader
 * remembers the first failure and returns empty values from then on, which lets fromJson() read
 * all fields in a row and test failed() once at the end. The key of the account is the caller's
 * choice, and toJson() and fromJson() must be given the same one; the other keys are fixed here.
 */
#include "TessalCore/cloud/CloudDriveRecordCoding.h"

#include <QJsonValue>

namespace {

using Kind = CloudDriveDecodingError::Kind;

const QString kAccessToken = QStringLiteral("accessToken");
const QString kRefreshToken = QStringLiteral("refreshToken");
const QString kTokenExpiry = QStringLiteral("tokenExpiry");
const QString kUseCloudStorage = QStringLiteral("useCloudStorage");

// Keeps a reference to the object and a pointer to the caller's error, which may be null, so it
// must not outlive either.
class Reader
{
public:
    Reader(const QJsonObject& object, CloudDriveDecodingError* error)
        : m_object(object)
        , m_error(error)
    {
    }

    bool failed() const { return m_failed; }

    QString text(const QString& key)
    {
        const QJsonValue value = required(key);
        // A missing or null value is not a string either. Without the m_failed test, the
        // keyNotFound or valueNotFound just set by required() would be overwritten with
        // typeMismatch.
        if (!m_failed && !value.isString())
            fail(Kind::typeMismatch, key);
        return value.toString();
    }

    bool flag(const QString& key)
    {
        const QJsonValue value = required(key);
        if (!m_failed && !value.isBool())
            fail(Kind::typeMismatch, key);
        return value.toBool();
    }

    std::optional<QString> optionalText(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        // A missing key and an explicit null both mean "not set" and are no failure, while a value
        // of another type, such as the number 5, is a typeMismatch.
        if (m_failed || value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            fail(Kind::typeMismatch, key);
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<QDateTime> optionalDate(const QString& key)
    {
        const std::optional<QString> text = optionalText(key);
        if (!text)
            return std::nullopt;
        const QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
        // Text that is not an ISO date counts as a wrong type under the same key. A valid one is
        // converted to UTC, so 12:00 at +02:00 becomes 10:00.
        if (!moment.isValid()) {
            fail(Kind::typeMismatch, key);
            return std::nullopt;
        }
        return moment.toUTC();
    }

private:
    QJsonValue required(const QString& key)
    {
        if (m_failed)
            return {};
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            fail(Kind::keyNotFound, key);
        else if (value.isNull())
            fail(Kind::valueNotFound, key);
        return value;
    }

    void fail(Kind kind, const QString& key)
    {
        // Set even when no error is wanted, since fromJson() decides by this flag and not by the
        // error.
        m_failed = true;
        if (m_error)
            *m_error = {kind, key};
    }

    const QJsonObject& m_object;
    CloudDriveDecodingError* m_error;
    bool m_failed = false;
};

}  // namespace

QJsonObject CloudDriveRecordFields::toJson(const QString& accountKey) const
{
    QJsonObject object{{accountKey, account}};
    // An unset optional leaves its key out, which optionalText() reads back as unset.
    if (accessToken)
        object.insert(kAccessToken, *accessToken);
    if (refreshToken)
        object.insert(kRefreshToken, *refreshToken);
    // Milliseconds are written because operator== compares expiries to the millisecond; without
    // them a record could differ from itself after saving and loading.
    if (tokenExpiry)
        object.insert(kTokenExpiry, tokenExpiry->toUTC().toString(Qt::ISODateWithMs));
    object.insert(kUseCloudStorage, useCloudStorage);
    return object;
}

std::optional<CloudDriveRecordFields> CloudDriveRecordFields::fromJson(const QJsonObject& object,
                                                                       const QString& accountKey,
                                                                       CloudDriveDecodingError* error)
{
    Reader reader(object, error);
    CloudDriveRecordFields fields;
    fields.account = reader.text(accountKey);
    fields.accessToken = reader.optionalText(kAccessToken);
    fields.refreshToken = reader.optionalText(kRefreshToken);
    fields.tokenExpiry = reader.optionalDate(kTokenExpiry);
    fields.useCloudStorage = reader.flag(kUseCloudStorage);
    // One bad field rejects the whole record. The error names the first in reading order: with the
    // account missing and the flag mistyped, it is the account.
    if (reader.failed())
        return std::nullopt;
    return fields;
}

bool CloudDriveRecordFields::operator==(const CloudDriveRecordFields& other) const
{
    // Expiries are equal when they mark the same instant, whatever their time zones. Comparing
    // has_value() first guarantees that the other expiry is set before it is dereferenced.
    const bool sameExpiry = tokenExpiry.has_value() == other.tokenExpiry.has_value()
        && (!tokenExpiry || tokenExpiry->toMSecsSinceEpoch() == other.tokenExpiry->toMSecsSinceEpoch());
    return account == other.account && accessToken == other.accessToken && refreshToken == other.refreshToken
        && sameExpiry && useCloudStorage == other.useCloudStorage;
}
