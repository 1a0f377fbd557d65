/*
 * Supplies the AFP part of a mounted share: the base class obtains the manager through
 * mountManager() and passes it to mount(), which hands over the stored settings.
 */
#include "TessalCore/mount/AFPProvider.h"

#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/MountManagerProtocol.h"

// The base is initialised first, so the display name is built before config is moved from.
AFPProvider::AFPProvider(AFPConnectionConfig config)
    : MountedShareProvider(kProviderID,
                           QStringLiteral("AFP: ") + config.host + QLatin1Char('/') + config.volume)
    , m_config(std::move(config))
{
}

std::shared_ptr<MountManagerProtocol> AFPProvider::mountManager()
{
    return MountManagerBridge::shared();
}

QString AFPProvider::mount(MountManagerProtocol& manager)
{
    return manager.mountAFP(m_config.host, m_config.volume, m_config.username, m_config.password);
}
