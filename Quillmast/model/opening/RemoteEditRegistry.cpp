/*
 * Keeps plain pointers to the managers, each once and in the order added; it doesn't own them.
 */
#include "Quillmast/model/opening/RemoteEditRegistry.h"

RemoteEditRegistry& RemoteEditRegistry::shared()
{
    static RemoteEditRegistry registry;
    return registry;
}

void RemoteEditRegistry::add(RemoteEditManager* manager)
{
    if (!m_managers.contains(manager))
        m_managers.append(manager);
}

void RemoteEditRegistry::remove(RemoteEditManager* manager)
{
    m_managers.removeAll(manager);
}
