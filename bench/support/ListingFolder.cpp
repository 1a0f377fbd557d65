/*
 * Finds or builds the folder of small files for the listing benchmarks. The environment gives its
 * path and size, and a marker file written after the last data file tells later runs that the
 * folder can be used as it is.
 */
#include "bench/support/ListingFolder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace bench {

namespace {

constexpr int kDefaultFileCount = 100000;
// Written last, so an interrupted creation is redone.
const QString kCompleteMarker = QStringLiteral(".complete");

}  // namespace

QString listingFolderPath()
{
    const QString configured = qEnvironmentVariable("QM_BENCH_DIR");
    return configured.isEmpty() ? QStringLiteral("/tmp/qm-bench-listing-100k") : configured;
}

int listingFileCount()
{
    bool valid = false;
    const int configured = qEnvironmentVariableIntValue("QM_BENCH_FILES", &valid);
    // Zero is accepted; an unset variable, "abc" or "-5" gives the default.
    return valid && configured >= 0 ? configured : kDefaultFileCount;
}

bool ensureListingFolder(const QString& path, int count)
{
    const QDir folder(path);
    // Only the marker is looked at, so a finished folder keeps its number of files whatever count
    // says.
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
    QFile marker(folder.filePath(kCompleteMarker));
    return marker.open(QIODevice::WriteOnly);
}

}  // namespace bench
