#pragma once

#include "Quillmast/model/terminal/TerminalCell.h"

#include <cstddef>
#include <vector>

// The cells of one screen, the main or the alternate one, held row by row
// in a ring. Scrolling the whole screen turns the ring and a scroll region
// swaps rows, never their cells, so a line feed at the bottom costs the same
// at any width.
class TerminalScreenBuffer
{
public:
    TerminalScreenBuffer(int rows, int columns);

    int rows() const { return int(m_rows.size()); }
    int columns() const { return m_columns; }
    TerminalCell& cell(int row, int column) { return line(row)[size_t(column)]; }
    const TerminalCell& cell(int row, int column) const { return line(row)[size_t(column)]; }
    const TerminalCell* row(int row) const { return line(row).data(); }
    bool isBlankRow(int row) const;

    // Fills columns [fromColumn, toColumn) of rows [fromRow, toRow).
    void fill(int fromRow, int toRow, int fromColumn, int toColumn, const TerminalCell& blank);
    // Moves rows [top, bottom) up by `count` (down when negative); the rows
    // that come in are filled with `blank`.
    void scrollRows(int top, int bottom, int count, const TerminalCell& blank);
    // Copies the cells of one rectangle onto another of the same size.
    void moveRect(int destinationRow, int destinationColumn, int sourceRow, int sourceColumn, int rows, int columns);

    // Rows taken off or put on at the top or bottom, for resizing.
    void removeRows(int first, int count);
    void insertRow(int at, std::vector<TerminalCell> cells);
    void setColumns(int columns);

private:
    std::vector<TerminalCell>& line(int row) { return m_rows[physical(row)]; }
    const std::vector<TerminalCell>& line(int row) const { return m_rows[physical(row)]; }
    size_t physical(int row) const
    {
        const int index = row + m_top;
        return size_t(index >= int(m_rows.size()) ? index - int(m_rows.size()) : index);
    }
    // Puts the top row first again, for changes to the number of rows.
    void unwind();

    std::vector<std::vector<TerminalCell>> m_rows;
    int m_columns;
    // Where row 0 is in m_rows.
    int m_top = 0;
};
