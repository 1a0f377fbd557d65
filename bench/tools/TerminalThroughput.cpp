// Runs `cat <file>` in a pty under the terminal emulator at 120 x 40, the
// way a terminal session does (PtyProcess into TerminalEmulator), and prints
// the nanoseconds from the start to the child's end with all output parsed.
//   quillmast-terminal-throughput --create <file> <bytes>
//   quillmast-terminal-throughput <file>

#include "Quillmast/model/terminal/PtyProcess.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

int createFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (file.exists() && file.size() == size)
        return 0;
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QByteArray block;
    for (int line = 0; block.size() < (1 << 20); ++line)
        block += "line " + QByteArray::number(line) + " \x1b[32mthe quick brown fox\x1b[0m jumps over the lazy dog "
               + QByteArray(line % 40, 'x') + "\n";
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.left(qsizetype(std::min<qint64>(block.size(), size - written))));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--create"))
        return createFile(arguments[2], arguments[3].toLongLong());
    if (arguments.size() != 2)
        return 2;

    TerminalEmulator emulator(40, 120);
    PtyProcess process;
    QObject::connect(&process, &PtyProcess::dataReceived, [&emulator](const QByteArray& bytes) {
        emulator.feed(bytes);
    });
    QObject::connect(&process, &PtyProcess::finished, &app, [&app] { app.quit(); });
    QElapsedTimer timer;
    timer.start();
    process.start({QStringLiteral("/bin/cat"), QStringLiteral("cat"), {arguments[1]},
                   {QStringLiteral("TERM=xterm-256color")}, QString(), 40, 120});
    app.exec();
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
