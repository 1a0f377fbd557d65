#pragma once

#include <QString>

#include <optional>

class ContentPrefilter;

// The text content search reads from a local file: a PDF through
// pdftotext, an office document through OfficeDocumentText, anything else
// as UTF-8 or else ISO Latin 1. Only regular files are read, opened without
// blocking, and never past the size limit, so a FIFO, a device or a link
// to /dev/zero in a searched tree cannot stall or flood the walk. Blocking.
namespace SearchableText {

constexpr qint64 kTextLimit = 10'000'000;
// PDFs and office documents.
constexpr qint64 kDocumentLimit = 50'000'000;

// The size limit for a file name's extension.
qint64 limitFor(const QString& fileName);

// None when the file is no regular file, its own size (a link's, not its
// target's) is at or past the limit, or it holds no text; with a
// prefilter, also a plain text file whose bytes it rules out, which is
// then never decoded.
std::optional<QString> read(const QString& path, const ContentPrefilter* prefilter = nullptr);
// The same for a walk that has just read the entry's own status: ownSize
// is its st_size without following a link.
std::optional<QString> read(const QString& path, qint64 ownSize, const ContentPrefilter* prefilter);
// The same for an entry the walk listed as a regular file, not a link: its
// own size is the one its open descriptor reports, so it needs no status first.
std::optional<QString> readListedFile(const QString& path, const ContentPrefilter* prefilter);

// The text of PDF bytes; none when pdftotext finds none or fails.
std::optional<QString> pdfText(const QByteArray& pdf);

}  // namespace SearchableText
