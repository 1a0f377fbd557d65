#pragma once

#include "Quillmast/model/processes/ProcessItem.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>

class ProcessSampler;

// The model behind the process viewer: the last sample of every process,
// refreshed on a repeating timer while monitoring. Samples are read on the
// I/O pool and stored on the GUI thread, each announced by the notification
// "ProcessListDidUpdate"; a tick while a sample is out is skipped. GUI thread only.
class ProcessMonitorManager : public QObject
{
    Q_OBJECT

public:
    static const QString processListDidUpdate;

    static ProcessMonitorManager& shared();

    using SamplerFactory = std::function<std::unique_ptr<ProcessSampler>()>;
    explicit ProcessMonitorManager(SamplerFactory makeSampler = {}, QObject* parent = nullptr);
    ~ProcessMonitorManager() override;

    const QList<ProcessItem>& processes() const { return m_processes; }
    bool isMonitoring() const { return m_isMonitoring; }
    int refreshIntervalMs() const { return m_refreshTimer.interval(); }

    // Does nothing while monitoring; else samples at once and then every interval.
    void startMonitoring(double refreshIntervalSeconds);
    // Stops the timer and forgets the CPU history; the last list stays.
    void stopMonitoring();
    // A new sample, stored and announced; one asked for while a sample is
    // out follows that sample.
    QCoro::Task<> refreshProcesses();
    // Sends SIGKILL to the confirmed process through a pidfd, so a pid reused
    // since the sample is never signalled: a changed start time fails as a
    // vanished process. Refreshes half a second later; throws ProcessError.
    QCoro::Task<> forceKillProcess(ProcessItem confirmed);

Q_SIGNALS:
    void listStored();

private:
    QCoro::Task<> sampleAndStore();

    SamplerFactory m_makeSampler;
    std::shared_ptr<ProcessSampler> m_sampler;
    QList<ProcessItem> m_processes;
    QTimer m_refreshTimer;
    bool m_isMonitoring = false;
    bool m_sampling = false;
    bool m_sampleAgain = false;
};
