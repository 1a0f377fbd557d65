/*
 * Interns type names: numberOf() gives each distinct text a number under a lock, and nameOf()
 * turns the number back into its text without one. Names sit in fixed-size chunks that are not
 * moved or freed while the table lives, so a returned reference stays valid as more names arrive.
 * A small cache per thread answers repeated names before the lock is reached.
 */
#include "TessalCore/core/FileItemTypeTable.h"

#include <QHash>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr int kChunkBits = 8;
constexpr int kChunkSize = 1 << kChunkBits;
// Rounded up: (65535 + 255) / 256 gives 256 chunks.
constexpr int kChunkCount = (FileItemTypeTable::overflow + kChunkSize - 1) / kChunkSize;
// A listing asks for the same few names over and over; each thread keeps its
// last answers and takes the lock only for another name.
constexpr int kRecentCount = 4;

class Table
{
public:
    quint16 numberOf(const QString& name)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_numbers.constFind(name);
        if (found != m_numbers.cend())
            return *found;
        if (m_nextNumber == FileItemTypeTable::overflow)
            return FileItemTypeTable::overflow;
        const quint16 number = m_nextNumber++;
        // The high bits choose the chunk and the low 8 bits the slot: number 300 is slot 44 of
        // chunk 1.
        std::unique_ptr<QString[]>& chunk = m_owned[number >> kChunkBits];
        if (!chunk) {
            chunk = std::make_unique<QString[]>(kChunkSize);
            // The release store pairs with the acquire load in nameOf(), so a reader that sees the
            // pointer sees constructed strings.
            m_chunks[number >> kChunkBits].store(chunk.get(), std::memory_order_release);
        }
        // Written before the number is handed out, so any reader of the
        // number sees the name.
        chunk[number & (kChunkSize - 1)] = name;
        m_numbers.insert(name, number);
        return number;
    }

    const QString& nameOf(quint16 number) const
    {
        return m_chunks[number >> kChunkBits].load(std::memory_order_acquire)[number & (kChunkSize - 1)];
    }

private:
    std::mutex m_mutex;
    QHash<QString, quint16> m_numbers;
    quint16 m_nextNumber = FileItemTypeTable::none + 1;
    std::array<std::unique_ptr<QString[]>, kChunkCount> m_owned;
    std::array<std::atomic<QString*>, kChunkCount> m_chunks{};
};

Table& table()
{
    static Table shared;
    return shared;
}

struct Recent
{
    QString name;
    quint16 number = FileItemTypeTable::none;
};

}  // namespace

quint16 FileItemTypeTable::numberOf(const QString& name)
{
    thread_local std::array<Recent, kRecentCount> recent;
    thread_local int nextSlot = 0;
    for (const Recent& entry : recent) {
        // The test for none skips slots not filled yet, which would otherwise match an empty name.
        if (entry.number != none && entry.name == name)
            return entry.number;
    }
    const quint16 number = table().numberOf(name);
    if (number != overflow) {
        recent[nextSlot] = {name, number};
        nextSlot = (nextSlot + 1) % kRecentCount;
    }
    return number;
}

const QString& FileItemTypeTable::nameOf(quint16 number)
{
    return table().nameOf(number);
}
