// Lists a folder through a pane model, as a pane shows it; compare-pane-listing.sh
// sets it beside find.
//   quillmast-list-pane FOLDER             milliseconds from navigation to the final sorted rows
//   quillmast-list-pane --memory FOLDER    resident bytes per entry that the listed pane holds
//   quillmast-list-pane --create FOLDER N  make FOLDER with N small files unless it is complete
// Each run first lists a small folder of its own, so that one-time costs
// (the MIME database, the collator, the thread pool) fall outside the measure.
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "TessalCore/core/Clock.h"
#include "TessalCore/core/NotificationCenter.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

// Written last, so an interrupted creation is redone.
const QString kCompleteMarker = QStringLiteral(".complete");

bool createFolder(const QString& path, int count)
{
    const QDir folder(path);
    if (folder.exists(kCompleteMarker))
        return true;
    if (!QDir().mkpath(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        QFile file(folder.filePath(QStringLiteral("file-%1.txt").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write("x\n") != 2) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    return QFile(folder.filePath(kCompleteMarker)).open(QIODevice::WriteOnly);
}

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
        , m_perFolderSettings(m_defaults)
        , m_pane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_settings.path(), PaneSide::left,
                 services())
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

    PaneManager& pane() { return m_pane; }

private:
    PaneServices services()
    {
        PaneServices services{&m_defaults, &m_center, &Clock::system()};
        services.group = &m_group;
        services.git = &GitStatusService::shared();
        services.perFolderSettings = &m_perFolderSettings;
        return services;
    }

    QTemporaryDir m_settings;
    UserDefaults m_defaults;
    NotificationCenter m_center;
    PerFolderSettingsStore m_perFolderSettings;
    PaneGroup m_group;
    PaneManager m_pane;
};

int failed(const PaneManager& pane)
{
    std::fprintf(stderr, "%s\n", pane.error()->what());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--create") == 0)
        return createFolder(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    const bool memory = argc == 3 && std::strcmp(argv[1], "--memory") == 0;
    if (argc != 2 && !memory) {
        std::fprintf(stderr, "usage: %s [--memory] FOLDER | --create FOLDER COUNT\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    Bench bench;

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
