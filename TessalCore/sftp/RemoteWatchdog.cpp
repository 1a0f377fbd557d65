/*
 * Produces a shell script that runs a job in the background and prints tagged lines about it, and
 * parses those lines again on this side. The QMPID and QMPROGRESS tags in script() and parseLine()
 * must change together.
 */
#include "TessalCore/sftp/RemoteWatchdog.h"

#include <QStringList>

namespace RemoteWatchdog {

namespace {

QString trimmedBlanks(QString text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && isBlank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Blanks are dropped because some builds of wc pad their count: "   42" is read as 42, but "4 2"
// as nothing.
std::optional<qint64> decimal(const QString& text, qint64 least)
{
    bool ok = false;
    const qint64 value = trimmedBlanks(text).toLongLong(&ok, 10);
    return ok && value >= least ? std::optional(value) : std::nullopt;
}

}  // namespace

// start must be a single command, so that the & covers all of it and $! is its process id. cleanup
// must not end in a semicolon, since "; }" is appended.
QString script(const QString& start, const QString& cleanup, const QString& progressExpr)
{
    // qmd stays 0 until the job has been waited for. An exit before that, such as the 130 after a
    // signal or a failed printf, runs the EXIT trap, which kills the job and cleans up. Once qmd
    // is 1 the trap does nothing, so it neither signals an old process id nor cleans twice.
    return QStringList{
        QStringLiteral("qmclean() { ") + cleanup + QStringLiteral("; }"),
        start + QStringLiteral(" &"),
        QStringLiteral("qmp=$!"),
        QStringLiteral("qmd=0"),
        QStringLiteral("trap 'if [ \"$qmd\" != 1 ]; then kill \"$qmp\" 2>/dev/null; qmclean; fi' EXIT"),
        QStringLiteral("trap 'exit 130' HUP INT TERM PIPE"),
        QStringLiteral("printf 'QMPID %s\\n' \"$qmp\" || exit 130"),
        QStringLiteral("while kill -0 \"$qmp\" 2>/dev/null; do"),
        QStringLiteral("  printf 'QMPROGRESS %s\\n' \"$(") + progressExpr + QStringLiteral(")\" || exit 130"),
        QStringLiteral("  sleep 1"),
        QStringLiteral("done"),
        QStringLiteral("wait \"$qmp\""),
        QStringLiteral("qmr=$?"),
        QStringLiteral("qmd=1"),
        QStringLiteral("[ \"$qmr\" -eq 0 ] || qmclean"),
        QStringLiteral("exit \"$qmr\""),
    }
        .join(QLatin1Char('\n'));
}

Line parseLine(const QString& line)
{
    const QString trimmed = trimmedBlanks(line);
    if (trimmed.startsWith(QLatin1String("QMPID ")))
        return {decimal(trimmed.mid(6), 1), std::nullopt};
    if (trimmed.startsWith(QLatin1String("QMPROGRESS ")))
        return {std::nullopt, decimal(trimmed.mid(11), 0)};
    return {};
}

}  // namespace RemoteWatchdog
