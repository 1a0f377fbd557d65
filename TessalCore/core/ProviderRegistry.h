#pragma once

#include "TessalCore/core/ProviderConnection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class QUrl;
class TessalProvider;
class UserDefaults;

// Maps URL schemes to provider factories, so code that holds only a scheme
// or a URL gets a fresh provider for it, and keeps the saved provider
// connections under the user-defaults key "ProviderConnections".
//
// Schemes are case-insensitive: they are stored and looked up lower-cased.
// "file" (a LocalProvider rooted at "/") is built in: no plug-in can replace
// or remove it. Thread-safe; factories run on the caller's thread, outside
// the registry's lock.
class ProviderRegistry
{
public:
    // Makes a new, unconnected provider; callable from any thread.
    using Factory = std::function<std::shared_ptr<TessalProvider>()>;

    static inline const QString connectionsKey = QStringLiteral("ProviderConnections");

    // The process-wide registry, on the standard user defaults.
    static ProviderRegistry& shared();

    // A registry saving connections to defaults (tests pass their own). It
    // starts with the built-in schemes and the connections saved before.
    explicit ProviderRegistry(UserDefaults& defaults);

    // Stores factory under the lower-cased scheme, replacing a plug-in's
    // earlier one. Throws TessalError::alreadyExists(scheme) for a built-in
    // scheme and TessalError::invalidPath(scheme) for an empty one.
    void register_(const QString& scheme, Factory factory);
    // Removes the scheme's factory; unknown and built-in schemes are ignored.
    void unregister(const QString& scheme);

    // A new provider for the URL's scheme, or null when none is registered.
    std::shared_ptr<TessalProvider> provider(const QUrl& url) const;
    std::shared_ptr<TessalProvider> providerForScheme(const QString& scheme) const;
    bool supports(const QString& scheme) const;
    // The lower-case schemes, in no set order.
    QStringList registeredSchemes() const;
    static bool isBuiltIn(const QString& scheme);

    // Stores the connection under its id (replacing one with the same id)
    // and saves the list.
    void addConnection(const ProviderConnection& connection);
    // Removes the connection with that id, if any, and saves the list.
    void removeConnection(const QString& id);
    // The connections whose scheme equals the text exactly (case matters here).
    QList<ProviderConnection> connections(const QString& scheme) const;
    QList<ProviderConnection> allConnections() const;

private:
    void loadConnections();
    void saveConnections() const;
    Factory factory(const QString& scheme) const;

    UserDefaults& m_defaults;
    mutable std::mutex m_mutex;
    QHash<QString, Factory> m_providers;
    QHash<QString, ProviderConnection> m_connections;
};
