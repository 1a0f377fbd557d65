/*
 * Builds the main view of a window: two file panes in a splitter with the sidebar and preview
 * beside them, and the terminal, status bar and function key slot below. The controller holds the
 * state of the panes, and its signals drive the methods here that move focus, fill the status bar
 * and set the split. Preview and terminal panels are built on first use. Cursor moves reach the
 * preview after a rest, with a generation counter dropping stale waits. Focus changes are gathered
 * into one queued refresh, which first takes the keyboard out of the inactive pane. A theme change
 * passes through themeDidChange.
 */
#include "Quillmast/ui/window/DualPaneViewController.h"

#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/model/terminal/TerminalPaneSync.h"
#include "Quillmast/model/terminal/TerminalTabSessions.h"
#include "Quillmast/model/tools/HelpAddresses.h"
#include "Quillmast/model/tour/AppTour.h"
#include "Quillmast/model/window/CursorFolderInfo.h"
#include "Quillmast/model/window/FreeSpaceCache.h"
#include "Quillmast/model/window/SplitLayout.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/preview/PreviewPanel.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/RetroEffectsContainerView.h"
#include "Quillmast/ui/sidebar/SidebarView.h"
#include "Quillmast/ui/terminal/TerminalPanelController.h"
#include "Quillmast/ui/terminal/TerminalResizeHandle.h"
#include "Quillmast/ui/terminal/TerminalViewController.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/tour/TourOverlay.h"
#include "Quillmast/ui/window/MainSplit.h"
#include "Quillmast/ui/window/SidebarPanel.h"
#include "Quillmast/ui/window/StatusBarView.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The names under which the panels' state is stored in the user defaults; renaming one loses the
// value saved under the old name.
const QString terminalVisibleKey = QStringLiteral("terminalVisible");
const QString previewVisibleKey = QStringLiteral("previewVisible");
// The cursor rests this long before the preview follows it.
constexpr std::chrono::milliseconds kPreviewRest(200);
const QString terminalHeightKey = QStringLiteral("terminalHeight");
// Both heights are those of the terminal alone; the resize handle's height is added where the slot
// is sized.
constexpr int kDefaultTerminalHeight = 200;
constexpr int kMinimumTerminalHeight = 100;
// Room the panes keep above the terminal.
constexpr int kPanesReserve = 200;

// The object name lets a style sheet rule address this one frame without touching the frames
// inside it.
QFrame* makeSlot(const QString& name, QWidget* parent)
{
    auto* slot = new QFrame(parent);
    slot->setObjectName(name);
    slot->setFrameShape(QFrame::NoFrame);
    return slot;
}

// True for the area itself as well as its descendants, since isAncestorOf does not count a widget
// as its own ancestor. A null widget, as when nothing has focus, is in no area.
bool contains(const QWidget* area, const QWidget* widget)
{
    return widget && (widget == area || area->isAncestorOf(widget));
}

}  // namespace

// The order matters: panels exist before the layout takes them, and applyTheme needs the splitter
// handles. The defaults, clock and themes are dereferenced here, so all three must be set.
DualPaneViewController::DualPaneViewController(const PaneServices& paneServices,
                                               const PaneViewServices& viewServices, QWidget* parent)
    : QWidget(parent)
    , m_viewServices(viewServices)
    , m_defaults(*paneServices.app.defaults)
    , m_controller(new DualPaneController(paneServices, this))
    , m_freeSpace(new FreeSpaceCache(*paneServices.app.clock, {}, this))
    , m_folderInfo(new CursorFolderInfo(paneServices.pause, this))
    , m_pause(pauseOrTimer(paneServices.pause))
{
    resize(1200, 700);
    setAutoFillBackground(true);
    m_leftPane = new PaneViewController(m_controller->leftPaneManager(), viewServices, this);
    m_rightPane = new PaneViewController(m_controller->rightPaneManager(), viewServices, this);
    buildPanels();
    buildLayout();
    // The controller had its orientation before anything was connected to it, so the value is
    // applied by hand here, as the active side is below.
    applySplitOrientation(m_controller->splitOrientation());
    connectController();
    applyTheme(*m_viewServices.themes->currentTheme());
    onActivePaneSideAssigned(m_controller->activePaneSide());
    buildTour();
    updateRetroEffects();
    observePreviewSources();
    // A plug-in's file system opens in the window in front, or in every window when none is.
    m_controller->answersPluginOpen
        = [this] { return window()->isActiveWindow() || !QApplication::activeWindow(); };
}

DualPaneViewController::~DualPaneViewController() = default;

// --- first-launch tour ---

void DualPaneViewController::buildTour()
{
    AppTourHooks hooks;
    // The tour asks through these callbacks when it needs an answer, so it sees the panels as they
    // are at that moment. A function key bar of 2 pixels or less counts as hidden.
    hooks.layout = [this] {
        return TourLayout{isSidebarVisible(),
                          m_functionKeySlot->isVisible() && m_functionKeySlot->height() > 2};
    };
    hooks.isPreviewVisible = [this] { return m_isPreviewVisible; };
    // The check is needed because showPreview closes a preview that is already open. hidePreview
    // needs none, as it returns when nothing is shown.
    hooks.showPreview = [this] {
        if (!m_isPreviewVisible)
            showPreview();
    };
    hooks.hidePreview = [this] { hidePreview(); };
    hooks.hasRetroEffects = [this] { return m_viewServices.themes->currentTheme()->supportsRetroEffects(); };
    hooks.restoreFocus = [this] { activePaneController().restoreFocusToFileView(); };
    // Without a help page address nothing opens.
    hooks.openGuide = [this] {
        if (const std::optional<QUrl> page = HelpAddresses(m_defaults).helpPage())
            QDesktopServices::openUrl(*page);
    };
    m_tour = new AppTour(m_defaults, std::move(hooks), {}, this);
    // The overlay is made when the first step is shown, not with the window. Later steps find it
    // and return.
    connect(m_tour, &AppTour::stepShown, this, [this] {
        if (m_tourOverlay)
            return;
        m_tourOverlay = new TourOverlay(
            *m_tour,
            [this](TourAnchor anchor) -> QWidget* {
                // Maps a step to the widget it points at; a step without an anchor gets null.
                switch (anchor) {
                case TourAnchor::panes: return m_panesSplit;
                case TourAnchor::sidebar: return m_sidebarPanel->slot();
                case TourAnchor::preview: return m_previewSlot;
                case TourAnchor::functionKeyBar: return m_functionKeySlot;
                case TourAnchor::none: break;
                }
                return nullptr;
            },
            this);
        // The signal for this step came before the overlay existed, so its first step is shown by
        // hand.
        m_tourOverlay->showStep();
    });
}

void DualPaneViewController::startAppTour()
{
    m_tour->start();
}

TourOverlay* DualPaneViewController::tourOverlay() const
{
    return m_tourOverlay;
}

void DualPaneViewController::buildPanels()
{
    // Handed over as questions rather than values, because visibility changes after the split is
    // built. The preview's answer is the flag that showPreview sets before it places the slot.
    MainSplit::Shown shown{[this] { return isSidebarVisible(); }, [this] { return m_isPreviewVisible; }};
    m_mainSplit = new MainSplit(m_defaults, std::move(shown), this);
    // The main split has to exist by now, as the sidebar panel gets a pointer to it. The focus
    // callback looks up the active pane when called, so it follows a later switch.
    SidebarPanel::Services sidebar{&m_defaults, m_viewServices.themes, m_mainSplit,
                                   [this] { activePaneController().restoreFocusToFileView(); }};
    m_sidebarPanel = new SidebarPanel(std::move(sidebar), this);
    m_previewSlot = makeSlot(QStringLiteral("previewSlot"), this);
    m_previewSlot->setMinimumWidth(int(SplitLayout::minimumPreviewWidth));
    m_previewSlot->hide();
    m_terminalSlot = makeSlot(QStringLiteral("terminalSlot"), this);
    m_terminalSlot->hide();
    m_functionKeySlot = makeSlot(QStringLiteral("functionKeyBarSlot"), this);
    m_statusBar = new StatusBarView(this);

    m_panesSplit = new QSplitter(this);
    m_panesSplit->setObjectName(SplitLayout::panesSplitId);
    m_panesSplit->setHandleWidth(1);
    m_panesSplit->addWidget(m_leftPane);
    m_panesSplit->addWidget(m_rightPane);
    for (int index = 0; index < m_panesSplit->count(); ++index)
        m_panesSplit->setCollapsible(index, SplitLayout::canCollapse(SplitLayout::panesSplitId, index, 2));
    // Lets eventFilter see the splitter's first real size, which is needed to centre the divider.
    m_panesSplit->installEventFilter(this);
    m_mainSplit->addPanels(m_sidebarPanel->slot(), m_panesSplit, m_previewSlot);
}

void DualPaneViewController::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the main split the spare height; the widgets below it have none, so a
    // taller window enlarges the panes and not the terminal.
    layout->addWidget(m_mainSplit->view(), 1);
    layout->addWidget(m_terminalSlot);
    layout->addWidget(m_statusBar);
    layout->addWidget(m_functionKeySlot);
}

void DualPaneViewController::connectController()
{
    connect(m_controller, &DualPaneController::activePaneSideAssigned, this,
            &DualPaneViewController::onActivePaneSideAssigned);
    connect(m_controller, &DualPaneController::splitOrientationAssigned, this,
            &DualPaneViewController::applySplitOrientation);
    connect(m_controller, &DualPaneController::statusBarUpdateDue, this,
            &DualPaneViewController::updateStatusBar);
    // The active pane is looked up when the signal arrives, so the folder information belongs to
    // the pane in use at that time.
    connect(m_controller, &DualPaneController::cursorFolderInfoDue, this, [this] {
        const PaneManager& pane = activePaneManager();
        m_folderInfo->refresh(pane.rows(), pane.location(), pane.showHiddenFiles());
    });
    connect(m_controller, &DualPaneController::keyboardFocusAreaChanged, this,
            &DualPaneViewController::updateKeyboardFocusHighlight);
    // A measurement that finishes later runs updateStatusBar again, which then picks up the new
    // figure from the cache.
    connect(m_freeSpace, &FreeSpaceCache::measured, this, &DualPaneViewController::updateStatusBar);
    connect(m_folderInfo, &CursorFolderInfo::textChanged, m_statusBar, &StatusBarView::updateFolderInfo);
    for (PaneViewController* pane : {m_leftPane, m_rightPane}) {
        connect(pane, &PaneViewController::temporaryMessageRequested, m_statusBar,
                &StatusBarView::showTemporaryMessage);
        connect(pane, &PaneViewController::viewModeShown, this,
                &DualPaneViewController::keepFocusInActivePane);
    }
    connect(m_controller, &DualPaneController::temporaryMessageRequested, m_statusBar,
            &StatusBarView::showTemporaryMessage);
    connect(m_controller, &DualPaneController::beepRequested, this, [] { QApplication::beep(); });
    connect(m_viewServices.themes, &ThemeManager::themeDidChange, this,
            &DualPaneViewController::themeDidChange);
    connect(m_viewServices.themes, &ThemeManager::retroEffectsDidChange, this,
            &DualPaneViewController::updateRetroEffects);
    // The signal covers the whole application, so focus moves in other windows arrive here too;
    // the contains check keeps them from changing the click flag.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only now, with the button still down, does a click show as the cause.
        if (contains(&inactivePaneController(), now))
            m_inactivePaneClicked = QGuiApplication::mouseButtons() != Qt::NoButton;
        // Computed once the focus change has settled.
        if (m_focusRefreshQueued)
            return;
        // Several focus changes before the queued call runs share one refresh. The refresh clears
        // the flag.
        m_focusRefreshQueued = true;
        QMetaObject::invokeMethod(this, &DualPaneViewController::refreshKeyboardFocusArea,
                                  Qt::QueuedConnection);
    });
}

// Worked out from the side on each call rather than kept in a member, so it cannot fall behind a
// switch.
PaneViewController& DualPaneViewController::activePaneController() const
{
    return activePaneSide() == PaneSide::left ? *m_leftPane : *m_rightPane;
}

PaneViewController& DualPaneViewController::inactivePaneController() const
{
    return activePaneSide() == PaneSide::left ? *m_rightPane : *m_leftPane;
}

// Runs for each assignment of the side. Focus goes to the new pane's file view, and the view mode
// control and status bar, which describe the active pane, are brought up to date.
void DualPaneViewController::onActivePaneSideAssigned(PaneSide side)
{
    m_leftPane->setActive(side == PaneSide::left);
    m_rightPane->setActive(side == PaneSide::right);
    activePaneController().restoreFocusToFileView();
    syncViewModeControl();
    updateStatusBar();
}

void DualPaneViewController::setViewMode(ViewMode mode)
{
    activePaneManager().setViewMode(mode);
    syncViewModeControl();
}

// A view that a mode change hid may hand the keyboard to the next widget
// in the chain, which can be the other pane's.
void DualPaneViewController::keepFocusInActivePane()
{
    if (contains(&inactivePaneController(), QApplication::focusWidget()))
        activePaneController().restoreFocusToFileView();
}

// The keyboard never rests in the inactive pane, or the commands would act
// on one pane while the keys move about in the other. A click there that no
// view announced (a text field, the column browser) makes that pane the
// active one where "clickToSwitchPane" allows, the clicked widget keeping
// the keyboard; anything else gives the keyboard back to the active pane.
void DualPaneViewController::settleFocusInPanes()
{
    // Held by a guarded pointer because switching panes runs code in both panes, and the widget
    // may be gone when it is to be focused again.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (!contains(&inactivePaneController(), focus))
        return;
    // The click flag was set by the focus change that led into this pane. Focus that came by Tab
    // or by a hidden view leaves it false, so it goes back to the active pane.
    if (!m_inactivePaneClicked || !ListViewSettings(m_defaults).clickToSwitchPane()) {
        activePaneController().restoreFocusToFileView();
        return;
    }
    // Assigning the side moves the keyboard to that pane's file view, so the clicked widget must
    // be focused after the switch, not before.
    activatePane(activePaneSide() == PaneSide::left ? PaneSide::right : PaneSide::left);
    if (focus)
        focus->setFocus(Qt::MouseFocusReason);
}

void DualPaneViewController::syncViewModeControl()
{
    Q_EMIT viewModeControlSyncRequested(viewMode());
}

// --- status bar ---

void DualPaneViewController::updateStatusBar()
{
    const StatusBarValues values = m_controller->statusBarValues();
    const PaneManager& pane = activePaneManager();
    // A pane without a provider shows 0. Otherwise the cached figure is used, so drawing the bar
    // need not wait for a measurement.
    const qint64 freeSpace
        = pane.provider() ? m_freeSpace->cachedFreeSpace(*pane.provider(), pane.currentPath()) : 0;
    m_statusBar->update(values.itemCount, values.selectedCount, values.selectedSize, values.totalSize,
                        freeSpace, values.filterText);
}

// --- arrangement ---

void DualPaneViewController::applySplitOrientation(SplitOrientation orientation)
{
    const bool sideBySide = orientation == SplitOrientation::horizontal;
    m_panesSplit->setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
    const int minimum = int(SplitLayout::minimumPaneLength);
    // The minimum applies along the split and is lifted across it: side by side the panes get a
    // minimum width and a minimum height of 0, stacked the reverse. Both values are set each time,
    // so none is left over from the other orientation.
    for (PaneViewController* pane : {m_leftPane, m_rightPane})
        pane->setMinimumSize(sideBySide ? minimum : 0, sideBySide ? 0 : minimum);
    centrePanes();
}

void DualPaneViewController::centrePanes()
{
    const int length
        = m_panesSplit->orientation() == Qt::Horizontal ? m_panesSplit->width() : m_panesSplit->height();
    // The handle's pixel is taken off before halving: a length of 1201 with a handle of 1 gives
    // two panes of 600.
    const int half = std::max(0, (length - m_panesSplit->handleWidth()) / 2);
    m_panesSplit->setSizes({half, half});
}

bool DualPaneViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The centring done in the constructor came before the layout had sized the splitter, so
        // it is repeated once at the first resize with a width. The flag keeps later resizes from
        // undoing a divider the user has moved.
        if (watched == m_panesSplit && !m_hasSetInitialDividerPosition && m_panesSplit->width() > 0) {
            m_hasSetInitialDividerPosition = true;
            centrePanes();
        }
    }
    // The event is passed on in each case; the filter watches and does not consume.
    return QWidget::eventFilter(watched, event);
}

void DualPaneViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so it is resized by hand. This happens while it is hidden too,
    // so it fits when a theme shows it again.
    if (m_retroEffects)
        m_retroEffects->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void DualPaneViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored; they must not reload the listings or make the left pane active again.
    if (event->spontaneous())
        return;
    m_controller->loadListings();
    m_controller->activatePane(PaneSide::left);
    // Queued so that the terminal opens after the show event is over. It opens without focus,
    // leaving the keyboard in the pane.
    if (m_defaults.boolForKey(terminalVisibleKey) && !m_isTerminalVisible)
        QMetaObject::invokeMethod(
            this, [this] { showTerminal(false); }, Qt::QueuedConnection);
    if (m_defaults.boolValue(previewVisibleKey).value_or(false)) {
        if (m_viewServices.themes->currentTheme()->supportsRetroEffects()) {
            // The saved wish is kept for later: updatePreviewVisibility opens the preview once a
            // theme without retro effects is chosen.
            m_previewHiddenByTheme = true;
        } else {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Checked when the queued call runs, as the preview may have been opened
                    // meanwhile and showPreview would then close it.
                    if (!m_isPreviewVisible)
                        showPreview();
                },
                Qt::QueuedConnection);
        }
    }
}

// --- preview ---

PreviewPanel& DualPaneViewController::previewPanel()
{
    // Built on first use and owned by the slot. Later calls return the same panel, so the layout
    // and the observer are set up once.
    if (!m_previewPanel) {
        auto* layout = new QVBoxLayout(m_previewSlot);
        layout->setContentsMargins(0, 0, 0, 0);
        PreviewPanel::Services services;
        services.notifications = m_viewServices.app.notifications;
        services.themes = m_viewServices.themes;
        services.tempRoot = AppPaths::tempRoot();
        m_previewPanel = new PreviewPanel(std::move(services), m_previewSlot);
        layout->addWidget(m_previewPanel);
        // Notifications are optional; without them the panel is built all the same, but its
        // request to close is not observed.
        if (m_viewServices.app.notifications) {
            m_previewCloseToken = m_viewServices.app.notifications->addObserver(
                PreviewPanel::shouldCloseNotification, m_previewPanel,
                [this](const Notification&) { hidePreview(); });
        }
    }
    return *m_previewPanel;
}

void DualPaneViewController::observePreviewSources()
{
    // Both panes are watched, though the update reads just the active one; a change in the other
    // merely causes a repeated preview of the same item.
    for (PaneManager* pane : {&leftPaneManager(), &rightPaneManager()}) {
        connect(pane, &PaneManager::cursorIndexChanged, this, &DualPaneViewController::schedulePreviewUpdate);
        connect(pane, &PaneManager::filteredItemsChanged, this,
                &DualPaneViewController::schedulePreviewUpdate);
    }
    connect(m_controller, &DualPaneController::activePaneSideAssigned, this,
            &DualPaneViewController::schedulePreviewUpdate);
    // Back in the application, the cursor item may have changed on disk.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Updates at once, without the rest that cursor moves wait for.
        if (state == Qt::ApplicationActive)
            updatePreviewForCurrentSelection();
    });
}

void DualPaneViewController::reloadBothPanes()
{
    m_leftPane->reloadTableView();
    m_rightPane->reloadTableView();
}

// Acts as a switch: called while the preview is open, it closes it. Callers that want it open must
// check the flag first. Under a theme with retro effects it does nothing, and the saved setting
// stays as it was.
void DualPaneViewController::showPreview()
{
    if (m_isPreviewVisible) {
        hidePreview();
        return;
    }
    if (m_viewServices.themes->currentTheme()->supportsRetroEffects())
        return;
    // Set before the slot is placed, because the main split asks for this flag and
    // updatePreviewForCurrentSelection returns without it.
    m_isPreviewVisible = true;
    m_defaults.set(previewVisibleKey, true);
    PreviewPanel& panel = previewPanel();
    m_previewSlot->show();
    m_mainSplit->placePreview(int(std::lround(SplitLayout::previewWidth(m_defaults))));
    panel.refreshAppearance();
    updatePreviewForCurrentSelection();
}

void DualPaneViewController::hidePreview()
{
    if (!m_isPreviewVisible)
        return;
    m_isPreviewVisible = false;
    m_defaults.set(previewVisibleKey, false);
    // A width of 0 is not stored, so the last usable width remains for the next opening.
    if (m_previewSlot->width() > 0)
        m_defaults.set(SplitLayout::previewWidthKey, double(m_previewSlot->width()));
    m_previewSlot->hide();
    // Makes waits still under way stale, so none of them acts on the preview after it was closed
    // or reopened.
    ++m_previewGeneration;
    previewPanel().clear();
}

void DualPaneViewController::togglePreview()
{
    if (m_isPreviewVisible)
        hidePreview();
    else
        showPreview();
}

void DualPaneViewController::updatePreviewVisibility()
{
    if (m_viewServices.themes->currentTheme()->supportsRetroEffects()) {
        if (m_isPreviewVisible) {
            hidePreview();
            m_previewHiddenByTheme = true;
            // hidePreview has just stored false, as if the user had closed the preview. The theme
            // closed it, so the user's choice is put back and survives a restart.
            m_defaults.set(previewVisibleKey, true);
        }
    } else if (m_previewHiddenByTheme) {
        m_previewHiddenByTheme = false;
        if (!m_isPreviewVisible)
            showPreview();
    }
}

void DualPaneViewController::schedulePreviewUpdate()
{
    if (!m_isPreviewVisible)
        return;
    // Each call takes a new number. Three cursor moves within 200 ms may wait with 5, 6 and 7;
    // when they wake the counter is 7, so the first two do nothing and one preview is loaded.
    previewAfterRest(++m_previewGeneration);
}

QCoro::Task<> DualPaneViewController::previewAfterRest(quint64 generation)
{
    // The view can be destroyed during the wait, so after it members are reached through this
    // pointer and not through the implicit this.
    QPointer<DualPaneViewController> self(this);
    auto wait = m_pause(kPreviewRest);
    co_await wait;
    if (self && generation == self->m_previewGeneration)
        self->updatePreviewForCurrentSelection();
}

void DualPaneViewController::updatePreviewForCurrentSelection()
{
    if (!m_isPreviewVisible)
        return;
    // An immediate update also outdates waits begun earlier, which would otherwise load the same
    // item a second time.
    ++m_previewGeneration;
    PaneManager& pane = activePaneManager();
    const bool local = pane.isLocalProvider();
    std::optional<FileItem> item = pane.currentItem();
    // A group header names no item.
    if (item && item->isGroupHeader())
        item.reset();
    // The provider is passed for items that are not local; for local ones it is null. An empty
    // item, as for a group header, is passed on too.
    previewPanel().preview(item, local, local ? nullptr : pane.provider());
}

// --- terminal ---

TerminalPanelController& DualPaneViewController::terminalPanel()
{
    // Builds the panel, its handle and the objects that tie it to the panes, once. m_terminalSync
    // is made here as well, so this must have run before anything uses it.
    if (!m_terminalPanel) {
        auto* layout = new QVBoxLayout(m_terminalSlot);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_terminalHandle = new TerminalResizeHandle(m_terminalSlot);
        m_terminalHandle->onDrag = [self = QPointer(this)](int distance) {
            if (self)
                self->dragTerminalHandle(distance);
        };
        TerminalSession::Services services = TerminalSession::Services::standard();
        services.defaults = &m_defaults;
        m_terminalPanel = new TerminalPanelController(std::move(services), m_terminalSlot);
        // The session is asked for on each call, so the sync follows the tab that is active then.
        m_terminalSync = new TerminalPaneSync(
            *m_controller, [panel = m_terminalPanel] { return &panel->activeSession()->session(); },
            m_controller->notifications(), this);
        m_terminalPanel->onDirectoryChange = [sync = QPointer(m_terminalSync)](const QString& path) {
            if (sync)
                sync->shellMoved(path);
        };
        // Owned by the panel it drives, so it never outlives it.
        m_terminalTabSessions
            = new TerminalTabSessions(*m_controller, *m_terminalPanel, m_defaults, m_terminalPanel);
        m_terminalPanel->onSSHChoice
            = [sessions = QPointer(m_terminalTabSessions)](bool openSSH, bool remember) {
                  if (sessions)
                      sessions->handleTerminalSSHChoice(openSSH, remember);
              };
        layout->addWidget(m_terminalHandle);
        layout->addWidget(m_terminalPanel, 1);
        m_terminalTabSessions->observeTerminalSessionKey();
    }
    return *m_terminalPanel;
}

int DualPaneViewController::terminalHeight() const
{
    return m_terminalHeight;
}

void DualPaneViewController::showTerminal(bool focus)
{
    if (m_isTerminalVisible)
        return;
    // Set before the panel is built and the highlight updated, as updateKeyboardFocusHighlight
    // skips the terminal while this is false.
    m_isTerminalVisible = true;
    m_defaults.set(terminalVisibleKey, true);
    TerminalPanelController& panel = terminalPanel();
    // Reads the height as a double, then as an integer, then as 0. Anything not above 0 gives the
    // default of 200.
    const double stored = m_defaults.doubleValue(terminalHeightKey)
                              .value_or(double(m_defaults.integer(terminalHeightKey).value_or(0)));
    m_terminalHeight = stored > 0 ? int(stored) : kDefaultTerminalHeight;
    m_terminalSlot->setFixedHeight(m_terminalHeight + TerminalResizeHandle::height);
    m_terminalSlot->show();
    m_terminalSync->terminalShown();
    // Applies the new height at once instead of waiting for the next pass of the event loop.
    layout()->activate();
    updateKeyboardFocusHighlight();
    if (focus)
        panel.focusTerminal();
}

void DualPaneViewController::hideTerminal()
{
    if (!m_isTerminalVisible)
        return;
    m_isTerminalVisible = false;
    m_defaults.set(terminalVisibleKey, false);
    m_defaults.set(terminalHeightKey, double(m_terminalHeight));
    m_terminalSync->terminalHidden();
    m_terminalSlot->hide();
    layout()->activate();
    // The keyboard may have been in the terminal just hidden, so it is given to the active pane.
    activePaneController().restoreFocusToFileView();
}

void DualPaneViewController::toggleTerminal()
{
    if (m_isTerminalVisible)
        hideTerminal();
    else
        showTerminal(true);
}

void DualPaneViewController::focusTerminal()
{
    if (!m_isTerminalVisible)
        showTerminal(true);
    else
        terminalPanel().focusTerminal();
}

void DualPaneViewController::dragTerminalHandle(int distance)
{
    if (!m_isTerminalVisible)
        return;
    // The minimum is applied last and wins. In a view 700 high, a terminal of 200 dragged by 400
    // stops at 500, which leaves 200 above; in one 250 high the limit would be 50, so it gets 100.
    const int height = std::max(std::min(m_terminalHeight + distance, this->height() - kPanesReserve),
                                kMinimumTerminalHeight);
    m_terminalHeight = height;
    m_defaults.set(terminalHeightKey, double(height));
    m_terminalSlot->setFixedHeight(height + TerminalResizeHandle::height);
    layout()->activate();
}

void DualPaneViewController::increaseTerminalFontSize()
{
    // As with the other two font methods, this builds the panel if it does not exist yet, even
    // while the terminal is hidden.
    terminalPanel().increaseFontSize();
}

void DualPaneViewController::decreaseTerminalFontSize()
{
    terminalPanel().decreaseFontSize();
}

void DualPaneViewController::resetTerminalFontSize()
{
    terminalPanel().resetFontSize();
}

// --- keyboard focus ---

QWidget* DualPaneViewController::sidebarSlot() const
{
    return m_sidebarPanel->slot();
}

QWidget* DualPaneViewController::previewSlot() const
{
    return m_previewSlot;
}

QWidget* DualPaneViewController::terminalSlot() const
{
    return m_terminalSlot;
}

QWidget* DualPaneViewController::functionKeyBarSlot() const
{
    return m_functionKeySlot;
}

void DualPaneViewController::refreshKeyboardFocusArea()
{
    // Cleared before the focus is settled, so that a focus change made by settling queues a
    // refresh of its own.
    m_focusRefreshQueued = false;
    settleFocusInPanes();
    // Read again after settling, which may have moved the focus; the controller is told where it
    // ended up.
    QWidget* focus = QApplication::focusWidget();
    m_controller->refreshKeyboardFocusArea(contains(sidebarSlot(), focus), contains(m_terminalSlot, focus),
                                           isTerminalVisible());
}

void DualPaneViewController::updateKeyboardFocusHighlight()
{
    const KeyboardFocusArea area = m_controller->keyboardFocusArea();
    m_leftPane->setFocusElsewhere(area != KeyboardFocusArea::pane);
    m_rightPane->setFocusElsewhere(area != KeyboardFocusArea::pane);
    const double width = ListViewSettings(m_defaults).activePaneBorderWidth();
    const QString frame = QStringLiteral("QFrame#%1 { border: %2px solid %3; }");
    const QColor color = keyboardFocusHighlightColor();
    // A sidebar view draws the highlight itself. While there is none, the slot gets a border by
    // style sheet, such as 2px solid with the colour as hex digits; an empty sheet takes it away
    // again.
    if (SidebarView* sidebarView = sidebar()) {
        sidebarView->setKeyboardFocusHighlight(
            area == KeyboardFocusArea::sidebar ? std::optional<QColor>(color) : std::nullopt, width);
    } else {
        QWidget* slot = sidebarSlot();
        slot->setStyleSheet(area == KeyboardFocusArea::sidebar
                                ? frame.arg(slot->objectName()).arg(width).arg(color.name())
                                : QString());
    }
    // Without this check, asking for the panel would build a terminal nobody has opened.
    if (isTerminalVisible()) {
        terminalPanel().setKeyboardFocusHighlight(
            area == KeyboardFocusArea::terminal ? std::optional<QColor>(color) : std::nullopt, width);
    }
}

// The user's own border colour comes first, then the selection colour of a theme with retro
// effects, then the system accent.
QColor DualPaneViewController::keyboardFocusHighlightColor() const
{
    if (const std::optional<QString> code = ListViewSettings(m_defaults).activePaneBorderColor())
        return ColorCodes::colorFromHex(*code);
    const std::shared_ptr<const Theme> theme = m_viewServices.themes->currentTheme();
    if (theme->supportsRetroEffects())
        return theme->selectionColor();
    return systemColor(SystemColor::controlAccent);
}

// --- theme ---

void DualPaneViewController::themeDidChange()
{
    const std::shared_ptr<const Theme> theme = m_viewServices.themes->currentTheme();
    applyTheme(*theme);
    updateRetroEffects();
    updateViewModeForTheme(*theme);
    updateKeyboardFocusHighlight();
    updatePreviewVisibility();
    updateSidebarVisibility();
    // Comes after updatePreviewVisibility, which may have built the panel a moment ago. A panel
    // not yet built is left alone, since showPreview refreshes its look when it opens.
    if (m_previewPanel)
        m_previewPanel->applyTheme(*theme);
}

void DualPaneViewController::updateRetroEffects()
{
    const std::shared_ptr<const Theme> theme = m_viewServices.themes->currentTheme();
    if (!theme->supportsRetroEffects()) {
        // Hidden rather than deleted, so going back to a theme with effects reuses the overlay.
        if (m_retroEffects)
            m_retroEffects->hide();
        return;
    }
    if (!m_retroEffects) {
        m_retroEffects = new RetroEffectsContainerView(this);
        m_retroEffects->setGeometry(rect());
        // Puts the overlay above the panes and bars that exist by now, since it covers the whole
        // view.
        m_retroEffects->raise();
    }
    m_retroEffects->glowView().setHazeColor(theme->foregroundColor());
    m_retroEffects->setSettings(m_viewServices.themes->retroEffects());
    m_retroEffects->show();
}

void DualPaneViewController::applyTheme(const Theme& theme)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.backgroundColor());
    setPalette(colors);
    // The dividers are one pixel wide: they draw only their background.
    QPalette dividers = palette();
    dividers.setColor(QPalette::Window, theme.borderColor());
    for (QSplitter* split : {m_mainSplit->view(), m_panesSplit}) {
        for (int index = 0; index < split->count(); ++index) {
            // A handle does not fill its background by default, so without this the border colour
            // in its palette would not show.
            split->handle(index)->setAutoFillBackground(true);
            split->handle(index)->setPalette(dividers);
        }
    }
    m_statusBar->applyTheme(theme);
    const double keyFont = ThemeFonts::size(theme.functionKeyFont());
    // The bar is 10 larger than its font, rounded, and at least 22: a font size of 11 gives 21 and
    // so 22, a size of 14 gives 24.
    m_functionKeySlot->setFixedHeight(std::max(22, int(std::lround(keyFont + 10))));
}

void DualPaneViewController::updateViewModeForTheme(const Theme& theme)
{
    PaneManager& left = leftPaneManager();
    PaneManager& right = rightPaneManager();
    const bool leftColumns = left.viewMode() == ViewMode::column;
    const bool rightColumns = right.viewMode() == ViewMode::column;
    // Nothing to do when both panes already suit the theme: both in columns if it prefers them,
    // neither in columns if not. With one pane in columns under a list theme, both are set to the
    // list, and the other pane loses its mode too.
    if (theme.prefersColumnView() ? leftColumns && rightColumns : !leftColumns && !rightColumns)
        return;
    // Leaving a text-mode theme puts both panes back in the list, whatever
    // each one showed before.
    const ViewMode mode = theme.prefersColumnView() ? ViewMode::column : ViewMode::list;
    left.setViewMode(mode);
    right.setViewMode(mode);
    // The modes were set on the pane managers directly, so the control is told here, as in
    // setViewMode.
    syncViewModeControl();
}
