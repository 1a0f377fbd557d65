#pragma once

#include "TessalCore/mount/AFPConnectionConfig.h"
#include "TessalCore/mount/MountedShareProvider.h"

// One AFP volume, mounted by the mount manager installed at each connect
// and disconnect.
class AFPProvider : public MountedShareProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("afp");

    explicit AFPProvider(AFPConnectionConfig config);

    const AFPConnectionConfig& config() const { return m_config; }

protected:
    std::shared_ptr<MountManagerProtocol> mountManager() override;
    QString mount(MountManagerProtocol& manager) override;

private:
    const AFPConnectionConfig m_config;
};
