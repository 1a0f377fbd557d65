/*
 * Moves the identity strings into constant members, leaving the connection flag as the only state
 * that changes later.
 */
#include "TessalCore/core/ProviderBase.h"

ProviderBase::ProviderBase(QString providerID, QString displayName, QString rootPath, bool connected)
    : m_providerID(std::move(providerID))
    , m_displayName(std::move(displayName))
    , m_rootPath(std::move(rootPath))
    , m_isConnected(connected)
{
}
