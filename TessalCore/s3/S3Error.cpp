#include "TessalCore/s3/S3Error.h"

#include "TessalCore/http/SafeXmlReader.h"

#include <ostream>

S3Error::S3Error(QString code, int httpStatus, QString bucket, QString key, QString message)
    : m_code(std::move(code))
    , m_httpStatus(httpStatus)
    , m_bucket(std::move(bucket))
    , m_key(std::move(key))
    , m_message(std::move(message))
    , m_what(errorDescription().toUtf8())
{
}

std::optional<S3Error> S3Error::fromXml(const QByteArray& body, int httpStatus, const QString& bucket,
                                        const QString& key)
{
    if (!body.contains("<Error"))
        return std::nullopt;
    SafeXmlReader xml(body);
    QXmlStreamReader& reader = xml.reader();
    if (xml.hasError() || reader.name() != QLatin1String("Error"))
        return std::nullopt;
    QString code;
    QString message;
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

QString S3Error::errorDescription() const
{
    const QString where = m_key.isEmpty() ? m_bucket : m_bucket + QLatin1Char('/') + m_key;
    QString text
        = QStringLiteral("S3 refused the request for %1: %2 (HTTP %3)").arg(where, m_code).arg(m_httpStatus);
    if (!m_message.isEmpty())
        text += QStringLiteral(". ") + m_message;
    return text;
}

PlatformError S3Error::toPlatformError() const
{
    return {QStringLiteral("S3"), m_httpStatus, errorDescription(), {}};
}

void PrintTo(const S3Error& error, std::ostream* os)
{
    *os << "S3Error(" << error.what() << ")";
}
