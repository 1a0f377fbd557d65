#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class FileItem;

// Reads the long listing format of "ls -l" one line at a time, as FTP
// servers answer LIST. A line cannot carry every name exactly: SFTP
// listings read exact records instead (FindRecordReader, SFTPPacketReader).
// Pure functions, callable from any thread.
class LsLineParser
{
public:
    LsLineParser() = delete;

    // The rwx bits of a mode text such as "drwxr-x--x"; 0644 for a text too
    // short to be one. "s" and "t" count as execute, and no set-id or sticky
    // bit is produced.
    static quint16 parsePermissions(const QString& mode);

    // The entry one line describes, in parentPath; nothing for a line that
    // is not an entry ("total", ".", "..", a name that could climb or
    // split). knownName replaces the line's name and skips that test. The
    // times are UTC when utc, else the local zone's; a year-less time that
    // would lie after now belongs to the year before.
    static std::optional<FileItem> parse(const QString& line, const QString& parentPath,
                                         const std::optional<QString>& knownName, bool utc,
                                         const QDateTime& now = QDateTime::currentDateTime());

    // "Dec 31 23:00" or "Jan 5 2019" as a date, read against now.
    static std::optional<QDateTime> parseDate(const QString& month, const QString& day,
                                              const QString& timeOrYear, bool utc, const QDateTime& now);
};
