/*
 * Writes and reads the text of a Trash record. format percent-encodes the path so that parse can
 * work line by line, and parse decodes it before judging it.
 */
#include "TessalCore/trash/TrashInfo.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

namespace {

const QByteArray kGroup = "[Trash Info]";
const QString kDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

}  // namespace

QByteArray TrashInfo::format(const QString& recordedPath, const QDateTime& deletionDate)
{
    QByteArray content = kGroup + '\n';
    // Even a newline in a name is encoded, so it cannot end the line: "My Docs/50%" becomes
    // "My%20Docs/50%25".
    content += "Path=" + PathCodec::encode(recordedPath).toPercentEncoding("/") + '\n';
    content += "DeletionDate=" + deletionDate.toLocalTime().toString(kDateFormat).toLatin1() + '\n';
    return content;
}

// The ".." test runs on decoded bytes, so "%2E%2E" is caught, and compares whole components, so
// "a..b" passes.
std::optional<TrashInfo> TrashInfo::parse(const QByteArray& content, const QString& topDir)
{
    bool inGroup = false;
    std::optional<QByteArray> path;
    QByteArray date;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == kGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // The first Path and the last DeletionDate in the group win.
        if (line.startsWith("Path=") && !path)
            path = QByteArray::fromPercentEncoding(line.mid(5));
        else if (line.startsWith("DeletionDate="))
            date = line.mid(13);
    }
    // A record names a place on its own volume: a ".." would lead a put
    // back anywhere, wherever the record came from.
    if (!path || path->isEmpty() || path->contains('\0') || path->split('/').contains(".."))
        return std::nullopt;
    TrashInfo info;
    const QString decoded = PathCodec::decode(*path);
    info.originalPath = decoded.startsWith(QLatin1Char('/')) ? decoded : LocalPath::child(topDir, decoded);
    // A date in another form gives an invalid QDateTime; the record is still returned.
    info.deletionDate = QDateTime::fromString(QString::fromLatin1(date), kDateFormat);
    return info;
}
