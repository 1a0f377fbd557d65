/*
 * Parses the two commit counts of a left-right listing, refusing a line that does not have exactly
 * two plain numbers.
 */
#include "Quillmast/model/git/GitAheadBehind.h"

#include <QList>

#include <algorithm>

namespace {

std::optional<qint64> count(QStringView digits)
{
    // Needed because toLongLong() alone would accept a sign, as in "+3".
    const bool decimal = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!decimal)
        return std::nullopt;
    bool read = false;
    const qint64 value = digits.toLongLong(&read);
    return read ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<GitAheadBehind> GitAheadBehind::fromLeftRightCount(QStringView line)
{
    const QList<QStringView> pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    // The upstream is the left side, so its count comes first: "2<TAB>5" means behind 2, ahead 5.
    const std::optional<qint64> behind = count(pieces.at(0));
    const std::optional<qint64> ahead = count(pieces.at(1));
    if (!behind || !ahead)
        return std::nullopt;
    return GitAheadBehind{*ahead, *behind};
}
