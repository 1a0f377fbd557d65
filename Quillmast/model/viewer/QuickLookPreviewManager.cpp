/*
 * Holds the paths, start index and copy folder the Quick Look window shows, and steers the window
 * only through signals. The show calls store everything before they emit itemsChanged and then
 * presentRequested, so a slot reads the new state. The window answers through setVisible, and
 * m_visible then decides whether a later call toggles, updates or discards.
 */
#include "Quillmast/model/viewer/QuickLookPreviewManager.h"

#include "Quillmast/model/opening/PrivateCopy.h"
#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

#include <utility>

QuickLookPreviewManager::QuickLookPreviewManager(std::function<void(const QString&)> remove, QObject* parent)
    : QObject(parent)
    , m_remove(std::move(remove))
{
    if (!m_remove)
        m_remove
            = [](const QString& folder) { ioPool()->start([folder] { PrivateCopy::removeFolder(folder); }); };
}

void QuickLookPreviewManager::setItems(QStringList paths, int startingAt)
{
    m_items = std::move(paths);
    // Clamped into the list: with 3 paths, 5 becomes 2 and -1 becomes 0. An empty list also gives
    // 0, so check the items before using the index.
    m_currentIndex = std::max(0, std::min(startingAt, int(m_items.size()) - 1));
}

void QuickLookPreviewManager::togglePreview(const QStringList& paths, int startingAt, QObject* sourceView)
{
    if (paths.isEmpty())
        return;
    if (m_visible) {
        Q_EMIT closeRequested();
        return;
    }
    showPreview(paths, startingAt, sourceView);
}

void QuickLookPreviewManager::showPreview(const QStringList& paths, int startingAt, QObject* sourceView)
{
    if (paths.isEmpty())
        return;
    setItems(paths, startingAt);
    m_sourceView = sourceView;
    Q_EMIT itemsChanged();
    Q_EMIT presentRequested();
}

void QuickLookPreviewManager::showPreviewUrls(const QStringList& paths, int startingAt,
                                              const std::optional<QString>& tempDir, QObject* sourceView)
{
    if (paths.isEmpty())
        return;
    // Only one folder is held, so the old one must go before tempDir replaces it; tempDir must be
    // a different folder.
    cleanupRemoteTemp();
    setItems(paths, startingAt);
    m_remoteTempDir = tempDir;
    m_sourceView = sourceView;
    Q_EMIT itemsChanged();
    Q_EMIT presentRequested();
}

void QuickLookPreviewManager::updatePreviewItems(const QStringList& paths, int currentIndex)
{
    setItems(paths, currentIndex);
    if (m_visible)
        Q_EMIT itemsChanged();
}

void QuickLookPreviewManager::updatePreviewItem(const QString& path)
{
    updatePreviewItems({path}, 0);
}

void QuickLookPreviewManager::updateRemotePreviewUrl(const QString& path,
                                                     const std::optional<QString>& tempDir)
{
    // A copy that comes after closing is not stored, so no later cleanup would find its folder.
    if (!m_visible) {
        if (tempDir)
            m_remove(*tempDir);
        return;
    }
    cleanupRemoteTemp();
    setItems({path}, 0);
    m_remoteTempDir = tempDir;
    Q_EMIT itemsChanged();
}

void QuickLookPreviewManager::hidePreview()
{
    if (m_visible)
        Q_EMIT closeRequested();
    cleanupRemoteTemp();
}

void QuickLookPreviewManager::cleanupRemoteTemp()
{
    // The exchange empties the member first, so a close that leads to both setVisible(false) and
    // hidePreview's own cleanup removes the folder once.
    if (m_remoteTempDir)
        m_remove(*std::exchange(m_remoteTempDir, std::nullopt));
}

void QuickLookPreviewManager::setVisible(bool visible)
{
    m_visible = visible;
    // Closing by any means ends what the window showed.
    if (!visible)
        cleanupRemoteTemp();
}
