/*
 * Holds a pane's listing settings and type-ahead text, storing each new value before its signal
 * goes out, so a slot that reads back sees the new one.
 */
#include "Quillmast/model/pane/PaneListingOptions.h"

PaneListingOptions::PaneListingOptions(bool showHiddenFiles)
    : m_showHiddenFiles(showHiddenFiles)
{
}

bool PaneListingOptions::setShowHiddenFiles(bool show)
{
    if (m_showHiddenFiles == show)
        return false;
    m_showHiddenFiles = show;
    // Directly connected slots run here, before the caller gets true and starts its follow-ups.
    Q_EMIT showHiddenFilesChanged();
    return true;
}

bool PaneListingOptions::setFlatViewMode(FlatViewMode mode)
{
    if (m_flatViewMode == mode)
        return false;
    m_flatViewMode = mode;
    Q_EMIT flatViewModeChanged();
    return true;
}

bool PaneListingOptions::setFlatViewMaxDepth(int depth)
{
    if (m_flatViewMaxDepth == depth)
        return false;
    m_flatViewMaxDepth = depth;
    Q_EMIT flatViewMaxDepthChanged();
    return true;
}

void PaneListingOptions::setQuickSearchBuffer(const QString& buffer)
{
    if (m_quickSearchBuffer == buffer)
        return;
    m_quickSearchBuffer = buffer;
    Q_EMIT quickSearchBufferChanged();
}
