#pragma once

#include "Quillmast/model/sidebar/SidebarSection.h"

#include <QList>
#include <QSet>
#include <QString>

class NotificationCenter;
class UserDefaults;

// The one record of the order of the sidebar's sections and of which of
// them are hidden. Read from the user defaults once, when it is made; after
// that memory is the truth and every change is written through at once:
// both keys together, then "Quillmast.SidebarConfigurationDidChange" with
// no object, on which the sidebar rebuilds and the Sidebar settings page
// reloads.
//
// A stored order holding anything but texts is ignored as a whole (the
// default order applies); texts naming no section are dropped and missing
// sections appended. The hidden list is read the same way. Nothing is
// written back while loading. GUI thread only.
class SidebarConfiguration
{
public:
    static inline const QString orderKey = QStringLiteral("sidebarSectionOrder");
    static inline const QString hiddenKey = QStringLiteral("sidebarHiddenSections");
    static inline const QString didChange = QStringLiteral("Quillmast.SidebarConfigurationDidChange");

    // The application's configuration over the standard defaults and the
    // default notification center, made on first use.
    static SidebarConfiguration& shared();

    // A configuration over the given defaults and center; tests make their own.
    SidebarConfiguration(UserDefaults& defaults, NotificationCenter& center);

    NotificationCenter& notificationCenter() const { return m_center; }

    // Display order, hidden sections included.
    const QList<SidebarSection>& sectionOrder() const { return m_sectionOrder; }
    const QSet<SidebarSection>& hiddenSections() const { return m_hiddenSections; }
    // sectionOrder without the hidden ones, order kept.
    QList<SidebarSection> visibleSections() const;
    bool isHidden(SidebarSection section) const;

    // Saves and announces even when nothing changed.
    void setHidden(bool hidden, SidebarSection section);
    // Exchanges the section with the one offset places away in the full
    // order; outside the order nothing changes, is saved or announced.
    void move(SidebarSection section, int offset);
    // Moves the section directly before (offset < 0) or after the visible
    // section offset places away; hidden sections between keep their places.
    // A hidden section, or a target outside the visible ones, changes nothing.
    void moveAmongVisible(SidebarSection section, int offset);
    // All six visible in declaration order; saves and announces.
    void resetToDefaults();

private:
    void load();
    void save();

    UserDefaults& m_defaults;
    NotificationCenter& m_center;
    QList<SidebarSection> m_sectionOrder;
    QSet<SidebarSection> m_hiddenSections;
};
