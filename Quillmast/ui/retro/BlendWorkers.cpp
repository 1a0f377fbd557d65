#include "Quillmast/ui/retro/BlendWorkers.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// Beyond four parts a frame's blend waits on memory, not on arithmetic.
constexpr int kMostParts = 4;

class Workers : public QThreadPool
{
public:
    Workers() { setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 0, kMostParts - 1)); }
};

QThreadPool& workers()
{
    static Workers pool;
    return pool;
}

}  // namespace

namespace BlendWorkers {

int parts()
{
    return workers().maxThreadCount() + 1;
}

void run(int count, const std::function<void(int index)>& part)
{
    QSemaphore done;
    for (int index = 1; index < count; ++index) {
        workers().start([&part, &done, index] {
            part(index);
            done.release();
        });
    }
    part(0);
    done.acquire(count - 1);
}

}  // namespace BlendWorkers
