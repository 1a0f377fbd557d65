/*
 * XML answers are walked with a pull parser, one level of elements at a time, and turned into
 * plain values. SafeXmlReader stands on the root element once built, so each function goes
 * straight on to the root's children. Every child has to be consumed, either by reading its text
 * or by skipping it; otherwise the next step would descend into it and take its children for
 * siblings. The two page readers throw on a wrong root or broken XML, since a page cut short must
 * not pass for a complete one.
 */
#include "TessalCore/s3/S3AnswerReader.h"

#include "TessalCore/http/SafeXmlReader.h"
#include "TessalCore/s3/S3Error.h"

namespace {

// Accepts times with a fraction, such as 2024-05-01T10:00:00.000Z. Text that is no date gives
// nothing, so a listed object is kept without its date instead of failing the page.
std::optional<QDateTime> isoDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace

S3Client::ListPage S3AnswerReader::listPage(const QByteArray& body, const QString& bucket)
{
    S3Client::ListPage page;
    SafeXmlReader xml(body);
    QXmlStreamReader& reader = xml.reader();
    // A well-formed document with another root is refused too; otherwise an unrelated answer would
    // read as an empty bucket.
    if (xml.hasError() || reader.name() != QLatin1String("ListBucketResult"))
        throw S3Error(QStringLiteral("MalformedListing"), 200, bucket, {}, xml.errorString());
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("Contents")) {
            S3Client::ListedObject object;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("Key")) {
                    object.key = reader.readElementText();
                } else if (reader.name() == QLatin1String("Size")) {
                    bool ok = false;
                    const qint64 size = reader.readElementText().toLongLong(&ok);
                    // A size that is no number or is negative leaves the field at its default; the
                    // object itself stays in the page.
                    if (ok && size >= 0)
                        object.size = size;
                } else if (reader.name() == QLatin1String("LastModified")) {
                    object.lastModified = isoDate(reader.readElementText());
                } else {
                    reader.skipCurrentElement();
                }
            }
            // An entry that never had a Key cannot be addressed and is left out.
            if (!object.key.isNull())
                page.contents.append(std::move(object));
        } else if (name == QLatin1String("CommonPrefixes")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("Prefix"))
                    page.commonPrefixes.append(reader.readElementText());
                else
                    reader.skipCurrentElement();
            }
        } else if (name == QLatin1String("NextContinuationToken")) {
            const QString token = reader.readElementText();
            // An empty token counts as none, so that the caller does not ask for a further page
            // with it.
            if (!token.isEmpty())
                page.nextContinuationToken = token;
        } else {
            reader.skipCurrentElement();
        }
    }
    // readNextStartElement() returns false both at the end of the root and on an error, so only
    // this check tells a finished page from a body that broke off.
    if (reader.hasError())
        throw S3Error(QStringLiteral("MalformedListing"), 200, bucket, {}, reader.errorString());
    return page;
}

// The root's name is not checked, and parsing stops at the first match. For "ETag" in an answer
// that holds LastModified and then ETag, the first child is skipped whole and the text of the
// second returned. An element of that name further down is not found.
std::optional<QString> S3AnswerReader::rootChildText(const QByteArray& body, QLatin1String name)
{
    SafeXmlReader xml(body);
    QXmlStreamReader& reader = xml.reader();
    if (xml.hasError())
        return std::nullopt;
    while (reader.readNextStartElement()) {
        if (reader.name() == name)
            return reader.readElementText();
        reader.skipCurrentElement();
    }
    return std::nullopt;
}

S3Client::PartsPage S3AnswerReader::partsPage(const QByteArray& body, const QString& bucket,
                                              const QString& key)
{
    S3Client::PartsPage page;
    SafeXmlReader xml(body);
    QXmlStreamReader& reader = xml.reader();
    if (xml.hasError() || reader.name() != QLatin1String("ListPartsResult"))
        throw S3Error(QStringLiteral("MalformedListing"), 200, bucket, key, xml.errorString());
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("Part")) {
            std::optional<int> number;
            std::optional<QString> etag;
            std::optional<qint64> size;
            while (reader.readNextStartElement()) {
                // Declared anew for each child, so a number that parsed well cannot vouch for the
                // next one.
                bool ok = false;
                if (reader.name() == QLatin1String("PartNumber")) {
                    const int value = reader.readElementText().toInt(&ok);
                    if (ok)
                        number = value;
                } else if (reader.name() == QLatin1String("ETag")) {
                    etag = reader.readElementText();
                } else if (reader.name() == QLatin1String("Size")) {
                    const qint64 value = reader.readElementText().toLongLong(&ok);
                    if (ok && value >= 0)
                        size = value;
                } else {
                    reader.skipCurrentElement();
                }
            }
            // Unlike a listed object, a part is kept only if number, ETag and size were all read.
            // A part with the size -1 is dropped whole. The braces fill the part in the order
            // number, ETag, size.
            if (number && etag && size)
                page.parts.append({*number, *etag, *size});
        } else if (name == QLatin1String("IsTruncated")) {
            // Only the exact text "true" counts; anything else marks the page as the last.
            page.isTruncated = reader.readElementText() == QLatin1String("true");
        } else if (name == QLatin1String("NextPartNumberMarker")) {
            bool ok = false;
            const int marker = reader.readElementText().toInt(&ok);
            if (ok)
                page.nextPartNumberMarker = marker;
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        throw S3Error(QStringLiteral("MalformedListing"), 200, bucket, key, reader.errorString());
    return page;
}

// Keeps the Error children of the root and passes over the others, such as those for deleted keys.
// A field missing from an Error stays a null string, and the failure is still reported.
QList<S3Client::DeleteFailure> S3AnswerReader::deleteFailures(const QByteArray& body)
{
    QList<S3Client::DeleteFailure> failures;
    SafeXmlReader answer(body);
    QXmlStreamReader& reader = answer.reader();
    while (!answer.hasError() && reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Error")) {
            reader.skipCurrentElement();
            continue;
        }
        QString key, code, message;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Key"))
                key = reader.readElementText();
            else if (reader.name() == QLatin1String("Code"))
                code = reader.readElementText();
            else if (reader.name() == QLatin1String("Message"))
                message = reader.readElementText();
            else
                reader.skipCurrentElement();
        }
        failures.append({key, code, message});
    }
    return failures;
}
