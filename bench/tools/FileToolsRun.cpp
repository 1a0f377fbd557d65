// Runs one folder comparison, split or combine the way the file tools do and
// prints how many nanoseconds it took (the library already loaded, as it is
// in the application); compare-sync.sh and compare-split.sh set that beside
// rsync, split, cat and sha256sum.
//   quillmast-file-tools compare LEFT RIGHT
//   quillmast-file-tools split FILE PART_BYTES
//   quillmast-file-tools combine FOLDER BASE_NAME OUTPUT
//   quillmast-file-tools --create-trees LEFT RIGHT FILES DIFFERING_PERCENT
#include "Quillmast/model/foldersync/FolderSyncEngine.h"
#include "Quillmast/model/split/SplitCombineIO.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

// Two trees of files files in folders of 100; every hundredth file in
// differing_percent is changed on the right.
int createTrees(const QString& left, const QString& right, int files, int differingPercent)
{
    const int every = differingPercent > 0 ? 100 / differingPercent : 0;
    for (int i = 0; i < files; ++i) {
        const QString relative = QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i);
        const QByteArray content = QByteArray::number(i).repeated(8);
        for (const QString& root : {left, right}) {
            QDir().mkpath(root + QLatin1Char('/') + relative.section(QLatin1Char('/'), 0, 0));
            QFile file(root + QLatin1Char('/') + relative);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            const bool differs = root == right && every > 0 && i % every == 0;
            file.write(differs ? content + "changed" : content);
        }
    }
    // One date for every file, so only the changed ones differ.
    return std::system(QStringLiteral("find '%1' '%2' -exec touch -h -d @1700000000 {} +")
                           .arg(left, right)
                           .toLocal8Bit()
                           .constData());
}

}  // namespace

int main(int argc, char** argv)
{
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (argc == 6 && std::strcmp(argv[1], "--create-trees") == 0)
        return createTrees(arg(2), arg(3), arg(4).toInt(), arg(5).toInt());
    QElapsedTimer timer;
    timer.start();
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) {
        const std::vector<SyncItem> rows = FolderSyncEngine::compare(arg(2), arg(3));
        std::fprintf(stderr, "%zu rows\n", rows.size());
    } else if (argc == 4 && std::strcmp(argv[1], "split") == 0) {
        SplitCombineIO::performSplitIO(arg(2), arg(3).toLongLong(), {}, {});
    } else if (argc == 5 && std::strcmp(argv[1], "combine") == 0) {
        SplitCombineIO::performCombineIO(arg(3), arg(2), arg(4), {}, {});
    } else {
        std::fprintf(stderr, "usage: see the head of bench/tools/FileToolsRun.cpp\n");
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
