/*
 * Maps generated names to weak references, so that naming a provider does not keep its connection
 * alive.
 */
#include "Quillmast/model/clipboard/ProviderInstances.h"

#include <QUuid>

ProviderInstances& ProviderInstances::shared()
{
    static ProviderInstances instances;
    return instances;
}

QString ProviderInstances::nameOf(const std::shared_ptr<TessalProvider>& provider)
{
    // Entries of dead providers are dropped during the search, up to the match.
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        const std::shared_ptr<TessalProvider> held = it.value().lock();
        if (!held) {
            it = m_instances.erase(it);
            continue;
        }
        if (held == provider)
            return it.key();
        ++it;
    }
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_instances.insert(name, provider);
    return name;
}

std::shared_ptr<TessalProvider> ProviderInstances::find(const QString& name) const
{
    // An unknown name yields an empty weak pointer, which locks to null just as an expired one
    // does.
    return m_instances.value(name).lock();
}
