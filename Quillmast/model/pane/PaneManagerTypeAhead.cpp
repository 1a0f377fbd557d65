// PaneManager: type-ahead, stepping between filter matches, the status line.

#include "Quillmast/model/pane/PaneManager.h"

#include "TessalCore/core/ByteCountFormatter.h"

#include <QPointer>

namespace {

constexpr std::chrono::milliseconds kTypeAheadPause{1000};

bool containsNeedle(const FileItem& row, const QString& needle)
{
    return row.name().toLower().contains(needle);
}

}  // namespace

void PaneManager::quickSearch(QChar character)
{
    ++m_quickSearchToken;
    setQuickSearchBuffer(m_quickSearchBuffer + character);
    const QString prefix = m_quickSearchBuffer.toLower();
    for (qsizetype row = 0; row < m_filteredItems.size(); ++row) {
        const FileItem& item = m_filteredItems.at(row);
        if (!item.isGroupHeader() && item.name().toLower().startsWith(prefix)) {
            setCursorIndex(int(row));
            break;
        }
    }
    clearQuickSearchAfterPause(m_quickSearchToken);
}

// A character typed during the pause bumped the token first, so its
// prefix survives.
QCoro::Task<> PaneManager::clearQuickSearchAfterPause(quint64 token)
{
    QPointer<PaneManager> self(this);
    auto pausing = m_pause(kTypeAheadPause);
    co_await pausing;
    if (self && self->m_quickSearchToken == token)
        self->setQuickSearchBuffer(QString());
}

void PaneManager::clearQuickSearch()
{
    ++m_quickSearchToken;
    setQuickSearchBuffer(QString());
}

void PaneManager::setQuickSearchBuffer(const QString& buffer)
{
    if (m_quickSearchBuffer == buffer)
        return;
    m_quickSearchBuffer = buffer;
    Q_EMIT quickSearchBufferChanged();
}

void PaneManager::nextFilterMatch()
{
    if (m_filterText.isEmpty() || m_filteredItems.isEmpty())
        return;
    const QString needle = m_filterText.toLower();
    const int count = int(m_filteredItems.size());
    for (int step = 1; step <= count; ++step) {
        const int row = (m_cursorIndex + step) % count;
        if (containsNeedle(m_filteredItems.at(row), needle)) {
            setCursorIndex(row);
            return;
        }
    }
}

void PaneManager::previousFilterMatch()
{
    if (m_filterText.isEmpty() || m_filteredItems.isEmpty())
        return;
    const QString needle = m_filterText.toLower();
    const int count = int(m_filteredItems.size());
    for (int step = 1; step <= count; ++step) {
        const int row = ((m_cursorIndex - step) % count + count) % count;
        if (containsNeedle(m_filteredItems.at(row), needle)) {
            setCursorIndex(row);
            return;
        }
    }
}

QString PaneManager::statusLine() const
{
    const qsizetype rows = m_filteredItems.size() - m_groupHeaderCount;
    if (!m_selectedIndices.isEmpty()) {
        return QStringLiteral("%1 of %2 selected, %3")
            .arg(m_selectedIndices.size())
            .arg(rows)
            .arg(formatByteCount(m_selectedTotalSize));
    }
    return QStringLiteral("%1 items, %2").arg(rows).arg(formatByteCount(m_totalSize));
}
