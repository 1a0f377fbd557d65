// PaneManager: type-ahead, stepping between filter matches, the status line.

#include "Quillmast/model/pane/PaneManager.h"

#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneText.h"

#include "TessalCore/core/ByteCountFormatter.h"

#include <QPointer>

namespace {

constexpr std::chrono::milliseconds kTypeAheadPause{1000};

// The needle must already be folded by the caller; only the row's name is folded here, so a raw
// needle could miss.
bool containsNeedle(const FileItem& row, const QString& needle)
{
    return foldedForMatching(row.name()).contains(needle);
}

}  // namespace

// Each character extends the prefix and searches again from the first row, not from the cursor.
// Typing d and then o looks for the first name starting with "do". Without a match the cursor
// stays, but the character remains in the buffer.
void PaneManager::quickSearch(QChar character)
{
    PaneListingOptions& options = *m_options;
    // The new token makes every earlier wait stale, so only the latest one can clear the buffer.
    const quint64 token = options.bumpQuickSearchToken();
    options.setQuickSearchBuffer(options.quickSearchBuffer() + character);
    const QString prefix = foldedForMatching(options.quickSearchBuffer());
    const QList<FileItem>& rows = filteredItems();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const FileItem& item = rows.at(row);
        if (!item.isGroupHeader() && foldedForMatching(item.name()).startsWith(prefix)) {
            setCursorIndex(int(row));
            break;
        }
    }
    options.exchangeHasQuickSearchTask(true);
    clearQuickSearchAfterPause(token);
    // Each character starts a wait of its own.
    Q_EMIT quickSearchTaskChanged();
}

// A character typed during the pause bumped the token first, so its
// prefix survives.
QCoro::Task<> PaneManager::clearQuickSearchAfterPause(quint64 token)
{
    // The pane may be destroyed during the pause, so it is reached through a guarded pointer
    // afterwards and tested before its token is read.
    QPointer<PaneManager> self(this);
    auto pausing = m_pause(kTypeAheadPause);
    co_await pausing;
    if (self && self->m_options->quickSearchToken() == token)
        self->m_options->setQuickSearchBuffer(QString());
}

void PaneManager::clearQuickSearch()
{
    // A wait still running finds its token outdated and leaves the buffer alone.
    m_options->bumpQuickSearchToken();
    m_options->setQuickSearchBuffer(QString());
    // The exchange returns the old flag, so the signal goes out only when a task had been noted.
    if (m_options->exchangeHasQuickSearchTask(false))
        Q_EMIT quickSearchTaskChanged();
}

void PaneManager::nextFilterMatch()
{
    const QList<FileItem>& rows = filteredItems();
    if (filterText().isEmpty() || rows.isEmpty())
        return;
    const QString needle = foldedForMatching(filterText());
    const int count = int(rows.size());
    // Runs through a full circle and tries the cursor's own row last: with 5 rows and the cursor
    // on 3, the order is 4, 0, 1, 2, 3.
    for (int step = 1; step <= count; ++step) {
        const int row = (cursorIndex() + step) % count;
        if (containsNeedle(rows.at(row), needle)) {
            setCursorIndex(row);
            return;
        }
    }
}

void PaneManager::previousFilterMatch()
{
    const QList<FileItem>& rows = filteredItems();
    if (filterText().isEmpty() || rows.isEmpty())
        return;
    const QString needle = foldedForMatching(filterText());
    const int count = int(rows.size());
    for (int step = 1; step <= count; ++step) {
        // In C++ the remainder of a negative number is negative, so count is added before the
        // second remainder. From row 0 of 5, one step back gives -1, then 4.
        const int row = ((cursorIndex() - step) % count + count) % count;
        if (containsNeedle(rows.at(row), needle)) {
            setCursorIndex(row);
            return;
        }
    }
}

QString PaneManager::statusLine() const
{
    // Headers are rows but not entries: 12 rows with 2 headers are reported as 10.
    const qsizetype rows = filteredItems().size() - groupHeaderCount();
    if (!selectedIndices().isEmpty()) {
        return QStringLiteral("%1 of %2 selected, %3")
            .arg(selectedIndices().size())
            .arg(rows)
            .arg(formatByteCount(selectedTotalSize()));
    }
    return QStringLiteral("%1 items, %2").arg(rows).arg(formatByteCount(totalSize()));
}
