/*
 * Condenses the output of a failed run to one line. logExcerpt() keeps the end of the text for a
 * log, while summarizeSSHFailure() searches for the one line that explains the failure. Both treat
 * text made only of white space as absent.
 */
#include "TessalCore/sftp/FailureText.h"

#include "TessalCore/sftp/CommandResult.h"

#include <QRegularExpression>

#include <QStringList>
#include <algorithm>

namespace FailureText {

namespace {

bool hasText(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

}  // namespace

QString logExcerpt(const CommandResult& result)
{
    QString text = QStringLiteral("no output");
    if (hasText(result.error))
        text = result.error->trimmed();
    else if (hasText(result.output))
        text = result.output->trimmed();
    // "\r\n" comes first in the alternation so that it counts as one break; otherwise it would add
    // an empty line and use up one of the four places.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Six lines start at index 2; with four or fewer the start is clamped to 0.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 4)).join(QStringLiteral(" | "));
}

QString summarizeSSHFailure(const std::optional<QString>& output)
{
    static const QString fallback = QStringLiteral("SSH connection failed");
    if (!output)
        return fallback;
    QStringList kept;
    for (const QString& raw : output->split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        static const QRegularExpression edges(QStringLiteral("^[ \t]+|[ \t]+$"));
        const QString line = QString(raw).remove(edges);
        if (!line.isEmpty() && !line.startsWith(QLatin1String("spawn ")))
            kept.append(line);
    }
    if (kept.isEmpty())
        return fallback;
    static const QStringList failures{
        QStringLiteral("Permission denied"), QStringLiteral("Could not resolve"),
        QStringLiteral("Connection refused"), QStringLiteral("Connection timed out"),
        QStringLiteral("Host key verification failed")};
    // Searching from the end finds the latest cause but passes over closing remarks: for
    // "Permission denied (publickey)." followed by "Connection closed" the first line is returned.
    for (auto line = kept.crbegin(); line != kept.crend(); ++line) {
        const bool names = std::any_of(failures.begin(), failures.end(),
                                       [&](const QString& failure) { return line->contains(failure); });
        if (names || line->contains(QLatin1String("error"), Qt::CaseInsensitive))
            return *line;
    }
    return kept.last();
}

}  // namespace FailureText
