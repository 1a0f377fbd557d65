#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <vector>

class FileItem;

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
    // Appends the key of other's name index.
    void append(const NameSortKeys& other, qsizetype index);
    void reserve(qsizetype count);

    const char* key(qsizetype index) const { return m_bytes.constData() + m_offsets[size_t(index)]; }
    // Negative when name a goes first, zero when the two tie.
    int compare(qsizetype a, qsizetype b) const { return std::strcmp(key(a), key(b)); }

private:
    // Each key with its terminating zero; no key holds another zero.
    QByteArray m_bytes;
    std::vector<qsizetype> m_offsets;
};
