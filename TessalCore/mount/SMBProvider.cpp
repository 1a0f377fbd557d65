/*
 * Passes the stored SMB settings to the mount manager, which is fetched on first use and then kept
 * for later mounts and unmounts.
 */
#include "TessalCore/mount/SMBProvider.h"

#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/MountManagerProtocol.h"

SMBProvider::SMBProvider(SMBConnectionConfig config)
    : MountedShareProvider(kProviderID,
                           QStringLiteral("SMB: ") + config.host + QLatin1Char('/') + config.share)
    , m_config(std::move(config))
{
}

std::shared_ptr<MountManagerProtocol> SMBProvider::mountManager()
{
    // The lock makes concurrent first calls settle on one manager. A null result is not kept: the
    // next call asks again.
    QMutexLocker lock(&m_managerMutex);
    if (!m_mountManager)
        m_mountManager = MountManagerBridge::shared();
    return m_mountManager;
}

QString SMBProvider::mount(MountManagerProtocol& manager)
{
    // The encryption goes over as its mount word, or as nothing for none.
    return manager.mountSMB(m_config.host, m_config.share, m_config.username, m_config.password,
                            m_config.domain, m_config.softMount, m_config.disableCache,
                            SMBConnectionConfig::mountOption(m_config.encryption),
                            m_config.additionalOptions);
}
