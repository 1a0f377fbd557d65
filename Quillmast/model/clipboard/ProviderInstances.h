#pragma once

#include <QHash>
#include <QString>

#include <memory>

class TessalProvider;

// Names the provider instances whose items this process put on the
// clipboard, so a paste finds the very connection they came from. A name
// means nothing to another process, and nothing once its provider is gone.
// GUI thread only.
class ProviderInstances
{
public:
    static ProviderInstances& shared();

    // The same name for the same instance for as long as it lives.
    QString nameOf(const std::shared_ptr<TessalProvider>& provider);
    // Null when no living provider has that name.
    std::shared_ptr<TessalProvider> find(const QString& name) const;

private:
    QHash<QString, std::weak_ptr<TessalProvider>> m_instances;
};
