/*
 * Keeps a list of the registered panes and answers questions about shared providers by asking them
 * in the order they were added. It owns neither the panes nor their restored connections, so a
 * pane must be removed before either is destroyed.
 */
#include "Quillmast/model/pane/PaneGroup.h"

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/RestoredConnections.h"

PaneGroup& PaneGroup::shared()
{
    static PaneGroup group;
    return group;
}

void PaneGroup::add(const QObject* pane, std::function<bool(const TessalProvider*)> holds,
                    RestoredConnections& restored)
{
    m_panes.append(Member{pane, std::move(holds), &restored});
}

void PaneGroup::remove(const QObject* pane)
{
    m_panes.removeIf([pane](const Member& held) { return held.pane == pane; });
}

bool PaneGroup::isHeldByOtherPane(const QObject* pane, const TessalProvider* provider) const
{
    for (const Member& member : std::as_const(m_panes)) {
        if (member.pane != pane && member.holds(provider))
            return true;
    }
    return false;
}

std::shared_ptr<TessalProvider> PaneGroup::restoredPlaceholder(
    const StoredCredential& record,
    const std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)>& makeProvider) const
{
    for (const Member& member : m_panes) {
        // The first pane with a placeholder settles it. A provider made below is not recorded
        // here, so later calls find it only once a pane's restored connections hold it.
        if (auto placeholder = member.restored->placeholderFor(record.id))
            return placeholder;
    }
    return makeProvider(record);
}

bool PaneGroup::adoptRestoredConnection(const std::shared_ptr<TessalProvider>& provider,
                                        const StoredCredential& record,
                                        const std::shared_ptr<TessalProvider>& placeholder) const
{
    bool adopted = false;
    for (const Member& member : std::as_const(m_panes)) {
        // The loop goes on after a success, because tabs in several panes may wait on the same
        // placeholder.
        if (member.restored->adopt(provider, record, placeholder))
            adopted = true;
    }
    return adopted;
}
