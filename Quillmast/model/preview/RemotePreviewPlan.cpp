/*
 * Chooses how a remote item is previewed from its listing alone, and supplies what carrying out
 * that choice needs: a key for the item's state, a local name for the copy, a read with an upper
 * bound and the sweep of old copies. The size rules stand in decideBySize, so they can be applied
 * again when the real size differs from the listed one.
 */
#include "Quillmast/model/preview/RemotePreviewPlan.h"

#include "Quillmast/model/opening/StaleCopyFolders.h"
#include "Quillmast/model/preview/PreviewBinaryTest.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QLocale>

namespace {

// Thrown from the read's sink once enough bytes came.
struct EnoughBytes
{
};

}  // namespace

const QSet<QString>& RemotePreviewPlan::previewableExtensions()
{
    static const QSet<QString> extensions{
        "png", "jpg",  "jpeg", "gif",   "heic",     "heif",    "webp", "bmp",  "tiff", "tif",   "svg",
        "ico", "pdf",  "rtf",  "rtfd",  "pages",    "numbers", "key",  "doc",  "docx", "xls",   "xlsx",
        "ppt", "pptx", "txt",  "md",    "markdown", "json",    "xml",  "yaml", "yml",  "csv",   "tsv",
        "log", "ini",  "conf", "swift", "c",        "cc",      "cpp",  "h",    "hpp",  "m",     "mm",
        "py",  "js",   "ts",   "jsx",   "tsx",      "html",    "htm",  "css",  "scss", "sh",    "bash",
        "zsh", "rb",   "go",   "rs",    "java",     "kt",      "php",  "pl",   "sql",  "plist", "toml",
        "mp3", "wav",  "aiff", "aif",   "m4a",      "flac",    "mp4",  "mov",  "m4v",  "avi",   "mkv"};
    return extensions;
}

RemotePreviewPlan::Outcome RemotePreviewPlan::decide(const FileItem& item, bool hasProvider)
{
    if (!hasProvider || item.isDirectory() || item.isParentDirectoryEntry())
        return Outcome::informationOnly;
    return decideBySize(item.name(), item.size());
}

RemotePreviewPlan::Outcome RemotePreviewPlan::decideBySize(const QString& name, qint64 size)
{
    // A known extension wins over the text threshold, and both limits are inclusive. At 300,000
    // bytes "a.pdf" gives quickLook and "a.xyz" wrongKind; at 100,000 bytes "a.xyz" gives text,
    // and at 30,000,000 both are tooLarge.
    const bool previewable
        = size <= sizeCap && previewableExtensions().contains(PreviewBinaryTest::extension(name));
    if (previewable)
        return Outcome::quickLook;
    if (size > sizeCap)
        return Outcome::tooLarge;
    if (size > textThreshold)
        return Outcome::wrongKind;
    return Outcome::text;
}

QString RemotePreviewPlan::key(const FileItem& item)
{
    const double seconds = double(item.modificationDate().toMSecsSinceEpoch()) / 1000.0;
    // The shortest form that reads back as the same double keeps the milliseconds without padding:
    // 1700000000500 ms gives "1700000000.5".
    QString time = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    // Whole seconds come out without a point, so 1700000000 becomes "1700000000.0" and the keys
    // keep one form.
    if (!time.contains(QLatin1Char('.')))
        time += QStringLiteral(".0");
    return item.path() + QLatin1Char('|') + QString::number(item.size()) + QLatin1Char('|') + time;
}

QString RemotePreviewPlan::copyName(const QString& name)
{
    // "." and ".." name folders, a slash would lead to another folder, and a NUL would end the
    // path early in system calls.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || !RemoteNames::isSafeComponent(name))
        return QStringLiteral("file");
    return name;
}

QByteArray RemotePreviewPlan::boundedRead(TessalProvider& provider, const QString& path, qint64 limit)
{
    QByteArray bytes;
    try {
        provider.readStream(path, [&](const QByteArray& piece) {
            // Checked before the piece is stored; a thread without a token reads on unchecked.
            if (const auto token = TransferCancellationToken::current())
                token->checkpoint();
            // Takes no more than the room left up to limit + 1. With a limit of 10 and 8 bytes
            // held, a piece of 50 adds 3, and the 11 bytes then end the read.
            bytes.append(piece.first(std::min<qsizetype>(piece.size(), limit + 1 - bytes.size())));
            // The extra byte lets the caller tell a file that goes on from one of exactly limit
            // bytes. The throw has to pass through readStream to end the read; other exceptions go
            // on to the caller.
            if (bytes.size() > limit)
                throw EnoughBytes();
        });
    } catch (const EnoughBytes&) {
    }
    return bytes;
}

void RemotePreviewPlan::removeStaleCopies(const QString& root, const QDateTime& now)
{
    StaleCopyFolders::removeIn(root + QLatin1Char('/') + copyFolderName, {}, now);
}
