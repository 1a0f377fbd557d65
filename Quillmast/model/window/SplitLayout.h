#pragma once

#include <QString>

class UserDefaults;

// The rules of the window body's two splitters: "mainSplit" holds the
// sidebar (divider 0 after it), the panes and the preview (divider 1 before
// it); "panesSplit" holds the two panes. Coordinates are a divider's
// distance from the splitter's leading edge, in pixels.
class SplitLayout
{
public:
    static inline const QString mainSplitId = QStringLiteral("mainSplit");
    static inline const QString panesSplitId = QStringLiteral("panesSplit");
    static inline const QString sidebarWidthKey = QStringLiteral("sidebarWidth");
    static inline const QString previewWidthKey = QStringLiteral("previewWidth");

    struct Range
    {
        double minimum = 0;
        double maximum = 0;
    };

    // Where a divider may go. length is the splitter's extent along its
    // dividers' axis: its width when the panes stand side by side, its height
    // otherwise; proposed is where the user drags it.
    static Range dividerRange(const QString& splitId, int divider, double length, double proposed);
    // Each pane keeps at least this much.
    static constexpr double minimumPaneLength = 200;
    static constexpr double minimumSidebarWidth = 150;
    static constexpr double maximumSidebarWidth = 350;
    static constexpr double minimumPreviewStart = 400;
    static constexpr double minimumPreviewWidth = 200;

    // Only the sidebar (the first subview of "mainSplit") may collapse;
    // other splitters collapse their last subview; the panes never.
    static bool canCollapse(const QString& splitId, int subview, int subviewCount);

    // The remembered widths: a stored value above 0, else 200 and 280.
    static double sidebarWidth(const UserDefaults& defaults);
    static double previewWidth(const UserDefaults& defaults);
    // Where the sidebar is shown again: its remembered width, at least 150.
    static double sidebarShowWidth(const UserDefaults& defaults);
};
