/*
 * Keeps one mount manager for the whole process behind a mutex. shared() hands out a counted
 * reference and configure() swaps in another, while a dummy that throws stands in from the start,
 * so callers need no check for a manager not yet installed.
 */
#include "TessalCore/mount/MountManagerBridge.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/mount/MountManagerProtocol.h"

#include <QMutex>

namespace {

// What answers before the application has installed its manager.
class DummyMountManager : public MountManagerProtocol
{
public:
    QString mountSMB(const QString&, const QString&, const QString&, const std::optional<QString>&,
                     const std::optional<QString>&, bool, bool, const std::optional<QString>&,
                     const std::optional<QString>&) override
    {
        throw TessalError::providerNotAvailable();
    }
    QString mountAFP(const QString&, const QString&, const QString&, const std::optional<QString>&) override
    {
        throw TessalError::providerNotAvailable();
    }
    QString mountNFS(const QString&, const QString&, std::optional<int>, bool, bool, bool, const QString&,
                     std::optional<int>, std::optional<int>, const std::optional<QString>&) override
    {
        throw TessalError::providerNotAvailable();
    }
    void unmount(const QString&) override { throw TessalError::providerNotAvailable(); }
};

struct Holder
{
    QMutex mutex;
    std::shared_ptr<MountManagerProtocol> manager = std::make_shared<DummyMountManager>();
};

Holder& holder()
{
    // A local static is built once on first use, even when several threads arrive together.
    static Holder instance;
    return instance;
}

}  // namespace

std::shared_ptr<MountManagerProtocol> MountManagerBridge::shared()
{
    QMutexLocker lock(&holder().mutex);
    return holder().manager;
}

void MountManagerBridge::configure(std::shared_ptr<MountManagerProtocol> manager)
{
    // Declared before the lock so that it is destroyed after the unlock: the old manager's
    // destructor may then call shared() without blocking on the mutex.
    std::shared_ptr<MountManagerProtocol> previous;
    QMutexLocker lock(&holder().mutex);
    previous = std::exchange(holder().manager, std::move(manager));
}
