/*
 * Keeps two tables behind one mutex: provider factories by scheme and saved connections by id.
 * Making a provider takes two steps, copying the factory out under the lock and calling it after
 * the lock is released. Each change to the connections rewrites the whole stored list while the
 * lock is still held, so saves happen in the order of the changes. loadConnections() and
 * saveConnections() take no lock themselves.
 */
#include "TessalCore/core/ProviderRegistry.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

const QString kFileScheme = QStringLiteral("file");

QString normalized(const QString& scheme)
{
    return scheme.toLower();
}

}  // namespace

ProviderRegistry& ProviderRegistry::shared()
{
    // Built on first use; the language guarantees a single initialization even when several
    // threads arrive together.
    static ProviderRegistry registry(UserDefaults::standard());
    return registry;
}

ProviderRegistry::ProviderRegistry(UserDefaults& defaults)
    : m_defaults(defaults)
{
    // Inserted directly, since register_() refuses built-in schemes. No lock is needed here or for
    // loading, as no other thread can hold the registry during construction.
    m_providers.insert(kFileScheme, [] { return std::make_shared<LocalProvider>(QStringLiteral("/")); });
    loadConnections();
}

bool ProviderRegistry::isBuiltIn(const QString& scheme)
{
    return normalized(scheme) == kFileScheme;
}

void ProviderRegistry::register_(const QString& scheme, Factory factory)
{
    if (scheme.isEmpty())
        throw TessalError::invalidPath(scheme);
    // A plug-in that took over "file" would receive every local path the
    // application resolves by scheme.
    if (isBuiltIn(scheme))
        throw TessalError::alreadyExists(scheme);
    std::lock_guard lock(m_mutex);
    m_providers.insert(normalized(scheme), std::move(factory));
}

void ProviderRegistry::unregister(const QString& scheme)
{
    if (isBuiltIn(scheme))
        return;
    std::lock_guard lock(m_mutex);
    m_providers.remove(normalized(scheme));
}

ProviderRegistry::Factory ProviderRegistry::factory(const QString& scheme) const
{
    std::lock_guard lock(m_mutex);
    // An unknown scheme gives an empty factory, which providerForScheme() turns into null. The
    // result is a copy, so a concurrent unregister() cannot take it away from a caller about to
    // run it.
    return m_providers.value(normalized(scheme));
}

std::shared_ptr<TessalProvider> ProviderRegistry::provider(const QUrl& url) const
{
    if (url.scheme().isEmpty())
        return nullptr;
    return providerForScheme(url.scheme());
}

std::shared_ptr<TessalProvider> ProviderRegistry::providerForScheme(const QString& scheme) const
{
    // Called outside the lock: a factory may itself use the registry.
    const Factory make = factory(scheme);
    return make ? make() : nullptr;
}

bool ProviderRegistry::supports(const QString& scheme) const
{
    std::lock_guard lock(m_mutex);
    return m_providers.contains(normalized(scheme));
}

QStringList ProviderRegistry::registeredSchemes() const
{
    std::lock_guard lock(m_mutex);
    return m_providers.keys();
}

void ProviderRegistry::addConnection(const ProviderConnection& connection)
{
    std::lock_guard lock(m_mutex);
    m_connections.insert(connection.id, connection);
    // Called with the lock held, because it walks m_connections. The mutex is not recursive, so
    // saveConnections() must not lock it again.
    saveConnections();
}

void ProviderRegistry::removeConnection(const QString& id)
{
    std::lock_guard lock(m_mutex);
    m_connections.remove(id);
    saveConnections();
}

QList<ProviderConnection> ProviderRegistry::connections(const QString& scheme) const
{
    std::lock_guard lock(m_mutex);
    QList<ProviderConnection> found;
    for (const ProviderConnection& connection : m_connections) {
        if (connection.scheme == scheme)
            found.append(connection);
    }
    return found;
}

QList<ProviderConnection> ProviderRegistry::allConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.values();
}

void ProviderRegistry::loadConnections()
{
    // Read back so that the first change in a new session does not write
    // away the connections saved by the sessions before it.
    const std::optional<QByteArray> stored = m_defaults.data(connectionsKey);
    if (!stored)
        return;
    // Data that does not parse gives an empty array, so the registry then starts without saved
    // connections instead of failing.
    const QJsonArray list = QJsonDocument::fromJson(*stored).array();
    for (const QJsonValue& entry : list) {
        // An entry that is not an object becomes an empty one, which fromJson() refuses, so a bad
        // entry is skipped and the others still load. If two entries share an id, the later one
        // wins.
        if (const auto connection = ProviderConnection::fromJson(entry.toObject()))
            m_connections.insert(connection->id, *connection);
    }
}

void ProviderRegistry::saveConnections() const
{
    // The entries follow the hash's iteration order, which carries no meaning; loading files them
    // by id again.
    QJsonArray list;
    for (const ProviderConnection& connection : m_connections)
        list.append(connection.toJson());
    m_defaults.set(connectionsKey, QJsonDocument(list).toJson(QJsonDocument::Compact));
}
