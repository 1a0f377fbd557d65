#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TessalProvider;

// A pane's back/forward history. Each entry remembers the provider its path
// belongs to, so stepping back after a tab switch onto another file system
// never applies one provider's path to another: steps pass over entries of
// any provider but the one the pane shows.
class PaneHistory
{
public:
    // The one entry of a fresh start or a provider switch.
    void reset(const QString& path, const std::shared_ptr<TessalProvider>& provider);
    // Drops the forward part and appends the entry as the current one.
    void push(const QString& path, const std::shared_ptr<TessalProvider>& provider);
    // The nearest earlier (later) entry of provider, if any.
    std::optional<int> backIndex(const std::shared_ptr<TessalProvider>& provider) const;
    std::optional<int> forwardIndex(const std::shared_ptr<TessalProvider>& provider) const;
    void moveTo(int index) { m_index = index; }

    int index() const { return m_index; }
    QStringList paths() const;
    const QString& pathAt(int index) const { return m_entries.at(index).path; }

private:
    struct Entry
    {
        QString path;
        // Weak: the history alone never keeps a closed connection alive.
        std::weak_ptr<TessalProvider> provider;
    };

    bool belongsTo(int index, const std::shared_ptr<TessalProvider>& provider) const;

    QList<Entry> m_entries;
    int m_index = -1;
};
