#pragma once

#include <QList>
#include <QString>

#include <iosfwd>
#include <optional>

// The six sections of the sidebar. The raw value is both the title shown
// and the text stored in every user-defaults key that names a section.
enum class SidebarSection {
    devices,
    bookmarks,
    recentFolders,
    tags,
    connections,
    savedSearches,
};

// The six in declaration order, which is the sidebar's default order.
const QList<SidebarSection>& allSidebarSections();
// "Devices", "Bookmarks", "Recent Folders", "Tags", "Connections", "Saved Searches".
QString toRaw(SidebarSection section);
// Exact match, letter case included; none for any other text.
std::optional<SidebarSection> sidebarSectionFromRaw(const QString& raw);

size_t qHash(SidebarSection section, size_t seed = 0);
void PrintTo(SidebarSection section, std::ostream* os);
