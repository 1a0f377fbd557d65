// Lists a folder through a pane model, as a pane shows it; compare-pane-listing.sh
// sets it beside find.
//   quillmast-list-pane FOLDER             milliseconds from navigation to the final sorted rows
//   quillmast-list-pane --memory FOLDER    resident bytes per entry that the listed pane holds
//   quillmast-list-pane --revisit LARGE SMALL
//       ten visits to LARGE and back to SMALL, navigating as the application
//       does; prints "G RSS1 RSS10 THREADS1 THREADS10": the resident bytes
//       after the tenth return over those after the first (G), and the
//       process's threads at the same two moments
//   quillmast-list-pane --create FOLDER N  make FOLDER with N small files unless it is complete
// Each run first lists a small folder of its own, so that one-time costs
// (the MIME database, the collator, the thread pool) fall outside the measure.
// Memory is managed as in the application: few allocation arenas, and the
// memory of a dropped listing given back.
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/platform/HeapTrimmer.h"
#include "Quillmast/model/platform/MallocArenas.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "bench/support/ListingFolder.h"
#include "bench/support/ProcessStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kVisits = 10;

// The resident size after handing freed memory back, so that only what the
// pane keeps is counted.
qint64 residentBytes()
{
    ::malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * ::sysconf(_SC_PAGESIZE);
}

class Bench
{
public:
    Bench()
        : m_defaults(m_settings.filePath(QStringLiteral("defaults.json")))
        , m_pane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_settings.path(), PaneSide::left,
                 PaneServices{{&m_defaults, &m_center, &Clock::system()}})
    {
        for (const char* name : {"a.txt", "b.png", "c.pdf", "d.cpp", "e10", "e9"})
            QFile(m_settings.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
        list(m_settings.path());
    }

    void list(const QString& folder)
    {
        m_pane.setCurrentPath(folder);
        QCoro::waitFor(m_pane.refresh());
    }

    // As the application moves between folders: history, tabs and all;
    // done when the memory the pane let go of was given back, as it is a
    // moment later in the application.
    void navigate(const QString& folder)
    {
        QCoro::waitFor(m_pane.navigate(folder));
        HeapTrimmer& trimmer = HeapTrimmer::shared();
        if (!trimmer.isBusy())
            return;
        QEventLoop settling;
        QObject::connect(&trimmer, &HeapTrimmer::settled, &settling, &QEventLoop::quit);
        settling.exec();
    }

    PaneManager& pane() { return m_pane; }

private:
    QTemporaryDir m_settings;
    UserDefaults m_defaults;
    NotificationCenter m_center;
    PaneManager m_pane;
};

int failed(const PaneManager& pane)
{
    std::fprintf(stderr, "%s\n", pane.error()->what());
    return 1;
}

// What each visit to a large folder leaves behind once the pane shows a
// small one again; the first visit pays for what any large listing needs.
int revisit(Bench& bench, const QString& large, const QString& small)
{
    bench::ProcessStatus first;
    for (int visit = 1; visit <= kVisits; ++visit) {
        for (const QString& folder : {large, small}) {
            bench.navigate(folder);
            if (bench.pane().error())
                return failed(bench.pane());
        }
        if (visit == 1)
            first = bench::ProcessStatus::current();
    }
    const bench::ProcessStatus last = bench::ProcessStatus::current();
    std::printf("%.3f %lld %lld %d %d\n",
                double(last.residentBytes) / double(std::max<qint64>(first.residentBytes, 1)),
                static_cast<long long>(first.residentBytes), static_cast<long long>(last.residentBytes),
                first.threads, last.threads);
    return 0;
}

// The time from navigation to final rows, or the resident bytes per entry.
int listOnce(Bench& bench, const QString& folder, bool memory)
{
    const qint64 residentBefore = memory ? residentBytes() : 0;
    const auto start = std::chrono::steady_clock::now();
    bench.list(folder);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (bench.pane().error())
        return failed(bench.pane());
    const qsizetype entries = bench.pane().items().size();
    if (memory)
        std::printf("%.1f %lld\n",
                    double(residentBytes() - residentBefore) / double(std::max<qsizetype>(entries, 1)),
                    static_cast<long long>(entries));
    else
        std::printf("%.1f %lld\n", elapsed.count(), static_cast<long long>(entries));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--create") == 0)
        return bench::ensureListingFolder(PathCodec::decode(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    const bool revisiting = argc == 4 && std::strcmp(argv[1], "--revisit") == 0;
    const bool memory = argc == 3 && std::strcmp(argv[1], "--memory") == 0;
    if (argc != 2 && !memory && !revisiting) {
        std::fprintf(stderr, "usage: %s [--memory] FOLDER | --revisit LARGE SMALL | --create FOLDER COUNT\n",
                     argv[0]);
        return 2;
    }
    // As the application starts.
    MallocArenas::limit();
    QCoreApplication app(argc, argv);
    Bench bench;
    const int code = revisiting ? revisit(bench, PathCodec::decode(argv[2]), PathCodec::decode(argv[3]))
                                : listOnce(bench, PathCodec::decode(argv[argc - 1]), memory);
    // As the application ends: work still on the I/O pool (a Git look-up,
    // a trim) must not outlive the pane it reports to.
    settleIoPoolBeforeExit(code, std::chrono::seconds(30));
    return code;
}
