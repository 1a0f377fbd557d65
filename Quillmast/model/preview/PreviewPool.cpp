#include "Quillmast/model/preview/PreviewPool.h"

#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

QThreadPool* previewPool()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setObjectName(QStringLiteral("com.quillmast.previews"));
        // One preview is on show at a time; a few more let a late read on a
        // stuck mount not hold back the next file's.
        threads->setMaxThreadCount(4);
        threads->setExpiryTimeout(30000);
        return threads;
    }();
    return pool;
}

void settlePreviewPoolBeforeExit(int code, std::chrono::milliseconds grace)
{
    if (previewPool()->waitForDone(int(grace.count())))
        return;
    std::fflush(nullptr);
    std::_Exit(code);
}
