#pragma once

#include "TessalCore/mount/MountedShareProvider.h"
#include "TessalCore/mount/NFSConnectionConfig.h"

// One NFS export, mounted by the mount manager installed at each connect
// and disconnect. A read-only record refuses every change itself.
class NFSProvider : public MountedShareProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("nfs");

    explicit NFSProvider(NFSConnectionConfig config);

    const NFSConnectionConfig& config() const { return m_config; }

protected:
    std::shared_ptr<MountManagerProtocol> mountManager() override;
    QString mount(MountManagerProtocol& manager) override;
    bool refusesChanges() const override { return m_config.readOnly; }

private:
    const NFSConnectionConfig m_config;
};
