/*
 * Tests process sampling, the parsers under it and the monitor that refreshes the list and kills
 * processes. One group writes a fake proc tree and passes explicit times to the sampler, so CPU
 * shares can be computed exactly. The other group forks children that burn CPU and compares the
 * sampler with the kernel's own counters, allowing for machine load. CPU usage needs two samples
 * from the same sampler, so those tests sample, change or wait, then sample again. The monitor
 * tests take an item from a refresh before they try to kill it.
 */
#include "Quillmast/model/processes/LaunchedAppId.h"
#include "Quillmast/model/processes/ProcessError.h"
#include "Quillmast/model/processes/ProcessMonitorManager.h"
#include "Quillmast/model/processes/ProcessSampler.h"
#include "Quillmast/model/processes/ProcStat.h"

#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sample times are in nanoseconds, so consecutive samples at kSecond and 2 * kSecond span one
// second.
constexpr qint64 kSecond = 1000000000;

// A fake /proc/<pid> folder.
struct FakeProcess
{
    pid_t pid;
    QByteArray comm;
    QString exe;  // empty: no readable link
    // The real uid 0 differs from the effective uid 1000 on purpose: a sampler that took the first
    // number would report root. A null array means that no status file is written.
    QByteArray status = "Name:\tx\nUid:\t0\t1000\t1000\t1000\n";
    QByteArray cgroup = "0::/init.scope\n";
    char state = 'S';
    quint64 utime = 0;
    quint64 stime = 0;
    int threads = 1;
    quint64 start = 100;
    // Counted in pages, not bytes; the expected memory is 10 times the page size.
    qint64 rss = 10;
};

class FakeProc
{
public:
    // Can be called again for the same pid to simulate change between samples. The status file and
    // exe link are removed first because a later version of the process may have neither, and the
    // old ones would otherwise remain.
    void write(const FakeProcess& process)
    {
        const QString folder = QString::number(process.pid);
        QDir(m_dir.path()).mkpath(folder);
        m_dir.file(folder + "/stat", statLine(process));
        m_dir.file(folder + "/comm", process.comm + "\n");
        QFile::remove(m_dir(folder + "/status"));
        if (!process.status.isNull())
            m_dir.file(folder + "/status", process.status);
        m_dir.file(folder + "/cgroup", process.cgroup);
        QFile::remove(m_dir(folder + "/exe"));
        if (!process.exe.isEmpty())
            m_dir.symlink(process.exe, folder + "/exe");
    }
    QString path() const { return m_dir.path(); }
    test::TempDir& dir() { return m_dir; }

    static QByteArray statLine(const FakeProcess& p)
    {
        // The name is cut to 15 bytes, the longest the kernel keeps for a task. It is not escaped,
        // so parentheses and spaces in it reach the parser as they would from a real stat file.
        return QByteArray::number(p.pid) + " (" + p.comm.left(15) + ") " + p.state + " 1 1 1 0 -1 4194560 0 0 0 0 "
            + QByteArray::number(p.utime) + ' ' + QByteArray::number(p.stime) + " 0 0 20 0 "
            + QByteArray::number(p.threads) + " 0 " + QByteArray::number(p.start) + " 1000000 "
            + QByteArray::number(p.rss) + " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    }

private:
    test::TempDir m_dir;
};

// The pointer refers into the given list, so it must not outlive it. Calling this on a temporary
// list works only when the result is used within the same full expression.
const ProcessItem* find(const QList<ProcessItem>& processes, pid_t pid)
{
    for (const ProcessItem& process : processes) {
        if (process.pid == pid)
            return &process;
    }
    return nullptr;
}

// Stands in for the icon lookup with three known ids; an id it does not know yields nullopt, so
// that candidate is not taken as an application. The processor count sets the CPU cap, for
// instance 200 % for 2.
ProcessSampler fakeSampler(const FakeProc& proc, int processors = 4)
{
    return ProcessSampler(
        proc.path(),
        [](const QString& id) -> std::optional<QString> {
            if (id == "org.example.Editor" || id == "org.example.Viewer" || id == "firefox-esr")
                return QStringLiteral("icon-") + id;
            return std::nullopt;
        },
        processors);
}

TEST(ProcessSampler, ReadsEachKindOfProcessFromTheProcTree)
{
    FakeProc proc;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    struct Case
    {
        FakeProcess process;
        const char* name;
        const char* user;
        const char* bundle;
        const char* path;
    };
    // The name holds a closing parenthesis, so a parser that stops at the first one would read the
    // wrong name and shift the fields after it.
    FakeProcess parens{40, "a) b (c", {}};
    // The kernel appends " (deleted)" to the link target once the executable is unlinked; the
    // expected path is without it, while the space inside the folder name stays.
    FakeProcess deleted{41, "tool", "/opt/my tool/bin/tool (deleted)"};
    FakeProcess kernel{42, "kworker/0:1H", {}, "Uid:\t0\t0\t0\t0\n"};
    kernel.threads = 1;
    FakeProcess zombie{43, "defunct", {}};
    zombie.state = 'Z';
    // A uid expected to have no account, so the user is shown as the number itself.
    FakeProcess nobodyKnows{44, "orphan", "/usr/bin/orphan", "Uid:\t4242421\t4242421\t4242421\t4242421\n"};
    FakeProcess noStatus{45, "secret", "/usr/bin/secret", QByteArray()};
    FakeProcess service{46, "editor", "/usr/bin/editor"};
    service.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Editor@a1b2.service\n";
    FakeProcess launched{47, "viewer", "/usr/bin/viewer"};
    // The desktop prefix makes the first candidate gnome-org.example.Viewer, which the lookup does
    // not know; the next one, org.example.Viewer, is accepted.
    launched.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Viewer-3912.scope\n";
    FakeProcess escaped{48, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr"};
    // A dash inside a unit name is escaped as \x2d, so this must be decoded before the lookup can
    // match firefox-esr.
    escaped.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-firefox\\x2desr-77.scope\n";
    FakeProcess unknownApp{49, "other", "/usr/bin/other"};
    unknownApp.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Missing-5.scope\n";
    const QList<Case> cases{
        {parens, "a) b (c", "1000", nullptr, ""},
        {deleted, "tool", "1000", nullptr, "/opt/my tool/bin/tool"},
        {kernel, "kworker/0:1H", "root", nullptr, ""},
        {zombie, "defunct", "1000", nullptr, ""},
        {nobodyKnows, "orphan", "4242421", nullptr, "/usr/bin/orphan"},
        {noStatus, "secret", "unknown", nullptr, "/usr/bin/secret"},
        {service, "editor", "1000", "org.example.Editor", "/usr/bin/editor"},
        {launched, "viewer", "1000", "org.example.Viewer", "/usr/bin/viewer"},
        {escaped, "firefox-esr", "1000", "firefox-esr", "/usr/lib/firefox-esr/firefox-esr"},
        {unknownApp, "other", "1000", nullptr, "/usr/bin/other"},
    };
    for (const Case& c : cases)
        proc.write(c.process);
    // These folder names are not positive pids. The size check below fails if one of them is
    // listed as a process.
    proc.dir().mkdir("0");
    proc.dir().mkdir("-3");
    proc.dir().mkdir("self");

    ProcessSampler sampler = fakeSampler(proc);
    const QList<ProcessItem> processes = sampler.sample(kSecond);
    EXPECT_EQ(processes.size(), cases.size());
    // Whether uid 1000 has an account depends on the machine, so the expected user is its name if
    // there is one and the number otherwise.
    const QString uid1000 = [] {
        passwd* entry = ::getpwuid(1000);
        return entry ? QString::fromUtf8(entry->pw_name) : QStringLiteral("1000");
    }();
    for (const Case& c : cases) {
        const ProcessItem* item = find(processes, c.process.pid);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->name, QString::fromUtf8(c.name));
        EXPECT_EQ(item->user, QString(c.user) == "1000" ? uid1000 : QString(c.user)) << c.name;
        EXPECT_EQ(item->bundleIdentifier.value_or("none"), c.bundle ? QString(c.bundle) : QString("none")) << c.name;
        EXPECT_EQ(item->path, QString::fromUtf8(c.path)) << c.name;
        EXPECT_EQ(item->memoryUsage, quint64(10 * ::sysconf(_SC_PAGESIZE))) << c.name;
        EXPECT_EQ(item->cpuUsage, 0.0) << c.name;
    }
    EXPECT_EQ(find(processes, 46)->iconName, "icon-org.example.Editor");
    EXPECT_EQ(find(processes, 0), nullptr);
    Q_UNUSED(ticks);
}

TEST(ProcessSampler, CpuIsTheShareOfTheIntervalCappedAtEveryProcessor)
{
    FakeProc proc;
    const quint64 ticks = quint64(::sysconf(_SC_CLK_TCK));
    FakeProcess busy{50, "busy", "/usr/bin/busy"};
    FakeProcess wide{51, "wide", "/usr/bin/wide"};
    FakeProcess reused{52, "first", "/usr/bin/first"};
    reused.utime = 5000;
    for (const FakeProcess& p : {busy, wide, reused})
        proc.write(p);
    ProcessSampler sampler = fakeSampler(proc, 2);
    sampler.sample(kSecond);

    // Half a second of user time plus half of system time over a one-second interval gives 100 %.
    // The wide process gains ten seconds, or 1000 %, and is cut to 200 % for two processors.
    busy.utime = ticks / 2;
    busy.stime = ticks / 2;
    wide.utime = ticks * 10;
    // The pid is the same but the start time differs. Its counter also falls from 5000 to 1, so a
    // difference taken by pid alone would go below zero.
    reused = FakeProcess{52, "second", "/usr/bin/second"};
    reused.start = 900;
    reused.utime = 1;
    for (const FakeProcess& p : {busy, wide, reused})
        proc.write(p);
    const QList<ProcessItem> second = sampler.sample(2 * kSecond);
    EXPECT_NEAR(find(second, 50)->cpuUsage, 100.0, 0.01);
    EXPECT_EQ(find(second, 51)->cpuUsage, 200.0);
    // A new start time is a new process: 0 % and its own name.
    EXPECT_EQ(find(second, 52)->cpuUsage, 0.0);
    EXPECT_EQ(find(second, 52)->name, "second");

    // The counter grows while the clock stands still, so a share would mean dividing by a zero
    // interval; the expected answer is 0.
    busy.utime += ticks;
    proc.write(busy);
    // No time passed since the stored sample.
    EXPECT_EQ(find(sampler.sample(2 * kSecond), 50)->cpuUsage, 0.0);
}

TEST(ProcessSampler, SortsByNameIgnoringCaseAndKeepsPidOrderForEqualNames)
{
    FakeProc proc;
    proc.write({30, "ALPHA", "/usr/bin/ALPHA"});
    proc.write({31, "Beta", "/usr/bin/Beta"});
    proc.write({32, "alpha", "/usr/bin/alpha"});
    proc.write({33, "gamma", "/usr/bin/gamma"});
    ProcessSampler sampler = fakeSampler(proc);
    QStringList names;
    for (const ProcessItem& item : sampler.sample(kSecond))
        names.append(item.name + QString::number(item.pid));
    // Plain byte order would put Beta31 before alpha32. Ignoring case, ALPHA and alpha are equal
    // and their pids, 30 and 32, decide.
    EXPECT_EQ(names, (QStringList{"ALPHA30", "alpha32", "Beta31", "gamma33"}));
}

TEST(ProcStat, ReadsTheNameUpToTheLastParenthesisAndRejectsDamagedLines)
{
    const QByteArray good = FakeProc::statLine({7, "a) (b", {}});
    const std::optional<ProcStat> stat = ProcStat::parse(good);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "a) (b");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->startTime, 100u);
    // The explicit lengths keep the embedded NUL bytes, which would otherwise end the strings
    // early. The other lines lack a closing parenthesis, a separator or enough fields.
    const QList<QByteArray> damaged{"", "7 (x", "7 (x)S 1", QByteArray("7 (x)m\0 1 2", 12), "7 (x) S 1 2 3",
                                    QByteArray(good).replace(") S ", QByteArray(") \0 ", 4))};
    for (const QByteArray& line : damaged)
        EXPECT_FALSE(ProcStat::parse(line)) << line.toStdString();
    EXPECT_EQ(ProcStat::effectiveUid("Uid:\t1\t2\t3\t4\n"), uid_t(2));
    EXPECT_EQ(ProcStat::effectiveUid("Uid:\tx\n"), std::nullopt);
}

TEST(LaunchedAppId, ReadsEachLaunchForm)
{
    // The trailing number of a scope is dropped, then leading parts are removed one dash at a
    // time: kde-a-b-99 gives kde-a-b, a-b and b. Splitting follows decoding, which is why
    // firefox\x2desr also yields esr. The longest candidate comes first.
    const QList<QPair<QByteArray, QStringList>> cases{
        {"0::/user.slice/u/app.slice/app-org.gnome.Terminal.service", {"org.gnome.Terminal"}},
        {"0::/a/app-org.gnome.Terminal@2.service", {"org.gnome.Terminal"}},
        {"0::/a/app-gnome-org.gnome.Terminal-42.scope", {"gnome-org.gnome.Terminal", "org.gnome.Terminal"}},
        {"0::/a/app-kde-a-b-99.scope", {"kde-a-b", "a-b", "b"}},
        {"0::/a/app-firefox\\x2desr-1.scope", {"firefox-esr", "esr"}},
        {"0::/user.slice/user-1000.slice/session-2.scope", {}},
        {"0::/a/app.slice", {}},
        {"0::/a/app-.scope", {}},
        {"", {}},
    };
    for (const auto& [cgroup, expected] : cases)
        EXPECT_EQ(LaunchedAppId::candidates(cgroup), expected) << cgroup.toStdString();
}

// Children of the test that burn CPU until killed.
class BusyChild
{
public:
    explicit BusyChild(int threads)
    {
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        // Starts at 1 because the child's main thread spins as well, so the process ends up with
        // the requested number of threads.
        for (int i = 1; i < threads; ++i) {
            pthread_t thread;
            ::pthread_create(&thread, nullptr, &spin, nullptr);
        }
        // Never returns, so the child stays in this constructor and cannot go on to run the rest
        // of the test.
        spin(nullptr);
    }
    ~BusyChild()
    {
        // A failed fork leaves -1, and kill with pid -1 would signal every process the user may
        // signal. A reaped pid is skipped too, since the system may have given it to another
        // process.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    // The signal that ended the child, once it has ended.
    int reap()
    {
        // Blocks until the child ends, so it must follow something that kills it. An ordinary exit
        // gives 0.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    static void* spin(void*)
    {
        // Volatile forces each write to happen, which keeps the loop from being optimised away.
        volatile unsigned long counter = 0;
        for (;;)
            counter = counter + 1;
        return nullptr;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
};

quint64 cpuTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Splitting starts after the last parenthesis because the name may contain spaces. Index 0 is
    // then the state, and 11 and 12 are the user and system ticks. Missing fields count as 0.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toULongLong() + fields.value(12).toULongLong();
}

struct CpuReading
{
    double first = -1;
    double second = -1;
    // What the child got between the samples by its own counters: the
    // machine's other load decides it, so the sampler is held against it.
    double measured = -1;
};

// Samples, lets the child use a second of CPU, samples again.
CpuReading readCpu(BusyChild& child, ProcessSampler& sampler)
{
    // The counter and clock are read just outside the two samples, so the measured interval is
    // slightly longer than the sampler's; the callers' tolerance absorbs the difference.
    CpuReading reading;
    const auto start = std::chrono::steady_clock::now();
    const quint64 before = cpuTicks(child.pid());
    reading.first = find(sampler.sample(), child.pid())->cpuUsage;
    const quint64 wanted = before + quint64(::sysconf(_SC_CLK_TCK));
    // Waits for CPU time used, not for wall time, so a loaded machine takes longer but still gives
    // the child a full second of work to measure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cpuTicks(child.pid()) >= wanted; }, 60000));
    const QList<ProcessItem> second = sampler.sample();
    const ProcessItem* item = find(second, child.pid());
    const quint64 after = cpuTicks(child.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reading.second = item ? item->cpuUsage : -1;
    // Ticks become seconds, then a share of the wall time: at 100 ticks a second, 100 ticks over
    // 1.25 seconds give 80 %.
    reading.measured = double(after - before) / double(::sysconf(_SC_CLK_TCK)) / wall * 100.0;
    return reading;
}

TEST(ProcessSamplerOnProc, ABusyChildReadsZeroThenWhatItUsed)
{
    BusyChild child(1);
    ProcessSampler sampler;
    const CpuReading reading = readCpu(child, sampler);
    EXPECT_EQ(reading.first, 0.0);
    // The tolerance grows with the load: a measured 100 % allows a difference of 20 points.
    EXPECT_NEAR(reading.second, reading.measured, 10.0 + reading.measured * 0.1);
    EXPECT_LE(reading.second, 101.0);
}

TEST(ProcessSamplerOnProc, AFourThreadChildCanExceedOneProcessorButNotAll)
{
    if (::sysconf(_SC_NPROCESSORS_ONLN) < 2)
        GTEST_SKIP() << "one processor: no process can use more than one";
    BusyChild child(4);
    ProcessSampler sampler;
    // The child starts its threads after the fork, so measuring at once could cover a time with
    // fewer than four. These samples also give the sampler a history, so the first reading need
    // not be 0 here.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<ProcessItem> processes = sampler.sample();
            const ProcessItem* item = find(processes, child.pid());
            return item && item->threadCount == 4;
        },
        10000));
    const CpuReading reading = readCpu(child, sampler);
    EXPECT_LE(reading.second, sampler.processorCount() * 100.0);
    EXPECT_NEAR(reading.second, reading.measured, 10.0 + reading.measured * 0.1);
    // The comparison with the child's counters has already run by this point; the skip drops just
    // the claim of more than 100 %, which a busy machine can prevent.
    if (reading.measured < 120)
        GTEST_SKIP() << "the machine is too busy to give the child more than one processor ("
                     << reading.measured << " %)";
    EXPECT_GT(reading.second, 100.0);
}

TEST(ProcessSamplerOnProc, ListsThisProcessWithItsUserAndThreads)
{
    ProcessSampler sampler;
    const QList<ProcessItem> processes = sampler.sample();
    const ProcessItem* self = find(processes, ::getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(self->name.isEmpty());
    EXPECT_GE(self->threadCount, 1);
    EXPECT_GT(self->memoryUsage, 0u);
    EXPECT_EQ(self->path, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    for (const ProcessItem& process : processes)
        EXPECT_GT(process.pid, 0);
}

// The kill's failure, none when it succeeded.
std::optional<QString> forceKill(ProcessMonitorManager& monitor, const ProcessItem& item)
{
    bool done = false;
    std::optional<QString> failure;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that stays alive while the loop below waits, not a temporary called in place.
    auto killing = [&]() -> QCoro::Task<> {
        try {
            auto kill = monitor.forceKillProcess(item);
            co_await kill;
        } catch (const ProcessError& error) {
            failure = error.errorDescription();
        }
        done = true;
    };
    auto task = killing();
    // Runs the event loop while waiting, so that the suspended coroutine can be resumed on this
    // thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    return failure;
}

// Returns a copy, because a later refresh may replace the monitor's list. A pid that is not listed
// gives a default item, so callers check the pid before using it.
ProcessItem sampled(ProcessMonitorManager& monitor, pid_t pid)
{
    QCoro::waitFor(monitor.refreshProcesses());
    const ProcessItem* item = find(monitor.processes(), pid);
    return item ? *item : ProcessItem{};
}

TEST(ProcessMonitor, ForceQuitEndsTheChildAndRefreshes)
{
    BusyChild child(1);
    ProcessMonitorManager monitor;
    const ProcessItem item = sampled(monitor, child.pid());
    ASSERT_EQ(item.pid, child.pid());
    // Created after the first refresh, so the single signal expected below comes from the kill.
    QSignalSpy stored(&monitor, &ProcessMonitorManager::listStored);
    EXPECT_EQ(forceKill(monitor, item), std::nullopt);
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(child.reap(), SIGKILL);
}

TEST(ProcessMonitor, ForceQuitOfAPidWhoseStartTimeChangedKillsNothing)
{
    BusyChild child(1);
    ProcessMonitorManager monitor;
    ProcessItem item = sampled(monitor, child.pid());
    ASSERT_EQ(item.pid, child.pid());
    // Imitates a pid that was reused after the list was taken: the number still exists, but it no
    // longer identifies the same process, and the kill reports ESRCH.
    item.startTime += 1;
    EXPECT_EQ(forceKill(monitor, item),
              QStringLiteral("Failed to kill process %1: %2").arg(child.pid()).arg(std::strerror(ESRCH)));
    EXPECT_EQ(::kill(child.pid(), 0), 0);
}

TEST(ProcessMonitor, ForceQuitOfAnotherUsersProcessFailsWithThePermissionError)
{
    // A privileged caller would be allowed to signal pid 1, so EPERM can be expected only without
    // those rights.
    if (!test::continueUnprivileged())
        return;
    ProcessMonitorManager monitor;
    const ProcessItem init = sampled(monitor, 1);
    ASSERT_EQ(init.pid, 1);
    EXPECT_EQ(forceKill(monitor, init), QStringLiteral("Failed to kill process 1: ") + std::strerror(EPERM));
}

TEST(ProcessMonitor, StartingTwiceKeepsTheFirstIntervalAndStoppingKeepsTheList)
{
    ProcessMonitorManager monitor;
    QSignalSpy stored(&monitor, &ProcessMonitorManager::listStored);
    monitor.startMonitoring(2);
    // Monitoring is already on, so this call changes nothing: the interval stays at 2 seconds,
    // reported as 2000 ms.
    monitor.startMonitoring(5);
    EXPECT_EQ(monitor.refreshIntervalMs(), 2000);
    // Stopping before the first list is stored would leave nothing for the last check to find.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.count() >= 1; }, 10000));
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_FALSE(monitor.processes().isEmpty());
}

}  // namespace
