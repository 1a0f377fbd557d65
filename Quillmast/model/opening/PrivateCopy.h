#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FileItem;
class QDateTime;
class TessalProvider;

// The commands that keep local copies, each in a folder of its own.
enum class CopyPurpose { open, view, quickLook, remoteEdit };

// More bytes came than the cap allows; what was read is gone again.
class CopyTooLarge : public QuillmastError
{
public:
    QString errorDescription() const override { return QStringLiteral("copy too large"); }
    const char* what() const noexcept override { return "copy too large"; }
};

// A local copy of a file that lives on a server or in an archive. Each copy
// gets a fresh folder (mode 0700) in its command's folder below the private
// temp root, never a shared one, and carries the item's own name, so the
// application it opens in shows that name. The content streams to the disk
// in bounded pieces; a copy that fails leaves nothing behind.
struct PrivateCopy
{
    // Open, View and Quick Look copy at most this many bytes (200 MiB),
    // listed or read.
    static constexpr qint64 sizeCap = 209'715'200;

    // The fresh folder that holds the copy.
    QString folder;
    // The copy itself.
    QString path;
    // The SHA-256 of the content and its length in bytes.
    QByteArray digest;
    qint64 size = 0;

    // "Quillmast-Open", "Quillmast-View", "Quillmast-QuickLook", "Quillmast-RemoteEdit".
    static QString purposeFolder(CopyPurpose purpose);

    // Copies item through provider into a fresh folder below
    // root/purposeFolder(purpose). Blocking. Throws TessalError:
    // invalidPath for a name that cannot name a local file ("", ".", "..",
    // a name with "/" or a control character), the provider's errors, or
    // the local disk's naming the copy; CopyTooLarge once more than cap
    // bytes came.
    static PrivateCopy make(TessalProvider& provider, const FileItem& item, CopyPurpose purpose,
                            std::optional<qint64> cap, const QString& root);
    // The same in a fresh folder below base, which is made private when
    // missing. A cancelled transfer token bound to the thread stops the copy
    // at its next piece.
    static PrivateCopy makeIn(TessalProvider& provider, const FileItem& item, const QString& base,
                              std::optional<qint64> cap);
    // A fresh private folder below root/purposeFolder(purpose), for
    // copies that belong together and go together. Blocking; throws TessalError.
    static QString makeFolder(CopyPurpose purpose, const QString& root);
    // Removes a copy's folder with everything an editor added to it;
    // failures are ignored.
    static void removeFolder(const QString& folder);
    // Removes the Open, View and Quick Look copies below root that an earlier run left,
    // as StaleCopyFolders::removeIn does: the applications they were handed
    // to may keep them open, so they outlive their command. Remote Edit's
    // copies belong to their sessions and stay. Blocking.
    static void removeStale(const QString& root, const QDateTime& now);
};
