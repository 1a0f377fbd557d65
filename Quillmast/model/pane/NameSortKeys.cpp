#include "Quillmast/model/pane/NameSortKeys.h"

#include "TessalCore/core/FileItem.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>

namespace {

// The collator naturalCompare() uses, opened on ICU itself so that a key
// can be written straight into the buffer: the same locale (a fixed one
// under C or POSIX), digits by value, case ignored, which for ICU is the
// secondary strength.
class ThreadCollator
{
public:
    ThreadCollator()
        : m_collator(open(UCOL_ON))
        , m_asciiCollator(open(UCOL_OFF))
    {
    }
    ~ThreadCollator()
    {
        ucol_close(m_collator);
        ucol_close(m_asciiCollator);
    }
    ThreadCollator(const ThreadCollator&) = delete;
    ThreadCollator& operator=(const ThreadCollator&) = delete;

    // Writes the key of text at the end of bytes, its zero included.
    void appendKey(const QString& text, QByteArray& bytes) const
    {
        // ASCII text is already in the form normalization makes, and ICU
        // gives it the same key without checking every character again.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        UCollator* const collator = ascii ? m_asciiCollator : m_collator;
        const qsizetype start = bytes.size();
        qsizetype room = 16 + text.size() * 3;
        for (;;) {
            bytes.resize(start + room);
            const int32_t size = ucol_getSortKey(
                collator, reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()),
                reinterpret_cast<uint8_t*>(bytes.data() + start), int32_t(room));
            if (size <= 0) {
                // ICU could not collate the text: it ties with the empty name.
                bytes.resize(start);
                bytes.append('\0');
                return;
            }
            if (size <= room) {
                bytes.resize(start + size);
                return;
            }
            room = size;
        }
    }

private:
    static UCollator* open(UColAttributeValue normalization)
    {
        QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(
            locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1().constData(), &status);
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, normalization, &status);
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        return collator;
    }

    UCollator* const m_collator;
    // The same collator without normalization, for ASCII text only.
    UCollator* const m_asciiCollator;
};

// A collator is not thread-safe: one per thread.
const ThreadCollator& threadCollator()
{
    thread_local const ThreadCollator collator;
    return collator;
}

}  // namespace

NameSortKeys::NameSortKeys(const QList<FileItem>& items)
{
    reserve(items.size());
    for (const FileItem& item : items)
        append(item.name());
}

void NameSortKeys::reserve(qsizetype count)
{
    m_offsets.reserve(size_t(count));
    if (!m_unranked)
        m_entries.reserve(size_t(count));
    // Most names' keys are a little longer than the names.
    m_bytes.reserve(count * 32);
}

void NameSortKeys::append(const QString& name)
{
    const qsizetype offset = m_bytes.size();
    threadCollator().appendKey(name, m_bytes);
    m_offsets.push_back(offset);
    dropRanks();
}

void NameSortKeys::append(const NameSortKeys& other, qsizetype index)
{
    appendBytes(other.key(index));
    if (other.everyKeyHasAnEntry())
        noteEntry(other.m_ranks, other.m_entries[size_t(index)]);
    else
        dropRanks();
}

void NameSortKeys::append(const NameSortKeys& other, qsizetype index,
                          const std::shared_ptr<const NameRanks>& ranks, quint32 entry)
{
    appendBytes(other.key(index));
    noteEntry(ranks, entry);
}

bool NameSortKeys::hasRanks() const
{
    return everyKeyHasAnEntry() && m_ranks->ready.load(std::memory_order_acquire);
}

bool NameSortKeys::everyKeyHasAnEntry() const
{
    return m_ranks && m_entries.size() == m_offsets.size();
}

void NameSortKeys::appendBytes(const char* key)
{
    m_offsets.push_back(m_bytes.size());
    m_bytes.append(key, qsizetype(std::strlen(key)) + 1);
}

void NameSortKeys::noteEntry(const std::shared_ptr<const NameRanks>& ranks, quint32 entry)
{
    if (m_unranked)
        return;
    if (!m_ranks)
        m_ranks = ranks;
    if (m_ranks != ranks || m_entries.size() + 1 != m_offsets.size()) {
        dropRanks();
        return;
    }
    m_entries.push_back(entry);
}

void NameSortKeys::dropRanks()
{
    m_unranked = true;
    m_ranks.reset();
    m_entries = {};
}
