/*
 * Reads and changes the tags of files and supplies the names and colours that the sidebar offers.
 * A change goes through apply(), which runs a Transform such as adding() or removing() over the
 * names of each file and puts the colours back afterwards. Written colours are recorded in
 * FinderTagColors, where colorIndex() and the sidebar list later find them. apply() posts nothing
 * itself, so announceChange() is a separate call for its user.
 */
#include "Quillmast/model/tags/FinderTags.h"

#include "Quillmast/model/tags/TagDiscovery.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/tags/FinderTagColors.h"

namespace {

// Transforms see names only, so the colours are restored here. With Work in colour 4 before and
// the names Work and Red now, the result is Work 4 and Red 6; a new name without a known colour
// gets 0.
QList<FileItem::TagEntry> entriesFor(const QStringList& names, const QList<FileItem::TagEntry>& before)
{
    QList<FileItem::TagEntry> entries;
    entries.reserve(names.size());
    for (const QString& name : names) {
        const auto kept
            = std::find_if(before.begin(), before.end(),
                           [&name](const FileItem::TagEntry& entry) { return entry.name == name; });
        entries.append(
            {name, kept != before.end() ? kept->colorIndex : FinderTags::colorIndex(name).value_or(0)});
    }
    return entries;
}

QStringList namesOf(const QList<FileItem::TagEntry>& entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const FileItem::TagEntry& entry : entries)
        names.append(entry.name);
    return names;
}

}  // namespace

// The order matters: sidebarTags() shows the tags in this sequence, not by colour index.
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

// Standard names are tried first, so a recorded colour cannot override them. The comparison is
// case-sensitive: "red" falls through to the recorded colours, where an index outside 1 to 7
// counts as none.
std::optional<int> FinderTags::colorIndex(const QString& name)
{
    for (const StandardTag& tag : standardTags()) {
        if (tag.name == name)
            return tag.colorIndex;
    }
    if (name == QStringLiteral("Grey"))
        return 1;
    const std::optional<int> seen = FinderTagColors::colorIndex(name);
    if (seen && *seen >= 1 && *seen <= 7)
        return seen;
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

// With no favourites, maxExtra 2, b10 and b2 discovered and Red and a known, the result is the
// seven colour tags, then a and b2. Red is already in the base, and b10 falls to the limit.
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
    // Sorted before the cut, so the limit keeps the first names in sort order rather than those
    // found first.
    std::sort(extra.begin(), extra.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    // The clamp matters because mid() takes a length of -1 as "all the rest".
    return base + extra.mid(0, std::max(maxExtra, 0));
}

QStringList FinderTags::read(const QString& path)
{
    return FileItem::readTags(path);
}

std::optional<PlatformError> FinderTags::apply(const QStringList& paths, const Transform& transform)
{
    std::optional<PlatformError> firstFailure;
    for (const QString& path : paths) {
        const QList<FileItem::TagEntry> before = FileItem::readTagEntries(path);
        const QStringList names = transform(namesOf(before));
        // The order of names counts too, so a transform that only reorders them still causes a
        // write.
        if (names == namesOf(before))
            continue;
        const QList<FileItem::TagEntry> after = entriesFor(names, before);
        try {
            FileItem::writeTagEntries(after, path);
            // Reached only when the write succeeded, so colours that never got onto the file are
            // not recorded.
            for (const FileItem::TagEntry& entry : after)
                FinderTagColors::record(entry.name, entry.colorIndex);
        } catch (const PlatformException& failure) {
            if (!firstFailure)
                firstFailure = failure.error();
        }
    }
    return firstFailure;
}

void FinderTags::announceChange(NotificationCenter& center, const QStringList& paths)
{
    center.post(didChangeNotification, nullptr, {{QStringLiteral("paths"), paths}});
}

// A tag already there gives back an equal list, which lets apply() skip the write. The tag is
// captured by value because the function outlives this call.
FinderTags::Transform FinderTags::adding(const QString& tag)
{
    return [tag](const QStringList& current) {
        return current.contains(tag) ? current : current + QStringList{tag};
    };
}

FinderTags::Transform FinderTags::removing(const QString& tag)
{
    // Takes its own copy of the list, so removeAll() leaves the caller's untouched.
    return [tag](QStringList current) {
        current.removeAll(tag);
        return current;
    };
}
