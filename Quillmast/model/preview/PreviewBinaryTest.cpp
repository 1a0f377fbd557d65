/*
 * Runs the tests from cheap to costly: the extension set, then the MIME type of the name, and a
 * read of the file's head only when neither has settled it. The first test that says binary ends
 * the chain. The extension helper also serves RemotePreviewPlan, so a change to it alters which
 * remote files get a preview.
 */
#include "Quillmast/model/preview/PreviewBinaryTest.h"

#include "Quillmast/model/preview/PreviewReads.h"
#include "Quillmast/model/preview/PreviewTextHead.h"
#include "Quillmast/model/viewer/UniformTypes.h"
#include "TessalCore/core/FileItem.h"

#include <QMimeDatabase>

const QSet<QString>& PreviewBinaryTest::binaryExtensions()
{
    static const QSet<QString> extensions{
        "bin",  "dat", "exe", "dll",    "dylib",   "so",  "o",    "a",   "obj", "class",  "dex",      "wasm",
        "mach", "elf", "db",  "sqlite", "sqlite3", "ico", "icns", "cur", "pak", "bundle", "framework"};
    return extensions;
}

QString PreviewBinaryTest::extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both a name without a dot (-1) and one whose only dot leads it (0). "a.tar.GZ" gives
    // "gz", and "a." gives an empty extension.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool PreviewBinaryTest::isProgramOrDatabase(const QString& type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    if (!mime.isValid())
        return false;
    // inherits also accepts types derived from these, so subtypes need no entry of their own.
    for (const char* kind : {"application/x-executable", "application/x-sharedlib", "application/x-object",
                             "application/vnd.microsoft.portable-executable", "application/vnd.sqlite3",
                             "application/x-sqlite2", "application/vnd.ms-access"}) {
        if (mime.inherits(QLatin1String(kind)))
            return true;
    }
    return false;
}

bool PreviewBinaryTest::sampleLooksBinary(QByteArrayView sample)
{
    return !PreviewTextHead::strictUtf8(sample).has_value();
}

bool PreviewBinaryTest::isBinary(const FileItem& item)
{
    const QString ext = extension(item.name());
    if (binaryExtensions().contains(ext))
        return true;
    if (!ext.isEmpty()) {
        const QString type = UniformTypes::typeFor(item.name());
        // The default type tells nothing about the content, so such a name goes on to the sample.
        if (type != UniformTypes::defaultType && isProgramOrDatabase(type))
            return true;
    }
    if (item.size() <= 0 || item.size() >= sampledBelow)
        return false;
    const PreviewReads::Head sample = PreviewReads::head(item.path(), sampleSize);
    // A file that cannot be read counts as not binary, even if some bytes came before the failure.
    if (sample.error || sample.bytes.isEmpty())
        return false;
    return sampleLooksBinary(sample.bytes);
}
