#pragma once

#include <QTableView>

#include <functional>

class ThemeManager;

// The list of a pane in list mode. It keeps no file state: its model holds
// the rows as last drawn, and it paints each row's background, selection and
// cursor from the current theme before the cells are painted over them.
// A left press first tells the pane that it was clicked, so the main window
// can make it the active pane, and then does what it always does.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    // Posted with the clicked pane's model as object.
    static inline const QString paneDidReceiveClick = QStringLiteral("Quillmast.PaneDidReceiveClick");

    explicit FileTableView(const ThemeManager& themes, QWidget* parent = nullptr);

    // The opacity rows, cells and the header are painted with: below 1 for
    // the dimmed inactive pane.
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_contentOpacity; }

    // Run on every left press, before the table handles it.
    void setClickAnnouncer(std::function<void()> announce) { m_announceClick = std::move(announce); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintRowBackgrounds(const QRect& area);

    const ThemeManager& m_themes;
    std::function<void()> m_announceClick;
    double m_contentOpacity = 1;
};
