/*
 * Keeps the current process list fresh by running a sampler on a pool thread and storing each
 * result back in the manager. The timer and explicit refreshes share one sampling loop, and
 * m_sampling ensures that only one loop runs at a time. A tick that finds it busy is dropped,
 * whereas an explicit refresh sets m_sampleAgain and makes the loop go round once more. Force
 * quitting checks the process's identity first and ends with such a refresh.
 */
#include "Quillmast/model/processes/ProcessMonitorManager.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/processes/ProcessError.h"
#include "Quillmast/model/processes/ProcessSampler.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <cerrno>
#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

int openPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// 0 or the error number.
int killThrough(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 ? 0 : errno;
}

}  // namespace

const QString ProcessMonitorManager::processListDidUpdate = QStringLiteral("ProcessListDidUpdate");

ProcessMonitorManager& ProcessMonitorManager::shared()
{
    // Allocated once and never deleted, so no destructor runs during program exit.
    static auto* manager = new ProcessMonitorManager;
    return *manager;
}

ProcessMonitorManager::ProcessMonitorManager(SamplerFactory makeSampler, QObject* parent)
    : QObject(parent)
    , m_makeSampler(makeSampler ? std::move(makeSampler) : SamplerFactory([] { return std::make_unique<ProcessSampler>(); }))
    , m_sampler(m_makeSampler())
{
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (!m_sampling)
            sampleAndStore();
    });
}

ProcessMonitorManager::~ProcessMonitorManager() = default;

void ProcessMonitorManager::startMonitoring(double refreshIntervalSeconds)
{
    if (m_isMonitoring)
        return;
    m_isMonitoring = true;
    // The task is not awaited. If a sample from before a stop is still out, this only asks for
    // another, which the running loop takes with the new sampler.
    refreshProcesses();
    // The interval is cut to whole milliseconds, so 0.0004 s would become 0. The lower bound of 1
    // keeps the timer from firing on every pass of the event loop.
    m_refreshTimer.start(std::max(1, int(refreshIntervalSeconds * 1000)));
}

void ProcessMonitorManager::stopMonitoring()
{
    m_isMonitoring = false;
    m_refreshTimer.stop();
    // A sample still out finishes with the old sampler; the next one starts afresh.
    m_sampler = m_makeSampler();
}

QCoro::Task<> ProcessMonitorManager::refreshProcesses()
{
    // Returns without waiting for the follow-up sample, so a caller that awaits this may resume
    // before the new list is stored. Several requests during one sample lead to a single extra
    // round.
    if (m_sampling) {
        m_sampleAgain = true;
        co_return;
    }
    auto sampling = sampleAndStore();
    co_await sampling;
}

QCoro::Task<> ProcessMonitorManager::sampleAndStore()
{
    QPointer<ProcessMonitorManager> self(this);
    m_sampling = true;
    do {
        m_sampleAgain = false;
        // The lambda holds its own shared pointer, so a sampler replaced by stopMonitoring() lives
        // until its sample ends. Reading m_sampler anew in each round picks up the replacement.
        auto sampling = onIoPool([sampler = m_sampler] { return sampler->sample(); });
        QList<ProcessItem> processes = co_await sampling;
        if (!self)
            co_return;
        m_processes = std::move(processes);
        NotificationCenter::defaultCenter().post(processListDidUpdate);
        Q_EMIT listStored();
    } while (m_sampleAgain && self);
    if (self)
        m_sampling = false;
}

QCoro::Task<> ProcessMonitorManager::forceKillProcess(ProcessItem confirmed)
{
    QPointer<ProcessMonitorManager> self(this);
    // The pidfd has to be opened before the start time is read. In the opposite order the pid
    // could pass to another process between the check and the opening.
    const int pidfd = openPidfd(confirmed.pid);
    if (pidfd < 0)
        throw ProcessError::killFailed(confirmed.pid, errno);
    // The pidfd pins the process that has the pid now; it is the confirmed
    // one only if it started when the sample said.
    int failure = 0;
    // This may run while a sample is out on the pool, because startTimeOf() reads the stat file
    // and leaves the sampler's caches alone.
    const std::optional<quint64> started = m_sampler->startTimeOf(confirmed.pid);
    if (!started || *started != confirmed.startTime)
        failure = ESRCH;
    else
        failure = killThrough(pidfd);
    ::close(pidfd);
    if (failure != 0)
        throw ProcessError::killFailed(confirmed.pid, failure);
    auto waiting = timerPause(std::chrono::milliseconds(500));
    co_await waiting;
    // The manager may have been destroyed during the pause, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    auto refreshing = refreshProcesses();
    co_await refreshing;
}
