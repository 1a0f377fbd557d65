/*
 * Runs a folder scan on the I/O pool and passes on its outcome unless it was cancelled meanwhile.
 * Each scan shares its own flag with the worker, so the flag outlives this object if need be.
 */
#include "Quillmast/model/diskusage/DiskUsageAnalysis.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/diskusage/DiskUsageTargets.h"
#include "TessalCore/trash/MountTable.h"

#include <QMetaObject>
#include <QPointer>

DiskUsageAnalysis::~DiskUsageAnalysis()
{
    cancel();
}

void DiskUsageAnalysis::start(const QString& path)
{
    cancel();
    // A new flag, not the old one reset: clearing that would revive the scan just cancelled.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    m_scanning = true;
    scan(path, m_cancelled);
}

void DiskUsageAnalysis::cancel()
{
    if (m_cancelled)
        *m_cancelled = true;
    m_scanning = false;
}

QCoro::Task<> DiskUsageAnalysis::scan(QString path, std::shared_ptr<std::atomic_bool> cancelled)
{
    QPointer<DiskUsageAnalysis> self(this);
    auto scanning = onIoPool([self, path, cancelled] {
        const bool oneFileSystem = DiskUsageTargets::staysOnFileSystem(MountTable::current(), path);
        DiskUsageScan walk(path, oneFileSystem, *cancelled, [self, cancelled](quint64 walked) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, cancelled, walked] {
                    // A queued call can arrive after a cancel, so the flag is checked again on
                    // delivery.
                    if (self && !*cancelled)
                        Q_EMIT self->progressed(walked);
                },
                Qt::QueuedConnection);
        });
        return walk.run();
    });
    const std::optional<DiskUsageScan::Result> result = co_await scanning;
    // Leave before touching m_scanning, which may by now belong to a newer scan.
    if (!self || *cancelled)
        co_return;
    // Cleared before the signals, so a slot sees isScanning() false and may start another scan.
    m_scanning = false;
    if (result)
        Q_EMIT finished(*result);
    else
        Q_EMIT failed();
}
