/*
 * Keeps a bounded history in a ring of slots: m_first is the oldest slot and m_size the number in
 * use, so line i sits at (m_first + i) modulo the capacity. push and pop both work at the newest
 * end.
 */
#include "Quillmast/model/terminal/TerminalScrollback.h"

#include <algorithm>

// At least one slot exists, so the modulo by the slot count never divides by zero.
TerminalScrollback::TerminalScrollback(int limit) : m_slots(size_t(std::max(1, limit)))
{
}

void TerminalScrollback::push(const TerminalCell* cells, int count)
{
    while (count > 0 && cells[count - 1].isBlank())
        --count;
    const int capacity = int(m_slots.size());
    std::vector<TerminalCell>* slot;
    if (m_size < capacity) {
        slot = &m_slots[size_t((m_first + m_size) % capacity)];
        ++m_size;
    } else {
        // When full, the oldest slot is overwritten and becomes the newest as m_first steps on.
        slot = &m_slots[size_t(m_first)];
        m_first = (m_first + 1) % capacity;
    }
    // Slots grow in steps, so lines of varying length rarely reallocate.
    constexpr int step = 64;
    // A line of 80 cells reserves (80 + 63) / 64 * 64 = 128.
    if (int(slot->capacity()) < count)
        slot->reserve(size_t((count + step - 1) / step * step));
    slot->assign(cells, cells + count);
}

bool TerminalScrollback::pop(std::vector<TerminalCell>& line)
{
    if (m_size == 0)
        return false;
    --m_size;
    std::vector<TerminalCell>& slot = m_slots[size_t((m_first + m_size) % int(m_slots.size()))];
    line.assign(slot.begin(), slot.end());
    slot.clear();
    return true;
}

const std::vector<TerminalCell>& TerminalScrollback::line(int index) const
{
    return m_slots[size_t((m_first + index) % int(m_slots.size()))];
}
