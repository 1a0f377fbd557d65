/*
 * Stores a screen as a ring of rows of equal length, with row numbers mapped to storage through
 * m_top. Cell access, fills and copies go through that mapping, whereas adding or removing rows
 * first calls unwind, since erase and insert work on storage positions. fill and scrollRows clip
 * their row ranges; moveRect, removeRows and insertRow take the caller's indexes as given.
 */
#include "Quillmast/model/terminal/TerminalScreenBuffer.h"

#include <algorithm>
#include <cstring>

TerminalScreenBuffer::TerminalScreenBuffer(int rows, int columns)
    : m_rows(size_t(rows), std::vector<TerminalCell>(size_t(columns)))
    , m_columns(columns)
{
}

bool TerminalScreenBuffer::isBlankRow(int row) const
{
    const std::vector<TerminalCell>& cells = line(row);
    return std::all_of(cells.begin(), cells.end(), [](const TerminalCell& cell) { return cell.isBlank(); });
}

void TerminalScreenBuffer::fill(int fromRow, int toRow, int fromColumn, int toColumn, const TerminalCell& blank)
{
    fromRow = std::max(0, fromRow);
    toRow = std::min(rows(), toRow);
    fromColumn = std::max(0, fromColumn);
    toColumn = std::min(m_columns, toColumn);
    for (int row = fromRow; row < toRow; ++row) {
        TerminalCell* cells = line(row).data();
        // A toColumn below fromColumn becomes an empty range; std::fill would otherwise run past
        // its end.
        std::fill(cells + fromColumn, cells + std::max(fromColumn, toColumn), blank);
    }
}

void TerminalScreenBuffer::scrollRows(int top, int bottom, int count, const TerminalCell& blank)
{
    top = std::max(0, top);
    bottom = std::min(rows(), bottom);
    const int height = bottom - top;
    if (height <= 0 || count == 0)
        return;
    // No row of the region survives such a shift, and the branches below need the count to be
    // smaller than the height.
    if (std::abs(count) >= height) {
        fill(top, bottom, 0, m_columns, blank);
        return;
    }
    if (height == rows()) {
        // Adding height keeps the result from going negative: with 24 rows, m_top 0 and count -1
        // it is 23, so the old last row becomes row 0 and is blanked below.
        m_top = (m_top + count % height + height) % height;
    } else if (count > 0) {
        // Going down, each swap lifts one row and pushes the outgoing one along: rows A B C D with
        // count 1 become B C D A, and the fill then clears A.
        for (int row = top; row < bottom - count; ++row)
            std::swap(line(row), line(row + count));
    } else {
        // The count is negative, so row + count lies above; going up from the bottom turns A B C D
        // with count -1 into D A B C.
        for (int row = bottom - 1; row >= top - count; --row)
            std::swap(line(row), line(row + count));
    }
    if (count > 0)
        fill(bottom - count, bottom, 0, m_columns, blank);
    else
        fill(top, top - count, 0, m_columns, blank);
}

void TerminalScreenBuffer::moveRect(int destinationRow, int destinationColumn, int sourceRow, int sourceColumn,
                                    int rows, int columns)
{
    const auto copyRow = [&](int offset) {
        TerminalCell* to = line(destinationRow + offset).data() + destinationColumn;
        const TerminalCell* from = line(sourceRow + offset).data() + sourceColumn;
        std::memmove(static_cast<void*>(to), from, size_t(columns) * sizeof(TerminalCell));
    };
    // The row order makes sure an overlapping source row is read before it is overwritten; memmove
    // covers overlap within a row.
    if (destinationRow <= sourceRow) {
        for (int offset = 0; offset < rows; ++offset)
            copyRow(offset);
    } else {
        for (int offset = rows - 1; offset >= 0; --offset)
            copyRow(offset);
    }
}

void TerminalScreenBuffer::unwind()
{
    std::rotate(m_rows.begin(), m_rows.begin() + m_top, m_rows.end());
    m_top = 0;
}

void TerminalScreenBuffer::removeRows(int first, int count)
{
    unwind();
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
}

void TerminalScreenBuffer::insertRow(int at, std::vector<TerminalCell> cells)
{
    // Pads with default cells or cuts, so every row keeps m_columns cells.
    cells.resize(size_t(m_columns));
    unwind();
    m_rows.insert(m_rows.begin() + at, std::move(cells));
}

void TerminalScreenBuffer::setColumns(int columns)
{
    m_columns = columns;
    for (std::vector<TerminalCell>& cells : m_rows)
        cells.resize(size_t(columns));
}
