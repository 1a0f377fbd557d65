#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

class FileItem;
class QDateTime;
class TessalProvider;

// What the preview fetches of an item on a server, an archive or any other
// provider than the local disk, and how much of it at most.
class RemotePreviewPlan
{
public:
    enum class Outcome {
        // Information only: folders, the parent row, no provider.
        informationOnly,
        // Information with the note that no preview exists for the kind.
        wrongKind,
        // Information with the note that the file is too large.
        tooLarge,
        // Read into memory and shown as text when it is text.
        text,
        // Copied to a local file and shown in Quick Look.
        quickLook,
    };

    static constexpr qint64 textThreshold = 262'144;
    static constexpr qint64 sizeCap = 26'214'400;

    static inline const QString loadingNote = QStringLiteral("Loading preview\u2026");
    static inline const QString tooLargeNote = QStringLiteral(
        "This file is too large to preview from the server. Copy it to this computer to open it.");
    static inline const QString failedNote = QStringLiteral("Couldn't load a preview from the server.");
    static inline const QString noPreviewNote = QStringLiteral("No preview for this kind of file.");
    static inline const QString copyFolderName = QStringLiteral("Quillmast-RemotePreview");

    static const QSet<QString>& previewableExtensions();

    // By the item's kind, listed size and extension alone.
    static Outcome decide(const FileItem& item, bool hasProvider);
    // The same for a file whose size turned out to be this.
    static Outcome decideBySize(const QString& name, qint64 size);
    // The item's path, listed size and modification time in seconds, "|" between.
    static QString key(const FileItem& item);
    // The local name of the copy: the item's, or "file" when that cannot
    // name a local file.
    static QString copyName(const QString& name);
    // Reads the file piece by piece and stops once it holds limit + 1 bytes,
    // so a server that lists too small a size cannot fill the memory. A
    // cancelled transfer token bound to the thread stops it at its next
    // piece. Blocking; throws the provider's errors.
    static QByteArray boundedRead(TessalProvider& provider, const QString& path, qint64 limit);
    // Removes the copies below root/copyFolderName that an earlier run
    // left, as the other commands' copies are swept. Blocking.
    static void removeStaleCopies(const QString& root, const QDateTime& now);
};
