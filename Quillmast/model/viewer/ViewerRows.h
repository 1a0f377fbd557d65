#pragma once

#include "Quillmast/model/viewer/SyntaxColor.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

// One drawn row of the viewer: where it starts and what it shows.
struct ViewerRow
{
    // The row's number, or for a large text the byte offset it starts at.
    qint64 anchor = 0;
    QString text;
    ColourRuns runs;
};

// A place in the viewer's rows: a row and a UTF-16 column in it.
struct ViewerPosition
{
    qint64 anchor = 0;
    qsizetype column = 0;

    auto operator<=>(const ViewerPosition&) const = default;
};

// A search hit: where it starts and how many columns it covers.
struct ViewerHit
{
    ViewerPosition position;
    qsizetype length = 0;

    bool operator==(const ViewerHit&) const = default;
};

// What the viewer's row view draws: text or a hex dump, as rows that start
// at anchors. Rows come from memory or from a paged file; a paged source
// answers none while the pages it needs are read and sends changed() when
// they came. GUI thread, except the functions marked blocking, which read
// through the shared page cache on a worker.
class ViewerRows : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Anchors lie in [0, anchorEnd()).
    virtual qint64 anchorEnd() const = 0;
    // Whether anchors count rows (else they are byte offsets).
    virtual bool anchorsAreRows() const = 0;
    // Up to count rows from the row that holds anchor; none while reading.
    virtual std::optional<QList<ViewerRow>> rows(qint64 anchor, int count) = 0;
    // The start of the row before the one starting at anchor (0 at the top).
    virtual std::optional<qint64> rowBefore(qint64 anchor) = 0;

    // Blocking. The text from one position to the other, rows joined by
    // line feeds.
    virtual QString textBetween(ViewerPosition from, ViewerPosition to) const = 0;
    // Blocking. The first place the needle is found, ignoring case; none
    // when it is not there or cancelled turned true.
    virtual std::optional<ViewerHit> find(const QString& needle, const std::atomic_bool& cancelled) const = 0;

Q_SIGNALS:
    void changed();
};
