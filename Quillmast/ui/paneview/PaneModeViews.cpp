/*
 * Chooses which widget a pane's stacked area shows and keeps the rows of that one up to date.
 * viewFor maps a mode to its view and builds it on first use, switchTo brings it to the front and
 * fills it, and the reload and refresh calls act on whatever is in front. A hidden view may go
 * stale, since switchTo fills it again on its return.
 */
#include "Quillmast/ui/paneview/PaneModeViews.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/paneview/ColumnBrowserView.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/paneview/RetroColumnView.h"
#include "Quillmast/ui/paneview/ThumbnailCache.h"

#include <QStackedWidget>

PaneModeViews::PaneModeViews(PaneManager& pane, QStackedWidget& stack, QWidget& list,
                             const Services& services, QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_stack(stack)
    , m_list(list)
    , m_services(services)
{
}

QWidget* PaneModeViews::shown() const
{
    return m_stack.currentWidget();
}

QWidget* PaneModeViews::viewFor(ViewMode mode, bool isLocal)
{
    switch (mode) {
    case ViewMode::list: break;
    case ViewMode::icon:
        if (!m_iconView) {
            // Only the thumbnail cache may be left null; themes and defaults are dereferenced when
            // a view is made.
            ThumbnailCache& thumbnails
                = m_services.thumbnails ? *m_services.thumbnails : ThumbnailCache::shared();
            m_iconView = new IconCollectionView(m_pane.rows(), thumbnails, *m_services.themes,
                                                *m_services.defaults, &m_stack);
            m_iconView->setClickAnnouncer([this] { Q_EMIT clicked(); });
            connect(m_iconView, &IconCollectionView::itemDoubleClicked, this, &PaneModeViews::openRequested);
            m_stack.addWidget(m_iconView);
        }
        return m_iconView;
    case ViewMode::column:
        if (!m_retroView) {
            m_retroView = new RetroColumnView(m_pane.rows(), m_pane, *m_services.themes, *m_services.defaults,
                                              &m_stack);
            m_retroView->setClickAnnouncer([this] { Q_EMIT clicked(); });
            connect(m_retroView, &RetroColumnView::openRequested, this, &PaneModeViews::openRequested);
            connect(m_retroView, &RetroColumnView::quickFilterRequested, this,
                    &PaneModeViews::quickFilterRequested);
            m_stack.addWidget(m_retroView);
        }
        return m_retroView;
    case ViewMode::columnBrowser:
        // A pane elsewhere leaves the switch and gets the list, and no browser is made for it.
        if (!isLocal)
            break;
        if (!m_browser) {
            m_browser = new ColumnBrowserView(m_pane, &m_stack);
            connect(m_browser, &ColumnBrowserView::openRequested, this, &PaneModeViews::openRequested);
            connect(m_browser, &ColumnBrowserView::openWithDefaultAppRequested, this,
                    &PaneModeViews::openWithDefaultAppRequested);
            m_stack.addWidget(m_browser);
        }
        return m_browser;
    }
    return &m_list;
}

bool PaneModeViews::switchTo(ViewMode mode, bool isLocal)
{
    QWidget* view = viewFor(mode, isLocal);
    if (m_stack.currentWidget() == view)
        return false;
    m_stack.setCurrentWidget(view);
    // The browser is rebuilt each time it comes into sight, whereas reloadShown would only ask it
    // to reload if needed.
    if (view == m_browser)
        m_browser->rebuild();
    else
        reloadShown();
    return true;
}

void PaneModeViews::show(ViewMode mode, bool isLocal)
{
    switchTo(mode, isLocal);
}

void PaneModeViews::reload(ViewMode mode, bool isLocal)
{
    // switchTo has already filled a view it brought up, so only a view that was in front before is
    // reloaded here; otherwise the work would be done twice.
    if (!switchTo(mode, isLocal))
        reloadShown();
}

void PaneModeViews::reloadShown()
{
    // The list matches no branch, so nothing here refills it.
    QWidget* view = shown();
    if (view == m_iconView)
        m_iconView->reload();
    else if (view == m_retroView)
        m_retroView->reload();
    else if (view == m_browser)
        m_browser->reloadIfNeeded();
}

void PaneModeViews::refreshCursorAndSelection()
{
    // The list and the browser are left as they are.
    QWidget* view = shown();
    if (view == m_iconView)
        m_iconView->syncSelection();
    else if (view == m_retroView)
        m_retroView->refreshCursorAndSelection();
}

void PaneModeViews::applyTheme(const Theme& theme)
{
    if (m_retroView)
        m_retroView->applyTheme(theme);
    // The grid reads the current theme while it paints its cursor frame, so a repaint is enough.
    if (m_iconView)
        m_iconView->viewport()->update();
}
