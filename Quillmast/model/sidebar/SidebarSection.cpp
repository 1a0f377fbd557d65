/*
 * Converts the sidebar's sections to and from their stored text. toRaw holds the one table of
 * texts, and the reverse lookup, the hash and the printing all go through it. A new section must
 * be added to both the list and the switch, or the lookup from text will not find it.
 */
#include "Quillmast/model/sidebar/SidebarSection.h"

#include <QHash>

#include <ostream>

const QList<SidebarSection>& allSidebarSections()
{
    // Built on the first call and then shared, so callers may keep the reference.
    static const QList<SidebarSection> sections{SidebarSection::devices,       SidebarSection::bookmarks,
                                                SidebarSection::recentFolders, SidebarSection::tags,
                                                SidebarSection::connections,   SidebarSection::savedSearches};
    return sections;
}

QString toRaw(SidebarSection section)
{
    switch (section) {
    case SidebarSection::devices:
        return QStringLiteral("Devices");
    case SidebarSection::bookmarks:
        return QStringLiteral("Bookmarks");
    case SidebarSection::recentFolders:
        return QStringLiteral("Recent Folders");
    case SidebarSection::tags:
        return QStringLiteral("Tags");
    case SidebarSection::connections:
        return QStringLiteral("Connections");
    case SidebarSection::savedSearches:
        return QStringLiteral("Saved Searches");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<SidebarSection> sidebarSectionFromRaw(const QString& raw)
{
    for (SidebarSection section : allSidebarSections()) {
        if (toRaw(section) == raw)
            return section;
    }
    return std::nullopt;
}

size_t qHash(SidebarSection section, size_t seed)
{
    // Equal sections have equal texts, so they hash alike under the same seed.
    return qHash(toRaw(section), seed);
}

void PrintTo(SidebarSection section, std::ostream* os)
{
    *os << toRaw(section).toStdString();
}
