#pragma once

#include "Quillmast/model/terminal/TerminalCell.h"

#include <vector>

// Lines that left the top of the main screen, oldest first, up to a limit.
// The slots are made once and reused, so a full scrollback takes a new line
// without allocating: the line's cells are copied into the oldest slot.
class TerminalScrollback
{
public:
    explicit TerminalScrollback(int limit);

    int size() const { return m_size; }
    // Keeps the line without its trailing blanks.
    void push(const TerminalCell* cells, int count);
    // Moves the newest line into `line`; false when there is none.
    bool pop(std::vector<TerminalCell>& line);
    // 0 is the oldest line.
    const std::vector<TerminalCell>& line(int index) const;

private:
    std::vector<std::vector<TerminalCell>> m_slots;
    int m_first = 0;
    int m_size = 0;
};
