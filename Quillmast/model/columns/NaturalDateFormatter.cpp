#include "Quillmast/model/columns/NaturalDateFormatter.h"

#include "TessalCore/core/Clock.h"

#include <QDateTime>

namespace {

// Whole days elapsed from date to now, counted on the calendar so a day
// across a daylight-saving change still counts as one; negative in the future.
qint64 wholeDaysBetween(const QDateTime& date, const QDateTime& now)
{
    qint64 days = date.date().daysTo(now.date());
    if (days > 0 && date.addDays(days) > now)
        --days;
    else if (days < 0 && date.addDays(days) < now)
        ++days;
    return days;
}

}  // namespace

NaturalDateFormatter::NaturalDateFormatter(const Clock& clock, QLocale locale, QTimeZone zone)
    : m_clock(clock)
    , m_locale(std::move(locale))
    , m_zone(std::move(zone))
{
}

QString NaturalDateFormatter::format(const QDateTime& date) const
{
    const QDateTime local = date.toTimeZone(m_zone);
    const QDateTime now = m_clock.wallNow().toTimeZone(m_zone);
    const QString shortTime = m_locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == now.date())
        return QStringLiteral("Today, ") + shortTime;
    if (local.date() == now.date().addDays(-1))
        return QStringLiteral("Yesterday, ") + shortTime;
    if (wholeDaysBetween(local, now) < 7)
        return m_locale.toString(local, QStringLiteral("dddd, h:mm AP"));
    if (local.date().year() == now.date().year())
        return m_locale.toString(local, QStringLiteral("MMM d, h:mm AP"));
    return m_locale.toString(local, QStringLiteral("MMM d, yyyy"));
}
