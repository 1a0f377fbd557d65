#pragma once

#include "TessalCore/core/TessalProvider.h"

#include <atomic>

// What every provider keeps alike: its kind, name, root and whether it is
// connected. The operations stay pure virtual, so a provider that misses one
// does not build.
class ProviderBase : public TessalProvider
{
public:
    QString providerID() const override { return m_providerID; }
    QString displayName() const override { return m_displayName; }
    QString rootPath() const override { return m_rootPath; }
    bool isConnected() const override { return m_isConnected; }

protected:
    ProviderBase(QString providerID, QString displayName, QString rootPath, bool connected = false);

    void setConnected(bool connected) { m_isConnected = connected; }

private:
    const QString m_providerID;
    const QString m_displayName;
    const QString m_rootPath;
    std::atomic<bool> m_isConnected;
};
