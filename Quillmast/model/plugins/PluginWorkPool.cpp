#include "Quillmast/model/plugins/PluginWorkPool.h"

#include <QThreadPool>

namespace PluginWorkPool {

// Never destroyed: a command may still be waiting on a worker at exit.
QThreadPool& pool()
{
    static QThreadPool* made = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(128);
        return threads;
    }();
    return *made;
}

bool waitForDone(int milliseconds)
{
    return pool().waitForDone(milliseconds);
}

}  // namespace PluginWorkPool
