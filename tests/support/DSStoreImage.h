#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace test {

// Builds the bytes of a ".DS_Store" file by hand: the header, the block
// address table, the directory and the blocks, each block on its own
// 32-byte boundary. Damaged files are built by editing the result.
class DSStoreImage
{
public:
    static QByteArray u32(quint32 value);
    static QByteArray record(const QString& fileName, const char (&structure)[5], const char (&type)[5],
                             const QByteArray& value);
    static QByteArray text(const QString& fileName, const char (&structure)[5], const QString& value);
    static QByteArray leaf(const QList<QByteArray>& records);
    // children[i] holds what sorts before records[i]; rightmost what follows.
    static QByteArray node(const QList<quint32>& children, const QList<QByteArray>& records,
                           quint32 rightmost);

    // Adds a block and gives its number.
    quint32 addBlock(const QByteArray& contents);
    // The record store's header block, naming the root node.
    quint32 addStoreHeader(quint32 root);
    void addDirectoryEntry(const QByteArray& name, quint32 block) { m_directory.append({name, block}); }
    // Address table entries beyond the blocks, each pointing at block 0.
    void padAddresses(int count) { m_extraAddresses = count; }

    QByteArray bytes() const;
    // The file offset of a block's contents in bytes().
    qint64 blockOffset(quint32 block) const;

private:
    QList<QByteArray> m_blocks;
    QList<QPair<QByteArray, quint32>> m_directory;
    int m_extraAddresses = 0;
};

}  // namespace test
