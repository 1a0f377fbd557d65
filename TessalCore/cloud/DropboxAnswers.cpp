/*
 * Turns Dropbox answer bodies into file items, dates and share link facts, and writes the JSON for
 * a request header. Bodies go through object() first, and page() and matches() then pass each
 * metadata object to entry(), which checks names and paths before it builds an item. A missing or
 * mistyped value mostly turns into an empty optional, an empty text or false instead of an
 * exception, so the caller decides what counts as an error. The functions keep no state between
 * calls.
 */
#include "TessalCore/cloud/DropboxAnswers.h"

#include "TessalCore/core/RemoteNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A value that is no object, or has no text under ".tag", gives an empty text, which matches none
// of the names it is compared with.
QString tagOf(const QJsonValue& value)
{
    return value.toObject().value(QStringLiteral(".tag")).toString();
}

// "/" and then safe names, none empty.
bool isSafePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    // "/a/b" is checked as "a" and "b". A lone "/", a doubled slash or a trailing one leaves an
    // empty piece in the list.
    const QStringList pieces = path.mid(1).split(QLatin1Char('/'));
    return std::all_of(pieces.begin(), pieces.end(), RemoteNames::isSafeComponent);
}

QByteArray jsonText(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'"')
            out += "\\\"";
        else if (unit == u'\\')
            out += "\\\\";
        else if (unit < 0x20 || unit > 0x7e)
            // Beyond U+FFFF each half of the surrogate pair gets its escape.
            out += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
        else
            out += char(unit);
    }
    return out + '"';
}

}  // namespace

std::optional<QJsonObject> DropboxAnswers::object(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<DropboxAnswers::Page> DropboxAnswers::page(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    if (!answer || !answer->value(QStringLiteral("entries")).isArray())
        return std::nullopt;
    Page page;
    for (const QJsonValue& value : answer->value(QStringLiteral("entries")).toArray()) {
        if (const std::optional<FileItem> item = entry(value.toObject()))
            page.items.append(*item);
    }
    const QString cursor = answer->value(QStringLiteral("cursor")).toString();
    // Both are required, because a set cursor is what makes the listing ask again; "has_more"
    // without a usable cursor ends it.
    if (answer->value(QStringLiteral("has_more")).toBool() && !cursor.isEmpty())
        page.cursor = cursor;
    return page;
}

std::optional<QList<FileItem>> DropboxAnswers::matches(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    if (!answer || !answer->value(QStringLiteral("matches")).isArray())
        return std::nullopt;
    QList<FileItem> items;
    for (const QJsonValue& match : answer->value(QStringLiteral("matches")).toArray()) {
        const QJsonValue metadata
            = match.toObject().value(QStringLiteral("metadata")).toObject().value(QStringLiteral("metadata"));
        // A match that lacks either level ends up here as a value that is no object, and only that
        // match is skipped.
        if (!metadata.isObject())
            continue;
        if (const std::optional<FileItem> item = entry(metadata.toObject()))
            items.append(*item);
    }
    return items;
}

std::optional<FileItem> DropboxAnswers::entry(const QJsonObject& entry)
{
    const QJsonValue name = entry.value(QStringLiteral("name"));
    const QJsonValue path = entry.value(QStringLiteral("path_display"));
    const QJsonValue tag = entry.value(QStringLiteral(".tag"));
    if (!name.isString() || !path.isString() || !tag.isString() || !RemoteNames::isSafeComponent(name.toString())
        || !isSafePath(path.toString()))
        return std::nullopt;
    FileItem item;
    item.setName(name.toString());
    item.setPath(path.toString());
    item.setDirectory(tag.toString() == QLatin1String("folder"));
    const QJsonValue size = entry.value(QStringLiteral("size"));
    const double bytes = size.toDouble(-1);
    // JSON numbers arrive as doubles. The limit of 9.0e18 lies below the qint64 maximum of about
    // 9.22e18, so the cast cannot overflow. A missing size, as well as -3 or 12.5, gives 0.
    item.setSize(size.isDouble() && bytes >= 0 && bytes == std::floor(bytes) && bytes < 9.0e18 ? qint64(bytes) : 0);
    // Without a readable date the item carries the time of reading, so two listings of the same
    // entry can differ.
    const QDateTime modified
        = date(entry.value(QStringLiteral("client_modified"))).value_or(QDateTime::currentDateTimeUtc());
    item.setModificationDate(modified);
    item.setCreationDate(modified);
    item.setPosixPermissions(0644);
    return item;
}

std::optional<QDateTime> DropboxAnswers::date(const QJsonValue& value)
{
    // The pattern is stricter than Qt::ISODate, which also takes dates without a time or zone.
    // "2024-05-01T10:00:00+02:00" passes and is returned as 08:00 UTC; month 13 fits the pattern
    // but fails isValid() below.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

bool DropboxAnswers::hasError(const QByteArray& body, const QString& tag)
{
    const std::optional<QJsonObject> answer = object(body);
    // A prefix test, since the summary may go on after the tag: "path/not_found/..." matches
    // "path/not_found".
    return answer && answer->value(QStringLiteral("error_summary")).toString().startsWith(tag);
}

bool DropboxAnswers::isNotFound(const QByteArray& body)
{
    return hasError(body, QStringLiteral("path/not_found")) || hasError(body, QStringLiteral("path_lookup/not_found"));
}

std::optional<QString> DropboxAnswers::linkURL(const QJsonObject& link)
{
    const QJsonValue url = link.value(QStringLiteral("url"));
    if (!url.isString())
        return std::nullopt;
    return url.toString();
}

bool DropboxAnswers::grants(const QJsonObject& link, ShareAccessLevel accessLevel)
{
    const QJsonObject permissions = link.value(QStringLiteral("link_permissions")).toObject();
    return tagOf(permissions.value(QStringLiteral("effective_audience"))) == QLatin1String("public")
        && tagOf(permissions.value(QStringLiteral("link_access_level"))) == toRaw(accessLevel);
}

std::optional<QJsonObject> DropboxAnswers::firstLink(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    const QJsonArray links = answer ? answer->value(QStringLiteral("links")).toArray() : QJsonArray();
    // The "url" is checked here so that callers may dereference linkURL() on the returned link
    // without testing it again.
    if (links.isEmpty() || !links.first().isObject() || !linkURL(links.first().toObject()))
        return std::nullopt;
    return links.first().toObject();
}

QByteArray DropboxAnswers::headerArgument(const QList<std::pair<QString, QString>>& keys)
{
    QByteArray out = "{";
    for (const auto& [key, value] : keys) {
        // A size of 1 means only the opening brace is written, so the first key gets no comma.
        if (out.size() > 1)
            out += ',';
        out += jsonText(key) + ':' + jsonText(value);
    }
    return out + '}';
}
