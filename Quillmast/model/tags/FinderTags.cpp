#include "Quillmast/model/tags/FinderTags.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/tags/TagDiscovery.h"
#include "Quillmast/model/tags/TagSearch.h"
#include "Quillmast/model/tags/TagWalk.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/tags/FinderTagColors.h"

#include <QPointer>

namespace {

QList<FileItem::TagEntry> entriesFor(const QStringList& names, const QList<FileItem::TagEntry>& before)
{
    QList<FileItem::TagEntry> entries;
    entries.reserve(names.size());
    for (const QString& name : names) {
        const auto kept
            = std::find_if(before.begin(), before.end(),
                           [&name](const FileItem::TagEntry& entry) { return entry.name == name; });
        const bool keepsColor = kept != before.end() && kept->colorIndex >= 1;
        entries.append({name, keepsColor ? kept->colorIndex : FinderTags::colorIndex(name).value_or(0)});
    }
    return entries;
}

}  // namespace

const QList<FinderTags::StandardTag>& FinderTags::standardTags()
{
    static const QList<StandardTag> tags{
        {QStringLiteral("Red"), 6},   {QStringLiteral("Orange"), 7}, {QStringLiteral("Yellow"), 5},
        {QStringLiteral("Green"), 2}, {QStringLiteral("Blue"), 4},   {QStringLiteral("Purple"), 3},
        {QStringLiteral("Gray"), 1},
    };
    return tags;
}

bool FinderTags::isStandard(const QString& name)
{
    return std::any_of(standardTags().begin(), standardTags().end(),
                       [&name](const StandardTag& tag) { return tag.name == name; });
}

const QStringList& FinderTags::englishLabels()
{
    static const QStringList labels{QString(),
                                    QStringLiteral("Gray"),
                                    QStringLiteral("Green"),
                                    QStringLiteral("Purple"),
                                    QStringLiteral("Blue"),
                                    QStringLiteral("Yellow"),
                                    QStringLiteral("Red"),
                                    QStringLiteral("Orange")};
    return labels;
}

std::optional<int> FinderTags::colorIndex(const QString& name)
{
    const std::optional<int> seen = FinderTagColors::colorIndex(name);
    if (seen && *seen >= 1)
        return seen;
    const qsizetype label = englishLabels().indexOf(name);
    if (label > 0)
        return int(label);
    if (name == QStringLiteral("Grey"))
        return 1;
    return std::nullopt;
}

QStringList FinderTags::favoriteTagNames()
{
    return {};
}

void FinderTags::discoverTagsIfNeeded()
{
    TagDiscovery::shared().discoverTagsIfNeeded();
}

QStringList FinderTags::sidebarTags(int maxExtra)
{
    return sidebarTags(maxExtra, favoriteTagNames(), TagDiscovery::shared().discoveredTags(),
                       FinderTagColors::knownNames());
}

QStringList FinderTags::sidebarTags(int maxExtra, const QStringList& favorites, const QStringList& discovered,
                                    const QStringList& known)
{
    QStringList base = favorites;
    if (base.isEmpty()) {
        for (const StandardTag& tag : standardTags())
            base.append(tag.name);
    }
    QStringList extra;
    for (const QString& name : discovered + known) {
        if (!base.contains(name) && !extra.contains(name))
            extra.append(name);
    }
    std::sort(extra.begin(), extra.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return base + extra.mid(0, std::max(maxExtra, 0));
}

QStringList FinderTags::read(const QString& path)
{
    return FileItem::readTags(path);
}

FinderTags::Applied FinderTags::apply(const QStringList& paths, const Transform& transform)
{
    Applied applied;
    for (const QString& path : paths) {
        // Read as listings read, so the colours met here are recorded too.
        const QStringList old = FileItem::readTags(path);
        const QList<FileItem::TagEntry> before = FileItem::readTagEntries(path);
        const QStringList names = transform(old);
        if (names == old)
            continue;
        try {
            FileItem::writeTagEntries(entriesFor(names, before), path);
        } catch (const PlatformException& failure) {
            if (!applied.failure)
                applied.failure = failure.error();
            continue;
        }
        for (const QString& name : old) {
            if (!names.contains(name))
                applied.removedNames.insert(name);
        }
        // A tag invented here is known at once, before any listing meets it.
        for (const QString& name : names) {
            if (!FinderTagColors::colorIndex(name))
                FinderTagColors::record(name, colorIndex(name).value_or(0));
        }
    }
    return applied;
}

void FinderTags::finishApply(NotificationCenter& center, const QStringList& paths,
                             const QSet<QString>& removedNames)
{
    forgetRemovedTags(center, removedNames, QSet<QString>(paths.begin(), paths.end()));
    announceChange(center, paths);
}

QSet<QString> FinderTags::forgettableTags(const QSet<QString>& removedNames, const QStringList& favorites)
{
    QSet<QString> candidates = removedNames;
    for (const QString& name : favorites)
        candidates.remove(name);
    for (const StandardTag& tag : standardTags())
        candidates.remove(tag.name);
    return candidates;
}

void FinderTags::forgetRemovedTags(NotificationCenter& center, const QSet<QString>& removedNames,
                                   const QSet<QString>& editedPaths)
{
    const QSet<QString> candidates = forgettableTags(removedNames, favoriteTagNames());
    if (candidates.isEmpty())
        return;
    TagDiscovery::shared().forgetTags(candidates);
    FinderTagColors::forget(candidates);
    for (const QString& name : std::as_const(candidates))
        verifyTagInUse(center, name, editedPaths);
}

namespace {

int& usageCheckCount()
{
    static int count = 0;
    return count;
}

}  // namespace

int FinderTags::runningUsageChecks()
{
    return usageCheckCount();
}

QCoro::Task<> FinderTags::verifyTagInUse(NotificationCenter& center, QString name, QSet<QString> excluding)
{
    ++usageCheckCount();
    // The centre outlives every check but a test's own; a gone one hears nothing.
    const QPointer<NotificationCenter> alive(&center);
    auto walking = onIoPool([name, excluding] {
        Clock& clock = Clock::system();
        const std::unique_ptr<TagWalk> walk = TagWalk::usageOf(name, excluding, TagSearch::defaultRoots(),
                                                               clock, clock.now() + TagSearch::kTimeLimit);
        const std::atomic_bool never{false};
        TagWalk::Slice slice;
        do
            slice = walk->walkFor(TagSearch::kTimeLimit, never);
        while (!slice.done);
        return slice.results.has_value();
    });
    const bool inUse = co_await walking;
    --usageCheckCount();
    if (alive)
        finishUsageCheck(*alive, name, inUse);
}

void FinderTags::finishUsageCheck(NotificationCenter& center, const QString& name, bool inUse)
{
    if (inUse && TagDiscovery::shared().restoreTag(name))
        center.post(didChangeNotification, nullptr, {});
}

QStringList FinderTags::allKnownTags()
{
    return allKnownTags(favoriteTagNames(), TagDiscovery::shared().discoveredTags(),
                        FinderTagColors::knownNames());
}

QStringList FinderTags::allKnownTags(const QStringList& favorites, const QStringList& discovered,
                                     const QStringList& known)
{
    QStringList names = favorites;
    for (const StandardTag& tag : standardTags())
        names.append(tag.name);
    names += discovered;
    names += known;
    names.removeDuplicates();
    return names;
}

void FinderTags::announceChange(NotificationCenter& center, const QStringList& paths)
{
    center.post(didChangeNotification, nullptr, {{QStringLiteral("paths"), paths}});
}

FinderTags::Transform FinderTags::adding(const QString& tag)
{
    return [tag](const QStringList& current) {
        return current.contains(tag) ? current : current + QStringList{tag};
    };
}

FinderTags::Transform FinderTags::removing(const QString& tag)
{
    return [tag](QStringList current) {
        current.removeAll(tag);
        return current;
    };
}
