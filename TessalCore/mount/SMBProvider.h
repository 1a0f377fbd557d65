#pragma once

#include "TessalCore/mount/MountedShareProvider.h"
#include "TessalCore/mount/SMBConnectionConfig.h"

// One SMB share, mounted by the application's mount manager. The manager
// it reads first serves it for its whole life.
class SMBProvider : public MountedShareProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("smb");

    explicit SMBProvider(SMBConnectionConfig config);

    const SMBConnectionConfig& config() const { return m_config; }

protected:
    std::shared_ptr<MountManagerProtocol> mountManager() override;
    QString mount(MountManagerProtocol& manager) override;

private:
    const SMBConnectionConfig m_config;
    QMutex m_managerMutex;
    std::shared_ptr<MountManagerProtocol> m_mountManager;
};
