/*
 * Makes sort keys with a collator that ignores case and compares runs of digits as numbers, so
 * "file2" sorts before "file10".
 */
#include "Quillmast/model/pane/NaturalSortKey.h"

#include <QCollator>
#include <QLocale>

namespace {

// Configured as naturalCompare's collator; a test holds the two together.
QCollator makeCollator()
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

QCollatorSortKey naturalSortKey(const QString& text)
{
    // Each thread builds its own collator on its first call, so threads never share one.
    thread_local const QCollator collator = makeCollator();
    return collator.sortKey(text);
}
