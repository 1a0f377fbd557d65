#pragma once

#include "Quillmast/model/viewer/ViewerRows.h"

#include <memory>

class PagedFile;

// The hex dump of a paged file, each row formatted from its offset when it
// is drawn; nothing of the dump is kept.
class HexRows : public ViewerRows
{
    Q_OBJECT

public:
    explicit HexRows(std::shared_ptr<PagedFile> file, QObject* parent = nullptr);

    qint64 anchorEnd() const override;
    bool anchorsAreRows() const override { return true; }
    std::optional<QList<ViewerRow>> rows(qint64 anchor, int count) override;
    std::optional<qint64> rowBefore(qint64 anchor) override { return std::max<qint64>(0, anchor - 1); }
    QString textBetween(ViewerPosition from, ViewerPosition to) const override;
    std::optional<ViewerHit> find(const QString& needle, const std::atomic_bool& cancelled) const override;

private:
    std::shared_ptr<PagedFile> m_file;
};
