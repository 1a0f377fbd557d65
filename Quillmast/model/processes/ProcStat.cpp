/*
 * Parses text the caller has already read from /proc, without any file access of its own. A stat
 * line is accepted whole or not at all: one missing or malformed field gives nothing rather than a
 * partly filled sample.
 */
#include "Quillmast/model/processes/ProcStat.h"

#include <QList>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// Fields counted from the state, which is field 3 of stat(5).
constexpr int kUserTime = 14 - 3;
constexpr int kSystemTime = 15 - 3;
constexpr int kThreads = 20 - 3;
constexpr int kStartTime = 22 - 3;
// Index 21 is the highest one read, so a line with fewer than 22 fields from the state on is
// refused.
constexpr int kResident = 24 - 3;

std::optional<quint64> unsignedField(const QList<QByteArray>& fields, int index)
{
    if (index >= fields.size())
        return std::nullopt;
    bool ok = false;
    const quint64 value = fields.at(index).toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<qint64> signedField(const QList<QByteArray>& fields, int index)
{
    if (index >= fields.size())
        return std::nullopt;
    bool ok = false;
    const qint64 value = fields.at(index).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<ProcStat> ProcStat::parse(const QByteArray& stat)
{
    // Taking the first "(" and the last ")" keeps a name with its own parentheses whole: "7 (a) b)
    // S 1" gives the name "a) b" and the state "S".
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    // The size test has to come before at(close + 1), which must not be called past the end.
    if (open < 0 || close < open || close + 2 > stat.size() || stat.at(close + 1) != ' ')
        return std::nullopt;
    // Splitting gives at least one entry even for empty text, so first() below is valid and the
    // one-letter test refuses it.
    const QList<QByteArray> fields = stat.mid(close + 2).trimmed().split(' ');
    const auto user = unsignedField(fields, kUserTime);
    const auto system = unsignedField(fields, kSystemTime);
    const auto threads = signedField(fields, kThreads);
    const auto start = unsignedField(fields, kStartTime);
    const auto resident = signedField(fields, kResident);
    // The state is one letter (R, S, D, Z, T, t, X, I...).
    if (fields.first().size() != 1 || !std::isalpha(static_cast<unsigned char>(fields.first().at(0))) || !user || !system || !threads || !start || !resident)
        return std::nullopt;
    ProcStat result;
    result.comm = stat.mid(open + 1, close - open - 1);
    result.state = fields.first().at(0);
    result.userTicks = *user;
    result.systemTicks = *system;
    // The signed fields may parse as negative numbers; those count as 0.
    result.threads = std::max<qint64>(0, *threads);
    result.startTime = *start;
    result.residentPages = std::max<qint64>(0, *resident);
    return result;
}

std::optional<uid_t> ProcStat::effectiveUid(const QByteArray& status)
{
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // Real, effective, saved and file-system uid.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 2)
            return std::nullopt;
        bool ok = false;
        const qulonglong uid = ids.at(1).toULongLong(&ok);
        // Checked before the cast, which would otherwise wrap a larger number round to some other
        // user's uid.
        if (!ok || uid > std::numeric_limits<uid_t>::max())
            return std::nullopt;
        return uid_t(uid);
    }
    return std::nullopt;
}
