#pragma once

#include <QtGlobal>

#include <cstring>
#include <vector>

// A fast way through a folder's name keys when they are compared often. The
// names often share a long start ("IMG_2024", "file-"), and so do their
// keys: each key keeps the eight bytes after the start all share as one
// number, and most comparisons end there without touching the keys. The
// keys are zero-terminated and hold no other zero.
class NameKeyWindows
{
public:
    // keyAt(i) is key i, for i below count; it must outlive the windows.
    template <typename KeyAt>
    NameKeyWindows(qsizetype count, const KeyAt& keyAt)
        : m_start(commonStart(count, keyAt))
    {
        m_windows.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            m_windows.push_back(windowOf(keyAt(i) + m_start));
    }

    // As strcmp() of keys a and b answers, in sign.
    template <typename KeyAt> int compare(qsizetype a, qsizetype b, const KeyAt& keyAt) const
    {
        const quint64 x = m_windows[size_t(a)];
        const quint64 y = m_windows[size_t(b)];
        if (x != y)
            return x < y ? -1 : 1;
        return std::strcmp(keyAt(a) + m_start, keyAt(b) + m_start);
    }

private:
    // Never past a key's end: the start stops at the first zero.
    template <typename KeyAt> static qsizetype commonStart(qsizetype count, const KeyAt& keyAt)
    {
        if (count == 0)
            return 0;
        const char* first = keyAt(0);
        qsizetype start = qsizetype(std::strlen(first));
        for (qsizetype i = 1; i < count && start > 0; ++i) {
            const char* key = keyAt(i);
            qsizetype same = 0;
            while (same < start && key[same] == first[same])
                ++same;
            start = same;
        }
        return start;
    }

    // Big-endian, zeros past the key's end: numbers order as the bytes do.
    static quint64 windowOf(const char* bytes)
    {
        quint64 window = 0;
        bool ended = false;
        for (int i = 0; i < 8; ++i) {
            ended = ended || bytes[i] == '\0';
            window = (window << 8) | (ended ? 0 : quint8(bytes[i]));
        }
        return window;
    }

    qsizetype m_start;
    std::vector<quint64> m_windows;
};
