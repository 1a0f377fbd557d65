/*
 * Answers where a splitter's divider may go, which subview may collapse and which widths the
 * sidebar and preview are given. Nothing is held between calls: the first two answers come from
 * the arguments alone, chosen by splitter id with a general rule for unknown ids. The widths are
 * read from the defaults afresh on each call.
 */
#include "Quillmast/model/window/SplitLayout.h"

#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

namespace {

double positiveOr(const UserDefaults& defaults, const QString& key, double fallback)
{
    // Only a value stored as a number counts; text that would convert to one still gives the
    // fallback.
    const UserDefaults::StoredType type = defaults.typeOf(key);
    if (type != UserDefaults::StoredType::integer && type != UserDefaults::StoredType::real)
        return fallback;
    const double value = defaults.value(key).toDouble();
    return value > 0 ? value : fallback;
}

}  // namespace

SplitLayout::Range SplitLayout::dividerRange(const QString& splitId, int divider, double length,
                                             double proposed)
{
    if (splitId == panesSplitId)
        return {minimumPaneLength, length - minimumPaneLength};
    if (splitId == mainSplitId) {
        if (divider == 0)
            return {minimumSidebarWidth, maximumSidebarWidth};
        if (divider == 1)
            return {minimumPreviewStart, length - minimumPreviewWidth};
        // Equal ends leave any further divider exactly where it is dragged.
        return {proposed, proposed};
    }
    return {100, length - 100};
}

bool SplitLayout::canCollapse(const QString& splitId, int subview, int subviewCount)
{
    if (subviewCount < 1 || splitId == panesSplitId)
        return false;
    if (splitId == mainSplitId)
        return subview == 0;
    return subview == subviewCount - 1;
}

double SplitLayout::sidebarWidth(const UserDefaults& defaults)
{
    return positiveOr(defaults, sidebarWidthKey, 200);
}

double SplitLayout::previewWidth(const UserDefaults& defaults)
{
    return positiveOr(defaults, previewWidthKey, 280);
}

double SplitLayout::sidebarShowWidth(const UserDefaults& defaults)
{
    // A remembered 120 is shown at 150, while 400 stays 400: the maximum is not applied here.
    return std::max(sidebarWidth(defaults), minimumSidebarWidth);
}
