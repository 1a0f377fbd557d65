#pragma once

#include "Quillmast/ui/pane/CellTextLines.h"
#include "Quillmast/ui/pane/ListPaintFonts.h"

#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class FolderSizeColumn;
class Theme;
enum class GitStatus;
class PaneRowState;
class ThemeManager;
class UserDefaults;

// Paints the cells of a pane's list from the current theme: icons or retro
// markers, Git letters, coloured names with tag dots, plain and monospaced
// texts, size bars and group headers. Row backgrounds, the selection and the
// cursor are painted by the table itself before the cells.
class FileRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FileRowDelegate(const PaneRowState& pane, FolderSizeColumn& sizes, const ThemeManager& themes,
                    const UserDefaults& defaults, QObject* parent = nullptr);

    // The fonts are looked up and the texts laid out again for the next cell
    // painted: call before each pass over the rows.
    void beginPass();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The room a cell's content keeps from the column edges, on each side:
    // half the gap between two columns.
    static constexpr double kCellPadding = 3;

    // The colour of a Git letter and of a changed file's name, readable on
    // the theme's background.
    static QColor gitColor(GitStatus status, const Theme& theme);

private:
    // What every cell of one pass is painted with.
    struct Pass
    {
        std::shared_ptr<const Theme> theme;
        ListPaintFonts fonts;
        bool dosResolution;
        CellTextLines lines;
    };

    Pass& currentPass() const;

    const PaneRowState& m_pane;
    FolderSizeColumn& m_sizes;
    const ThemeManager& m_themes;
    const UserDefaults& m_defaults;
    mutable std::optional<Pass> m_pass;
};
