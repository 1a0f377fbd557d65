#pragma once

#include <QHeaderView>
#include <QStyleOptionHeader>

class ThemeManager;

// The column header of a pane's list. A theme with header colours paints it
// in them (titles in the header font, kept readable on the background, no
// sort arrow), filling the space right of the last column too; any other
// theme gets the style's own header.
class ThemedTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit ThemedTableHeaderView(const ThemeManager& themes, QWidget* parent = nullptr);

    // The opacity of the whole header: the list's, when it is dimmed.
    void setContentOpacity(double opacity);

    // The arrow the style draws on the section: up for ascending.
    QStyleOptionHeader::SortIndicator sortArrow(int logicalIndex) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const ThemeManager& m_themes;
    double m_contentOpacity = 1;
};
