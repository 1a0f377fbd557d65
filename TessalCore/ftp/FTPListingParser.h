#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class FileItem;

// Reads the lines of FTP listings: MLSD facts and Unix-style LIST lines.
// A line that is not an entry to show, or whose name could climb or split
// a path, gives nothing. Pure functions, callable from any thread.
class FTPListingParser
{
public:
    FTPListingParser() = delete;

    // "type=dir;modify=20240102030405;unix.mode=0755; name": fact keys and
    // the type in any letter case; "cdir" and "pdir" give nothing. Times
    // are UTC; a missing or short modify fact gives now.
    static std::optional<FileItem> parseMLSDLine(const QString& line, const QString& parentPath,
                                                 const QDateTime& now = QDateTime::currentDateTime());
    // The "ls -l" form that LIST gives, read in the local time zone.
    static std::optional<FileItem> parseListLine(const QString& line, const QString& parentPath,
                                                 const QDateTime& now = QDateTime::currentDateTime());
    // Whether the line's time-or-year column shows a time of day: only such
    // LIST times are moved by the server's clock offset.
    static bool carriesTimeOfDay(const QString& line);
    // A difference of LIST time minus true time, in seconds, as the server's
    // clock offset: the nearest multiple of 15 minutes (halves away from
    // zero), or 0 beyond 14 hours.
    static double clockOffset(double differenceSeconds);
};
