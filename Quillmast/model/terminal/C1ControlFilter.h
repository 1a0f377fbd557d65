#pragma once

#include <QByteArrayView>

#include <functional>

// libvterm 0.1 prints a C1 control sent as UTF-8 (U+0080 to U+009F) as a
// character one column wide to the left: each moves the cursor back, past
// the first column when there are enough of them. A UTF-8 terminal shows
// nothing for them and does not act on them, so output passes this filter on
// its way to libvterm and loses them, wherever its pieces are cut.
class C1ControlFilter
{
public:
    // Hands the bytes to pass on to write, in order, as runs of the bytes
    // themselves.
    void filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write);

private:
    // The last bytes ended in the first byte of such a pair.
    bool m_leadHeld = false;
};
