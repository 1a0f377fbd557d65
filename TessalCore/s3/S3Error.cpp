/*
 * Builds the error for a refused S3 request and recovers one from an XML body. The constructor
 * composes the user text and the cause for the base class first, while its arguments are still
 * whole, and only then moves them into the fields.
 */
#include "TessalCore/s3/S3Error.h"

#include "TessalCore/http/SafeXmlReader.h"

#include <ostream>

namespace {

// Bucket "photos" with key "a/b.txt" gives "photos/a/b.txt"; a request about the bucket itself has
// no key and gets no trailing slash.
QString subjectOf(const QString& bucket, const QString& key)
{
    return key.isEmpty() ? bucket : bucket + QLatin1Char('/') + key;
}

// The user message, naming the bucket and key.
QString description(const QString& code, int httpStatus, const QString& subject, const QString& message)
{
    QString text
        = QStringLiteral("S3 refused the request for %1: %2 (HTTP %3)").arg(subject, code).arg(httpStatus);
    if (!message.isEmpty())
        text += QStringLiteral(". ") + message;
    return text;
}

}  // namespace

S3Error::S3Error(QString code, int httpStatus, QString bucket, QString key, QString message)
    : TessalError(Kind::unknown,
                  {QStringLiteral("S3"),
                   httpStatus,
                   description(code, httpStatus, subjectOf(bucket, key), message),
                   {}},
                  subjectOf(bucket, key))
    , m_code(std::move(code))
    , m_httpStatus(httpStatus)
    , m_bucket(std::move(bucket))
    , m_key(std::move(key))
    , m_message(std::move(message))
{
}

std::optional<S3Error> S3Error::fromXml(const QByteArray& body, int httpStatus, const QString& bucket,
                                        const QString& key)
{
    // A cheap test of the raw bytes that spares other bodies the parsing. It lets "<Errors"
    // through as well, so the element's name is compared below.
    if (!body.contains("<Error"))
        return std::nullopt;
    SafeXmlReader xml(body);
    QXmlStreamReader& reader = xml.reader();
    if (xml.hasError() || reader.name() != QLatin1String("Error"))
        return std::nullopt;
    QString code;
    QString message;
    // Each branch must consume its element to the end, or the loop would descend into a child and
    // stop at the wrong closing tag.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Code"))
            code = reader.readElementText();
        else if (reader.name() == QLatin1String("Message"))
            message = reader.readElementText();
        else
            reader.skipCurrentElement();
    }
    if (code.isEmpty())
        code = QStringLiteral("InternalError");
    return S3Error(code, httpStatus, bucket, key, message);
}

PlatformError S3Error::toPlatformError() const
{
    // The constructor gives the base class a cause every time, so there is one to dereference.
    return *underlying();
}

void PrintTo(const S3Error& error, std::ostream* os)
{
    *os << "S3Error(" << error.what() << ")";
}
