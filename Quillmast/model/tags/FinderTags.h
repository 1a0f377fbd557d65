#pragma once

#include "TessalCore/platform/PlatformError.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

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
    // The colour labels by index: "" (no colour), "Gray", "Green", "Purple",
    // "Blue", "Yellow", "Red", "Orange".
    static const QStringList& englishLabels();
    // The colour last seen for the name, else the colour its label names
    // ("Grey" counts as Gray); nothing for a tag without a colour. A colour
    // a file recorded for "Red" wins over the label's.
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
    struct Applied
    {
        // The first failed write; the other files were still written.
        std::optional<PlatformError> failure;
        // The names that left a file that was written.
        QSet<QString> removedNames;
    };
    // For each path, reads its tags, transforms them and writes the result
    // when it differs; a tag that stays keeps its colour, a new one gets
    // colorIndex(), and a name met for the first time is recorded with it.
    // Goes on after a failed write. Blocking: call it from a worker, then
    // finishApply() on the GUI thread.
    static Applied apply(const QStringList& paths, const Transform& transform);
    // GUI thread, after apply(): forgets the custom tags that left the edited
    // files and starts a usage check for each, then posts the notification
    // with "paths", also when nothing changed.
    static void finishApply(NotificationCenter& center, const QStringList& paths,
                            const QSet<QString>& removedNames);
    static void announceChange(NotificationCenter& center, const QStringList& paths);
    // Every tag name known here, for completion: the favourites, the colour
    // tags, the discovered names and those seen on files, each once.
    static QStringList allKnownTags();
    static QStringList allKnownTags(const QStringList& favorites, const QStringList& discovered,
                                    const QStringList& known);
    // Usage checks that have not ended yet.
    static int runningUsageChecks();

    // Adds the tag at the end when missing; removes every entry of it.
    static Transform adding(const QString& tag);
    static Transform removing(const QString& tag);

    // The removed names that leave the lists: neither favourites nor colour tags.
    static QSet<QString> forgettableTags(const QSet<QString>& removedNames, const QStringList& favorites);

private:
    static void forgetRemovedTags(NotificationCenter& center, const QSet<QString>& removedNames,
                                  const QSet<QString>& editedPaths);
    // Walks the home folder and the mounts for a file outside the edited
    // ones that still carries the name, and brings the name back when one does.
    static QCoro::Task<> verifyTagInUse(NotificationCenter& center, QString name, QSet<QString> excluding);
    static void finishUsageCheck(NotificationCenter& center, const QString& name, bool inUse);
};
