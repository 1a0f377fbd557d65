#pragma once

#include "Quillmast/ui/pane/PaneHeaderViewDelegate.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class PaneManager;

// Keeps a pane's header in line with the pane (its folder, tabs, Git
// branch and connection) and carries out what the header asks of the pane.
class PaneHeaderBinding : public QObject, private PaneHeaderViewDelegate
{
    Q_OBJECT

public:
    PaneHeaderBinding(PaneManager& pane, PaneHeaderView& header, QObject* parent = nullptr);

    // Shows the pane's state; isLocal for a pane on the local disk.
    void update(bool isLocal);

Q_SIGNALS:
    // The text-mode path line was clicked.
    void pathClicked();
    // The pane reached the folder of a breadcrumb.
    void breadcrumbReached();

private:
    void headerViewDidSelectTab(PaneHeaderView& header, int index) override;
    void headerViewDidRequestNewTab(PaneHeaderView& header) override;
    void headerViewDidCloseTab(PaneHeaderView& header, int index) override;
    void headerViewDidMoveTab(PaneHeaderView& header, int from, int to) override;
    void headerViewDidRequestNavigateUp(PaneHeaderView& header) override;
    void headerViewDidClickPath(PaneHeaderView& header) override;
    void headerViewDidSelectBreadcrumb(PaneHeaderView& header, const QString& path) override;

    QCoro::Task<> navigateToBreadcrumb(QString path);

    PaneManager& m_pane;
    PaneHeaderView& m_header;
};
