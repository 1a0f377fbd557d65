#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class ListViewSettings;
class Theme;

// The marker drawn over a whole pane: the active pane's border of plain
// themes, or the single or double line frame of the framed retro themes.
// Mouse events pass through it to the views below.
class PaneBorderView : public QWidget
{
    Q_OBJECT

public:
    explicit PaneBorderView(QWidget* parent = nullptr);

    // The margin the framed retro themes keep free for their frame lines.
    static int frameInset(const Theme& theme);

    // Marks the pane as active or not by the theme: framed themes draw the
    // frame, dimmed while the pane is inactive or the focus is elsewhere;
    // the others draw the active pane's border alone, in the chosen colour
    // or the accent, faint while the focus is elsewhere. In admin mode the
    // active pane's border or frame is orange.
    void showActivity(bool active, bool focusElsewhere, const Theme& theme, const ListViewSettings& settings,
                      bool adminModeOn = false);

    // A border of width along the edges; width 0 draws none.
    void setBorder(double width, const QColor& color);
    double borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }

    // The retro frame; no colour draws no frame.
    void setFrame(std::optional<QColor> color, int lineCount);
    std::optional<QColor> frameColor() const { return m_frameColor; }
    int lineCount() const { return m_lineCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_borderWidth = 0;
    QColor m_borderColor;
    std::optional<QColor> m_frameColor;
    int m_lineCount = 2;
};
