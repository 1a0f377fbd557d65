// Empties one Trash folder the way File > Empty Trash… does (the worker of
// the I/O pool, without the confirmation) and prints how many nanoseconds
// it took; compare-trash.sh sets that beside rm -rf of the same contents.
//   quillmast-empty-trash TRASH_FOLDER
#include "Quillmast/model/tools/TrashEmptier.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmast-empty-trash TRASH_FOLDER\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> failure = TrashEmptier::empty({QString::fromLocal8Bit(argv[1])});
    const qint64 nanoseconds = timer.nsecsElapsed();
    if (failure) {
        std::fprintf(stderr, "%s\n", failure->toLocal8Bit().constData());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(nanoseconds));
    return 0;
}
