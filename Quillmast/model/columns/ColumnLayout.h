#pragma once

#include "Quillmast/model/columns/FileColumn.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class UserDefaults;

// The rules of a pane's list columns that need no widgets: the scale that
// follows the list font, the fitting that hides low-priority columns in a
// narrow pane, and the sort arrow's column. One per pane: it remembers the
// scale the columns were built with and the width they were last fitted to.
class ColumnLayout
{
public:
    // A table column as the table shows it, width scaled.
    struct ShownColumn
    {
        FileColumn column;
        double width;
    };

    // Measured in the list font by the view; the name column needs room for
    // its width plus 8.
    static inline const QString nameSampleText = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEF");
    // The table's horizontal gap between columns.
    static constexpr double intercellSpacing = 6;

    // The list font size over 13: in DOS resolution of a retro theme the
    // theme font's point size (dosResolutionFontSize); otherwise the integer
    // default "listFontSize", where below 1 (or absent) means scale 1.
    static double columnScale(const UserDefaults& defaults, std::optional<double> dosResolutionFontSize);
    // The larger of the name column's (scaled) minimum width and the sample
    // text's width + 8.
    static double requiredNameWidth(double nameMinWidth, double sampleTextWidth);

    // Which columns drop first when the pane is too narrow: group, owner,
    // permissions, tags, the three extra dates, kind, ext, git, relativePath,
    // date, size. Icon and name are never hidden by fitting.
    static const QList<FileColumn>& narrowPaneHideOrder();
    // The columns to hide so the name column keeps requiredNameWidth within
    // width: walks the hide order, skipping kinds the table lacks, and stops
    // at the first kind whose hiding is not needed. columns are all the
    // table's columns, those an earlier fitting hid included, so a wider
    // pane brings them back.
    static QSet<FileColumn> columnsToHide(const QList<ShownColumn>& columns, double width,
                                          double requiredNameWidth, double spacing = intercellSpacing);

    // The column whose header carries the sort arrow for key (type marks
    // kind); none when no column sorts by it.
    static std::optional<FileColumn> sortIndicatorColumn(SortKey key);

    // Whether an appearance change must rebuild columns built earlier: the
    // scale moved by more than 0.01 since a build (never before the first).
    bool needsRebuild(double scale) const;
    void columnsBuilt(double scale);
    double lastBuiltScale() const { return m_lastBuiltScale; }

    // The columns to hide at width, or nothing when no fitting is due: a
    // width not above 0, a width within 1 point of the last fitting unless
    // forced, or a table without a name column (nothing is remembered then).
    std::optional<QSet<FileColumn>> fit(const QList<ShownColumn>& columns, double width, bool force,
                                        double requiredNameWidth);

private:
    double m_lastBuiltScale = 0;
    double m_lastFitWidth = -1;
};
