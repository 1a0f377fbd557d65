/*
 * Turns paths into clipboard bytes and back, with PathCodec giving the raw bytes of a name and
 * percent-encoding making them fit for a line of text. decode() settles the cut state first, then
 * takes either provider items or local paths, and returns as soon as the provider items hold a
 * path. Unusable lines are dropped one by one, so a foreign URL does not spoil the others in the
 * list. Nothing is kept between calls.
 */
#include "Quillmast/model/clipboard/ClipboardCodec.h"

#include "TessalCore/core/PathCodec.h"

#include <QSysInfo>

namespace {

const QByteArray kFileScheme = QByteArrayLiteral("file://");
const QByteArray kCut = QByteArrayLiteral("cut");
const QByteArray kCopy = QByteArrayLiteral("copy");

QByteArray joinedUrls(const QStringList& paths, const char* separator)
{
    QList<QByteArray> urls;
    for (const QString& path : paths)
        urls.append(ClipboardCodec::fileUrl(path));
    return urls.join(separator);
}

QStringList localPaths(const QList<QByteArray>& urls)
{
    QStringList paths;
    for (const QByteArray& url : urls) {
        if (const std::optional<QString> path = ClipboardCodec::localPath(url))
            paths.append(*path);
    }
    return paths;
}

// The instance on the first line, then one percent-encoded path per line.
QByteArray encodedProviderItems(const ProviderItems& items)
{
    QList<QByteArray> lines{items.instance.toLatin1()};
    // Encoding turns a line break in a name into "%0A", which leaves the plain line feed free to
    // separate paths. Instance "p1" with "/a b" gives the lines "p1" and "/a%20b".
    for (const QString& path : items.paths)
        lines.append(PathCodec::encode(path).toPercentEncoding("/"));
    return lines.join('\n');
}

ProviderItems decodedProviderItems(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // A single line can hold the instance at most, so there is no path to take.
    if (lines.size() < 2)
        return {};
    // takeFirst() removes the instance, so the loop below sees path lines only.
    ProviderItems items{QString::fromLatin1(lines.takeFirst().trimmed()), {}};
    // Another program may put this type on the clipboard too: a path with a
    // NUL names no file on any provider.
    for (const QByteArray& line : lines) {
        const QByteArray path = QByteArray::fromPercentEncoding(line);
        if (!path.isEmpty() && !path.contains('\0'))
            items.paths.append(PathCodec::decode(path));
    }
    return items;
}

}  // namespace

QByteArray ClipboardCodec::fileUrl(const QString& path)
{
    return kFileScheme + PathCodec::encode(path).toPercentEncoding("/");
}

std::optional<QString> ClipboardCodec::localPath(const QByteArray& url)
{
    // Two spellings of the scheme are taken, all lower and all upper case. They have the same
    // length, so the cut below fits both.
    if (!url.startsWith(kFileScheme) && !url.startsWith("FILE://"))
        return std::nullopt;
    const QByteArray rest = url.mid(kFileScheme.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray host = rest.left(slash);
    // "localhost" matches in any case, the machine's name only as it is spelled.
    if (!host.isEmpty() && host.toLower() != "localhost" && host != QSysInfo::machineHostName().toLatin1())
        return std::nullopt;
    QByteArray path = rest.mid(slash);
    // A query or fragment is no part of a file's path; a literal "?" or "#"
    // in a name arrives escaped.
    const qsizetype end = path.indexOf('#');
    if (end >= 0)
        path.truncate(end);
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    // Decoding has to follow the cuts above, or an escaped "#" would end the name: "/a%23b#top" is
    // cut to "/a%23b" and then becomes "/a#b".
    const QByteArray bytes = QByteArray::fromPercentEncoding(path);
    // System calls end a path at a NUL, so "/a%00b" would name "/a" there.
    if (bytes.contains('\0'))
        return std::nullopt;
    return PathCodec::decode(bytes);
}

QList<QByteArray> ClipboardCodec::uriLines(const QByteArray& list)
{
    QList<QByteArray> lines;
    for (QByteArray line : list.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Also drops the empty piece that split() leaves after the last line end.
        if (!line.isEmpty() && !line.startsWith('#'))
            lines.append(line);
    }
    return lines;
}

ClipboardFormats ClipboardCodec::encodeLocal(const QStringList& paths, bool cut)
{
    ClipboardFormats formats;
    formats.data.insert(uriListType, joinedUrls(paths, "\r\n") + "\r\n");
    formats.data.insert(gnomeCopiedFilesType, (cut ? kCut : kCopy) + '\n' + joinedUrls(paths, "\n"));
    formats.data.insert(kdeCutSelectionType, cut ? "1" : "0");
    return formats;
}

ClipboardFormats ClipboardCodec::encodeProviderItems(const ProviderItems& items, bool cut)
{
    ClipboardFormats formats;
    formats.data.insert(providerItemsType, encodedProviderItems(items));
    formats.data.insert(kdeCutSelectionType, cut ? "1" : "0");
    return formats;
}

ClipboardContent ClipboardCodec::decode(const ClipboardFormats& formats)
{
    ClipboardContent content;
    const QByteArray gnome = formats.data.value(gnomeCopiedFilesType);
    QList<QByteArray> gnomeLines = gnome.split('\n');
    const QByteArray verb = gnomeLines.isEmpty() ? QByteArray() : gnomeLines.takeFirst().trimmed();
    // The verb is compared after trimming, so a carriage return behind it does no harm. The KDE
    // mark counts only when this line is neither verb.
    if (verb == kCut || verb == kCopy)
        content.isCut = verb == kCut;
    else
        content.isCut = formats.data.value(kdeCutSelectionType).trimmed() == "1";

    if (formats.data.contains(providerItemsType)) {
        content.providerItems = decodedProviderItems(formats.data.value(providerItemsType));
        if (!content.providerItems.paths.isEmpty())
            return content;
        // No usable path: the instance is cleared as well, and the file URLs get their turn with
        // the cut state already found.
        content.providerItems = {};
    }
    // The URLs behind the GNOME verb are read only when the URI list type is absent, not when it
    // is there but yields no local path.
    if (formats.data.contains(uriListType))
        content.localPaths = localPaths(uriLines(formats.data.value(uriListType)));
    else if (verb == kCut || verb == kCopy)
        content.localPaths = localPaths(uriLines(gnomeLines.join('\n')));
    return content;
}
