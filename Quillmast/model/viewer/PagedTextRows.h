#pragma once

#include "Quillmast/model/viewer/SyntaxColouring.h"
#include "Quillmast/model/viewer/ViewerRows.h"

#include <memory>

#include <QByteArray>

#include <functional>

class PageCache;
class PagedFile;

// A text too large to decode whole, shown from the pages in view: anchors
// are byte offsets, a row is a line, and a line longer than maxRowBytes is
// cut into rows of that many bytes. Each row is decoded and coloured on its
// own, so a comment or string that spans lines loses its colour past its
// first line.
class PagedTextRows : public ViewerRows
{
    Q_OBJECT

public:
    static constexpr qint64 maxRowBytes = 4096;
    // How far back a row's line start is looked for.
    static constexpr qint64 lineLookBack = 256 * 1024;

    // head is the start of the file, whose BOM orders UTF-16.
    PagedTextRows(std::shared_ptr<PagedFile> file, int encoding, const QString& fileName, QByteArrayView head,
                  QObject* parent = nullptr);

    qint64 anchorEnd() const override;
    bool anchorsAreRows() const override { return false; }
    std::optional<QList<ViewerRow>> rows(qint64 anchor, int count) override;
    std::optional<qint64> rowBefore(qint64 anchor) override;
    QString textBetween(ViewerPosition from, ViewerPosition to) const override;
    std::optional<ViewerHit> find(const QString& needle, const std::atomic_bool& cancelled) const override;

    // Blocking: whether the whole file decodes in the encoding.
    static bool decodesWhole(PageCache& cache, int encoding, const std::atomic_bool& cancelled);

private:
    using Fetch = std::function<std::optional<QByteArray>(qint64 offset, qint64 length)>;

    // The start of the row that holds offset; none while reading.
    std::optional<qint64> rowStart(qint64 offset, const Fetch& fetch) const;
    // Where the newline unit at or after from ends within bytes, or -1.
    qsizetype lineEnd(const QByteArray& bytes, qsizetype from) const;
    bool isNewline(const QByteArray& bytes, qsizetype at) const;
    QString decodeRow(QByteArrayView bytes) const;
    Fetch blockingFetch() const;

    std::shared_ptr<PagedFile> m_file;
    int m_unit;
    QByteArray m_codec;
    SyntaxColouring::RuleSet m_rules;
};
