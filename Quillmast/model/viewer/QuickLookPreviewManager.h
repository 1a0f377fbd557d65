#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

// What the Quick Look window shows: local paths in order, the one to start
// with, the pane view it belongs to (keys typed into the window go there)
// and the private folder of the server copies now shown. Copies live
// exactly as long as they are shown: new server content, closing the window
// by any means, or a copy that comes when the window is closed removes
// them. The window reports whether it is shown and acts on the requests.
// GUI thread only.
class QuickLookPreviewManager : public QObject
{
    Q_OBJECT

public:
    // remove deletes a folder of copies; by default on the I/O pool.
    explicit QuickLookPreviewManager(std::function<void(const QString&)> remove = {},
                                     QObject* parent = nullptr);

    const QStringList& previewItems() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    QObject* sourceView() const { return m_sourceView; }
    const std::optional<QString>& remoteTempDir() const { return m_remoteTempDir; }
    bool isVisible() const { return m_visible; }

    // Local files, by their local paths: shown, or the window closed when
    // it is shown.
    void togglePreview(const QStringList& paths, int startingAt, QObject* sourceView);
    // Like togglePreview, but never closes.
    void showPreview(const QStringList& paths, int startingAt, QObject* sourceView);
    // Server copies, whose folder this takes over.
    void showPreviewUrls(const QStringList& paths, int startingAt, const std::optional<QString>& tempDir,
                         QObject* sourceView);
    void updatePreviewItems(const QStringList& paths, int currentIndex);
    void updatePreviewItem(const QString& path);
    void updateRemotePreviewUrl(const QString& path, const std::optional<QString>& tempDir);
    void hidePreview();
    void cleanupRemoteTemp();

    // From the window: shown or closed (by any means).
    void setVisible(bool visible);

Q_SIGNALS:
    // Bring the window to the front with the keyboard.
    void presentRequested();
    void closeRequested();
    // The items changed while the window is shown.
    void itemsChanged();

private:
    void setItems(QStringList paths, int startingAt);

    std::function<void(const QString&)> m_remove;
    QStringList m_items;
    int m_currentIndex = 0;
    QPointer<QObject> m_sourceView;
    std::optional<QString> m_remoteTempDir;
    bool m_visible = false;
};
