/*
 * Drops two-byte C1 controls from a byte stream and passes on the runs between them. A lead byte
 * at the end of a call is held back until the next call shows what follows it.
 */
#include "Quillmast/model/terminal/C1ControlFilter.h"

namespace {

// U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F.
constexpr char kLead = '\xc2';

bool endsControl(char byte)
{
    return quint8(byte) >= 0x80 && quint8(byte) <= 0x9f;
}

}  // namespace

void C1ControlFilter::filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write)
{
    // front() needs a byte; a held lead stays held.
    if (bytes.isEmpty())
        return;
    const auto pass = [&write](QByteArrayView run) {
        if (!run.isEmpty())
            write(run);
    };
    qsizetype start = 0;
    // After "a" and 0xC2, a next call starting with 0x85 drops both bytes, while 0xA9 has the lead
    // written first.
    if (m_leadHeld) {
        m_leadHeld = false;
        if (endsControl(bytes.front()))
            start = 1;
        else
            write(QByteArrayView(&kLead, 1));
    }
    for (qsizetype lead = bytes.indexOf(kLead, start); lead >= 0; lead = bytes.indexOf(kLead, lead + 1)) {
        if (lead + 1 == bytes.size()) {
            pass(bytes.sliced(start, lead - start));
            m_leadHeld = true;
            return;
        }
        if (endsControl(bytes[lead + 1])) {
            pass(bytes.sliced(start, lead - start));
            start = lead + 2;
        }
    }
    pass(bytes.sliced(start));
}
