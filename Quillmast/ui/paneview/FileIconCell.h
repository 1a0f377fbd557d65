#pragma once

#include <QSet>
#include <QStyledItemDelegate>

class ThemeManager;
class ThumbnailCache;
class UserDefaults;

// Draws one tile of the icon grid: a 48-pixel icon, or the picture's
// thumbnail once it is made, with the name below on at most two lines. A
// row the pane has selected is highlighted whatever the grid's own
// selection says. A thumbnail that arrives redraws only the tiles that
// still show its file.
class FileIconCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int iconSide = 48;

    FileIconCell(ThumbnailCache& thumbnails, const ThemeManager& themes, const UserDefaults& defaults,
                 QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tile font: the list's family, two below its size, at least 9.
    QFont nameFont() const;

Q_SIGNALS:
    // The thumbnail of path arrived; the tiles showing it need drawing.
    void thumbnailArrived(const QString& path);

private:
    QPixmap iconOf(const QModelIndex& index, const QColor& folderTint) const;

    ThumbnailCache& m_thumbnails;
    const ThemeManager& m_themes;
    const UserDefaults& m_defaults;
    // The files whose thumbnail this cell waits for.
    mutable QSet<QString> m_waitingFor;
};
