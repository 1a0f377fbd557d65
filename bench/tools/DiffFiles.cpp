// Reads two text files as the side-by-side diff does and diffs them, timing
// both reads and the diff together. compare-diff.sh sets it beside GNU diff.
//   quillmast-diff-files LEFT RIGHT            print the nanoseconds taken
//   quillmast-diff-files --create LEFT RIGHT   write two files of 200,000
//       lines that differ in 1,000 changed, 500 inserted and 500 deleted
//       lines at random places
#include "Quillmast/model/diff/DiffEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

bool write(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return true;
}

int createFiles(const QString& leftPath, const QString& rightPath)
{
    QRandomGenerator random(73);
    QStringList left;
    left.reserve(200'000);
    for (int i = 0; i < 200'000; ++i)
        left.append(
            QStringLiteral("%1 line of the generated text, value %2").arg(i).arg(random.generate(), 10));
    QStringList right = left;
    for (int i = 0; i < 1000; ++i)
        right[random.bounded(int(right.size()))] = QStringLiteral("changed line %1").arg(i);
    for (int i = 0; i < 500; ++i)
        right.insert(random.bounded(int(right.size())), QStringLiteral("inserted line %1").arg(i));
    for (int i = 0; i < 500; ++i)
        right.removeAt(random.bounded(int(right.size())));
    return write(leftPath, left) && write(rightPath, right) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--create"))
        return createFiles(arguments.at(2), arguments.at(3));
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: quillmast-diff-files [--create] LEFT RIGHT\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const DiffFile left = DiffEngine::readFile(arguments.at(1));
    const DiffFile right = DiffEngine::readFile(arguments.at(2));
    const DiffResult result = DiffEngine::diff(left.text, right.text, arguments.at(1), arguments.at(2));
    const qint64 taken = timer.nsecsElapsed();
    if (!left.problem.isEmpty() || !right.problem.isEmpty() || result.leftLines.isEmpty())
        return 1;
    std::printf("%lld\n", static_cast<long long>(taken));
    return 0;
}
