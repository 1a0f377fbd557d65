#include "Quillmast/model/search/SearchableText.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/ContentPrefilter.h"
#include "Quillmast/model/search/OfficeDocumentText.h"
#include "Quillmast/model/search/SearchLog.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/process/ProcessRunner.h"

#include <QStringDecoder>

#include <unistd.h>

#include <chrono>
#include <limits>

namespace {

using namespace std::chrono_literals;

// What QFileInfo::suffix() answers, without the file information a walk
// would build twice for every file it reads.
QString extensionOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.sliced(dot + 1).toLower() : QString();
}

bool isDocument(const QString& extension)
{
    return extension == QLatin1String("pdf") || OfficeDocumentText::extensions().contains(extension);
}

// At most limit bytes of a regular file; none for anything else or for
// one of tooLarge bytes or more.
std::optional<QByteArray> readRegular(const QString& path, qint64 limit, qint64 tooLarge)
{
    struct stat status;
    FileDescriptor file;
    try {
        file = RegularFileReader::open(path, status);
    } catch (const TessalError&) {
        return std::nullopt;
    }
    if (status.st_size >= tooLarge)
        return std::nullopt;
    QByteArray bytes(qsizetype(std::min<qint64>(limit, status.st_size)), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

QString decodedText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The text of a file up to its extension's size limit, which its own size
// must stay below: as the walk saw it, else as its open descriptor reports it.
std::optional<QString> textWithin(const QString& path, std::optional<qint64> ownSize,
                                  const ContentPrefilter* prefilter)
{
    const QString extension = extensionOf(path);
    const qint64 limit = isDocument(extension) ? SearchableText::kDocumentLimit : SearchableText::kTextLimit;
    if (ownSize && *ownSize >= limit)
        return std::nullopt;
    const qint64 tooLarge = ownSize ? std::numeric_limits<qint64>::max() : limit;
    if (OfficeDocumentText::extensions().contains(extension)) {
        // unzip opens the file itself: make sure it is one it can read to an end.
        if (!readRegular(path, 0, tooLarge))
            return std::nullopt;
        return OfficeDocumentText::text(path);
    }
    const std::optional<QByteArray> bytes = readRegular(path, limit, tooLarge);
    if (!bytes)
        return std::nullopt;
    if (extension == QLatin1String("pdf"))
        return SearchableText::pdfText(*bytes);
    if (prefilter && !prefilter->mayMatch(*bytes))
        return std::nullopt;
    return decodedText(*bytes);
}

}  // namespace

namespace SearchableText {

qint64 limitFor(const QString& fileName)
{
    return isDocument(extensionOf(fileName)) ? kDocumentLimit : kTextLimit;
}

std::optional<QString> pdfText(const QByteArray& pdf)
{
    ProcessRequest request;
    request.program = QStringLiteral("/usr/bin/pdftotext");
    request.arguments = {QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                         QStringLiteral("-"), QStringLiteral("-")};
    request.input = pdf;
    // A damaged or hostile PDF may make the tool work for ever or print without end.
    request.timeout = 60s;
    request.outputLimit = 20 * 1024 * 1024;
    try {
        const ProcessResult result = ProcessRunner::run(request);
        if (result.stoppedBy != ProcessResult::Stop::outputLimit && !result.succeeded())
            return std::nullopt;
        const QString text = QString::fromUtf8(result.standardOutput);
        if (text.trimmed().isEmpty())
            return std::nullopt;
        return text;
    } catch (...) {
        qCDebug(lcSearch) << "pdftotext gave no text:" << UserFacingError::ofCurrent().description;
        // Content search reports no per-file failure.
        return std::nullopt;
    }
}

std::optional<QString> read(const QString& path, const ContentPrefilter* prefilter)
{
    struct stat own
    {
    };
    if (::lstat(PathCodec::encode(path).constData(), &own) != 0)
        return std::nullopt;
    return read(path, qint64(own.st_size), prefilter);
}

std::optional<QString> read(const QString& path, qint64 ownSize, const ContentPrefilter* prefilter)
{
    return textWithin(path, ownSize, prefilter);
}

std::optional<QString> readListedFile(const QString& path, const ContentPrefilter* prefilter)
{
    return textWithin(path, std::nullopt, prefilter);
}

}  // namespace SearchableText
