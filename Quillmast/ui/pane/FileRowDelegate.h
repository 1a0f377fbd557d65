#pragma once

#include <QStyledItemDelegate>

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

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The room a cell's content keeps from the column edges, on each side:
    // half the gap between two columns.
    static constexpr double kCellPadding = 3;

    // The colour of a Git letter and of a changed file's name, readable on
    // the theme's background.
    static QColor gitColor(GitStatus status, const Theme& theme);

private:
    const PaneRowState& m_pane;
    FolderSizeColumn& m_sizes;
    const ThemeManager& m_themes;
    const UserDefaults& m_defaults;
};
