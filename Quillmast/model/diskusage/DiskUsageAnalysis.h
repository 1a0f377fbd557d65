#pragma once

#include "Quillmast/model/diskusage/DiskUsageScan.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

// The analyzer's scans: one at a time on the I/O pool, each cancelled when
// the next starts or the window closes, so a late result never shows.
// Results, progress and failures arrive on the GUI thread.
class DiskUsageAnalysis : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DiskUsageAnalysis() override;

    // Cancels the running scan and starts one of path.
    void start(const QString& path);
    void cancel();
    bool isScanning() const { return m_scanning; }

Q_SIGNALS:
    void progressed(quint64 walked);
    void finished(const DiskUsageScan::Result& result);
    void failed();

private:
    QCoro::Task<> scan(QString path, std::shared_ptr<std::atomic_bool> cancelled);

    std::shared_ptr<std::atomic_bool> m_cancelled;
    bool m_scanning = false;
};
