/*
 * Turns font size and pane width into decisions about list columns. The static functions work from
 * their arguments; needsRebuild() and fit() also consult remembered state. A caller reports each
 * build through columnsBuilt(), because needsRebuild() compares against that scale. fit() screens
 * out calls that need no work and leaves the choice of columns to columnsToHide().
 */
#include "Quillmast/model/columns/ColumnLayout.h"

#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kListFontSize = QStringLiteral("listFontSize");
constexpr double kBaseFontSize = 13;

}  // namespace

double ColumnLayout::columnScale(const UserDefaults& defaults, std::optional<double> dosResolutionFontSize)
{
    if (dosResolutionFontSize)
        return *dosResolutionFontSize / kBaseFontSize;
    const qint64 size = defaults.integer(kListFontSize).value_or(0);
    return size < 1 ? 1 : static_cast<double>(size) / kBaseFontSize;
}

double ColumnLayout::requiredNameWidth(double nameMinWidth, double sampleTextWidth)
{
    return std::max(nameMinWidth, sampleTextWidth + 8);
}

const QList<FileColumn>& ColumnLayout::narrowPaneHideOrder()
{
    static const QList<FileColumn> order{
        FileColumn::group,     FileColumn::owner,          FileColumn::permissions,
        FileColumn::tags,      FileColumn::dateLastOpened, FileColumn::dateCreated,
        FileColumn::dateAdded, FileColumn::kind,           FileColumn::ext,
        FileColumn::git,       FileColumn::relativePath,   FileColumn::date,
        FileColumn::size,
    };
    return order;
}

QSet<FileColumn> ColumnLayout::columnsToHide(const QList<ShownColumn>& columns, double width,
                                             double requiredNameWidth, double spacing)
{
    QSet<FileColumn> hidden;
    const auto inTable = [&columns](FileColumn kind) {
        return std::any_of(columns.cbegin(), columns.cend(),
                           [kind](const ShownColumn& shown) { return shown.column == kind; });
    };
    // Captures hidden by reference, so each insertion in the loop below lowers the next sum.
    const auto othersWidth = [&columns, &hidden, spacing] {
        double sum = 0;
        for (const ShownColumn& shown : columns) {
            if (shown.column != FileColumn::name && !hidden.contains(shown.column))
                sum += shown.width + spacing;
        }
        return sum;
    };
    for (const FileColumn kind : narrowPaneHideOrder()) {
        if (!inTable(kind))
            continue;
        // The last spacing is the name column's own gap. With width 400, a required 200 and group
        // 80, date 140 and size 80, name would get 76; hiding group gives 162, hiding date gives
        // 308, so size stays.
        if (requiredNameWidth <= width - othersWidth() - spacing)
            break;
        hidden.insert(kind);
    }
    return hidden;
}

std::optional<FileColumn> ColumnLayout::sortIndicatorColumn(SortKey key)
{
    // No column carries SortKey::type, so without this mapping the search would find nothing.
    const SortKey shown = key == SortKey::type ? SortKey::kind : key;
    for (const FileColumn column : allFileColumns()) {
        if (sortKey(column) == shown)
            return column;
    }
    return std::nullopt;
}

bool ColumnLayout::needsRebuild(double scale) const
{
    return m_lastBuiltScale != 0 && std::abs(scale - m_lastBuiltScale) > 0.01;
}

void ColumnLayout::columnsBuilt(double scale)
{
    m_lastBuiltScale = scale;
}

std::optional<QSet<FileColumn>> ColumnLayout::fit(const QList<ShownColumn>& columns, double width, bool force,
                                                  double requiredNameWidth)
{
    // The initial -1 is at least 1 away from each positive width, so the first call needs no
    // force. Skipped widths are not remembered, so small steps add up: after 400, 400.6 is skipped
    // but 401.2 is fitted.
    if (width <= 0 || (!force && std::abs(width - m_lastFitWidth) < 1))
        return std::nullopt;
    const bool hasName = std::any_of(columns.cbegin(), columns.cend(), [](const ShownColumn& shown) {
        return shown.column == FileColumn::name;
    });
    if (!hasName)
        return std::nullopt;
    m_lastFitWidth = width;
    return columnsToHide(columns, width, requiredNameWidth);
}
