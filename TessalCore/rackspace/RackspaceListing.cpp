/*
 * Turns the JSON body of a container listing into file items, plain names and dates. Both page
 * readers throw when the body is not JSON; for JSON of another shape readPage throws as well,
 * while readNames gives an empty list. A single unusable entry is dropped without failing the
 * page, yet readPage still counts it, because its caller compares that count with the page limit
 * to decide whether to ask for more. Nothing is kept between calls, and the current time is passed
 * in.
 */
#include "TessalCore/rackspace/RackspaceListing.h"

#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

QJsonDocument parse(const QByteArray& body)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw TessalError::unknown(
            PlatformError{QStringLiteral("QJsonParseError"), qint64(error.error), error.errorString(), {}});
    return document;
}

bool isListOfObjects(const QJsonDocument& document)
{
    if (!document.isArray())
        return false;
    // array() returns a new value on each call, so both iterators have to come from this one copy.
    const QJsonArray list = document.array();
    return std::all_of(list.begin(), list.end(), [](const QJsonValue& entry) { return entry.isObject(); });
}

// The pieces below the listed folder; a prefix that does not end in "/"
// leaves the separator in front of them.
bool isSafeBelow(const QString& relative, const QString& prefix)
{
    // With the prefix "photos", the rest "/a/b/" is tested as a and b. Only one separator comes
    // off each end, so "//a" still leaves an empty piece and is refused. The folder's own marker
    // "photos/" leaves nothing but an empty piece and drops out the same way.
    QString inner = relative;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')) && inner.startsWith(QLatin1Char('/')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('/')))
        inner.chop(1);
    const QStringList pieces = inner.split(QLatin1Char('/'));
    return std::all_of(pieces.begin(), pieces.end(), &RemoteNames::isSafeComponent);
}

qint64 sizeOf(const QJsonValue& bytes)
{
    // A missing or non-numeric value becomes 0. The upper bound lies just under the largest
    // qint64, about 9.22e18, because converting a double beyond that range is undefined.
    const double value = bytes.toDouble(0);
    return value >= 0 && value < 9.2e18 ? qint64(value) : 0;
}

std::optional<FileItem> itemOf(const QJsonObject& entry, const QString& prefix, const QDateTime& now)
{
    const QJsonValue named = entry.value(QStringLiteral("name"));
    if (!named.isString())
        return std::nullopt;
    const QString name = named.toString();
    if (!name.startsWith(prefix))
        return std::nullopt;
    const QString relative = name.mid(prefix.size());
    if (relative.isEmpty() || !isSafeBelow(relative, prefix))
        return std::nullopt;
    // For "photos/2024/" below "photos/" the shown name is "2024", while the path stays
    // "/photos/2024/". The path must keep its final "/", or later requests would address another
    // object.
    QString shown = relative;
    while (shown.startsWith(QLatin1Char('/')))
        shown.remove(0, 1);
    while (shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    const qint64 size = sizeOf(entry.value(QStringLiteral("bytes")));
    const QDateTime date
        = RackspaceListing::readDate(entry.value(QStringLiteral("last_modified")).toString()).value_or(now);
    FileItem item;
    item.setName(shown);
    item.setPath(QLatin1Char('/') + name);
    // A name that ends in "/" but has bytes behind it is an object with content, so it is shown as
    // a file.
    item.setDirectory(name.endsWith(QLatin1Char('/')) && size == 0);
    item.setSize(size);
    item.setModificationDate(date);
    item.setCreationDate(date);
    item.setPosixPermissions(0644);
    return item;
}

}  // namespace

RackspaceListing::Page RackspaceListing::readPage(const QByteArray& body, const QString& prefix,
                                                  const QDateTime& now)
{
    const QJsonDocument document = parse(body);
    if (!isListOfObjects(document))
        throw TessalError::connectionFailed(QStringLiteral("The server's object list could not be read"));
    Page page;
    const QJsonArray entries = document.array();
    page.entryCount = entries.size();
    for (const QJsonValue& value : entries) {
        if (std::optional<FileItem> item = itemOf(value.toObject(), prefix, now))
            page.items.append(std::move(*item));
    }
    // The marker comes from the raw last entry and not from the last item: otherwise entries
    // dropped at the end of a page would be listed again on the next one.
    if (!entries.isEmpty()) {
        const QJsonValue last = entries.last().toObject().value(QStringLiteral("name"));
        if (last.isString())
            page.marker = last.toString();
    }
    return page;
}

QStringList RackspaceListing::readNames(const QByteArray& body)
{
    const QJsonDocument document = parse(body);
    QStringList names;
    if (!isListOfObjects(document))
        return names;
    for (const QJsonValue& value : document.array()) {
        const QJsonValue name = value.toObject().value(QStringLiteral("name"));
        if (name.isString())
            names.append(name.toString());
    }
    return names;
}

std::optional<QDateTime> RackspaceListing::readDate(const QString& text)
{
    // Group 7 holds the fraction's digits and group 8 the zone; the equality test below refuses a
    // text with both and a text with neither.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})?$)"));
    const QRegularExpressionMatch match = form.match(text);
    // A fraction goes with no zone, a zone with no fraction.
    if (!match.hasMatch() || match.hasCaptured(7) == match.hasCaptured(8))
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is cut or padded to milliseconds: "5" becomes 500 and "123456" becomes 123.
    const QTime time(
        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
        match.hasCaptured(7) ? match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt() : 0);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    if (zone.isEmpty() || zone == QStringLiteral("Z"))
        return QDateTime(day, time, Qt::UTC);
    // "+05:30" gives (5 * 60 + 30) * 60 = 19800 seconds, so 12:00 in that zone is returned as
    // 06:30 UTC.
    const int offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * 60;
    if (zone.mid(1, 2).toInt() > 23 || zone.mid(4, 2).toInt() > 59)
        return std::nullopt;
    return QDateTime(day, time, Qt::OffsetFromUTC, zone.startsWith(QLatin1Char('-')) ? -offset : offset)
        .toUTC();
}
