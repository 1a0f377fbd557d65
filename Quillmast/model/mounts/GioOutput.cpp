#include "Quillmast/model/mounts/GioOutput.h"

#include "TessalCore/core/PathCodec.h"

#include <QList>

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
