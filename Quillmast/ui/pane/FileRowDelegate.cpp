/*
 * Paints one list cell at a time: paint() gathers theme, fonts, rectangle and selection into a
 * CellPaint and picks the helper for the item and column. The cells of a pass share one Pass,
 * which currentPass() builds for the first cell after beginPass() and again when the theme or the
 * DOS resolution changes. The helpers choose colour and elision, and their texts go through
 * drawText() to the pass's CellTextLines, so equal texts are laid out once. Clip and opacity are
 * set in paint() and undone by its final restore.
 */
#include "Quillmast/ui/pane/FileRowDelegate.h"

#include "Quillmast/ui/theme/ColorCodes.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/columns/ListCellText.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/panecommands/FolderSizeColumn.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/pane/ListPaintFonts.h"
#include "Quillmast/ui/pane/TagDots.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// What every cell of one row is painted with.
struct CellPaint
{
    // The references point into the delegate's current pass, so a CellPaint must not outlive the
    // paint() call that made it or a rebuild of the pass.
    const Theme& theme;
    const ListPaintFonts& fonts;
    CellTextLines& lines;
    // Already narrowed by kCellPadding on both sides.
    QRectF rect;
    bool isSelected;
    bool isActivePane;
};

bool isDosResolution(const Theme& theme)
{
    return theme.supportsRetroEffects() && ThemeManager::dosResolutionActive();
}

// Retro rows take the theme's highlighted text colour; other themes white
// text on the active pane's selection, whose fill is the strong accent.
QColor onSelection(const CellPaint& cell, const QColor& color)
{
    if (!cell.isSelected)
        return color;
    if (cell.theme.supportsRetroEffects())
        return cell.theme.selectedTextColor();
    return cell.isActivePane ? QColor(Qt::white) : color;
}

bool isMonospaced(FileColumn column)
{
    switch (column) {
    case FileColumn::size:
    case FileColumn::date:
    case FileColumn::dateAdded:
    case FileColumn::dateCreated:
    case FileColumn::dateLastOpened:
    case FileColumn::permissions: return true;
    default: return false;
    }
}

void drawText(QPainter& painter, const CellPaint& cell, const QRectF& rect, const QString& text,
              const QFont& font, const QColor& color, Qt::Alignment alignment, Qt::TextElideMode elide)
{
    // Set before drawing because CellTextLines takes the font from the painter, both to look up a
    // finished layout and to elide.
    painter.setFont(font);
    painter.setPen(color);
    cell.lines.draw(painter, rect, text, alignment, elide);
}

void paintText(QPainter& painter, const CellPaint& cell, const QString& text, FileColumn column)
{
    QColor color = cell.theme.foregroundColor();
    if (isDosResolution(cell.theme))
        color = cell.isSelected ? cell.theme.selectedTextColor() : color;
    else
        color = onSelection(cell, color);
    drawText(painter, cell, cell.rect, text, cell.fonts.text(isMonospaced(column)), color, Qt::AlignLeft,
             Qt::ElideRight);
}

void paintIcon(QPainter& painter, const CellPaint& cell, const FileItem& item)
{
    const double side = cell.theme.iconSize().width() > 0 ? cell.theme.iconSize().width() : 16;
    QRectF square(0, 0, side, side);
    square.moveCenter(cell.rect.center());
    // Aligning grows the square to whole pixels: one from 2.5 to 18.5 is painted from 2 to 19, 17
    // pixels wide.
    ListIcons::icon(item, cell.theme.directoryColor()).paint(&painter, square.toAlignedRect());
}

void paintMarker(QPainter& painter, const CellPaint& cell, const FileItem& item)
{
    const std::optional<QString> marker
        = item.isDirectory() ? cell.theme.directoryMarker() : cell.theme.fileMarker();
    if (!marker)
        return;
    const QColor color
        = item.isDirectory() ? cell.theme.directoryMarkerColor() : cell.theme.fileMarkerColor();
    drawText(painter, cell, cell.rect, *marker, cell.fonts.marker(), color, Qt::AlignHCenter, Qt::ElideNone);
}

void paintGit(QPainter& painter, const CellPaint& cell, std::optional<GitStatus> status)
{
    if (!status)
        return;
    QColor color = FileRowDelegate::gitColor(*status, cell.theme);
    // Unlike names, which go through onSelection(), a selected Git letter keeps its own hue in
    // retro themes; elsewhere it turns white on the active pane's selection.
    if (cell.isSelected && cell.isActivePane && !cell.theme.supportsRetroEffects())
        color = Qt::white;
    drawText(painter, cell, cell.rect, ListCellText::gitText(status), cell.fonts.git(), color,
             Qt::AlignHCenter, Qt::ElideNone);
}

void paintName(QPainter& painter, const CellPaint& cell, const FileItem& item,
               std::optional<GitStatus> status, const QColor& typeColor)
{
    // A Git status outranks the colour of the file type, and the selection outranks both.
    const QColor color
        = onSelection(cell, status ? FileRowDelegate::gitColor(*status, cell.theme) : typeColor);
    const QFont& font = cell.fonts.list();
    // Eliding in the middle keeps a file's extension in sight. Retro names get no ellipsis and are
    // clipped at the edge instead.
    const Qt::TextElideMode elide = cell.theme.supportsRetroEffects() ? Qt::ElideNone : Qt::ElideMiddle;
    const QStringList tags = item.tags().value_or(QStringList());
    if (tags.isEmpty()) {
        drawText(painter, cell, cell.rect, ListCellText::displayName(item), font, color, Qt::AlignLeft,
                 elide);
        return;
    }
    // The name gives way before the dots do.
    const QList<QColor> dots = TagDots::colors(tags);
    const double dotsWidth = TagDots::width(dots.size());
    QRectF nameRect = cell.rect;
    // A cell 120 wide with dots 20 wide leaves 96 for the name. In a cell 18 wide the difference
    // would be -6, so it is held at 0.
    nameRect.setWidth(std::max(0.0, cell.rect.width() - dotsWidth - 4));
    // Elided here and not in drawText(), because the width of the shortened name decides where the
    // dots start. It is then drawn with ElideNone so that it is not shortened twice.
    const QString shown
        = QFontMetricsF(font).elidedText(ListCellText::displayName(item), elide, nameRect.width());
    drawText(painter, cell, nameRect, shown, font, color, Qt::AlignLeft, Qt::ElideNone);
    const double dotsLeft = nameRect.left() + QFontMetricsF(font).horizontalAdvance(shown) + 4;
    const bool highlighted = cell.isSelected && cell.isActivePane;
    TagDots::paint(painter, QRectF(dotsLeft, cell.rect.top(), dotsWidth, cell.rect.height()), dots,
                   highlighted ? cell.theme.selectionColor() : cell.theme.backgroundColor());
}

void paintSizeBar(QPainter& painter, const CellPaint& cell, double fraction)
{
    QColor color = cell.theme.directoryColor();
    color.setAlphaF(0.45f);
    // The bar is 3 high and ends 1 above the cell's bottom: with the bottom at 20 it runs from 16
    // to 19. A fraction of 0.25 in a cell 80 wide gives 20.
    const QRectF bar(cell.rect.left(), cell.rect.bottom() - 1 - 3, cell.rect.width() * fraction, 3);
    // Keeps the brush, pen and antialiasing from reaching the size text, which is painted next
    // with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(bar, 1, 1);
    painter.restore();
}

void paintGroupHeader(QPainter& painter, const CellPaint& cell, const FileItem& item)
{
    // Comes on top of the cell padding of 3, so the title starts 9 from the cell's edge.
    const QRectF area = cell.rect.adjusted(6, 0, -6, 0);
    QFont titleFont = cell.fonts.list();
    titleFont.setBold(true);
    const QString title = DisplayName::shown(item.groupTitle().value_or(QString()));
    // Shortened before drawing, since the count follows the shown title: a title 60 wide in an
    // area of 200 puts the count at 68.
    const QString shown = QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, area.width());
    drawText(painter, cell, area, shown, titleFont, cell.theme.foregroundColor(), Qt::AlignLeft,
             Qt::ElideNone);
    QColor countColor = cell.theme.foregroundColor();
    // Scales the theme's own alpha instead of replacing it: 0.5 becomes 0.3.
    countColor.setAlphaF(countColor.alphaF() * 0.6f);
    const QRectF countRect = area.adjusted(QFontMetricsF(titleFont).horizontalAdvance(shown) + 8, 0, 0, 0);
    // A header item carries its count in size(), so it is printed as a plain number and not as a
    // file size.
    drawText(painter, cell, countRect, QString::number(item.size()), cell.fonts.listSmaller(), countColor,
             Qt::AlignLeft, Qt::ElideRight);
}

}  // namespace

// Only references are kept, so pane state, sizes, themes and defaults must outlive the delegate.
FileRowDelegate::FileRowDelegate(const PaneRowState& pane, FolderSizeColumn& sizes,
                                 const ThemeManager& themes, const UserDefaults& defaults, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_pane(pane)
    , m_sizes(sizes)
    , m_themes(themes)
    , m_defaults(defaults)
{
}

// The signal hues are the desktop's; on a theme's own dark blue or black
// they move towards white until they read.
QColor FileRowDelegate::gitColor(GitStatus status, const Theme& theme)
{
    QColor hue = systemColor(SystemColor::label);
    switch (status) {
    case GitStatus::modified: hue = systemColor(SystemColor::systemBlue); break;
    case GitStatus::added: hue = systemColor(SystemColor::systemGreen); break;
    case GitStatus::deleted: hue = systemColor(SystemColor::systemRed); break;
    case GitStatus::untracked: hue = systemColor(SystemColor::systemOrange); break;
    case GitStatus::conflicted: hue = systemColor(SystemColor::systemPurple); break;
    }
    return ColorCodes::readable(hue, theme.backgroundColor(), 4.5);
}

void FileRowDelegate::beginPass()
{
    m_pass.reset();
}

FileRowDelegate::Pass& FileRowDelegate::currentPass() const
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    // Themes are compared by pointer; the pass holds a share of its theme, so that address cannot
    // be reused by another one meanwhile. The list settings are not compared: a change to them
    // shows only after beginPass().
    if (!m_pass || m_pass->theme != theme || m_pass->dosResolution != ThemeManager::dosResolutionActive())
        m_pass.emplace(Pass{theme,
                            ListPaintFonts(*theme, ListViewSettings(m_defaults)),
                            ThemeManager::dosResolutionActive(),
                            {}});
    return *m_pass;
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // The cast fails for a proxy model, whose cells would stay unpainted. An index past the last
    // row is skipped before item() is asked for it.
    const auto* model = qobject_cast<const FileTableModel*>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const FileItem& item = model->item(index.row());
    const FileColumn column = model->column(index.column());
    Pass& pass = currentPass();
    const Theme* theme = pass.theme.get();
    // The selection comes from the model's role, not from the option's state, so it matches the
    // rows the model last announced.
    const CellPaint cell{*theme,
                         pass.fonts,
                         pass.lines,
                         QRectF(option.rect).adjusted(kCellPadding, 0, -kCellPadding, 0),
                         index.data(FileTableModel::SelectedRole).toBool(),
                         model->isActivePane()};

    painter->save();
    // Clips to the full cell, padding included; CellTextLines only narrows this clip.
    painter->setClipRect(option.rect);
    if (const auto* table = qobject_cast<const FileTableView*>(option.widget))
        painter->setOpacity(table->contentOpacity());
    // The order matters: a group header is tested before any column, and the icon and name columns
    // before the parent entry, which leaves its other cells empty.
    if (item.isGroupHeader()) {
        paintGroupHeader(*painter, cell, item);
    } else if (column == FileColumn::icon) {
        if (theme->showsFileIcons())
            paintIcon(*painter, cell, item);
        else
            paintMarker(*painter, cell, item);
    } else if (column == FileColumn::name) {
        paintName(*painter, cell, item, m_pane.gitStatus(item), m_themes.color(item));
    } else if (item.isParentDirectoryEntry()) {
        // The parent row shows only its icon and name.
    } else if (column == FileColumn::git) {
        paintGit(*painter, cell, m_pane.gitStatus(item));
    } else {
        // The bar goes first so that the size text lies on top of it.
        if (column == FileColumn::size) {
            if (const std::optional<double> fraction = m_sizes.barFraction(item))
                paintSizeBar(*painter, cell, *fraction);
        }
        paintText(*painter, cell, index.data(Qt::DisplayRole).toString(), column);
    }
    painter->restore();
}
