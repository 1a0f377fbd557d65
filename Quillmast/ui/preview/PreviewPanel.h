#pragma once

#include "TessalCore/core/FileItem.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

struct ItemAttributes;
class NotificationCenter;
class PreviewInfoColumn;
struct PreviewImage;
class PreviewPlayer;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QuickLookView;
class TessalProvider;
class Theme;
class ThemeManager;
class TransferCancellationToken;

// The side panel that shows the active pane's cursor item: a header with
// the item's icon, a Hex toggle and a close button, and below it the item's
// information or a preview of its content. Local files are read on the
// preview pool, regular files only: a FIFO, socket or device shows its
// information; items of any other provider through a bounded read of the
// pane's provider. Every late result is dropped unless the same path is still on
// show and the content area is still empty.
class PreviewPanel : public QWidget
{
    Q_OBJECT

public:
    static inline const QString shouldCloseNotification = QStringLiteral("Quillmast.PreviewPanelShouldClose");
    static inline const QString placeholderText = QStringLiteral("Select a file to preview");
    static constexpr int headerHeight = 60;
    static constexpr qint64 hexLimit = 65'536;

    enum class Shown { placeholder, information, text, hex, image, player, quickLook, nothing };

    struct Services
    {
        NotificationCenter* notifications = nullptr;
        ThemeManager* themes = nullptr;
        // Where the copies of server files go (a folder of their own below it).
        QString tempRoot;
    };

    explicit PreviewPanel(Services services, QWidget* parent = nullptr);
    ~PreviewPanel() override;

    // Shows item, or the placeholder for none. A local item is read from
    // the disk; any other through remoteProvider.
    void preview(const std::optional<FileItem>& item, bool isLocalProvider,
                 std::shared_ptr<TessalProvider> remoteProvider);
    // Forgets the item and shows the placeholder.
    void clear();
    void applyTheme(const Theme& theme);
    void refreshAppearance();
    void closeClicked();
    void hexToggleClicked();

    // --- what is on show ---
    const std::optional<FileItem>& currentItem() const { return m_currentItem; }
    bool isShowingHexView() const { return m_isShowingHexView; }
    bool canShowHexView() const { return m_canShowHexView; }
    Shown shown() const { return m_shown; }
    // The header icon: "doc.text" for the placeholder, "local" for a local
    // item, else the icon name chosen for a remote item.
    const QString& iconName() const { return m_iconName; }
    const std::optional<QString>& remotePreviewLoadedKey() const { return m_remotePreviewLoadedKey; }
    const std::optional<QString>& remotePreviewTempPath() const { return m_remotePreviewTempPath; }
    // The information rows, or empty.
    QStringList infoEntries() const;
    // The text or hex view's text, or empty.
    QString shownText() const;
    QPlainTextEdit* textView() const;
    QLabel* imageView() const;
    QuickLookView* quickLookView() const;
    PreviewPlayer* playerView() const;
    QWidget* headerView() const { return m_header; }
    QWidget* separatorView() const { return m_separator; }
    QWidget* contentView() const { return m_content; }
    QWidget* backdrop() const { return m_backdrop; }
    QPushButton* hexToggleButton() const { return m_hexToggle; }
    QToolButton* closeButton() const { return m_closeButton; }
    // The thumbnail bound the image preview asks for now.
    double thumbnailBound() const;
    // What a vertical scroll bar takes of the content area's width: none
    // where scroll bars float over the content.
    int scrollBarRoom() const;
    // The remote reads started so far.
    int remoteFetchCount() const { return m_remoteFetchCount; }

Q_SIGNALS:
    // Something was put into the content area; tests wait for it.
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void layoutViews();
    void applyAppearance();
    void clearContent();
    void showPlaceholder();
    void setContent(QWidget* widget, Shown shown);
    void setIcon(const FileItem& item);
    bool isStillShowing(const QString& path) const;

    void showDirectoryInfo(const FileItem& item);
    void showFileInfo(const FileItem& item);
    void showRemoteItemInfo(const FileItem& item, const std::optional<QString>& note);
    void showFilePreview(const FileItem& item);
    // special: the item leads to a FIFO, socket or device.
    void choosePreview(const FileItem& item, bool isBinary, bool special);
    void showTextPreview(const FileItem& item);
    void showLoadedTextPreview(const QString& text);
    void showHexPreview(const FileItem& item);
    void showImagePreview(const FileItem& item);
    void showLoadedImagePreview(const FileItem& item, const PreviewImage& image,
                                const ItemAttributes& attributes);
    void showPlayer(const FileItem& item);
    void showQuickLook(const QString& path);
    void showRemotePreview(const FileItem& item);
    void cancelRemoteFetch();
    void discardRemotePreviewTemp();

    Services m_services;
    std::optional<FileItem> m_currentItem;
    bool m_isLocalProvider = true;
    std::shared_ptr<TessalProvider> m_remoteProvider;
    QWidget* m_backdrop = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_separator = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_iconView = nullptr;
    QToolButton* m_closeButton = nullptr;
    QPushButton* m_hexToggle = nullptr;
    bool m_isShowingHexView = false;
    bool m_canShowHexView = false;
    std::shared_ptr<TransferCancellationToken> m_remoteToken;
    std::optional<QString> m_remotePreviewLoadedKey;
    std::optional<QString> m_remotePreviewTempPath;
    int m_remoteFetchCount = 0;
    Shown m_shown = Shown::placeholder;
    QString m_iconName;
    QPointer<QWidget> m_contentWidget;
    QPointer<PreviewInfoColumn> m_infoColumn;
    QPointer<QPlainTextEdit> m_textView;
    QPointer<QLabel> m_imageView;
    QPointer<QuickLookView> m_quickLookView;
    QPointer<PreviewPlayer> m_playerView;
    // A copy of the theme last applied, for the appearance of later layouts.
    std::shared_ptr<const Theme> m_theme;
    bool m_applyingTheme = false;
};
