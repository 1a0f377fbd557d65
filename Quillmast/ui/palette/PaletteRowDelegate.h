#pragma once

#include <QStyledItemDelegate>

class ThemeManager;

// A palette row: the icon, the title over a dimmer subtitle, and the key
// that runs the entry at the right, in the theme's font and colours.
class PaletteRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int subtitleRole = Qt::UserRole + 1;
    static constexpr int shortcutRole = Qt::UserRole + 2;

    PaletteRowDelegate(ThemeManager& themes, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ThemeManager& m_themes;
};
