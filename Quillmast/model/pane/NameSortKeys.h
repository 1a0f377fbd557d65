#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <vector>

class FileItem;

// The natural-order collation keys of a listing's names, in one buffer:
// they order exactly as naturalCompare() does, and comparing two is a look
// at two neighbouring numbers and, only when those tie, a byte compare in
// that buffer. A large sort compares each key a dozen times or more, and a
// key held on the heap of its own cost a cache miss each time. Made on any
// thread; a copy is the buffer's.
class NameSortKeys
{
public:
    NameSortKeys() = default;
    explicit NameSortKeys(const QList<FileItem>& items);

    qsizetype size() const { return qsizetype(m_offsets.size()); }
    void append(const QString& name);
    // Appends the key of other's name index.
    void append(const NameSortKeys& other, qsizetype index);
    void reserve(qsizetype count);

    // Negative when name a goes first, zero when the two tie.
    int compare(qsizetype a, qsizetype b) const
    {
        if (m_prefixes[size_t(a)] != m_prefixes[size_t(b)])
            return m_prefixes[size_t(a)] < m_prefixes[size_t(b)] ? -1 : 1;
        return std::strcmp(m_bytes.constData() + m_offsets[size_t(a)],
                           m_bytes.constData() + m_offsets[size_t(b)]);
    }

private:
    // Each key with its terminating zero; no key holds another zero.
    QByteArray m_bytes;
    std::vector<qsizetype> m_offsets;
    // The first eight bytes of each key as one number, so that most
    // comparisons end without touching the buffer.
    std::vector<quint64> m_prefixes;
};
