#pragma once

#include "Quillmast/model/viewer/ViewerRows.h"

#include <QByteArrayView>

#include <memory>

// A text decoded and coloured as a whole, as the viewer shows files up to
// ten million bytes; one row per line.
class WholeTextRows : public ViewerRows
{
    Q_OBJECT

public:
    struct Content
    {
        QString text;
        ColourRuns runs;
        // Where each line starts in text.
        QList<qsizetype> lineStarts;
    };

    // Blocking, for the I/O pool: decodes and colours; none when the bytes
    // do not decode in the encoding.
    static std::optional<std::shared_ptr<const Content>> build(QByteArrayView bytes, int encoding,
                                                               const QString& fileName);

    explicit WholeTextRows(std::shared_ptr<const Content> content, QObject* parent = nullptr);

    qint64 anchorEnd() const override { return m_content->lineStarts.size(); }
    bool anchorsAreRows() const override { return true; }
    std::optional<QList<ViewerRow>> rows(qint64 anchor, int count) override;
    std::optional<qint64> rowBefore(qint64 anchor) override { return std::max<qint64>(0, anchor - 1); }
    QString textBetween(ViewerPosition from, ViewerPosition to) const override;
    std::optional<ViewerHit> find(const QString& needle, const std::atomic_bool& cancelled) const override;

private:
    // Where line's text starts and ends in the text, line feed and a
    // carriage return before it left out.
    qsizetype lineStart(qint64 line) const;
    qsizetype lineEnd(qint64 line) const;
    qsizetype offsetOf(ViewerPosition position) const;

    std::shared_ptr<const Content> m_content;
};
