/*
 * Hands the stored NFS settings to the mount manager; connecting and file access are left to the
 * base class.
 */
#include "TessalCore/mount/NFSProvider.h"

#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/MountManagerProtocol.h"

// The base is built before m_config, so its display name reads config before the move empties it.
NFSProvider::NFSProvider(NFSConnectionConfig config)
    : MountedShareProvider(kProviderID, QStringLiteral("NFS: ") + config.host + config.exportPath)
    , m_config(std::move(config))
{
}

std::shared_ptr<MountManagerProtocol> NFSProvider::mountManager()
{
    return MountManagerBridge::shared();
}

QString NFSProvider::mount(MountManagerProtocol& manager)
{
    // Neighbouring flags and time-outs share types, so a swapped pair would still compile.
    return manager.mountNFS(m_config.host, m_config.exportPath, m_config.nfsVersion, m_config.readOnly,
                            m_config.softMount, m_config.interruptible,
                            NFSConnectionConfig::toRaw(m_config.transportProtocol), m_config.timeout,
                            m_config.deadTimeout, m_config.additionalOptions);
}
