#pragma once

#include <QString>

#include <optional>

// Hidden temporary items beside a local item, in its own folder, so that a
// rename between the two never crosses a volume. Their names say what they
// hold, so that what an interrupted replace left can be recognised later.
class LocalSiblings
{
public:
    // The staging copy that will replace an existing destination (and, for
    // the moment between an exchange and its setting aside, the old item).
    static inline const QString replaceTag = QStringLiteral("replace");
    // A replaced item waiting for its removal.
    static inline const QString oldTag = QStringLiteral("old");
    // A moved folder waiting to be exchanged with the destination it
    // replaces (and, just after the exchange, the old item): the only copy.
    static inline const QString movingTag = QStringLiteral("moving");

    struct Parsed
    {
        QString tag;
        // The name of the item the sibling stands beside.
        QString name;
    };

    // "<folder>/.qm-<tag>-<8 hex digits of a fresh UUID>-<name>"; touches nothing on disk.
    static QString siblingPath(const QString& path, const QString& tag);
    // The tag and name of a sibling's file name, nothing for any other name.
    static std::optional<Parsed> parse(const QString& fileName);
};
