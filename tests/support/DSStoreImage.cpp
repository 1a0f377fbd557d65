/*
 * Lays out a file image from blocks collected in memory, with numbers and UTF-16 text stored high
 * byte first. The static functions build contents, addBlock numbers them from 0 in the order
 * added, and bytes() writes everything out. blockOffset supplies both the table's addresses and
 * the padding before each block, so its sums must match what bytes() writes. Directory entries and
 * extra addresses can move the blocks, so ask for offsets after adding them.
 */
#include "tests/support/DSStoreImage.h"

namespace test {

namespace {

// Five four-byte fields and 16 zero bytes, as bytes() writes them: 5 * 4 + 16 = 36.
constexpr qint64 kHeaderEnd = 36;

QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        bytes.append(char(unit.unicode() >> 8));
        bytes.append(char(unit.unicode() & 0xFF));
    }
    return bytes;
}

// Rounds up to a multiple of 32: 32 stays 32, 33 becomes 64. The low five bits end up clear,
// leaving room for the size in the address table.
qint64 aligned(qint64 offset)
{
    return (offset + 31) / 32 * 32;
}

}  // namespace

QByteArray DSStoreImage::u32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// The array size of 5 admits only four-character codes; their closing NUL isn't written.
QByteArray DSStoreImage::record(const QString& fileName, const char (&structure)[5], const char (&type)[5],
                                const QByteArray& value)
{
    return u32(quint32(fileName.size())) + utf16(fileName) + QByteArray(structure, 4) + QByteArray(type, 4)
        + value;
}

QByteArray DSStoreImage::text(const QString& fileName, const char (&structure)[5], const QString& value)
{
    // The length counts UTF-16 units, not bytes: "ab" is stored as 2 and then four bytes.
    return record(fileName, structure, "ustr", u32(quint32(value.size())) + utf16(value));
}

QByteArray DSStoreImage::leaf(const QList<QByteArray>& records)
{
    return node({}, records, 0);
}

QByteArray DSStoreImage::node(const QList<quint32>& children, const QList<QByteArray>& records,
                              quint32 rightmost)
{
    QByteArray bytes = u32(rightmost) + u32(quint32(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        // A rightmost of 0 marks a leaf, which has no child numbers.
        if (rightmost != 0)
            bytes += u32(children.value(i));
        bytes += records.at(i);
    }
    return bytes;
}

quint32 DSStoreImage::addBlock(const QByteArray& contents)
{
    m_blocks.append(contents);
    return quint32(m_blocks.size() - 1);
}

quint32 DSStoreImage::addStoreHeader(quint32 root)
{
    return addBlock(u32(root) + QByteArray(16, '\0'));
}

qint64 DSStoreImage::blockOffset(quint32 block) const
{
    const qint64 addresses = m_blocks.size() + m_extraAddresses;
    // The table fills whole 1024-byte steps of 256 entries: 256 addresses take 1024 bytes, 257
    // take 2048. With one block and no directory entries this gives 36 + 8 + 1024 + 4 = 1072,
    // which the alignment below moves to 1092.
    qint64 offset = kHeaderEnd + 8 + (4 * addresses + 1020) / 1024 * 1024 + 4;
    for (const auto& entry : m_directory)
        offset += 1 + entry.first.size() + 4;
    // Offsets are stored from byte 4 and must be multiples of 32 from there.
    offset = aligned(offset - 4) + 4;
    for (quint32 i = 0; i < block; ++i)
        offset = aligned(offset - 4 + m_blocks.at(int(i)).size()) + 4;
    return offset;
}

QByteArray DSStoreImage::bytes() const
{
    // Stored offsets count from byte 4, so 32 here means file byte 36.
    const quint32 info = quint32(kHeaderEnd - 4);
    QByteArray file = u32(1) + QByteArray("Bud1") + u32(info) + u32(2048) + u32(info) + QByteArray(16, '\0');
    const int addressCount = int(m_blocks.size()) + m_extraAddresses;
    file += u32(quint32(addressCount)) + u32(0);
    QByteArray table;
    for (int i = 0; i < addressCount; ++i) {
        const quint32 block = i < m_blocks.size() ? quint32(i) : 0;
        // The low five bits carry the block's size as a power of two.
        table += u32(quint32(blockOffset(block) - 4) | 5);
    }
    table.resize((4 * addressCount + 1020) / 1024 * 1024, '\0');
    file += table + u32(quint32(m_directory.size()));
    for (const auto& entry : m_directory)
        file += char(entry.first.size()) + entry.first + u32(entry.second);
    for (int i = 0; i < m_blocks.size(); ++i) {
        // Zeros fill the gap up to the block's boundary; nothing is added after the last block.
        file.resize(blockOffset(quint32(i)), '\0');
        file += m_blocks.at(i);
    }
    return file;
}

}  // namespace test
