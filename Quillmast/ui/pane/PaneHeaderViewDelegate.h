#pragma once

class PaneHeaderView;
class QString;

// Who hears a pane header's requests; the header never changes the pane
// model itself. The header does not own its delegate.
class PaneHeaderViewDelegate
{
public:
    virtual ~PaneHeaderViewDelegate() = default;

    virtual void headerViewDidSelectTab(PaneHeaderView& header, int index) = 0;
    virtual void headerViewDidRequestNewTab(PaneHeaderView& header) = 0;
    virtual void headerViewDidCloseTab(PaneHeaderView& header, int index) = 0;
    virtual void headerViewDidMoveTab(PaneHeaderView& header, int from, int to) = 0;
    virtual void headerViewDidRequestNavigateUp(PaneHeaderView& header) = 0;
    // The text-mode path line was clicked.
    virtual void headerViewDidClickPath(PaneHeaderView& header) = 0;
    virtual void headerViewDidSelectBreadcrumb(PaneHeaderView& header, const QString& path) = 0;
};
