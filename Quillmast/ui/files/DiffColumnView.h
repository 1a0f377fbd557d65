#pragma once

#include "Quillmast/model/diff/DiffLine.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class QPlainTextEdit;

// One side of the visual diff: its cells as text lines, one per row, with
// the line numbers in a gutter beside them that scrolls with the text, and
// each row coloured by its type. Long lines scroll, never wrap.
class DiffColumnView : public QWidget
{
    Q_OBJECT

public:
    explicit DiffColumnView(QWidget* parent = nullptr);

    void setLines(QList<DiffLine> lines);
    const QList<DiffLine>& lines() const { return m_lines; }

    // The closed range of rows the selection covers; none without one. A
    // selection that ends just after a line ending does not take in the next row.
    std::optional<std::pair<int, int>> selectedRows() const;
    void clearSelection();
    // Scrolls so that the row stands in the middle, where the text allows.
    void centreOnRow(int row);
    // The other column follows this one's scrolling.
    void syncScrollPosition(DiffColumnView& other);

    QPlainTextEdit* textView() const { return m_text; }
    QPlainTextEdit* gutterView() const { return m_gutter; }

private:
    QPlainTextEdit* m_gutter;
    QPlainTextEdit* m_text;
    QList<DiffLine> m_lines;
};
