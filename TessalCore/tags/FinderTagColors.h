#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The colour last seen for each tag name in this process, so views can
// colour a tag without reading its item again. Colour 0 means no colour.
// Safe from any thread: every access holds one lock.
class FinderTagColors
{
public:
    FinderTagColors() = delete;

    // A colourless sighting never erases a known colour; any other sighting
    // is stored, and an unknown name is added even without a colour.
    static void record(const QString& name, int colorIndex);
    // Nothing when the name has not been seen.
    static std::optional<int> colorIndex(const QString& name);
    static void forget(const QSet<QString>& names);
    // Every name seen, in no defined order.
    static QStringList knownNames();
};
