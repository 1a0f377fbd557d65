#include "Quillmast/model/columns/NaturalDateFormatter.h"

#include "TessalCore/runtime/Clock.h"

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

// The C locale's short time is "08:56:29"; there the list keeps to the
// pattern the other dates of the list use.
QString shortTimeText(const QLocale& locale, const QDateTime& date)
{
    if (locale.language() == QLocale::C)
        return locale.toString(date, QStringLiteral("h:mm AP"));
    return locale.toString(date.time(), QLocale::ShortFormat);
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
    const QString shortTime = shortTimeText(m_locale, local);
    if (local.date() == now.date())
        return QStringLiteral("Today, ") + shortTime;
    if (local.date() == now.date().addDays(-1))
        return QStringLiteral("Yesterday, ") + shortTime;
    // A weekday would name a day of this week for a date months ahead.
    if (now.secsTo(local) > 24 * 60 * 60)
        return m_locale.toString(local, QStringLiteral("MMM d, yyyy"));
    if (wholeDaysBetween(local, now) < 7)
        return m_locale.toString(local, QStringLiteral("dddd, h:mm AP"));
    if (local.date().year() == now.date().year())
        return m_locale.toString(local, QStringLiteral("MMM d, h:mm AP"));
    return m_locale.toString(local, QStringLiteral("MMM d, yyyy"));
}
