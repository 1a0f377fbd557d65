/*
 * Turns the text of a zipinfo listing into entries, one line at a time. Each line is cut at its
 * spaces, the date column is found by its shape, and whatever follows the time column is the name,
 * so names may contain spaces. Lines that don't fit this layout, such as headings and totals,
 * yield no entry. A date that cannot be read is replaced by the time the caller passes in.
 */
#include "TessalCore/archive/ZipInfoListing.h"

#include "TessalCore/core/PathCodec.h"

#include <QByteArrayList>
#include <QRegularExpression>

#include <array>
#include <cstring>
#include <vector>

namespace {

struct Token
{
    // A half-open range of positions in the line. Positions are kept, not just text, because
    // member() cuts the name out of the line from where the time ends.
    qsizetype start;
    qsizetype end;
};

// Runs of spaces produce no empty tokens: "-rw  ab" gives 0 to 3 and 5 to 7.
std::vector<Token> tokens(QStringView line)
{
    std::vector<Token> found;
    qsizetype index = 0;
    while (index < line.size()) {
        while (index < line.size() && line[index] == QLatin1Char(' '))
            ++index;
        const qsizetype start = index;
        while (index < line.size() && line[index] != QLatin1Char(' '))
            ++index;
        if (index > start)
            found.push_back({start, index});
    }
    return found;
}

QStringView text(QStringView line, const Token& token)
{
    return line.mid(token.start, token.end - token.start);
}

bool isDateToken(QStringView token)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,2}-[A-Za-z]{3}-[0-9]{2}$"));
    return pattern.match(token.toString()).hasMatch();
}

// zipinfo writes a control character in a name as "^" and a letter.
bool showsEscapedControl(QStringView name)
{
    static const QRegularExpression escaped(QStringLiteral("\\^[@A-Z\\[\\\\\\]^_?]"));
    return escaped.match(name.toString()).hasMatch();
}

qint64 size(QStringView token)
{
    bool ok = false;
    const qint64 value = token.toLongLong(&ok, 10);
    // A column that is no number counts as size 0 and does not reject the line.
    return ok ? value : 0;
}

std::optional<ZIPEntry> member(QStringView line, const QDateTime& now)
{
    const std::vector<Token> columns = tokens(line);
    if (columns.size() < 4)
        return std::nullopt;
    // The date is searched for, not expected at a fixed column. In "-rw-r--r-- 3.0 unx 120 tx stor
    // 24-Jan-05 10:30 my  file" the size is column 3 and the date column 6.
    size_t dateIndex = 0;
    while (dateIndex < columns.size() && !isDateToken(text(line, columns[dateIndex])))
        ++dateIndex;
    // True both when no date was found, which leaves dateIndex at the column count, and when
    // nothing follows the date.
    if (dateIndex + 1 >= columns.size())
        return std::nullopt;
    const Token& time = columns[dateIndex + 1];
    // Skips exactly one space after the time, so further spaces at the start of the name, and
    // double ones within it, are kept.
    QString name = line.mid(time.end + 1).toString();
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    // The shown form cannot be told from a name that really contains "^" and a capital letter, so
    // either kind is left out.
    if (name.isEmpty() || showsEscapedControl(name))
        return std::nullopt;
    const QStringView mode = text(line, columns[0]);
    // The compressed size is given as 0, and the link, encryption and header offset fields keep
    // their defaults.
    return ZIPEntry{name,
                    mode.startsWith(QLatin1Char('d')),
                    size(text(line, columns[3])),
                    0,
                    ZipInfoListing::date(text(line, columns[dateIndex]), text(line, time)).value_or(now),
                    ZipInfoListing::permissions(mode)};
}

}  // namespace

QHash<QString, ZIPEntry> ZipInfoListing::parse(const QByteArray& output, const QDateTime& now)
{
    QHash<QString, ZIPEntry> entries;
    for (const QByteArray& bytes : output.split('\n')) {
        if (bytes.isEmpty() || bytes.startsWith("Archive:"))
            continue;
        // Lines are split as bytes first and decoded singly. A later line with the same name
        // replaces the earlier entry.
        if (std::optional<ZIPEntry> entry = member(PathCodec::decode(QByteArrayView(bytes)), now))
            entries.insert(entry->path, std::move(*entry));
    }
    return entries;
}

quint16 ZipInfoListing::permissions(QStringView token)
{
    if (token.size() < 10)
        return 0644;
    struct Grant
    {
        const char* characters;
        quint16 bit;
    };
    // One row for each character after the type letter. A lower-case "s" or "t" implies execute,
    // so it grants that bit, but the set-ID or sticky bit itself is not recorded. "-rwxr-x---"
    // gives 0750.
    static constexpr std::array<Grant, 9> grants{{{"r", 0400},
                                                  {"w", 0200},
                                                  {"xs", 0100},
                                                  {"r", 0040},
                                                  {"w", 0020},
                                                  {"xs", 0010},
                                                  {"r", 0004},
                                                  {"w", 0002},
                                                  {"xt", 0001}}};
    quint16 mode = 0;
    for (size_t i = 0; i < grants.size(); ++i) {
        const QChar character = token[qsizetype(i) + 1];
        // The test for ASCII comes before the narrowing to char, which would otherwise turn U+0172
        // into "r".
        if (character.unicode() < 128 && std::strchr(grants[i].characters, char(character.unicode())))
            mode |= grants[i].bit;
    }
    return mode;
}

// Reads the year first: "24-Jan-05" with "10:30" is 5 January 2024, 10:30 local time.
std::optional<QDateTime> ZipInfoListing::date(QStringView date, QStringView time)
{
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const QList<QStringView> parts = date.split(QLatin1Char('-'));
    const QList<QStringView> clock = time.split(QLatin1Char(':'));
    if (parts.size() != 3 || clock.size() != 2 || clock[0].size() != 2 || clock[1].size() != 2)
        return std::nullopt;
    // An unknown month is found at -1 and so becomes 0, which the check below refuses. The fixed
    // English list keeps the result independent of the locale.
    const int month = int(months.indexOf(parts[1].toString().toLower())) + 1;
    bool yearOk = false;
    bool dayOk = false;
    bool hourOk = false;
    bool minuteOk = false;
    const int shortYear = parts[0].toInt(&yearOk);
    const int day = parts[2].toInt(&dayOk);
    const int hour = clock[0].toInt(&hourOk);
    const int minute = clock[1].toInt(&minuteOk);
    // Two-digit years from 80 up belong to the 1900s, the rest to the 2000s: 80 is 1980 and 79 is
    // 2079.
    const QDate calendarDate(shortYear >= 80 ? 1900 + shortYear : 2000 + shortYear, month, day);
    const QTime clockTime(hour, minute);
    // The flags are needed because a failed toInt gives 0, which would pass as a valid hour or
    // minute.
    if (month == 0 || !yearOk || !dayOk || !hourOk || !minuteOk || !calendarDate.isValid()
        || !clockTime.isValid())
        return std::nullopt;
    return QDateTime(calendarDate, clockTime, Qt::LocalTime);
}
