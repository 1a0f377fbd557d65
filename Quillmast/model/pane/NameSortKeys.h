#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

class FileItem;

// The place of each of a folder's names in their order, equal names
// sharing one, so that ranks compare exactly as the names' keys do. Made on
// a worker while the folder's status is read; read only once ready.
struct NameRanks
{
    std::atomic<bool> ready{false};
    // By the entry's index in the order the folder returned its names.
    std::vector<quint32> ofEntry;
};

// The natural-order collation keys of a listing's names, in one buffer:
// they order exactly as naturalCompare() does, as zero-terminated bytes. A
// large sort compares each key a dozen times or more, and a key held on the
// heap of its own cost two cache misses each time. Made on any thread; a
// copy is the buffer's.
class NameSortKeys
{
public:
    NameSortKeys() = default;
    explicit NameSortKeys(const QList<FileItem>& items);

    qsizetype size() const { return qsizetype(m_offsets.size()); }
    void append(const QString& name);
    // Appends the key of other's name index, with its rank when other has one.
    void append(const NameSortKeys& other, qsizetype index);
    // Appends the key of other's name index, the name of entry `entry` that
    // ranks ranks.
    void append(const NameSortKeys& other, qsizetype index, const std::shared_ptr<const NameRanks>& ranks,
                quint32 entry);
    void reserve(qsizetype count);

    const char* key(qsizetype index) const { return m_bytes.constData() + m_offsets[size_t(index)]; }
    // Negative when name a goes first, zero when the two tie.
    int compare(qsizetype a, qsizetype b) const { return std::strcmp(key(a), key(b)); }

    // Whether every key has a rank, all from one folder's ranks, and those
    // are ready: rank() then orders the keys as compare() does.
    bool hasRanks() const;
    quint32 rank(qsizetype index) const { return m_ranks->ofEntry[m_entries[size_t(index)]]; }

private:
    // Whether every key has its entry in m_ranks, ready or not.
    bool everyKeyHasAnEntry() const;
    void appendBytes(const char* key);
    void noteEntry(const std::shared_ptr<const NameRanks>& ranks, quint32 entry);
    void dropRanks();

    // Each key with its terminating zero; no key holds another zero.
    QByteArray m_bytes;
    std::vector<qsizetype> m_offsets;
    // The entry of each key while every key has one from m_ranks.
    std::shared_ptr<const NameRanks> m_ranks;
    std::vector<quint32> m_entries;
    // Set once a key came without a rank: the keys stay unranked.
    bool m_unranked = false;
};
