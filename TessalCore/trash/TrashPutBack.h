#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class FinderPutBackCache;

// The records that say where a trashed item came from, and the questions
// Put Back asks of them. Three records are read, the first that answers
// wins: the Trash's own ".trashinfo" (kept by every desktop), the attribute
// this application writes on what it trashes, and the Finder's records in
// a ".DS_Store" of volumes shared with it. Blocking; safe from any thread.
class TrashPutBack
{
public:
    // User attributes are the ones a user may write.
    static inline const QByteArray attributeName
        = QByteArrayLiteral("user.com.quillmast.putback.originalPath");

    // Notes original on the trashed item itself, never on what a link leads
    // to. Best effort: a volume without user attributes keeps none, and the
    // ".trashinfo" still answers.
    static void recordOriginalPath(const QString& original, const QString& trashPath);
    // The attribute's path: nothing when absent, empty, or no plain
    // absolute path (a "." or ".." component would lead elsewhere).
    static std::optional<QString> recordedOriginalPath(const QString& itemPath);
    // From the Finder's records of the folder holding the item: the folder
    // they name below the root of the item's volume, and the name noted
    // there (else the item's own). Nothing when a part could climb out of
    // the volume or its existing folders lead off it.
    static std::optional<QString> finderOriginalPath(const QString& itemPath, FinderPutBackCache& cache);
    static std::optional<QString> finderOriginalPath(const QString& itemPath);

    // Where the item goes back to, from the first record that says.
    static std::optional<QString> originalPath(const QString& itemPath);

    // The path is a Trash folder (the home Trash or one on another volume)
    // or lies inside one.
    static bool isInTrash(const QString& path);
};
