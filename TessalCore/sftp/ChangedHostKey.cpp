/*
 * Recognises ssh's changed-host-key warning in error text and rewrites it for the user.
 * fromWarning() looks for the fixed headline, then tests each line against the patterns and keeps
 * what they capture. Fields without a matching line stay empty, and message() leaves out the parts
 * that are empty, so a partly understood warning still gives a usable text.
 */
#include "TessalCore/sftp/ChangedHostKey.h"

#include <QRegularExpression>

namespace {

const QLatin1String kWarning("REMOTE HOST IDENTIFICATION HAS CHANGED");

// ssh's words, line by line (OpenSSH's sshconnect.c).
const QRegularExpression
    kOfferedType(QStringLiteral("^The fingerprint for the (\\S+) key sent by the remote host is$"));
// The lazy match leaves a sentence's closing full stop out of the capture: "SHA256:abc." gives
// "SHA256:abc".
const QRegularExpression kFingerprint(QStringLiteral("^(\\S+:\\S+?)\\.?$"));
// The greedy group runs to the last colon that is followed by digits, so "/home/u/known_hosts:12"
// gives "/home/u/known_hosts" even if the path itself has colons.
const QRegularExpression kOffending(QStringLiteral("^Offending \\S+ key in (.+):\\d+$"));
const QRegularExpression kRemoval(QStringLiteral("^ssh-keygen -f .* -R \"([^\"]+)\"$"));
const QRegularExpression kChangedName(QStringLiteral("^Host key for (\\S+) has changed"));

}  // namespace

std::optional<ChangedHostKey> ChangedHostKey::fromWarning(const QString& errorText,
                                                          const QString& fallbackName)
{
    if (!errorText.contains(kWarning))
        return std::nullopt;
    ChangedHostKey key;
    QString removalName;
    QString changedName;
    const QStringList lines = errorText.split(QRegularExpression(QStringLiteral("[\r\n]")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (const QRegularExpressionMatch type = kOfferedType.match(line); type.hasMatch()) {
            key.keyType = type.captured(1);
            // The fingerprint stands on the line after its type. The index is not advanced, so
            // that line also goes through the loop itself, where it matches none of the patterns.
            if (i + 1 < lines.size()) {
                if (const QRegularExpressionMatch print = kFingerprint.match(lines[i + 1].trimmed());
                    print.hasMatch())
                    key.offeredFingerprint = print.captured(1);
            }
        } else if (const QRegularExpressionMatch offending = kOffending.match(line); offending.hasMatch()) {
            key.offendingLine = line;
            key.knownHostsFile = offending.captured(1);
        } else if (const QRegularExpressionMatch removal = kRemoval.match(line); removal.hasMatch()) {
            key.removalCommand = line;
            removalName = removal.captured(1);
        } else if (const QRegularExpressionMatch changed = kChangedName.match(line); changed.hasMatch()) {
            changedName = changed.captured(1);
        }
    }
    // The name in "Host key for ... has changed" wins over the one in the removal command, and the
    // caller's name is used only if both are missing.
    key.hostName = !changedName.isEmpty() ? changedName : !removalName.isEmpty() ? removalName : fallbackName;
    return key;
}

QString ChangedHostKey::headline() const
{
    return QStringLiteral("The host key of ") + hostName + QStringLiteral(" has changed");
}

QString ChangedHostKey::message(const QStringList& recordedFingerprints, const QString& errorText) const
{
    QStringList lines{headline()};
    if (!offeredFingerprint.isEmpty())
        lines << QStringLiteral("Offered by the server: ") + offeredFingerprint + QStringLiteral(" (")
                + keyType + QLatin1Char(')');
    for (const QString& recorded : recordedFingerprints)
        lines << QStringLiteral("Recorded: ") + recorded;
    if (!offendingLine.isEmpty())
        lines << offendingLine;
    if (!removalCommand.isEmpty())
        lines << QStringLiteral("If the change is expected, remove the recorded key with: ") + removalCommand;
    // The empty string puts a blank line between the summary and ssh's own text.
    lines << QString() << errorText.trimmed();
    return lines.join(QLatin1Char('\n'));
}
