#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

class Clock;
class QDateTime;

// Dates as the list shows them, relative to now on the local calendar:
// "Today, 9:41 AM", "Yesterday, 9:41 AM"; less than seven whole days ago (or
// up to a day ahead) the weekday and time ("Tuesday, 9:41 AM"); older in
// this year "Mar 5, 9:41 AM"; in another year, or more than a day ahead,
// "Mar 5, 2023". Today and yesterday use the locale's short time format,
// except in the C locale, whose "09:41:00" would stand out among the others.
class NaturalDateFormatter
{
public:
    // Now from clock, on the system's locale and time zone by default.
    explicit NaturalDateFormatter(const Clock& clock, QLocale locale = QLocale(),
                                  QTimeZone zone = QTimeZone::systemTimeZone());

    QString format(const QDateTime& date) const;

private:
    const Clock& m_clock;
    QLocale m_locale;
    QTimeZone m_zone;
};
