#pragma once

#include <QTableView>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QMimeData;
class RightButtonSelection;
class ThemeManager;

// The list of a pane in list mode. It keeps no file state: its model holds
// the rows as last drawn, and it paints each row's background, selection and
// cursor from the current theme before the cells are painted over them. Qt's
// own selection is off, so the pane's highlight is the only one.
//
// A left press first tells the pane that it was clicked, so the main window
// can make it the active pane; the press itself goes to the pane as a row
// click. A plain press inside a selection of several rows waits for the
// release, so the selection survives until the click is complete.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    // Posted with the clicked pane's model as object.
    static inline const QString paneDidReceiveClick = QStringLiteral("Quillmast.PaneDidReceiveClick");
    // The cursor row's outline in a theme without retro effects.
    static QColor plainCursorColor(bool isActivePane);

    explicit FileTableView(const ThemeManager& themes, QWidget* parent = nullptr);

    // The opacity rows, cells and the header are painted with: below 1 for
    // the dimmed inactive pane.
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_contentOpacity; }

    // Run on every left press, before the table handles it.
    void setClickAnnouncer(std::function<void()> announce) { m_announceClick = std::move(announce); }
    // Whether the row belongs to a selection of several rows, as the pane
    // holds it now.
    void setMultiRowSelectionTest(std::function<bool(int row)> test)
    {
        m_inMultiRowSelection = std::move(test);
    }

    // Run when a left press on a row moves past the drag distance: what the
    // drag to another pane or application carries, null for no drag.
    void setDragSource(std::function<QMimeData*()> source) { m_dragSource = std::move(source); }
    // What a drag starting now would carry; null for none. The caller owns it.
    QMimeData* dragData() const { return m_dragSource ? m_dragSource() : nullptr; }

    // Frames the folder row that a hovering drag would go into; -1 for none.
    void setDropRow(int row);
    int dropRow() const { return m_dropRow; }

    // Select All is the pane's own command, never Qt's.
    void selectAll() override { }

    // Paints the selection with the right button while enabled answers
    // true; a right press with Super (the Control key of other desktops)
    // always goes to the context menu.
    void setRightButtonSelection(RightButtonSelection* selection, std::function<bool()> enabled);
    // How long a still right press waits before the context menu takes it.
    void setRightButtonHoldDelay(std::chrono::milliseconds delay) { m_holdTimer.setInterval(delay); }

Q_SIGNALS:
    // The right button changed the selection or the cursor.
    void rightButtonSelectionChanged();
    // A left press on row (-1 for none); time is the event's, in ms.
    void rowClicked(int row, Qt::KeyboardModifiers modifiers, quint64 time);
    // The release of a plain press inside a selection of several rows.
    void plainRowClicked(int row, quint64 time);
    void rowDoubleClicked(int row, quint64 time);
    // The mouse's back (fourth) or forward (fifth) button.
    void historyButtonPressed(bool back);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void paintRowBackgrounds(const QRect& area);
    bool startRightButtonSelection(QMouseEvent* event);
    void rightButtonHeld();

    const ThemeManager& m_themes;
    std::function<void()> m_announceClick;
    std::function<bool(int row)> m_inMultiRowSelection;
    std::function<QMimeData*()> m_dragSource;
    // Where a left press on a row was, until a release or a drag.
    std::optional<QPoint> m_pressPoint;
    double m_contentOpacity = 1;
    int m_pendingPlainRow = -1;
    int m_dropRow = -1;
    RightButtonSelection* m_rightSelection = nullptr;
    std::function<bool()> m_rightSelectionEnabled;
    QTimer m_holdTimer;
    QPoint m_rightPressPoint;
};
