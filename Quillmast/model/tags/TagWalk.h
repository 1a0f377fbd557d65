#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/Clock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

// The blocking part of a tag search: a depth-first walk below a few roots
// that collects the items carrying a tag. It walks in slices, so its owner
// can show what it found so far between them; one slice at a time, from
// any one thread.
//
// The walk finds items at most kMaxDepth levels below each root, enters no
// hidden folder, follows no symbolic link and does not descend into pseudo
// file systems such as /proc or /sys. Folders it cannot read are passed over.
class TagWalk
{
public:
    // Twelve levels reach the documents of any sensible tree, while a
    // runaway tree (a build output, a copied disk image) cannot hold the
    // search for long.
    static constexpr int kMaxDepth = 12;

    struct Slice
    {
        // The walk has ended: every root was walked, or its time ran out.
        bool done = false;
        // Every item found so far, sorted by name, when the slice found more.
        std::optional<QList<FileItem>> results;
    };

    // Roots nested in an earlier root are walked once, as part of the outer one.
    TagWalk(const QString& tagName, const QStringList& roots, const Clock& clock, Clock::TimePoint deadline);

    // Walks until length has passed on the clock, the deadline is reached,
    // the walk ends or stopped is set.
    Slice walkFor(std::chrono::milliseconds length, const std::atomic_bool& stopped);

    // Every tag name read on the items walked so far, matching or not.
    const QSet<QString>& seenTagNames() const { return m_seenNames; }

    // What a tag name is compared by: without case and without diacritics,
    // so "Résumé" finds items tagged "resume".
    static QString matchKey(const QString& tagName);

private:
    struct Entry
    {
        QString name;
        unsigned char type;
    };
    struct Frame
    {
        QString path;
        int depth;
        std::vector<Entry> entries;
        std::size_t next = 0;
    };

    // One entry or one folder change; false when nothing is left to walk.
    bool step();
    bool enterNextRoot();
    void enter(const QString& path, int depth);
    void visit(const QString& path);
    bool carriesTag(const QString& path);
    void sortResults();
    static std::optional<Frame> readFolder(const QString& path, int depth);

    const QString m_key;
    const Clock& m_clock;
    const Clock::TimePoint m_deadline;
    QStringList m_pendingRoots;
    std::vector<Frame> m_stack;
    QList<FileItem> m_results;
    QSet<QString> m_seenNames;
    bool m_grown = false;
    bool m_done = false;
};
