#include "TessalCore/core/NaturalCompare.h"

#include <QCollator>
#include <QLocale>

namespace {

QCollator makeCollator()
{
    QLocale locale = QLocale::system();
    // Under the C or POSIX locale the collator compares code points and
    // ignores numeric mode; a fixed locale keeps names in natural order.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A collator is reentrant, not thread-safe: one per thread.
const QCollator& threadCollator()
{
    thread_local const QCollator collator = makeCollator();
    return collator;
}

}  // namespace

int naturalCompare(const QString& a, const QString& b)
{
    return threadCollator().compare(a, b);
}

QCollatorSortKey naturalSortKey(const QString& text)
{
    return threadCollator().sortKey(text);
}
