/*
 * Keeps the order of the sidebar's sections and the set of hidden ones, and mirrors both in the
 * user defaults. A change edits the members first and then calls save, which writes both lists
 * before it posts didChange, so listeners find the new state in memory and in the defaults. Hiding
 * a section does not take it out of the order, so it returns to its old place when shown again.
 */
#include "Quillmast/model/sidebar/SidebarConfiguration.h"

#include "Quillmast/model/sidebar/StoredTexts.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QVariantList>

SidebarConfiguration& SidebarConfiguration::shared()
{
    static SidebarConfiguration configuration(UserDefaults::standard(), NotificationCenter::defaultCenter());
    return configuration;
}

SidebarConfiguration::SidebarConfiguration(UserDefaults& defaults, NotificationCenter& center)
    : m_defaults(defaults)
    , m_center(center)
{
    load();
}

QList<SidebarSection> SidebarConfiguration::visibleSections() const
{
    QList<SidebarSection> visible;
    for (SidebarSection section : m_sectionOrder) {
        if (!m_hiddenSections.contains(section))
            visible.append(section);
    }
    return visible;
}

bool SidebarConfiguration::isHidden(SidebarSection section) const
{
    return m_hiddenSections.contains(section);
}

void SidebarConfiguration::setHidden(bool hidden, SidebarSection section)
{
    if (hidden)
        m_hiddenSections.insert(section);
    else
        m_hiddenSections.remove(section);
    save();
}

void SidebarConfiguration::move(SidebarSection section, int offset)
{
    const qsizetype from = m_sectionOrder.indexOf(section);
    if (from < 0)
        return;
    const qsizetype to = from + offset;
    if (to < 0 || to >= m_sectionOrder.size())
        return;
    // Trades places in the full order, hidden sections included, so a swap with a hidden neighbour
    // leaves the visible list as it was.
    m_sectionOrder.swapItemsAt(from, to);
    save();
}

void SidebarConfiguration::moveAmongVisible(SidebarSection section, int offset)
{
    const QList<SidebarSection> visible = visibleSections();
    const qsizetype index = visible.indexOf(section);
    if (index < 0)
        return;
    const qsizetype target = index + offset;
    if (target < 0 || target >= visible.size())
        return;
    const SidebarSection neighbour = visible.at(target);
    QList<SidebarSection> order = m_sectionOrder;
    order.removeAt(order.indexOf(section));
    const qsizetype at = order.indexOf(neighbour);
    // With order A, B, C, D and B hidden, moving A down picks C as neighbour. Removing A leaves B,
    // C, D, and inserting after C gives B, C, A, D. Moving up inserts before the neighbour
    // instead.
    order.insert(offset > 0 ? at + 1 : at, section);
    m_sectionOrder = order;
    save();
}

void SidebarConfiguration::resetToDefaults()
{
    m_sectionOrder = allSidebarSections();
    m_hiddenSections.clear();
    save();
}

void SidebarConfiguration::load()
{
    m_sectionOrder.clear();
    if (const std::optional<QStringList> stored = storedTexts(m_defaults, orderKey)) {
        for (const QString& text : *stored) {
            if (const std::optional<SidebarSection> section = sidebarSectionFromRaw(text))
                m_sectionOrder.append(*section);
        }
    }
    // Sections that the stored order lacks are added at the end, so an absent or partial list
    // still yields every section.
    for (SidebarSection section : allSidebarSections()) {
        if (!m_sectionOrder.contains(section))
            m_sectionOrder.append(section);
    }
    m_hiddenSections.clear();
    if (const std::optional<QStringList> stored = storedTexts(m_defaults, hiddenKey)) {
        for (const QString& text : *stored) {
            if (const std::optional<SidebarSection> section = sidebarSectionFromRaw(text))
                m_hiddenSections.insert(*section);
        }
    }
}

void SidebarConfiguration::save()
{
    QVariantList order;
    for (SidebarSection section : m_sectionOrder)
        order.append(toRaw(section));
    QVariantList hidden;
    // Walks the order rather than the set because a QSet has no fixed order; the stored list then
    // follows the sidebar's.
    for (SidebarSection section : m_sectionOrder) {
        if (m_hiddenSections.contains(section) && !hidden.contains(toRaw(section)))
            hidden.append(toRaw(section));
    }
    m_defaults.set(orderKey, order);
    m_defaults.set(hiddenKey, hidden);
    m_center.post(didChange);
}
