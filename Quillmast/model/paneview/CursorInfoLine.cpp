/*
 * Builds the two texts for the cursor item, choosing between a folder marker and a formatted size
 * and adding the date in local time.
 */
#include "Quillmast/model/paneview/CursorInfoLine.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "TessalCore/core/FileItem.h"

#include <QDateTime>
#include <QLocale>

CursorInfoLine CursorInfoLine::of(const std::optional<FileItem>& item, const QLocale& locale)
{
    if (!item)
        return {};
    CursorInfoLine line;
    line.name = DisplayName::shownOnOneLine(item->name());
    QString first;
    // Tested before isDirectory(), as a parent entry that is also a directory would otherwise get
    // the SUB-DIR marker.
    if (item->isParentDirectoryEntry() || item->name() == QLatin1String("..")
        || item->path().endsWith(QLatin1String("/..")))
        first = QStringLiteral("\u25BAUP--DIR\u25C4");
    else if (item->isDirectory())
        first = QStringLiteral("\u25BASUB-DIR\u25C4");
    else
        first = locale.toString(item->size());
    line.details = first + QStringLiteral("  ") + dateText(item->modificationDate());
    return line;
}

QString CursorInfoLine::dateText(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const int hour = local.time().hour();
    // Year and minute are padded to two digits, so 2005 gives "05". Hour 0 becomes 12 with "a", 12
    // stays 12 with "p", and 15 becomes 3 with "p".
    return QStringLiteral("%1-%2-%3  %4:%5%6")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.date().year() % 100, 2, 10, QLatin1Char('0'))
        .arg(hour % 12 == 0 ? 12 : hour % 12)
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QLatin1Char('a') : QLatin1Char('p'));
}
