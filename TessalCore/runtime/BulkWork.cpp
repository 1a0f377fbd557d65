#include "TessalCore/runtime/BulkWork.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Far enough below that a frame takes about nine tenths of a core shared
// with a bulk thread.
constexpr int kNicenessBelow = 10;
constexpr int kLowestPriority = 19;

QThreadPool* bulkPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.quillmast.bulk"));
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

// Linux keeps a nice value per thread. A thread of the pool starts with the
// value of the thread that made it and is lowered once, for good: going back
// up would need a privilege the application does not have.
void lowerThisThread()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    const pid_t thread = ::gettid();
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, id_t(thread));
    if (errno != 0)
        return;
    // Best effort: where the call is refused the work runs all the same.
    ::setpriority(PRIO_PROCESS, id_t(thread), std::min(kLowestPriority, current + kNicenessBelow));
}

}  // namespace

void startBulkWork(std::function<void()> work)
{
    bulkPool()->start([work = std::move(work)] {
        lowerThisThread();
        work();
    });
}

bool waitForBulkWork(std::chrono::milliseconds timeout)
{
    return bulkPool()->waitForDone(int(timeout.count()));
}
