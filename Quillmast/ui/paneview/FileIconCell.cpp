/*
 * Draws one tile of the icon grid: a rounded background if selected, then the picture, then the
 * name below it. Theme, font and picture are looked up at every paint, so a changed setting takes
 * effect at the next one. For image files iconOf() asks the ThumbnailCache and draws the ordinary
 * icon while there is no thumbnail. When one comes later, the completion emits thumbnailArrived
 * with the file's path. m_waitingFor links the two: it holds the paths whose answer is still due.
 */
#include "Quillmast/ui/paneview/FileIconCell.h"

#include "Quillmast/model/paneview/IconGridLayout.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/LinkEmblem.h"
#include "Quillmast/ui/pane/ListFonts.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/paneview/IconGridModel.h"
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

namespace {

// The name in at most two lines of width, the second cut at its end.
QStringList nameLines(const QString& name, const QFont& font, double width, Qt::TextElideMode elide)
{
    QTextLayout layout(name, font);
    layout.beginLayout();
    QStringList lines;
    QTextLine first = layout.createLine();
    if (!first.isValid())
        return {name};
    // Setting the width is what breaks the line, so the text length is read after it. If "Annual
    // report.pdf" breaks after the space, the length is 7, the first line is trimmed to "Annual"
    // and the rest starts at 7.
    first.setLineWidth(width);
    lines.append(name.mid(first.textStart(), first.textLength()).trimmed());
    const qsizetype rest = first.textStart() + first.textLength();
    layout.endLayout();
    if (rest < name.size()) {
        const QString remainder = name.mid(rest);
        lines.append(elide == Qt::ElideNone ? remainder
                                            : QFontMetricsF(font).elidedText(remainder, elide, width));
    }
    return lines;
}

}  // namespace

FileIconCell::FileIconCell(ThumbnailCache& thumbnails, const ThemeManager& themes,
                           const UserDefaults& defaults, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_thumbnails(thumbnails)
    , m_themes(themes)
    , m_defaults(defaults)
{
}

QSize FileIconCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The size ignores the item, so a long name cannot enlarge its tile and has to be cut to fit.
    return QSize(IconGridLayout::tileSize, IconGridLayout::tileSize);
}

QFont FileIconCell::nameFont() const
{
    const ListViewSettings settings(m_defaults);
    const int size = IconGridLayout::nameFontSize(settings.listFontSize());
    if (settings.listFontFamily() != ListViewSettings::systemFontFamily) {
        // A chosen family that yields no font falls through to the application font, just as the
        // system setting does.
        if (const std::optional<QFont> named = ListFonts::namedFont(settings.listFontFamily(), size))
            return *named;
    }
    QFont font = QApplication::font();
    font.setPixelSize(size);
    return font;
}

QPixmap FileIconCell::iconOf(const QModelIndex& index, const QColor& folderTint) const
{
    // The cast is unchecked: the index must come straight from an IconGridModel, not from a proxy
    // model around it.
    const auto* model = static_cast<const IconGridModel*>(index.model());
    const FileItem& item = model->item(index.row());
    if (!item.isDirectory() && !item.isParentDirectoryEntry() && ThumbnailCache::isImageFile(item.path())) {
        // One answer per file is enough, however often the tile is drawn meanwhile.
        ThumbnailCache::Completion completion;
        if (!m_waitingFor.contains(item.path())) {
            m_waitingFor.insert(item.path());
            // The answer may come after this delegate is gone, so the completion holds a guarded
            // pointer, and its own copy of the path. The const_cast is needed because painting is
            // const and emitting the signal is not.
            QPointer<FileIconCell> self(const_cast<FileIconCell*>(this));
            completion = [self, path = item.path()](const std::optional<QPixmap>& picture) {
                if (!self)
                    return;
                // Cleared on failure too, so a later paint may try again. The signal is kept for
                // success, since a repaint prompted by a failure would ask for the same picture
                // again.
                self->m_waitingFor.remove(path);
                if (picture)
                    Q_EMIT self->thumbnailArrived(path);
            };
        }
        const std::optional<QPixmap> thumbnail = m_thumbnails.thumbnail(
            item, QSizeF(iconSide, iconSide), const_cast<FileIconCell*>(this), std::move(completion));
        if (thumbnail) {
            // With the picture in hand nothing is awaited any more; a later paint that finds none
            // can then register a new completion.
            m_waitingFor.remove(item.path());
            return item.isSymlink() ? LinkEmblem::over(*thumbnail) : *thumbnail;
        }
    }
    return ListIcons::icon(item, folderTint).pixmap(iconSide, iconSide);
}

void FileIconCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    const QRect tile = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection can come from the model's own role or from the view's state, and either one is
    // enough.
    const bool selected
        = index.data(IconGridModel::ItemSelectedRole).toBool() || (option.state & QStyle::State_Selected);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme->supportsRetroEffects()
                              ? theme->selectionColor()
                              : systemColor(SystemColor::selectedContentBackground));
        painter->drawRoundedRect(tile, 6, 6);
    }

    const QPixmap icon = iconOf(index, theme->directoryColor());
    // Scales up as well as down and keeps the proportions: a 200 × 100 picture fills the icon's
    // width and half its height. Starting from the device-independent size keeps high-resolution
    // pixmaps in proportion too.
    const QSizeF shown = icon.deviceIndependentSize().scaled(iconSide, iconSide, Qt::KeepAspectRatio);
    const QRectF iconArea(tile.center().x() - iconSide / 2.0, tile.top() + 4, iconSide, iconSide);
    QRectF target(QPointF(), shown);
    target.moveCenter(iconArea.center());
    // The source rectangle counts the pixmap's real pixels, unlike the target, hence icon.rect()
    // and not the size used above.
    painter->drawPixmap(target, icon, QRectF(icon.rect()));

    const QFont font = nameFont();
    // Leaves 4 pixels at the sides, below the icon and at the tile's bottom, so a tile 100 wide
    // gives the name 92.
    const QRectF label(tile.left() + 4, iconArea.bottom() + 4, tile.width() - 8,
                       tile.bottom() - 4 - iconArea.bottom() - 4);
    // Retro themes show no ellipsis; the second line then keeps its full text and the clip below
    // cuts it off.
    const Qt::TextElideMode elide = theme->supportsRetroEffects() ? Qt::ElideNone : Qt::ElideRight;
    const QStringList lines = nameLines(index.data(Qt::DisplayRole).toString(), font, label.width(), elide);
    painter->setFont(font);
    painter->setPen(theme->foregroundColor());
    painter->setClipRect(label);
    // Word wrap is not requested, so the text breaks just at the newline put between the lines,
    // where nameLines() measured it.
    painter->drawText(label, int(Qt::AlignHCenter | Qt::AlignTop), lines.join(QLatin1Char('\n')));
    painter->restore();
}
