#include "Quillmast/model/mounts/GioOutput.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/StrictUtf8.h"

#include <QList>
#include <QRegularExpression>

namespace {

// The lone word of a prompt's label: no blank, colon or bracket in it.
bool isLabel(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 32)
        return false;
    for (const char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// What GLib itself prints, for instance "(gio:4242): GLib-GIO-WARNING **:
// ..." or "** Message: ...", rather than gio's own failure.
bool isGLibDiagnostic(const QString& line)
{
    static const QRegularExpression kPattern(QStringLiteral(
        "^\\([^()]+:\\d+\\): |^\\*\\* |^[\\w-]+-(WARNING|CRITICAL|DEBUG|INFO|Message) \\*\\*"));
    return kPattern.match(line).hasMatch();
}

// line without "gio: " and the location in front: the address as handed
// over, or as gio wrote it back (with a trailing "/", say).
QString withoutLocation(QString line, const QString& address)
{
    static const QLatin1String kTool("gio: ");
    if (!line.startsWith(kTool))
        return line;
    line.remove(0, kTool.size());
    if (line.startsWith(address + QStringLiteral(": ")))
        return line.mid(address.size() + 2);
    static const QRegularExpression kLocation(QStringLiteral("^[a-z][a-z0-9+.-]*://\\S*: "));
    const QRegularExpressionMatch match = kLocation.match(line);
    return match.hasMatch() ? line.mid(match.capturedLength()) : line;
}

}  // namespace

std::optional<QString> GioOutput::promptLabel(const QByteArray& output)
{
    // A prompt is the unfinished last line: "Label: " or "Label [default]: ".
    const QByteArray line = output.mid(output.lastIndexOf('\n') + 1);
    if (!line.endsWith(": "))
        return std::nullopt;
    QByteArray label = line.chopped(2);
    if (label.endsWith(']')) {
        const qsizetype open = label.indexOf(" [");
        if (open < 0)
            return std::nullopt;
        label.truncate(open);
    }
    if (!isLabel(label))
        return std::nullopt;
    return QString::fromLatin1(label);
}

std::optional<QString> GioOutput::localPath(const QByteArray& infoOutput)
{
    static const QByteArray kLabel = QByteArrayLiteral("local path: ");
    for (const QByteArray& line : infoOutput.split('\n')) {
        if (!line.startsWith(kLabel))
            continue;
        const QByteArray path = line.mid(kLabel.size());
        if (!path.startsWith('/') || path.contains('\0'))
            return std::nullopt;
        return PathCodec::decode(path);
    }
    return std::nullopt;
}

bool GioOutput::saysAlreadyMounted(const QByteArray& errorOutput)
{
    return errorOutput.contains("already mounted");
}

bool GioOutput::saysNotMounted(const QByteArray& errorOutput)
{
    return errorOutput.contains("not mounted");
}

bool GioOutput::askedForLoginAgain(const QByteArray& output)
{
    return output.count("Authentication Required") > 1 || output.count("Password: ") > 1;
}

std::optional<QString> GioOutput::failureLine(const QByteArray& errorOutput, const QString& address)
{
    const std::optional<QString> text = decodeStrictUtf8(errorOutput);
    if (!text)
        return std::nullopt;
    for (const QString& raw : text->split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || isGLibDiagnostic(line))
            continue;
        const QString reason = withoutLocation(line, address).trimmed();
        if (!reason.isEmpty())
            return reason;
    }
    return std::nullopt;
}
