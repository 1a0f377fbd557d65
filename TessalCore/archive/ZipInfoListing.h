#pragma once

#include "TessalCore/archive/ZIPEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// Reads what "zipinfo -l" prints: a header, one line per member and a
// summary. A member line has blank-separated columns, the permission string
// first and the uncompressed size fourth; the date ("26-Dec-16") and time
// ("10:30") stand just before the name, which is the rest of the line after
// the time and one blank, exactly as stored (runs of blanks, leading blanks
// and commas included). Any other line is skipped; the reader never fails.
class ZipInfoListing
{
public:
    // The members by name; a later line with a name replaces an earlier one.
    // now is the date of a member whose date cannot be read. Names are
    // bytes, decoded through PathCodec. A name that zipinfo shows with a
    // control character escaped ("^J") is left out: the text could be
    // another member's true name.
    static QHash<QString, ZIPEntry> parse(const QByteArray& output, const QDateTime& now);

    // The mode bits of a permission string ("-rw-r--r--" gives 0644); 0644
    // for one shorter than ten characters.
    static quint16 permissions(QStringView token);
    // The local time of a date and time token, months in English whatever
    // the locale, two-digit years 80 to 99 as 19xx and 00 to 79 as 20xx.
    static std::optional<QDateTime> date(QStringView date, QStringView time);
};
