/*
 * Scans the text line by line, remembers whether the latest heading ending in a colon was the
 * wanted one, and stops at the first matching row.
 */
#include "TessalCore/archive/SevenZipCodecs.h"

#include <QByteArrayList>

namespace SevenZipCodecs {

bool readsRar(const QByteArray& output)
{
    bool inCodecs = false;
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.endsWith(':')) {
            inCodecs = trimmed == "Codecs:";
            continue;
        }
        if (!inCodecs)
            continue;
        const QByteArrayList words = trimmed.simplified().split(' ');
        // The codec's name is the row's last word; a row of one word is passed over.
        if (words.size() > 1 && words.last().startsWith("Rar"))
            return true;
    }
    return false;
}

}  // namespace SevenZipCodecs
