/*
 * Converts one line of a long listing into a file entry by the position of its fields. parse()
 * splits the line, takes the name from the untouched text, and relies on parseDate() and
 * parsePermissions() for the rest. A missing field or unacceptable name rejects the line, while an
 * unreadable size or date is replaced by a default. No state is kept between lines, so now and the
 * time zone choice come in as arguments.
 */
#include "TessalCore/sftp/LsLineParser.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/RemoteNames.h"

#include <QTimeZone>

namespace {

int monthNumber(const QString& month)
{
    static const char* const kMonths[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (month.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

std::optional<QDateTime> dateOf(int year, int month, int day, QTime time, bool utc)
{
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result = utc ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
    return result.isValid() ? std::optional(result) : std::nullopt;
}

// Trailing slashes are dropped before one is added, so "/srv/" and "a" give "/srv/a", and the root
// "/" gives "/a".
QString joined(QString parent, const QString& name)
{
    parent = parent.trimmed();
    while (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    return parent + QLatin1Char('/') + name;
}

}  // namespace

quint16 LsLineParser::parsePermissions(const QString& mode)
{
    if (mode.size() < 10)
        return 0644;
    quint16 bits = 0;
    // Each triple covers three characters after the type letter. For "drwxr-x--x" they add 0700,
    // 0050 and 0001, which makes 0751.
    for (int triple = 0; triple < 3; ++triple) {
        const int at = 1 + triple * 3;
        const int shift = (2 - triple) * 3;
        if (mode[at] == QLatin1Char('r'))
            bits |= 4 << shift;
        if (mode[at + 1] == QLatin1Char('w'))
            bits |= 2 << shift;
        const QChar execute = mode[at + 2];
        // Only the lower-case letters imply execute. "S" and "T" mean the special bit without
        // execute, so they leave the bit clear.
        const QChar special = triple == 2 ? QLatin1Char('t') : QLatin1Char('s');
        if (execute == QLatin1Char('x') || execute == special)
            bits |= 1 << shift;
    }
    return bits;
}

std::optional<QDateTime> LsLineParser::parseDate(const QString& month, const QString& day,
                                                 const QString& timeOrYear, bool utc, const QDateTime& now)
{
    const int monthValue = monthNumber(month);
    bool dayOk = false;
    const int dayValue = day.toInt(&dayOk);
    if (!monthValue || !dayOk)
        return std::nullopt;
    // The year is taken in the zone the line is read in, since around New Year the UTC and local
    // years differ.
    const int thisYear = (utc ? now.toUTC() : now.toLocalTime()).date().year();
    if (timeOrYear.contains(QLatin1Char(':'))) {
        const QTime time = QTime::fromString(timeOrYear, QStringLiteral("H:mm"));
        const std::optional<QDateTime> date = dateOf(thisYear, monthValue, dayValue, time, utc);
        // Listings leave the year out for recent files. With now at 5 January 2024, "Dec 31 23:00"
        // first reads as December 2024, which lies ahead, and so becomes 31 December 2023.
        if (date && *date > now)
            return dateOf(thisYear - 1, monthValue, dayValue, time, utc);
        return date;
    }
    bool yearOk = false;
    const int year = timeOrYear.toInt(&yearOk);
    if (!yearOk || year < 1970 || year > 2100)
        return std::nullopt;
    // A line with a year carries no time of day, so midnight stands in.
    return dateOf(year, monthValue, dayValue, QTime(0, 0), utc);
}

std::optional<FileItem> LsLineParser::parse(const QString& line, const QString& parentPath,
                                            const std::optional<QString>& knownName, bool utc,
                                            const QDateTime& now)
{
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Eight fields come before the name: the mode is at index 0, the size at 4 and the date at 5
    // to 7.
    if (fields.size() < 9)
        return std::nullopt;
    const QString& mode = fields[0];
    if (mode.size() < 10)
        return std::nullopt;
    const bool isSymlink = mode.startsWith(QLatin1Char('l'));
    // Taken from the line and not from fields, where a name such as "a b" is already split in two.
    std::optional<QString> name = RemoteNames::trailingField(line, 8);
    if (!name)
        return std::nullopt;
    if (isSymlink) {
        // A link is listed as "name -> target"; "cur -> v2" is cut to "cur".
        const qsizetype arrow = name->indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name->truncate(arrow);
    }
    if (knownName)
        name = *knownName;
    else if (!RemoteNames::isSafeComponent(*name))
        return std::nullopt;

    bool sizeOk = false;
    const qint64 size = fields[4].toLongLong(&sizeOk);
    // An unreadable date becomes now instead of costing the whole entry.
    const QDateTime date = parseDate(fields[5], fields[6], fields[7], utc, now).value_or(now);

    FileItem item;
    item.setName(*name);
    item.setPath(*name == QLatin1String("/") ? *name : joined(parentPath, *name));
    item.setDirectory(mode.startsWith(QLatin1Char('d')));
    item.setSymlink(isSymlink);
    item.setSize(sizeOk && size >= 0 ? size : 0);
    item.setModificationDate(date);
    item.setCreationDate(date);
    item.setPosixPermissions(parsePermissions(mode));
    item.setHidden(name->startsWith(QLatin1Char('.')));
    return item;
}
