#include "TessalCore/http/HttpDate.h"

#include <QTimeZone>

#include <array>

namespace {

// Views with their sizes, so that no date measures a name again.
constexpr std::array<QByteArrayView, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<QByteArrayView, 7> kLongDays
    = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<QByteArrayView, 12> kMonths
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Walks the text left to right; every step either consumes what it expects
// or marks the whole reading failed.
class Reader
{
public:
    explicit Reader(QByteArrayView text)
        : m_text(text)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_text.size(); }

    void literal(QByteArrayView expected)
    {
        if (m_ok && m_text.sliced(m_at).startsWith(expected))
            m_at += expected.size();
        else
            m_ok = false;
    }

    // count digits exactly.
    int digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!m_ok || m_at >= m_text.size() || m_text[m_at] < '0' || m_text[m_at] > '9') {
                m_ok = false;
                return 0;
            }
            value = value * 10 + (m_text[m_at++] - '0');
        }
        return value;
    }

    // The index of the first name that follows, which must not be followed
    // by another letter.
    template <std::size_t N> int oneOf(const std::array<QByteArrayView, N>& names)
    {
        for (std::size_t i = 0; m_ok && i < N; ++i) {
            const QByteArrayView name = names[i];
            const QByteArrayView rest = m_text.sliced(m_at);
            if (rest.startsWith(name) && (rest.size() == name.size() || !isLetter(rest[name.size()]))) {
                m_at += name.size();
                return int(i);
            }
        }
        m_ok = false;
        return 0;
    }

    // "HH:MM:SS"; a leap second reads as the second before it.
    QTime time()
    {
        const int hour = digits(2);
        literal(":");
        const int minute = digits(2);
        literal(":");
        const int second = digits(2);
        if (!m_ok || hour > 23 || minute > 59 || second > 60) {
            m_ok = false;
            return {};
        }
        return QTime(hour, minute, std::min(second, 59));
    }

private:
    static bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    QByteArrayView m_text;
    qsizetype m_at = 0;
    bool m_ok = true;
};

std::optional<QDateTime> utc(const Reader& reader, int year, int month, int day, const QTime& time)
{
    const QDate date(year, month, day);
    if (!reader.ok() || !reader.atEnd() || !date.isValid())
        return std::nullopt;
    // Made once: each QTimeZone::utc() builds the zone anew, and a listing
    // reads thousands of dates.
    static const QTimeZone zone = QTimeZone::utc();
    return QDateTime(date, time, zone);
}

// A year of two digits lies within 50 years ahead of now, else a century back.
int fullYear(int twoDigits, const QDateTime& now)
{
    const int thisYear = now.toUTC().date().year();
    const int year = thisYear - thisYear % 100 + twoDigits;
    return year > thisYear + 50 ? year - 100 : year;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" (short day names, blanks, four-digit
// year) and "Sunday, 06-Nov-94 08:49:37 GMT" (long names, dashes, two).
template <std::size_t N>
std::optional<QDateTime> dayFirst(QByteArrayView text, const std::array<QByteArrayView, N>& dayNames,
                                  QByteArrayView separator, int yearDigits, const QDateTime& now)
{
    Reader reader(text);
    reader.oneOf(dayNames);
    reader.literal(", ");
    const int day = reader.digits(2);
    reader.literal(separator);
    const int month = reader.oneOf(kMonths) + 1;
    reader.literal(separator);
    const int year = reader.digits(yearDigits);
    reader.literal(" ");
    const QTime time = reader.time();
    reader.literal(" GMT");
    return utc(reader, yearDigits == 2 ? fullYear(year, now) : year, month, day, time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<QDateTime> asctimeForm(QByteArrayView text)
{
    Reader reader(text);
    reader.oneOf(kDays);
    reader.literal(" ");
    const int month = reader.oneOf(kMonths) + 1;
    reader.literal(" ");
    int day = 0;
    if (text.size() > 8 && text[8] == ' ') {
        reader.literal(" ");
        day = reader.digits(1);
    } else {
        day = reader.digits(2);
    }
    reader.literal(" ");
    const QTime time = reader.time();
    reader.literal(" ");
    const int year = reader.digits(4);
    return utc(reader, year, month, day, time);
}

QByteArrayView trimmedField(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

}  // namespace

std::optional<QDateTime> HttpDate::parse(QByteArrayView text, const QDateTime& now)
{
    text = trimmedField(text);
    if (text.size() > 3 && text[3] == ',')
        return dayFirst(text, kDays, " ", 4, now);
    if (text.size() > 3 && text[3] == ' ')
        return asctimeForm(text);
    return dayFirst(text, kLongDays, "-", 2, now);
}
