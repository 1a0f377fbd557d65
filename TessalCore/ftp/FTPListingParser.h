#pragma once

#include "TessalCore/ftp/FTPFilenameEncoding.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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
    // The entry lines of a whole listing as the server sent it, each
    // decoded in the host's encoding. With CR LF in the listing, lines end
    // only there and a line holding a lone CR or LF is left out; without,
    // lines end at LF, and in MLSD the pieces of a name cut by one are left
    // out.
    static QStringList entryLines(const QByteArray& output, bool isMLSD, FTPFilenameEncoding encoding);
    // Whether the line has the form of an MLSD entry, "fact=value;...; name".
    static bool isMLSDEntryLine(const QString& line);
    // Whether the line gives the entry's whole mode: a LIST permission
    // column without set-id or sticky bits, MLSD only with a "unix.mode" fact.
    static bool listsMode(const QString& line, bool isMLSD);
    // Whether the line's time-or-year column shows a time of day: only such
    // LIST times are moved by the server's clock offset.
    static bool carriesTimeOfDay(const QString& line);
    // A difference of LIST time minus true time, in seconds, as the server's
    // clock offset: the nearest multiple of 15 minutes (halves away from
    // zero), or 0 beyond 14 hours.
    static double clockOffset(double differenceSeconds);
};
