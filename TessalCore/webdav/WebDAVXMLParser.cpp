#include "TessalCore/webdav/WebDAVXMLParser.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpDate.h"
#include "TessalCore/http/SafeXmlReader.h"
#include "TessalCore/webdav/WebDAVAddress.h"

namespace {

// The values one response has given so far; each element replaces its own,
// even with nothing, and each response starts afresh.
struct ResponseValues
{
    std::optional<QString> href;
    std::optional<qint64> contentLength;
    std::optional<QDateTime> lastModified;
    std::optional<QDateTime> creationDate;
    bool isCollection = false;
};

QString lastComponent(const QString& path)
{
    return path == QLatin1String("/") ? QString() : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<FileItem> entryOf(const ResponseValues& values, const WebDAVAddress& address,
                                const QDateTime& now)
{
    const std::optional<QString> path = address.providerPath(*values.href);
    if (!path)
        return std::nullopt;
    FileItem item;
    item.setName(lastComponent(*path));
    item.setPath(*path);
    item.setDirectory(values.isCollection || values.href->trimmed().endsWith(QLatin1Char('/')));
    item.setSize(values.contentLength.value_or(0));
    item.setModificationDate(values.lastModified.value_or(now));
    item.setCreationDate(values.creationDate.value_or(values.lastModified.value_or(now)));
    item.setPosixPermissions(0644);
    return item;
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether text matches form, where "d" stands for one ASCII digit.
bool hasForm(QStringView text, QStringView form)
{
    if (text.size() != form.size())
        return false;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] == u'd' ? !(text[i] >= u'0' && text[i] <= u'9') : text[i] != form[i])
            return false;
    }
    return true;
}

}  // namespace

std::optional<qint64> WebDAVXMLParser::contentLength(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const qsizetype digits = !trimmed.isEmpty() && (trimmed[0] == u'+' || trimmed[0] == u'-') ? 1 : 0;
    if (trimmed.size() == digits || !allDigits(trimmed.mid(digits)))
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QDateTime> WebDAVXMLParser::creationDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss.f... then Z or +hh:mm / -hh:mm.
    const QStringView trimmed = text.trimmed();
    if (trimmed.size() < 21 || !hasForm(trimmed.left(20), u"dddd-dd-ddTdd:dd:dd."))
        return std::nullopt;
    qsizetype end = 20;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    const QStringView zone = trimmed.mid(end);
    if (end == 20 || !(zone == u"Z" || hasForm(zone, u"+dd:dd") || hasForm(zone, u"-dd:dd")))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(trimmed.toString(), Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date.toUTC()) : std::nullopt;
}

std::vector<FileItem> WebDAVXMLParser::parse(const QByteArray& body, const WebDAVAddress& address,
                                             const QDateTime& now)
{
    SafeXmlReader safe(body);
    QXmlStreamReader& xml = safe.reader();
    std::vector<FileItem> items;
    ResponseValues values;
    QString text;
    // The root's start is where SafeXmlReader stopped.
    for (bool first = true; !xml.hasError(); first = false) {
        const QXmlStreamReader::TokenType token = first ? xml.tokenType() : xml.readNext();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            text.clear();
            const QStringView name = xml.name();
            if (name == QLatin1String("response"))
                values = {};
            else if (name == QLatin1String("collection"))
                values.isCollection = true;
        } else if (token == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            const QString value = text.trimmed();
            if (name == QLatin1String("href")) {
                values.href = value;
            } else if (name == QLatin1String("getcontentlength")) {
                values.contentLength = contentLength(value);
            } else if (name == QLatin1String("getlastmodified")) {
                values.lastModified = HttpDate::parse(value.toLatin1(), now);
            } else if (name == QLatin1String("creationdate")) {
                values.creationDate = creationDate(value);
            } else if (name == QLatin1String("response") && values.href) {
                if (std::optional<FileItem> item = entryOf(values, address, now))
                    items.push_back(std::move(*item));
            }
        }
    }
    if (xml.hasError())
        throw TessalError::unknown(
            PlatformError{QStringLiteral("WebDAV"),
                          -1,
                          QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber()),
                          {}});
    return items;
}
