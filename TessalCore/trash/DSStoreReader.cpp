/*
 * Walks the tree of blocks inside a ".DS_Store" buffer and collects its "ptbL" and "ptbN" strings
 * by file name. Parser::run checks the header, locates the block address table, finds the store's
 * root block through the directory and hands it to walk, which passes each record to readRecord.
 * The address table must be set up and checked before a block number can be resolved. Damage met
 * in a node ends that node but keeps what was gathered before it.
 */
#include "TessalCore/trash/DSStoreReader.h"

#include <QSet>

#include <optional>

namespace {

constexpr qint64 kMinimumLength = 37;
constexpr quint32 kMagic = 0x42756431;  // "Bud1"
constexpr quint32 kMaxAddresses = 999'999;
constexpr quint32 kMaxDirectoryEntries = 999;
constexpr quint32 kMaxRecordsPerNode = 99'999;
constexpr quint32 kMaxNameUnits = 4095;
constexpr quint32 kMaxTextUnits = 65'535;
constexpr int kMaxDepth = 32;
constexpr quint32 kOffsetMask = 0xFFFFFFE0;
// A record takes at least its name length, code, type and a one-byte value.
constexpr qint64 kSmallestRecord = 13;

// Packs four characters in the big-endian order u32 reads, so a code in the file compares as a
// plain number and can be a case label: "bool" gives 0x626F6F6C. The quint8 casts stop a negative
// char from spreading its sign bits over the others.
constexpr quint32 code(const char (&text)[5])
{
    return quint32(quint8(text[0])) << 24 | quint32(quint8(text[1])) << 16 | quint32(quint8(text[2])) << 8
        | quint32(quint8(text[3]));
}

class Parser
{
public:
    explicit Parser(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_length(bytes.size())
        // Nodes of a sound file never share bytes, so it holds no more
        // records than fit in it; nodes that overlap on purpose could make
        // the walk read the same bytes over and over without this budget.
        , m_recordBudget(m_length / kSmallestRecord + 1)
    {
    }

    QHash<QString, DSStorePutBack> run()
    {
        if (m_length < kMinimumLength || u32(0) != 1u || u32(4) != kMagic)
            return {};
        const auto allocator = u32(8);
        if (!allocator)
            return {};
        // Stored offsets count from byte 4.
        const qint64 info = qint64(*allocator) + 4;
        const auto count = u32(info);
        if (!count || *count > kMaxAddresses)
            return {};
        m_addressCount = *count;
        m_addresses = info + 8;
        // The whole table has to lie inside the buffer, since blockStart dereferences its u32
        // result unchecked and relies on this and on block being below m_addressCount.
        if (m_length < m_addresses + 4 * qint64(m_addressCount))
            return {};
        const auto storeBlock = directoryBlock();
        if (!storeBlock || *storeBlock >= m_addressCount)
            return {};
        const auto root = u32(blockStart(*storeBlock));
        if (!root)
            return {};
        walk(*root, 0);
        // A name that got just a "ptbN", or a "ptbL" that was not text, has no folder to go back
        // to.
        m_records.removeIf([](const auto& entry) { return !entry.value().parent; });
        return m_records;
    }

private:
    std::optional<quint32> u32(qint64 at) const
    {
        if (at < 0 || at + 4 > m_length)
            return std::nullopt;
        const auto* data = reinterpret_cast<const uchar*>(m_bytes.constData()) + at;
        return quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | quint32(data[3]);
    }

    // Where block n's contents begin; the address's low bits give its size.
    qint64 blockStart(quint32 block) const
    {
        // Clearing the low five bits leaves the offset: an address of 0x200B masks to 0x2000, and
        // the block begins at 0x2004.
        return qint64(*u32(m_addresses + 4 * qint64(block)) & kOffsetMask) + 4;
    }

    // The block of the record store: the last "DSDB" entry of the directory.
    std::optional<quint32> directoryBlock() const
    {
        // The address table fills whole 1024-byte pages.
        const qint64 table = (4 * qint64(m_addressCount) + 1020) / 1024 * 1024;
        // The directory follows the table's pages. Addresses are 4 bytes, so adding 1020 is enough
        // to round up: 256 of them take 1024 bytes, 257 take 2048.
        qint64 position = m_addresses + table;
        const auto entries = u32(position);
        if (!entries || *entries > kMaxDirectoryEntries)
            return std::nullopt;
        position += 4;
        std::optional<quint32> found;
        for (quint32 i = 0; i < *entries; ++i) {
            if (position >= m_length)
                return std::nullopt;
            const qint64 nameLength = quint8(m_bytes.at(position));
            const qint64 end = position + 1 + nameLength;
            // Covers the name and the 4-byte block number after it, so neither sliced nor u32(end)
            // runs past the buffer.
            if (m_length < end + 4)
                return std::nullopt;
            if (QByteArrayView(m_bytes).sliced(position + 1, nameLength) == "DSDB")
                found = u32(end);
            position = end + 4;
        }
        return found;
    }

    std::optional<QString> utf16(qint64 start, qint64 count) const
    {
        if (count < 0 || start < 0 || start + 2 * count > m_length)
            return std::nullopt;
        QString text(count, Qt::Uninitialized);
        const auto* data = reinterpret_cast<const uchar*>(m_bytes.constData()) + start;
        for (qint64 i = 0; i < count; ++i)
            text[i] = QChar(char16_t(data[2 * i] << 8 | data[2 * i + 1]));
        return text;
    }

    // Goes through a node in order: the child before a record by recursion, the rightmost child by
    // another round of the loop. Both ways down count toward kMaxDepth. m_visited is shared by the
    // whole walk, so a block reached twice, as in a cycle, is skipped.
    void walk(quint32 block, int depth)
    {
        while (depth < kMaxDepth && m_recordBudget > 0) {
            if (block >= m_addressCount || m_visited.contains(block))
                return;
            const qint64 start = blockStart(block);
            const auto rightmost = u32(start);
            const auto records = u32(start + 4);
            if (!rightmost || !records || *records > kMaxRecordsPerNode)
                return;
            m_visited.insert(block);
            qint64 position = start + 8;
            for (quint32 i = 0; i < *records; ++i) {
                // A rightmost child of 0 marks a leaf, whose records carry no child number in
                // front of them.
                if (*rightmost != 0) {
                    const auto child = u32(position);
                    if (!child)
                        return;
                    walk(*child, depth + 1);
                    position += 4;
                }
                // The budget is shared by all nodes: a 130-byte buffer allows 130 / 13 + 1 = 11
                // records in total.
                if (m_recordBudget-- <= 0)
                    return;
                const auto next = readRecord(position);
                if (!next)
                    return;
                position = *next;
            }
            if (*rightmost == 0)
                return;
            // The rightmost child holds the records after this node's last.
            block = *rightmost;
            ++depth;
        }
    }

    // The position after the record, or nothing when it cannot be read.
    std::optional<qint64> readRecord(qint64 at)
    {
        const auto nameUnits = u32(at);
        if (!nameUnits || *nameUnits > kMaxNameUnits)
            return std::nullopt;
        const auto name = utf16(at + 4, *nameUnits);
        if (!name)
            return std::nullopt;
        // With a 5-unit name at 100, the code is at 114, the type at 118 and the value at 122; a
        // "ustr" of 3 units then ends at 132.
        const qint64 codeAt = at + 4 + 2 * qint64(*nameUnits);
        const auto structure = u32(codeAt);
        const auto type = u32(codeAt + 4);
        if (!structure || !type)
            return std::nullopt;
        const qint64 value = codeAt + 8;
        std::optional<QString> text;
        qint64 end = 0;
        switch (*type) {
        case code("bool"): end = value + 1; break;
        case code("long"):
        case code("shor"):
        case code("type"): end = value + 4; break;
        case code("comp"):
        case code("dutc"): end = value + 8; break;
        case code("blob"): {
            const auto size = u32(value);
            if (!size)
                return std::nullopt;
            end = value + 4 + *size;
            break;
        }
        case code("ustr"): {
            const auto units = u32(value);
            if (!units || *units > kMaxTextUnits)
                return std::nullopt;
            text = utf16(value + 4, *units);
            if (!text)
                return std::nullopt;
            end = value + 4 + 2 * qint64(*units);
            break;
        }
        // Without a known type the length of the value is unknown, so the next record cannot be
        // located.
        default: return std::nullopt;
        }
        // Other structure codes are just stepped over. A later record for the same name and code
        // overwrites the earlier one, and a value that is not "ustr" leaves the field unset.
        if (*structure == code("ptbL"))
            m_records[*name].parent = text;
        else if (*structure == code("ptbN"))
            m_records[*name].name = text;
        return end;
    }

    const QByteArray& m_bytes;
    const qint64 m_length;
    qint64 m_recordBudget;
    // Where the block address table begins.
    qint64 m_addresses = 0;
    quint32 m_addressCount = 0;
    QSet<quint32> m_visited;
    QHash<QString, DSStorePutBack> m_records;
};

}  // namespace

QHash<QString, DSStorePutBack> DSStoreReader::putBackRecords(const QByteArray& bytes)
{
    return Parser(bytes).run();
}
