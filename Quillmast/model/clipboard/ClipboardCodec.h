#pragma once

#include "Quillmast/model/clipboard/ClipboardContent.h"
#include "Quillmast/model/clipboard/ClipboardFormats.h"

#include <optional>

// The clipboard formats the Linux desktop's file managers share, so files
// copied or cut here paste in them and the other way round:
// "text/uri-list" for the file URLs, "x-special/gnome-copied-files" and
// "application/x-kde-cutselection" for whether they were cut. Items of
// another provider travel in a private type that names the provider
// instance, so that they are never read back as local paths of the same
// name. Paths are bytes: a URL percent-encodes each byte of the name.
class ClipboardCodec
{
public:
    static inline const QString uriListType = QStringLiteral("text/uri-list");
    static inline const QString gnomeCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
    static inline const QString kdeCutSelectionType = QStringLiteral("application/x-kde-cutselection");
    static inline const QString providerItemsType = QStringLiteral("application/x-quillmast-provider-items");

    static ClipboardFormats encodeLocal(const QStringList& paths, bool cut);
    static ClipboardFormats encodeProviderItems(const ProviderItems& items, bool cut);
    // Another provider's items win over file URLs; the cut state comes from
    // the GNOME verb, else the KDE mark, else it is a copy.
    static ClipboardContent decode(const ClipboardFormats& formats);

    // "file:///a%20b" for "/a b"; every byte outside the unreserved set and "/" is escaped.
    static QByteArray fileUrl(const QString& path);
    // The local path of a "file:" URL with no host, "localhost" or this
    // machine's name; nothing for any other URL.
    static std::optional<QString> localPath(const QByteArray& url);
    // The lines of a URI list: CRLF or LF ends a line, "#" starts a comment.
    static QList<QByteArray> uriLines(const QByteArray& list);
};
