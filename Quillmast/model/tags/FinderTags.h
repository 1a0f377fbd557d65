#pragma once

#include "TessalCore/platform/PlatformError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class NotificationCenter;

// The tag store of local items: the tags live in the attribute FileItem
// reads, each with its colour index (1 grey, 2 green, 3 purple, 4 blue,
// 5 yellow, 6 red, 7 orange).
class FinderTags
{
public:
    FinderTags() = delete;

    struct StandardTag
    {
        QString name;
        int colorIndex = 0;
    };

    // Posted after tags were written, with "paths": the files asked for.
    static inline const QString didChangeNotification = QStringLiteral("Quillmast.FinderTagsDidChange");

    // Red, orange, yellow, green, blue, purple and grey, in that order.
    static const QList<StandardTag>& standardTags();
    static bool isStandard(const QString& name);
    // A standard tag's colour ("Grey" counts as Gray), else the colour last
    // seen for the name; nothing for a tag without a colour.
    static std::optional<int> colorIndex(const QString& name);

    // The user's favourite tags: this desktop keeps none, so the sidebar
    // starts from the colour tags.
    static QStringList favoriteTagNames();
    // Starts the one discovery of the tag names in use (TagDiscovery::shared()).
    static void discoverTagsIfNeeded();
    // The sidebar's tags: the favourites, or the colour tags when there are
    // none, then up to maxExtra other names, discovered or known by colour,
    // sorted as people sort names.
    static QStringList sidebarTags(int maxExtra);
    static QStringList sidebarTags(int maxExtra, const QStringList& favorites, const QStringList& discovered,
                                   const QStringList& known);

    // A file's tag names as they are now; none when it has no tags or the
    // attribute cannot be read.
    static QStringList read(const QString& path);

    using Transform = std::function<QStringList(const QStringList& current)>;
    // For each path, reads its tags, transforms them and writes the result
    // when it differs; a tag that stays keeps its colour, a new one gets
    // colorIndex(). Goes on after a failed write and returns the first
    // failure. Blocking: call it from a worker.
    static std::optional<PlatformError> apply(const QStringList& paths, const Transform& transform);
    static void announceChange(NotificationCenter& center, const QStringList& paths);

    // Adds the tag at the end when missing; removes every entry of it.
    static Transform adding(const QString& tag);
    static Transform removing(const QString& tag);
};
