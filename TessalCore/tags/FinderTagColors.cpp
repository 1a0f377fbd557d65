/*
 * Keeps one process-wide map from tag name to colour index. record() fills it, colorIndex() and
 * knownNames() read it, and forget() drops entries; each fetches the same table and holds its
 * mutex until it returns.
 */
#include "TessalCore/tags/FinderTagColors.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct ColorTable
{
    QMutex lock;
    QHash<QString, int> colors;
};

ColorTable& table()
{
    // Built on first use; the language makes this initialisation safe between threads.
    static ColorTable shared;
    return shared;
}

}  // namespace

void FinderTagColors::record(const QString& name, int colorIndex)
{
    ColorTable& t = table();
    QMutexLocker locker(&t.lock);
    // Recording 6 and then 0 keeps 6; recording 0 and then 6 ends with 6.
    if (colorIndex == 0 && t.colors.contains(name))
        return;
    t.colors.insert(name, colorIndex);
}

std::optional<int> FinderTagColors::colorIndex(const QString& name)
{
    ColorTable& t = table();
    QMutexLocker locker(&t.lock);
    const auto found = t.colors.constFind(name);
    if (found == t.colors.cend())
        return std::nullopt;
    return *found;
}

void FinderTagColors::forget(const QSet<QString>& names)
{
    ColorTable& t = table();
    QMutexLocker locker(&t.lock);
    for (const QString& name : names)
        t.colors.remove(name);
}

QStringList FinderTagColors::knownNames()
{
    ColorTable& t = table();
    QMutexLocker locker(&t.lock);
    return t.colors.keys();
}
