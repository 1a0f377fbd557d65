#include "Quillmast/model/pane/PaneGroup.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/RestoredConnections.h"

PaneGroup& PaneGroup::shared()
{
    static PaneGroup group;
    return group;
}

void PaneGroup::add(PaneManager* pane)
{
    m_panes.append(pane);
}

void PaneGroup::remove(const PaneManager* pane)
{
    m_panes.removeIf([pane](const PaneManager* held) { return held == pane; });
}

bool PaneGroup::isHeldByOtherPane(const PaneManager* pane, const TessalProvider* provider) const
{
    for (const PaneManager* other : std::as_const(m_panes)) {
        if (other == pane)
            continue;
        if (other->provider().get() == provider || other->holdsForAnyTab(provider))
            return true;
    }
    return false;
}

std::shared_ptr<TessalProvider> PaneGroup::restoredPlaceholder(
    const StoredCredential& record,
    const std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)>& makeProvider) const
{
    for (const PaneManager* pane : m_panes) {
        if (auto placeholder = pane->m_restored->placeholderFor(record.id))
            return placeholder;
    }
    return makeProvider(record);
}

bool PaneGroup::adoptRestoredConnection(const std::shared_ptr<TessalProvider>& provider,
                                        const StoredCredential& record,
                                        const std::shared_ptr<TessalProvider>& placeholder) const
{
    bool adopted = false;
    for (PaneManager* pane : m_panes) {
        if (pane->m_restored->adopt(provider, record, placeholder))
            adopted = true;
    }
    return adopted;
}
