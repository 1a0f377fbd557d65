/*
 * Builds the widgets around a pane's files as children of the pane widget and places them by hand,
 * without a Qt layout. Every call of layout measures from the current theme and from which bars
 * are hidden, so it has to run again when a bar is shown or hidden, the theme changes or the pane
 * is resized. The overlay shares the files' rectangle and is filled from the pane's rows, location
 * and load state; its buttons act on the pane directly.
 */
#include "Quillmast/ui/pane/PaneChrome.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/CursorInfoBar.h"
#include "Quillmast/ui/pane/PaneBorderView.h"
#include "Quillmast/ui/pane/PaneHeaderBinding.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PaneStatusOverlay.h"
#include "Quillmast/ui/pane/QuickFilterBar.h"
#include "Quillmast/ui/pane/StatusOverlayAction.h"
#include "Quillmast/ui/pane/StatusOverlayState.h"
#include "Quillmast/ui/theme/ThemeManager.h"

namespace {

constexpr int filterBarHeight = 28;

}  // namespace

PaneChrome::PaneChrome(PaneManager& pane, ThemeManager& themes, const UserDefaults& defaults,
                       UserPrompter& prompter, QWidget& paneWidget)
    : QObject(&paneWidget)
    , m_pane(pane)
    , m_themes(themes)
    , m_prompter(prompter)
    , m_paneWidget(paneWidget)
    , m_header(new PaneHeaderView(themes, defaults, &paneWidget))
    , m_headerBinding(new PaneHeaderBinding(pane, *m_header, this))
    , m_filterBar(new QuickFilterBar(&paneWidget))
    , m_cursorInfoBar(new CursorInfoBar(&paneWidget))
    , m_statusOverlay(new PaneStatusOverlay(&paneWidget))
    , m_border(new PaneBorderView(&paneWidget))
{
    m_filterBar->setRows(&m_pane.rows());
    m_filterBar->hide();
    m_statusOverlay->hide();
    m_statusOverlay->onPrimary
        = [this] { StatusOverlayAction::run(m_pane, *m_statusOverlay, m_paneWidget.window(), m_prompter); };
    m_statusOverlay->onSecondary = [this] { m_pane.goBack(); };
}

void PaneChrome::layout(QWidget& files)
{
    const Theme& theme = *m_themes.currentTheme();
    const int inset = PaneBorderView::frameInset(theme);
    const int width = m_paneWidget.width();
    const int height = m_paneWidget.height();
    // A pane narrower than both insets gives width 0 instead of a negative one.
    const int innerWidth = std::max(0, width - 2 * inset);
    const int headerHeight = PaneHeaderView::preferredHeight(theme);
    m_header->setGeometry(inset, 0, innerWidth, headerHeight);
    // isHidden looks at the bar itself; isVisible would also be false while the pane is not on
    // screen, and a layout before the first show would leave no room.
    const int filterHeight = m_filterBar->isHidden() ? 0 : filterBarHeight;
    m_filterBar->setGeometry(inset, height - inset - filterHeight, innerWidth, filterHeight);
    const int infoHeight = m_cursorInfoBar->isHidden() ? 0 : CursorInfoBar::preferredHeight;
    m_cursorInfoBar->setGeometry(inset, height - inset - filterHeight - infoHeight, innerWidth, infoHeight);
    // With height 600, inset 2, header 28 and just the filter bar shown, the filter starts at 570
    // and the files get 600 - 2 - 28 - 0 - 28 = 542.
    const QRect room(inset, headerHeight, innerWidth,
                     std::max(0, height - inset - filterHeight - infoHeight - headerHeight));
    files.setGeometry(room);
    m_statusOverlay->setGeometry(room);
    m_border->setGeometry(m_paneWidget.rect());
    m_border->raise();
}

void PaneChrome::applyTheme(const Theme& theme)
{
    // The overlay is not themed here: it gets the current theme each time updateStatusOverlay
    // shows it.
    m_header->applyTheme(theme);
    m_filterBar->applyTheme(theme);
    m_cursorInfoBar->applyTheme(theme);
}

void PaneChrome::updateStatusOverlay()
{
    const std::optional<StatusOverlayState> state
        = StatusOverlayState::of(m_pane.rows(), m_pane.location(), m_pane.load());
    if (!state) {
        m_statusOverlay->hide();
        return;
    }
    m_statusOverlay->show(*state, *m_themes.currentTheme());
}
