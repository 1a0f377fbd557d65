// Copies one item the way the transfer engine does, with a progress
// callback, and prints how many nanoseconds the copy took (the library
// already loaded, as it is in the application); compare-copy.sh sets that
// beside cp.
//   quillmast-copy-item SOURCE DESTINATION
//   quillmast-copy-item --create-file PATH BYTES
//   quillmast-copy-item --create-tree PATH FOLDERS FILES_PER_FOLDER BYTES
// The --create forms make the benchmark's data when it is missing.
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// Fills size bytes from a linear congruential generator, so the same seed gives the same bytes in
// every run. The unsigned state wraps at 64 bits by definition.
QByteArray block(qint64 size, qint64 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ull ^ quint64(seed);
    for (qint64 i = 0; i < size; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        bytes[i] = char(state >> 56);
    }
    return bytes;
}

// Writes one pseudo-random block over and over, which keeps memory at 1 MiB however large the file
// is. A size of 2.5 MiB is written as 1, 1 and 0.5 MiB; a size of 0 skips the loop and leaves an
// empty file, as createTree's marker needs.
bool writeFile(const QString& path, qint64 size, qint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kChunk = 1024 * 1024;
    const QByteArray chunk = block(std::min(size, kChunk), seed);
    for (qint64 written = 0; written < size; written += kChunk) {
        if (file.write(chunk.constData(), std::min(kChunk, size - written)) < 0)
            return false;
    }
    return true;
}

bool createFile(const QString& path, qint64 size)
{
    if (QFileInfo(path).size() == size)
        return true;
    // The data grows under another name and is renamed when complete, so an interrupted run leaves
    // no partial file at path.
    return writeFile(path + QStringLiteral(".creating"), size, 1)
        && QFile::rename(path + QStringLiteral(".creating"), path);
}

// The marker is written last. A tree without it counts as unfinished and is removed and built
// anew, while one with it is kept whatever the other arguments say.
bool createTree(const QString& path, int folders, int filesPerFolder, qint64 size)
{
    const QString marker = path + QStringLiteral("/.complete");
    if (QFileInfo::exists(marker))
        return true;
    QDir(path).removeRecursively();
    for (int folder = 0; folder < folders; ++folder) {
        // Zero-padded, so folder 7 is folder007 and file 12 in it is file0012.dat.
        const QString folderPath = path + QStringLiteral("/folder%1").arg(folder, 3, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folderPath))
            return false;
        for (int file = 0; file < filesPerFolder; ++file) {
            // The seed is the file's number in the whole tree: with 100 files per folder, file 5
            // of folder 2 gets 205. No two files share a seed.
            if (!writeFile(folderPath + QStringLiteral("/file%1.dat").arg(file, 4, 10, QLatin1Char('0')),
                           size, folder * filesPerFolder + file))
                return false;
        }
    }
    return writeFile(marker, 0, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // Decodes only when called, so an argument is read after argc has shown that it exists.
    const auto argument = [&](int index) { return PathCodec::decode(argv[index]); };
    if (argc == 4 && std::strcmp(argv[1], "--create-file") == 0)
        return createFile(argument(2), argument(3).toLongLong()) ? 0 : 1;
    if (argc == 6 && std::strcmp(argv[1], "--create-tree") == 0)
        return createTree(argument(2), argument(3).toInt(), argument(4).toInt(), argument(5).toLongLong())
            ? 0
            : 1;
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s SOURCE DESTINATION | --create-file PATH BYTES | "
                     "--create-tree PATH FOLDERS FILES_PER_FOLDER BYTES\n",
                     argv[0]);
        return 2;
    }
    LocalProvider provider(QStringLiteral("/"));
    qint64 reports = 0;
    QElapsedTimer timer;
    // Starts once the provider is built, so that only the copy is timed.
    timer.start();
    try {
        provider.cp(argument(1), argument(2), false, [&](const OperationProgress&) { ++reports; });
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    // A copy that never reported progress fails the run, even though its time has been printed.
    return reports > 0 ? 0 : 1;
}
