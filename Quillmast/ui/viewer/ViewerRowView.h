#pragma once

#include "Quillmast/model/viewer/ViewerRows.h"

#include <QAbstractScrollArea>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Draws the viewer's rows, only those in view, in the monospaced system font:
// text with its colours or a hex dump. Rows come from a ViewerRows source
// that may still be reading them; the view draws once they came. Text is
// selected with the mouse across any number of rows and copied whole with
// Ctrl+C; the arrows, Page Up and Down, Ctrl+Home and Ctrl+End scroll.
class ViewerRowView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ViewerRowView(QWidget* parent = nullptr);
    ~ViewerRowView() override;

    // The rows shown, none for an empty view.
    void setRows(std::shared_ptr<ViewerRows> rows);
    const std::shared_ptr<ViewerRows>& rows() const { return m_rows; }
    // A plain text shown instead of the rows (a decoding failure).
    void setMessage(const QString& message);
    const QString& message() const { return m_message; }

    // The anchor of the top row and the rows drawn last.
    qint64 topAnchor() const { return m_top; }
    const QList<ViewerRow>& shownRows() const { return m_shown; }
    int visibleRowCount() const;

    void scrollToAnchor(qint64 anchor);
    void scrollToStart();
    void scrollToEnd();
    // Shows the hit near the top and marks it; the selection stays.
    void showHit(const ViewerHit& hit);
    const std::optional<ViewerHit>& hit() const { return m_hit; }

    void setSelection(ViewerPosition from, ViewerPosition to);
    bool hasSelection() const
    {
        return m_selectionStart && m_selectionEnd && *m_selectionStart != *m_selectionEnd;
    }
    // Copies the selection to the clipboard; the rows are read off the GUI thread.
    void copySelection();

Q_SIGNALS:
    // The rows of the view were drawn (tests wait for it).
    void rowsShown();
    void copied(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void paintRow(QPainter& painter, const ViewerRow& row, int y);
    void paintSelection(QPainter& painter, const ViewerRow& row, int y);
    // Columns are drawn at one fixed advance, the monospaced digit's.
    int charWidth() const;
    int columnX(qsizetype column) const;
    std::optional<ViewerPosition> positionAt(const QPoint& point) const;
    // Moves the top by rows (negative: up); pages still read retry on change.
    void moveBy(int rows);
    void setTop(qint64 anchor);
    void updateScrollBars();
    qint64 scrollScale() const;
    void retryPending();
    QCoro::Task<> copy(std::shared_ptr<ViewerRows> rows, ViewerPosition from, ViewerPosition to);

    std::shared_ptr<ViewerRows> m_rows;
    QString m_message;
    qint64 m_top = 0;
    QList<ViewerRow> m_shown;
    qint64 m_widest = 0;
    std::optional<ViewerHit> m_hit;
    std::optional<ViewerPosition> m_selectionStart;
    std::optional<ViewerPosition> m_selectionEnd;
    // A move that waits for pages: rows to go, or the end.
    int m_pendingMove = 0;
    bool m_pendingEnd = false;
    bool m_settingScrollBar = false;
};
