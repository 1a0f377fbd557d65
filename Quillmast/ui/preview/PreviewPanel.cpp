/*
 * Shows a preview of the selected item under a header with icon, Hex button and close button.
 * preview() records the item, empties the content area and picks a path: folder information, local
 * file content or a remote fetch. Slow reads run on a pool inside coroutines, which afterwards
 * check that the panel still wants their item before they touch it. New content goes in through
 * setContent, and an empty content area means that a local load is still awaited. Remote items
 * also use a cancellation token, a key of what was fetched and one temporary copy.
 */
#include "Quillmast/ui/preview/PreviewPanel.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/preview/HexDumpTones.h"
#include "Quillmast/model/preview/ItemAttributes.h"
#include "Quillmast/model/preview/PreviewBinaryTest.h"
#include "Quillmast/model/preview/PreviewLog.h"
#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/model/preview/PreviewReads.h"
#include "Quillmast/model/preview/PreviewTextHead.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/model/preview/SpecialFileType.h"
#include "Quillmast/model/viewer/UniformTypes.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/preview/PreviewImage.h"
#include "Quillmast/ui/preview/PreviewInfoColumn.h"
#include "Quillmast/ui/preview/PreviewInfoRows.h"
#include "Quillmast/ui/preview/PreviewPlayer.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/viewer/QuickLookView.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    return font;
}

QPlainTextEdit* makeTextView(bool wraps)
{
    // Text wraps at the view's width. A hex dump must not, since its columns line up only on
    // unbroken lines, so it gets a horizontal scroll bar instead.
    auto* view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("previewText"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(monospaced());
    view->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    view->setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    view->document()->setDocumentMargin(10);
    return view;
}

QColor toneColor(const QPalette& palette, HexDumpTones::Tone tone)
{
    switch (tone) {
    case HexDumpTones::Tone::offset: return palette.color(QPalette::PlaceholderText);
    case HexDumpTones::Tone::characters: return QColor(0x28, 0xa7, 0x45);
    // Zero bytes are faded to 30 percent of the text colour so that the other bytes stand out
    // under any palette.
    case HexDumpTones::Tone::zero: {
        QColor dim = palette.color(QPalette::Text);
        dim.setAlphaF(0.3f);
        return dim;
    }
    }
    return {};
}

// Picture and attributes are read in one pool job so that the thumbnail and the rows beneath it
// appear together. The image is empty when it could not be decoded, while the attributes are still
// read.
struct LoadedImage
{
    std::optional<PreviewImage> image;
    ItemAttributes attributes;
};

}  // namespace

PreviewPanel::PreviewPanel(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("previewPanel"));
    build();
}

PreviewPanel::~PreviewPanel()
{
    // A running fetch outlives the panel. Its coroutine holds its own share of the token and, on
    // finding the panel gone, removes the copy it made.
    cancelRemoteFetch();
}

// --- frame ---

void PreviewPanel::build()
{
    setAutoFillBackground(true);
    m_backdrop = new QWidget(this);
    m_backdrop->setObjectName(QStringLiteral("previewBackdrop"));
    m_backdrop->setAutoFillBackground(true);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("previewHeader"));
    m_iconView = new QLabel(m_header);
    m_iconView->setGeometry(10, 10, 40, 40);
    m_iconView->setAlignment(Qt::AlignCenter);
    m_hexToggle = new QPushButton(QStringLiteral("Hex"), m_header);
    m_hexToggle->setCheckable(true);
    m_hexToggle->setFlat(true);
    QFont hexFont = m_hexToggle->font();
    hexFont.setPointSizeF(10);
    hexFont.setWeight(QFont::Medium);
    m_hexToggle->setFont(hexFont);
    // The x positions here are only starting values: layoutViews moves both buttons to the right
    // edge and keeps their y and size.
    m_hexToggle->setGeometry(190, 20, 40, 20);
    m_hexToggle->hide();
    m_closeButton = new QToolButton(m_header);
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                            style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setGeometry(220, 20, 20, 20);
    connect(m_hexToggle, &QPushButton::clicked, this, &PreviewPanel::hexToggleClicked);
    connect(m_closeButton, &QToolButton::clicked, this, &PreviewPanel::closeClicked);
    m_separator = new QWidget(this);
    m_separator->setObjectName(QStringLiteral("previewSeparator"));
    m_separator->setAutoFillBackground(true);
    QPalette line = m_separator->palette();
    line.setColor(QPalette::Window, line.color(QPalette::Mid));
    m_separator->setPalette(line);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("previewContent"));
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    // Places the views before the placeholder goes into the content layout; the theme's colours
    // follow last, once the widgets exist.
    layoutViews();
    showPlaceholder();
    refreshAppearance();
}

void PreviewPanel::layoutViews()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    m_backdrop->setGeometry(0, 0, w, h);
    m_header->setGeometry(0, 0, w, headerHeight);
    m_separator->setGeometry(0, headerHeight, w, 1);
    // The content starts below the one-pixel separator. The lower limit of 0 covers a panel
    // shorter than its header.
    m_content->setGeometry(0, headerHeight + 1, w, std::max(h - headerHeight - 1, 0));
    // In a panel 280 wide the close button spans 250 to 270 and the Hex button below 205 to 245,
    // so 5 pixels stay between them.
    m_closeButton->move(w - 30, m_closeButton->y());
    m_hexToggle->move(w - 75, m_hexToggle->y());
    applyAppearance();
}

void PreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void PreviewPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyTheme sets the panel's own palette, which sends this same event at once. Without the
    // flag the two would call each other without end.
    if (event->type() == QEvent::PaletteChange && m_services.themes && !m_applyingTheme)
        refreshAppearance();
}

void PreviewPanel::refreshAppearance()
{
    if (m_services.themes)
        applyTheme(*m_services.themes->currentTheme());
}

void PreviewPanel::applyTheme(const Theme& given)
{
    m_applyingTheme = true;
    // The given theme may be the one m_theme holds: read only the new copy.
    m_theme = std::make_shared<Theme>(given);
    const Theme& theme = *m_theme;
    QPalette panel = palette();
    panel.setColor(QPalette::Window, theme.backgroundColor());
    setPalette(panel);
    // Only text views take the theme's colours directly. setContent calls applyTheme again for
    // each new one, as it starts with the default palette.
    if (m_textView) {
        QPalette text = m_textView->palette();
        text.setColor(QPalette::Base, theme.backgroundColor());
        text.setColor(QPalette::Text, theme.foregroundColor());
        m_textView->setPalette(text);
    }
    // Can be cleared before applyAppearance, which sets palettes on child widgets only and so
    // raises no palette event on the panel.
    m_applyingTheme = false;
    applyAppearance();
}

// Opaque under a theme that asks for its own appearance; otherwise the
// window colour shows behind a transparent header and content area.
void PreviewPanel::applyAppearance()
{
    if (!m_theme)
        return;
    const bool opaque = m_theme->preferredAppearance().has_value();
    m_backdrop->setVisible(!opaque);
    // The backdrop is a sibling of the header and content and covers the whole panel, so it has to
    // stay beneath them.
    m_backdrop->lower();
    m_header->setAutoFillBackground(opaque);
    m_content->setAutoFillBackground(opaque);
    if (opaque) {
        QPalette header = m_header->palette();
        header.setColor(QPalette::Window, m_theme->headerBackgroundColor());
        m_header->setPalette(header);
        QPalette content = m_content->palette();
        content.setColor(QPalette::Window, m_theme->backgroundColor());
        m_content->setPalette(content);
    } else {
        QPalette backdrop = m_backdrop->palette();
        // Taken from the application, because the panel's own window colour has been replaced by
        // the theme's background.
        backdrop.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        m_backdrop->setPalette(backdrop);
    }
}

void PreviewPanel::closeClicked()
{
    // The panel does not hide itself: it posts the request with itself as the sender and leaves
    // the closing to whoever observes it.
    if (m_services.notifications)
        m_services.notifications->post(shouldCloseNotification, this);
}

// --- dispatch ---

void PreviewPanel::preview(const std::optional<FileItem>& item, bool isLocalProvider,
                           std::shared_ptr<TessalProvider> remoteProvider)
{
    if (!item) {
        // Forgetting the key makes a later selection of the same remote item load afresh instead
        // of leaving the placeholder up.
        m_remotePreviewLoadedKey.reset();
        showPlaceholder();
        return;
    }
    // The same remote item handed in again, for instance after a new listing, keeps its view or
    // its running fetch. Path and key must both match; then only the stored item is renewed.
    if (!isLocalProvider && m_remotePreviewLoadedKey && m_currentItem && m_currentItem->path() == item->path()
        && RemotePreviewPlan::key(*item) == *m_remotePreviewLoadedKey) {
        m_currentItem = item;
        return;
    }
    // Hex mode, fetch, copy and key all belong to the former item. When the path is the same they
    // are kept, so a refresh does not throw the user out of the hex view.
    if (!m_currentItem || m_currentItem->path() != item->path()) {
        m_isShowingHexView = false;
        cancelRemoteFetch();
        discardRemotePreviewTemp();
        m_remotePreviewLoadedKey.reset();
    }
    m_currentItem = item;
    m_isLocalProvider = isLocalProvider;
    m_remoteProvider = isLocalProvider ? nullptr : std::move(remoteProvider);
    // Depends on m_isLocalProvider, which is why the provider fields are set before it.
    setIcon(*item);
    // Must come before the loads start, since isStillShowing accepts a local result only while the
    // content area is empty.
    clearContent();
    if (!isLocalProvider)
        showRemotePreview(*item);
    else if (item->isDirectory())
        showDirectoryInfo(*item);
    else
        showFilePreview(*item);
}

void PreviewPanel::clear()
{
    // With no current item, results still on their way fail their check and are dropped.
    m_currentItem.reset();
    m_isShowingHexView = false;
    m_canShowHexView = false;
    m_hexToggle->hide();
    m_hexToggle->setChecked(false);
    showPlaceholder();
}

void PreviewPanel::setIcon(const FileItem& item)
{
    QIcon icon;
    if (m_isLocalProvider) {
        // Local icons come from ListIcons and not by theme name, so this is only a marker.
        m_iconName = QStringLiteral("local");
        icon = ListIcons::icon(item, palette().color(QPalette::Highlight));
    } else {
        QString name = QStringLiteral("application-octet-stream");
        if (item.isDirectory() || item.isParentDirectoryEntry()) {
            name = QStringLiteral("folder");
        } else if (!PreviewBinaryTest::extension(item.name()).isEmpty()) {
            const QString type = UniformTypes::typeFor(item.name());
            const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
            if (type != UniformTypes::defaultType && mime.isValid())
                name = QIcon::hasThemeIcon(mime.iconName()) ? mime.iconName() : mime.genericIconName();
        }
        m_iconName = name;
        // The style's folder or file picture steps in when the theme has no icon of this name.
        icon = QIcon::fromTheme(name,
                                style()->standardIcon(name == QLatin1String("folder") ? QStyle::SP_DirIcon
                                                                                      : QStyle::SP_FileIcon));
    }
    m_iconView->setPixmap(icon.pixmap(40, 40));
}

void PreviewPanel::showPlaceholder()
{
    clearContent();
    m_iconName = QStringLiteral("doc.text");
    m_iconView->setPixmap(
        QIcon::fromTheme(QStringLiteral("text-x-generic"), style()->standardIcon(QStyle::SP_FileIcon))
            .pixmap(40, 40));
    auto* label = new QLabel(placeholderText);
    label->setAccessibleName(QStringLiteral("No file"));
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    setContent(label, Shown::placeholder);
}

void PreviewPanel::clearContent()
{
    // Playback is stopped before the widget goes away.
    if (m_playerView)
        m_playerView->pause();
    delete m_contentWidget;
    m_contentWidget = nullptr;
    m_shown = Shown::nothing;
}

void PreviewPanel::setContent(QWidget* widget, Shown shown)
{
    // The old widget is deleted before the new one is recorded; the layout then gives the new one
    // its parent, and with it an owner.
    clearContent();
    m_contentWidget = widget;
    m_shown = shown;
    // Each cast yields null for a widget of another class, so the accessors answer only for the
    // kind of content now shown.
    m_infoColumn = qobject_cast<PreviewInfoColumn*>(widget);
    m_textView = qobject_cast<QPlainTextEdit*>(widget);
    // A picture sits inside an information column and cannot be found by a cast, so
    // showLoadedImagePreview sets this after the call.
    m_imageView = nullptr;
    m_quickLookView = qobject_cast<QuickLookView*>(widget);
    m_playerView = qobject_cast<PreviewPlayer*>(widget);
    m_content->layout()->addWidget(widget);
    if (m_textView && m_theme)
        applyTheme(*m_theme);
    Q_EMIT contentChanged();
}

bool PreviewPanel::isStillShowing(const QString& path) const
{
    // Requires that nothing has been put up since the load began: the first result to arrive fills
    // the area, and later ones for the same path are refused.
    return m_currentItem && m_currentItem->path() == path && !m_contentWidget;
}

QPlainTextEdit* PreviewPanel::textView() const
{
    return m_textView;
}

QLabel* PreviewPanel::imageView() const
{
    return m_imageView;
}

QuickLookView* PreviewPanel::quickLookView() const
{
    return m_quickLookView;
}

PreviewPlayer* PreviewPanel::playerView() const
{
    return m_playerView;
}

QStringList PreviewPanel::infoEntries() const
{
    // Pictures count as well, because their rows live in the same kind of column.
    return m_infoColumn ? m_infoColumn->entries() : QStringList();
}

QString PreviewPanel::shownText() const
{
    // Covers plain text and hex dumps alike, since both are shown in a text view.
    return m_textView ? m_textView->toPlainText() : QString();
}

// --- information ---

void PreviewPanel::showDirectoryInfo(const FileItem& item)
{
    m_canShowHexView = false;
    m_hexToggle->hide();
    auto* column = new PreviewInfoColumn;
    setContent(column, Shown::information);
    // The lambda captures nothing and takes all it needs as parameters. These are copied into the
    // coroutine, whereas captures would die with the lambda object at the end of this statement,
    // before the read finishes. The other coroutines here follow the same rule.
    [](QPointer<PreviewPanel> self, QPointer<PreviewInfoColumn> column, FileItem item) -> QCoro::Task<> {
        const QString path = item.path();
        auto counting = onPreviewPool([path] { return PreviewReads::countFolder(path); });
        const PreviewReads::FolderCount count = co_await counting;
        // The panel may have been destroyed, or the column deleted by newer content, while the
        // folder was being counted.
        if (!self || !column)
            co_return;
        // No count means that the folder could not be read. Its path and the reason take the place
        // of the usual rows, and PreviewInfoRows::folder, which needs the count, is not called.
        if (!count.visible) {
            column->addRow(QStringLiteral("Full Path:"), path);
            column->addRow(QStringLiteral("Error:"), count.error);
            Q_EMIT self->contentChanged();
            co_return;
        }
        if (!self->m_currentItem || self->m_currentItem->path() != path)
            co_return;
        PreviewInfoRows::folder(*column, item, count);
        // setContent has already signalled once for the empty column; this second signal tells
        // listeners that the rows are there.
        Q_EMIT self->contentChanged();
    }(this, column, item);
}

void PreviewPanel::showFileInfo(const FileItem& item)
{
    auto* column = new PreviewInfoColumn;
    setContent(column, Shown::information);
    [](QPointer<PreviewPanel> self, QPointer<PreviewInfoColumn> column, FileItem item) -> QCoro::Task<> {
        const QString path = item.path();
        auto reading = onPreviewPool([path] { return ItemAttributes::read(path); });
        const ItemAttributes attributes = co_await reading;
        // The column was shown empty at once, so it is the test of its pointer, not
        // isStillShowing, that tells whether it is still in place.
        if (!self || !column || !self->m_currentItem || self->m_currentItem->path() != path)
            co_return;
        PreviewInfoRows::file(*column, item, attributes);
        Q_EMIT self->contentChanged();
    }(this, column, item);
}

void PreviewPanel::showRemoteItemInfo(const FileItem& item, const std::optional<QString>& note)
{
    m_canShowHexView = false;
    m_hexToggle->hide();
    auto* column = new PreviewInfoColumn;
    // These rows come from the listing and need no reading, so the column is filled before it is
    // shown and one signal is enough.
    PreviewInfoRows::remote(*column, item, note);
    setContent(column, Shown::information);
}

// --- local content ---

void PreviewPanel::showFilePreview(const FileItem& item)
{
    [](QPointer<PreviewPanel> self, FileItem item) -> QCoro::Task<> {
        // Both tests look at the file itself and may block, so they run off the GUI thread on a
        // copy of the item.
        auto testing = onPreviewPool([item] {
            return std::pair(PreviewBinaryTest::isBinary(item), !SpecialFileType::of(item.path()).isEmpty());
        });
        const auto [binary, special] = co_await testing;
        if (self && self->isStillShowing(item.path()))
            self->choosePreview(item, binary, special);
    }(this, item);
}

void PreviewPanel::choosePreview(const FileItem& item, bool isBinary, bool special)
{
    // The Hex button is offered for any binary file, including one that is shown as a picture or
    // played.
    m_canShowHexView = isBinary;
    m_hexToggle->setVisible(isBinary);
    m_hexToggle->setChecked(m_isShowingHexView);
    // The user's choice of hex outlasts a refresh of the same file, but has effect only while the
    // file still tests as binary.
    if (m_isShowingHexView && m_canShowHexView)
        return showHexPreview(item);
    // A name without an extension gets the default type, which leaves the choice to the binary
    // test below.
    const QString type = PreviewBinaryTest::extension(item.name()).isEmpty()
        ? UniformTypes::defaultType
        : UniformTypes::typeFor(item.name());
    // Known types are tried before the binary result, as pictures, sound and PDF files are binary
    // too and would otherwise end up as hex dumps.
    if (UniformTypes::isImage(type))
        return showImagePreview(item);
    // The player would open a FIFO or a device itself, and wait on it.
    if (UniformTypes::isAudioVisual(type))
        return special ? showFileInfo(item) : showPlayer(item);
    if (UniformTypes::isText(type))
        return showTextPreview(item);
    if (UniformTypes::isPdf(type))
        return showQuickLook(item.path());
    if (isBinary)
        return showHexPreview(item);
    showFileInfo(item);
}

void PreviewPanel::showTextPreview(const FileItem& item)
{
    [](QPointer<PreviewPanel> self, FileItem item) -> QCoro::Task<> {
        const QString path = item.path();
        auto reading = onPreviewPool([path] { return PreviewTextHead::read(path); });
        const std::optional<QString> text = co_await reading;
        if (!self || !self->isStillShowing(path))
            co_return;
        // A file whose name says text but whose head cannot be read as text falls back to its
        // information.
        if (text)
            self->showLoadedTextPreview(*text);
        else
            self->showFileInfo(item);
    }(this, item);
}

void PreviewPanel::showLoadedTextPreview(const QString& text)
{
    QPlainTextEdit* view = makeTextView(true);
    view->setPlainText(text);
    setContent(view, Shown::text);
}

void PreviewPanel::showHexPreview(const FileItem& item)
{
    // Set here as well because choosePreview also arrives here for binary files with no better
    // view; button and mode must then agree with what is shown.
    m_isShowingHexView = true;
    m_canShowHexView = true;
    m_hexToggle->show();
    m_hexToggle->setChecked(true);
    QPlainTextEdit* view = makeTextView(false);
    setContent(view, Shown::hex);
    [](QPointer<PreviewPanel> self, QPointer<QPlainTextEdit> view, FileItem item) -> QCoro::Task<> {
        const QString path = item.path();
        auto reading = onPreviewPool([path] { return PreviewReads::head(path, hexLimit); });
        const PreviewReads::Head read = co_await reading;
        if (!self || !view)
            co_return;
        // An error after some bytes were read does not hide them: they are dumped as usual.
        if (read.error && read.bytes.isEmpty()) {
            view->setPlainText(QStringLiteral("Error reading file: ") + *read.error);
        } else if (read.bytes.isEmpty()) {
            view->setPlainText(QStringLiteral("Unable to read file"));
        } else {
            QString dump = HexDumpTones::dump(read.bytes);
            // Both conditions are needed: a file of exactly hexLimit bytes is shown whole and gets
            // no note.
            if (read.bytes.size() == hexLimit && item.size() > hexLimit)
                dump
                    += QStringLiteral("\n\n... (showing first 64KB of %1)").arg(formatByteCount(item.size()));
            view->setPlainText(dump);
            QTextCursor cursor(view->document());
            // Spans are offsets into the dump. They serve as cursor positions because the document
            // counts each line break as one character, just as the string does.
            for (const HexDumpTones::Span& span : HexDumpTones::spans(dump)) {
                cursor.setPosition(int(span.start));
                // Keeping the anchor at the span's start selects its characters for the format
                // below.
                cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
                QTextCharFormat format;
                format.setForeground(toneColor(view->palette(), span.tone));
                // Merging changes only the colour and leaves the fixed-width font alone.
                cursor.mergeCharFormat(format);
            }
        }
        Q_EMIT self->contentChanged();
    }(this, view, item);
}

void PreviewPanel::hexToggleClicked()
{
    m_isShowingHexView = m_hexToggle->isChecked();
    if (!m_currentItem)
        return;
    // showFilePreview delivers only into an empty content area, so without this the hex dump would
    // stay when the button is released.
    clearContent();
    m_remotePreviewLoadedKey.reset();
    if (m_isShowingHexView)
        showHexPreview(*m_currentItem);
    else
        showFilePreview(*m_currentItem);
}

void PreviewPanel::showPlayer(const FileItem& item)
{
    // The player is given the path and opens the file itself, which is why choosePreview keeps
    // special files away from it.
    setContent(new PreviewPlayer(item.path()), Shown::player);
}

void PreviewPanel::showQuickLook(const QString& path)
{
    auto* view = new QuickLookView;
    view->setPath(path);
    setContent(view, Shown::quickLook);
}

// --- images ---

int PreviewPanel::scrollBarRoom() const
{
    // Overlay scroll bars float above the content and take no width from it.
    if (style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
        return 0;
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

double PreviewPanel::thumbnailBound() const
{
    // The panel has a window handle only if it is native itself; otherwise its top-level window is
    // asked. Before either exists, a ratio of 2 is assumed, which costs some extra pixels on an
    // ordinary screen but keeps the picture sharp on a dense one.
    const QWindow* window
        = windowHandle() ? windowHandle() : (this->window() ? this->window()->windowHandle() : nullptr);
    return PreviewImage::thumbnailBound(m_content->width(), window ? window->devicePixelRatio() : 2.0);
}

void PreviewPanel::showImagePreview(const FileItem& item)
{
    [](QPointer<PreviewPanel> self, FileItem item, double bound) -> QCoro::Task<> {
        const QString path = item.path();
        // The bound was worked out before the job started, so the pool thread reads no widget.
        auto loading = onPreviewPool([path, bound] {
            return LoadedImage{PreviewImage::load(path, bound), ItemAttributes::read(path)};
        });
        const LoadedImage loaded = co_await loading;
        if (!self || !self->isStillShowing(path))
            co_return;
        if (loaded.image)
            self->showLoadedImagePreview(item, *loaded.image, loaded.attributes);
        else
            self->showFileInfo(item);
    }(this, item, thumbnailBound());
}

void PreviewPanel::showLoadedImagePreview(const FileItem& item, const PreviewImage& image,
                                          const ItemAttributes& attributes)
{
    auto* column = new PreviewInfoColumn;
    // Eight on either side matches the 16 that PreviewImage::shownWidth takes off the content
    // width.
    column->setInsets(8, 8);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("previewImage"));
    picture->setAlignment(Qt::AlignCenter);
    const int width = PreviewImage::shownWidth(m_content->width(), scrollBarRoom());
    // A 400 by 300 picture shown 264 wide has aspect 0.75 and gets 198 points of height.
    const double aspect = double(image.image.height()) / std::max(1, image.image.width());
    const QSize shownSize(width, std::max(1, int(std::lround(width * aspect))));
    QPixmap pixmap = QPixmap::fromImage(image.image);
    // Pictures are only ever shrunk. A 32 by 32 icon keeps its size and is centred in a square
    // label as wide as the column allows.
    if (image.image.width() > shownSize.width())
        pixmap = pixmap.scaled(shownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture->setPixmap(pixmap);
    picture->setFixedSize(shownSize);
    auto* document = column->widget();
    auto* layout = qobject_cast<QVBoxLayout*>(document->layout());
    // Goes in at the top, ahead of the stretch, so the rows added next come below it.
    layout->insertWidget(0, picture, 0, Qt::AlignHCenter);

    PreviewInfoRows::image(*column, item, image, attributes);
    setContent(column, Shown::image);
    // Has to follow setContent, which resets this pointer.
    m_imageView = picture;
}

// --- remote items ---

void PreviewPanel::showRemotePreview(const FileItem& item)
{
    using Outcome = RemotePreviewPlan::Outcome;
    const Outcome outcome = RemotePreviewPlan::decide(item, m_remoteProvider != nullptr);
    switch (outcome) {
    case Outcome::informationOnly:
    case Outcome::wrongKind: return showRemoteItemInfo(item, std::nullopt);
    case Outcome::tooLarge: return showRemoteItemInfo(item, RemotePreviewPlan::tooLargeNote);
    case Outcome::text:
    case Outcome::quickLook: break;
    }
    // The note stands in the content area during the fetch, and each outcome below replaces it.
    showRemoteItemInfo(item, RemotePreviewPlan::loadingNote);
    // The same path can come back with another key while its earlier fetch is still running; that
    // one must not deliver any more.
    cancelRemoteFetch();
    // Recorded at the start, not at the end, so that a repeated preview() of the item finds it and
    // does not begin a second fetch.
    m_remotePreviewLoadedKey = RemotePreviewPlan::key(item);
    m_remoteToken = std::make_shared<TransferCancellationToken>();
    ++m_remoteFetchCount;
    const bool quickLook = outcome == Outcome::quickLook;
    const QString base = m_services.tempRoot + QLatin1Char('/') + RemotePreviewPlan::copyFolderName;

    struct Fetched
    {
        // Text fills only the bytes, while Quick Look fills only the folder and path of a copy.
        // With either flag set, nothing else is filled.
        QByteArray bytes;
        QString copyFolder;
        QString copyPath;
        bool tooLarge = false;
        bool failed = false;
    };
    // The coroutine holds its own share of provider and token, so both last until the fetch ends
    // even if the panel moves on to another item.
    [](QPointer<PreviewPanel> self, std::shared_ptr<TessalProvider> provider, FileItem item, bool quickLook,
       QString base, std::shared_ptr<TransferCancellationToken> token) -> QCoro::Task<> {
        auto fetching = onIoPool([provider, item, quickLook, base, token] {
            TransferScope scope(token, nullptr);
            Fetched fetched;
            try {
                if (!quickLook) {
                    fetched.bytes = RemotePreviewPlan::boundedRead(*provider, item.path(),
                                                                   RemotePreviewPlan::textThreshold);
                    return fetched;
                }
                FileItem named = item;
                named.setName(RemotePreviewPlan::copyName(item.name()));
                const PrivateCopy copy
                    = PrivateCopy::makeIn(*provider, named, base, RemotePreviewPlan::sizeCap);
                fetched.copyFolder = copy.folder;
                fetched.copyPath = copy.path;
            } catch (const CopyTooLarge&) {
                // Kept apart from a failure, because the two differ in whether the item may be
                // tried again.
                fetched.tooLarge = true;
            } catch (...) {
                qCDebug(lcPreview) << "no private copy of" << item.path()
                                   << UserFacingError::ofCurrent().description;
                fetched.failed = true;
            }
            return fetched;
        });
        const Fetched fetched = co_await fetching;
        // isStillShowing would not do here, as the loading note already fills the content area.
        // The token also rules out an older fetch of the same path.
        const bool current = self && !token->isCancelled() && self->m_currentItem
            && self->m_currentItem->path() == item.path();
        if (!current) {
            // No one else knows of this copy yet, so it would stay on the disk if it were not
            // removed here.
            if (!fetched.copyFolder.isEmpty())
                PrivateCopy::removeFolder(fetched.copyFolder);
            co_return;
        }
        if (fetched.failed) {
            // Forgetting the key lets the next preview() of the item try again. A file found too
            // large keeps its key and is not fetched a second time.
            self->m_remotePreviewLoadedKey.reset();
            self->showRemoteItemInfo(item, RemotePreviewPlan::failedNote);
            co_return;
        }
        if (fetched.tooLarge) {
            self->showRemoteItemInfo(item, RemotePreviewPlan::tooLargeNote);
            co_return;
        }
        if (!quickLook) {
            // Bytes beyond the threshold, or bytes that strictUtf8 does not accept, lead to the
            // information rows with the general no-preview note.
            const std::optional<QString> text = fetched.bytes.size() > RemotePreviewPlan::textThreshold
                ? std::nullopt
                : PreviewTextHead::strictUtf8(fetched.bytes);
            if (text)
                self->showLoadedTextPreview(*text);
            else
                self->showRemoteItemInfo(item, std::nullopt);
            co_return;
        }
        // Only one copy is remembered, so the former one is removed before its path is
        // overwritten.
        self->discardRemotePreviewTemp();
        self->m_remotePreviewTempPath = fetched.copyPath;
        self->showQuickLook(fetched.copyPath);
    }(this, m_remoteProvider, item, quickLook, base, m_remoteToken);
}

void PreviewPanel::cancelRemoteFetch()
{
    // Only asks the fetch to stop. The coroutine keeps its share of the token and checks it when
    // the job returns, so dropping the panel's share here is enough.
    if (m_remoteToken)
        m_remoteToken->cancel();
    m_remoteToken.reset();
}

void PreviewPanel::discardRemotePreviewTemp()
{
    if (!m_remotePreviewTempPath)
        return;
    // Cuts off the file name, so "/tmp/copies/a1/x.pdf" gives "/tmp/copies/a1", and the copy goes
    // together with its folder.
    PrivateCopy::removeFolder(m_remotePreviewTempPath->section(QLatin1Char('/'), 0, -2));
    m_remotePreviewTempPath.reset();
}
