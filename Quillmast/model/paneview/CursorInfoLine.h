#pragma once

#include <QString>

#include <optional>

class FileItem;
class QDateTime;
class QLocale;

// The one-line summary of the cursor item that retro themes show under the
// file view: its name on one line, then its size (or the folder marker)
// and its date.
struct CursorInfoLine
{
    QString name;
    QString details;

    // Empty texts without a cursor item. Sizes use the locale's digit grouping.
    static CursorInfoLine of(const std::optional<FileItem>& item, const QLocale& locale);
    // "3-7-24  3:10p": month, day, two-digit year, two blanks, the hour on
    // a 12-hour clock, minutes and "a" or "p".
    static QString dateText(const QDateTime& date);

    bool operator==(const CursorInfoLine&) const = default;
};
