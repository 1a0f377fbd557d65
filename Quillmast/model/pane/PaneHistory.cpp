/*
 * Keeps visited paths in one list with an index on the current one; backIndex() and forwardIndex()
 * only search, and moveTo() makes the step.
 */
#include "Quillmast/model/pane/PaneHistory.h"

void PaneHistory::reset(const QString& path, const std::shared_ptr<TessalProvider>& provider)
{
    m_entries = {Entry{path, provider}};
    m_index = 0;
}

void PaneHistory::push(const QString& path, const std::shared_ptr<TessalProvider>& provider)
{
    // With A, B, C and the index on A, pushing D leaves A, D and index 1. The initial index of -1
    // keeps nothing, so a first push works without reset().
    m_entries.resize(m_index + 1);
    m_entries.append(Entry{path, provider});
    m_index = int(m_entries.size()) - 1;
}

bool PaneHistory::belongsTo(int index, const std::shared_ptr<TessalProvider>& provider) const
{
    // An entry whose provider is gone locks to null, so it matches no live provider.
    return m_entries.at(index).provider.lock() == provider;
}

std::optional<int> PaneHistory::backIndex(const std::shared_ptr<TessalProvider>& provider) const
{
    for (int i = m_index - 1; i >= 0; --i) {
        if (belongsTo(i, provider))
            return i;
    }
    return std::nullopt;
}

std::optional<int> PaneHistory::forwardIndex(const std::shared_ptr<TessalProvider>& provider) const
{
    for (int i = m_index + 1; i < m_entries.size(); ++i) {
        if (belongsTo(i, provider))
            return i;
    }
    return std::nullopt;
}

QStringList PaneHistory::paths() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        result.append(entry.path);
    return result;
}
