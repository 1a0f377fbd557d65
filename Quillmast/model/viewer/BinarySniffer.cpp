/*
 * Classifies a sample in one pass that ends early at the first NUL.
 */
#include "Quillmast/model/viewer/BinarySniffer.h"

bool BinarySniffer::isBinary(QByteArrayView head)
{
    const qsizetype examined = std::min(sampleSize, head.size());
    // Empty input counts as text, which also keeps the division below from dividing by zero.
    if (examined == 0)
        return false;
    qsizetype controls = 0;
    for (qsizetype i = 0; i < examined; ++i) {
        const auto byte = quint8(head[i]);
        if (byte == 0)
            return true;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            ++controls;
    }
    // Exactly a tenth, such as 100 in 1000, is still text.
    return double(controls) / double(examined) > 0.1;
}
