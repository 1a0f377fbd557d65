#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>
#include <vector>

// Decodes one binary property list ("bplist00"). Each object is decoded once
// and shared by every reference to it, so a list that refers to the same
// object many times costs no more than its size; a reference cycle, nesting
// deeper than a sane limit or any offset outside its region reads as nothing.
class BinaryPropertyListReader
{
public:
    explicit BinaryPropertyListReader(const QByteArray& bytes, bool acceptsReferences = false);

    static bool looksLikeBinary(const QByteArray& bytes);

    // The root object as PropertyList::read describes it; with references
    // accepted, as PropertyList::readArchive does.
    std::optional<QVariant> read();

private:
    enum class State : char { unread, reading, done };

    bool readTrailer();
    std::optional<QVariant> object(quint64 index, int depth);
    std::optional<QVariant> decodeAt(quint64 offset, int depth);
    std::optional<QVariant> scalar(quint8 marker, quint64 position) const;
    std::optional<QVariant> array(quint64 position, quint64 count, int depth);
    std::optional<QVariant> dictionary(quint64 position, quint64 count, int depth);
    std::optional<quint64> count(quint8 marker, quint64& position) const;
    // Whether [position, position + length) lies inside the object region.
    bool fits(quint64 position, quint64 length) const;
    quint64 bigEndian(quint64 position, int width) const;

    const QByteArray& m_bytes;
    bool m_acceptsReferences;
    int m_offsetWidth = 0;
    int m_referenceWidth = 0;
    quint64 m_objectCount = 0;
    quint64 m_rootIndex = 0;
    quint64 m_offsetTable = 0;
    std::vector<State> m_states;
    std::vector<QVariant> m_objects;
};
