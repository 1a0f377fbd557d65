/*
 * Shows a pane's header in one of two modes, which applyTheme picks from the theme: a row of tabs,
 * labels and breadcrumb buttons, or a single path line. update compares the new state with the
 * last one and rebuilds tabs and breadcrumbs on a difference; applyTheme forgets that state, so
 * the next update goes through in full. Clicks go to the delegate if one is set, and mouse presses
 * anywhere in the header become the pressed signal through a filter on the application.
 */
#include "Quillmast/ui/pane/PaneHeaderView.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/PaneHeaderViewDelegate.h"
#include "Quillmast/ui/pane/RetroPathLine.h"
#include "Quillmast/ui/pane/TabItemView.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The contrast that ColorCodes::readable is asked to reach for header text on the header
// background.
constexpr double readableRatio = 4.5;

// The badge key: the first non-empty piece before ":", upper-cased.
QString badgeKey(const QString& label)
{
    // "sftp: host" gives "SFTP". A label without any piece, empty or just colons, is used as it
    // is, so first() never meets an empty list.
    const QStringList pieces = label.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return (pieces.isEmpty() ? label : pieces.first()).toUpper();
}

QColor badgeColor(ConnectionKind::BadgeHue hue)
{
    // The desktop palette has no teal or indigo: these are the usual hues.
    switch (hue) {
    case ConnectionKind::BadgeHue::blue: return systemColor(SystemColor::systemBlue);
    case ConnectionKind::BadgeHue::teal: return QColor(48, 176, 199);
    case ConnectionKind::BadgeHue::orange: return systemColor(SystemColor::systemOrange);
    case ConnectionKind::BadgeHue::indigo: return QColor(88, 86, 214);
    case ConnectionKind::BadgeHue::purple: return systemColor(SystemColor::systemPurple);
    case ConnectionKind::BadgeHue::green: return systemColor(SystemColor::systemGreen);
    case ConnectionKind::BadgeHue::red: return systemColor(SystemColor::systemRed);
    }
    // Reached for a value outside the enumerators. With no default label above, the compiler can
    // warn when a new hue is not handled.
    return systemColor(SystemColor::systemGray);
}

QColor withOpacity(QColor color, double alpha)
{
    // The opacity scales the colour's own alpha instead of replacing it: half of a colour at 0.5
    // gives 0.25.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor blended(const QColor& from, const QColor& to, double fraction)
{
    // A channel going from 0.2 to 1.0 by 0.14 becomes 0.2 + 0.8 * 0.14 = 0.312. The alpha is not
    // mixed but stays that of the first colour.
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), from.alphaF());
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Labels draw their text with WindowText and tool buttons with ButtonText, so setting both
    // serves either kind of widget.
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::ButtonText, color);
    widget->setPalette(colors);
}

}  // namespace

PaneHeaderView::PaneHeaderView(ThemeManager& themes, const UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_defaults(defaults)
{
    // Lets Qt paint the background from the palette's Window colour, which setBackground changes.
    setAutoFillBackground(true);
    setupUI();
    // Tabs and breadcrumbs are made anew with every folder; the application
    // sees the presses on all of them.
    qApp->installEventFilter(this);
}

PaneHeaderView::~PaneHeaderView() = default;

// Makes the widgets of both modes once; applyTheme later switches which of them show. The click
// handlers look at the delegate when they run, since it is set after construction.
void PaneHeaderView::setupUI()
{
    m_upButton = new QToolButton(this);
    m_upButton->setAutoRaise(true);
    m_upButton->setFixedSize(24, 24);
    // Falls back to the style's own arrow where the icon theme has no "go-up".
    m_upButton->setIcon(QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_ArrowUp)));
    m_upButton->setAccessibleName(QStringLiteral("Go up"));
    m_upButton->setToolTip(QStringLiteral("Go to parent folder"));
    // Without a focus policy a click leaves the keyboard focus where it was, for instance in the
    // file list.
    m_upButton->setFocusPolicy(Qt::NoFocus);
    connect(m_upButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->headerViewDidRequestNavigateUp(*this);
    });

    m_tabStrip = new QWidget(this);
    m_tabStack = new QHBoxLayout(m_tabStrip);
    m_tabStack->setContentsMargins(0, 0, 0, 0);
    m_tabStack->setSpacing(1);

    m_addTabButton = new QToolButton(this);
    m_addTabButton->setText(QStringLiteral("+"));
    m_addTabButton->setFont(ThemeFonts::systemFont(14, QFont::Medium));
    m_addTabButton->setFixedSize(24, 20);
    m_addTabButton->setToolTip(QStringLiteral("New Tab (Ctrl+T)"));
    m_addTabButton->setFocusPolicy(Qt::NoFocus);
    connect(m_addTabButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->headerViewDidRequestNewTab(*this);
    });

    m_branchLabel = new QLabel(this);
    m_branchLabel->setTextFormat(Qt::PlainText);
    m_branchLabel->setMaximumWidth(100);
    m_branchLabel->hide();

    m_providerBadgeLabel = new QLabel(this);
    m_providerBadgeLabel->setTextFormat(Qt::PlainText);
    m_providerBadgeLabel->setFont(ThemeFonts::monospacedSystemFont(10, QFont::DemiBold));
    m_providerBadgeLabel->setFixedHeight(18);
    m_providerBadgeLabel->setMaximumWidth(200);
    m_providerBadgeLabel->hide();

    // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto* trail = new QWidget;
    m_breadcrumbStack = new QHBoxLayout(trail);
    m_breadcrumbStack->setContentsMargins(0, 0, 0, 0);
    m_breadcrumbStack->setSpacing(2);
    // The scroll area does not resize its widget here, so the layout itself keeps the trail as
    // wide as its breadcrumbs.
    m_breadcrumbStack->setSizeConstraint(QLayout::SetFixedSize);
    m_breadcrumbScroll = new QScrollArea(this);
    m_breadcrumbScroll->setWidget(trail);
    m_breadcrumbScroll->setFrameShape(QFrame::NoFrame);
    // Turning the bars off hides them but keeps their range, so the trail can still be scrolled by
    // code.
    m_breadcrumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_breadcrumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_breadcrumbScroll->setWidgetResizable(false);
    m_breadcrumbScroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_breadcrumbScroll->setFixedHeight(22);
    m_breadcrumbScroll->setFocusPolicy(Qt::NoFocus);
    m_breadcrumbScroll->viewport()->setAutoFillBackground(false);
    // The trail's width is known only once laid out, and changes with the
    // header's: its end, the folder shown, stays in view.
    connect(m_breadcrumbScroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &PaneHeaderView::scrollBreadcrumbsToEnd);
    // setWidget turns the trail's background filling on, so this has to come after it for the
    // header's colour to show through.
    trail->setAutoFillBackground(false);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 2, 8, 2);
    m_row->setSpacing(4);
    m_row->addWidget(m_upButton);
    m_row->addWidget(m_tabStrip);
    m_row->addWidget(m_addTabButton);
    m_row->addSpacing(4);
    m_row->addWidget(m_branchLabel);
    m_row->addWidget(m_providerBadgeLabel);
    m_row->addSpacing(2);
    // The stretch gives the breadcrumbs all the width the other widgets leave.
    m_row->addWidget(m_breadcrumbScroll, 1);

    // Not part of the row's layout: placeCCPath sets its geometry by hand.
    m_ccPath = new RetroPathLine(this);
    m_ccPath->hide();
    connect(m_ccPath, &RetroPathLine::clicked, this, [this] {
        if (m_delegate)
            m_delegate->headerViewDidClickPath(*this);
    });
}

// --- badge ---

QString PaneHeaderView::glyphForProtocol(const QString& label)
{
    // A connection kind's own glyph comes first, then the two archive names, then a bullet for the
    // rest. colorForProviderLabel goes through the same order, so a new case belongs in both.
    const QString key = badgeKey(label);
    if (const ConnectionKind* kind = ConnectionKinds::ofBadgeKey(key))
        return kind->badgeGlyph;
    if (key == QLatin1String("RAR") || key == QLatin1String("ZIP"))
        return QStringLiteral("\u25A3");
    return QStringLiteral("\u2022");
}

QColor PaneHeaderView::colorForProviderLabel(const QString& label)
{
    const QString key = badgeKey(label);
    if (const ConnectionKind* kind = ConnectionKinds::ofBadgeKey(key))
        return badgeColor(kind->badgeHue);
    if (key == QLatin1String("RAR") || key == QLatin1String("ZIP"))
        return QColor(162, 132, 94);  // brown, which the desktop palette lacks
    return systemColor(SystemColor::systemGray);
}

int PaneHeaderView::preferredHeight(const Theme& theme)
{
    if (!theme.prefersCenteredPathHeader())
        return 28;
    // The path line's header grows with its font but not below 28: a size of 14 gives 24 and so
    // 28, a size of 22 gives 32.
    return std::max(28, int(std::lround(ThemeFonts::size(theme.headerFont()) + 10)));
}

void PaneHeaderView::updateBadge(const std::optional<QString>& remoteLabel,
                                 const std::optional<QString>& remoteProtocol)
{
    if (!remoteLabel || remoteLabel->isEmpty()) {
        m_providerBadgeLabel->clear();
        m_providerBadgeLabel->hide();
        return;
    }
    // Without a protocol the label stands in for it. For "SFTP" and "host" the badge shows the
    // glyph and "host", and the tooltip says "SFTP: host".
    const QString kind = remoteProtocol.value_or(*remoteLabel);
    m_providerBadgeLabel->setText(glyphForProtocol(kind) + QLatin1Char(' ') + *remoteLabel);
    m_providerBadgeLabel->setToolTip(kind + QStringLiteral(": ") + *remoteLabel);
    m_providerBadgeLabel->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 4px; padding: 0 6px; }")
            .arg(colorForProviderLabel(kind).name()));
    m_providerBadgeLabel->show();
}

// --- full update ---

void PaneHeaderView::update(const QString& path, const QList<Tab>& tabs, int activeTabIndex,
                            const std::optional<QString>& branch, const std::optional<QString>& remoteLabel,
                            const std::optional<QString>& remoteProtocol)
{
    UpdateKey key{path, tabs, activeTabIndex, branch, remoteLabel, remoteProtocol};
    // Every reload pass lands here; only a change of what shows rebuilds it.
    if (m_lastUpdateKey == key)
        return;
    m_lastUpdateKey = std::move(key);
    // Stored before the rebuilds, because rebuildTabs reads the active index. The path is kept for
    // applyTheme and resizeEvent, which draw it again without an update.
    m_currentPath = path;
    m_activeTabIndex = activeTabIndex;
    updateBreadcrumbs(path);

    if (branch) {
        m_branchLabel->setText(QLatin1Char(' ') + *branch);
        m_branchLabel->setToolTip(QStringLiteral("Git branch: ") + *branch);
        m_branchLabel->show();
    } else {
        m_branchLabel->clear();
        m_branchLabel->hide();
    }
    updateBadge(remoteLabel, remoteProtocol);
    rebuildTabs(tabs);

    // The code above may have shown both labels; in this mode the path line stands alone, so they
    // are hidden again.
    if (m_ccHeaderActive) {
        updateCCPathDisplay();
        m_branchLabel->hide();
        m_providerBadgeLabel->hide();
    }
}

void PaneHeaderView::rebuildTabs(const QList<Tab>& tabs)
{
    // Deleting a view also takes it out of the tab strip's layout; the list then drops the
    // dangling pointers before it is refilled.
    for (TabItemView* view : std::as_const(m_tabViews))
        delete view;
    m_tabViews.clear();
    const QFont titleFont = m_themes.currentTheme()->headerFont();
    for (int index = 0; index < tabs.size(); ++index) {
        const Tab& tab = tabs.at(index);
        // A tab without a title shows as "/".
        auto* view = new TabItemView(
            tab.title.isEmpty() ? QStringLiteral("/") : DisplayName::shown(tab.title), index,
            index == m_activeTabIndex, tab.isLoading, tabs.size() > 1, m_themes, m_tabStrip);
        view->titleLabel()->setFont(titleFont);
        // The header may be gone by the time a queued click arrives.
        QPointer<PaneHeaderView> self(this);
        view->onSelect = [self](int at) {
            if (self && self->m_delegate)
                self->m_delegate->headerViewDidSelectTab(*self, at);
        };
        view->onClose = [self](int at) {
            if (self && self->m_delegate)
                self->m_delegate->headerViewDidCloseTab(*self, at);
        };
        view->onReorder = [self](int from, int to) {
            if (self && self->m_delegate)
                self->m_delegate->headerViewDidMoveTab(*self, from, to);
        };
        m_tabViews.append(view);
        m_tabStack->addWidget(view);
    }
    // The constructor is not told whether the pane is active, so the new views learn it here, as
    // the existing ones do in setActive.
    for (int index = 0; index < m_tabViews.size(); ++index) {
        m_tabViews.at(index)->setActiveTab(index == m_activeTabIndex);
        m_tabViews.at(index)->setPaneActive(m_isActive);
    }
}

// --- breadcrumbs ---

void PaneHeaderView::updateBreadcrumbs(const QString& path)
{
    // takeAt hands over the layout item alone, so the widget and the item are deleted separately.
    // Separators go the same way as buttons.
    while (QLayoutItem* item = m_breadcrumbStack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_breadcrumbs.clear();

    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Holding the shared pointer keeps the theme alive while the buttons are made from it.
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    m_breadcrumbStack->addWidget(
        createBreadcrumbButton(QStringLiteral("/"), QStringLiteral("/"), *theme, components.isEmpty()));
    // "/home/user" gives the buttons "/", "/home" and "/home/user" with a separator before each
    // but the first. An empty path or "/" leaves the root button alone, which then counts as the
    // last.
    QString running;
    for (int index = 0; index < components.size(); ++index) {
        running += QLatin1Char('/') + components.at(index);
        auto* separator = new QLabel(QStringLiteral("\u203A"));
        separator->setFont(theme->headerFont());
        separator->setAlignment(Qt::AlignCenter);
        setTextColor(separator, withOpacity(theme->headerColor(), 0.5));
        m_breadcrumbStack->addWidget(separator);
        m_breadcrumbStack->addWidget(
            createBreadcrumbButton(components.at(index), running, *theme, index == components.size() - 1));
    }
    // The new buttons may not be laid out yet; when they are, the scroll bar's rangeChanged signal
    // brings the end into view again.
    scrollBreadcrumbsToEnd();
}

// The button has no parent until the caller adds it to the breadcrumb layout. Its text and tooltip
// go through DisplayName, while clicking and copying use the path unchanged.
QToolButton* PaneHeaderView::createBreadcrumbButton(const QString& title, const QString& path,
                                                    const Theme& theme, bool isLast)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // A button takes "&" for a mnemonic: doubled, it shows as itself.
    button->setText(DisplayName::shown(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setToolTip(DisplayName::shown(path));
    setTextColor(button, breadcrumbColor(theme, isLast));
    button->setFont(
        ThemeFonts::systemFont(ThemeFonts::size(theme.headerFont()), isLast ? QFont::Medium : QFont::Normal));
    connect(button, &QToolButton::clicked, this, [this, path] {
        if (m_delegate)
            m_delegate->headerViewDidSelectBreadcrumb(*this, path);
    });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::customContextMenuRequested, this, [button, path](const QPoint& at) {
        // Shown without a nested event loop.
        auto* menu = new QMenu(button);
        // Each request makes its own menu, which deletes itself on closing. As a child of the
        // button it also goes when the breadcrumbs are rebuilt.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Copy Path"), [path] { QGuiApplication::clipboard()->setText(path); });
        menu->popup(button->mapToGlobal(at));
    });
    m_breadcrumbs.append({button, path});
    return button;
}

void PaneHeaderView::scrollBreadcrumbsToEnd()
{
    QScrollBar* bar = m_breadcrumbScroll->horizontalScrollBar();
    bar->setValue(bar->maximum());
}

QList<QToolButton*> PaneHeaderView::breadcrumbButtons() const
{
    QList<QToolButton*> buttons;
    for (const Breadcrumb& crumb : m_breadcrumbs)
        buttons.append(crumb.button);
    return buttons;
}

QStringList PaneHeaderView::breadcrumbPaths() const
{
    QStringList paths;
    for (const Breadcrumb& crumb : m_breadcrumbs)
        paths.append(crumb.path);
    return paths;
}

QWidget* PaneHeaderView::breadcrumbArea() const
{
    return m_breadcrumbScroll;
}

// --- active pane and theme ---

void PaneHeaderView::setActive(bool active)
{
    // Compared before m_isActive is overwritten. The new value must be in place before any colour
    // is set, since headerBackground and updateCCPathAppearance read it.
    const bool changed = active != m_isActive;
    m_isActive = active;
    for (int index = 0; index < m_tabViews.size(); ++index) {
        m_tabViews.at(index)->setActiveTab(index == m_activeTabIndex);
        m_tabViews.at(index)->setPaneActive(active);
    }
    if (m_ccHeaderActive)
        updateCCPathAppearance(*m_themes.currentTheme());
    else if (changed)
        applyColors(*m_themes.currentTheme());
}

QColor PaneHeaderView::headerBackground(const Theme& theme) const
{
    // The accent tint needs the active pane, the setting and a theme without retro effects;
    // otherwise the theme's colour is used as it is.
    if (m_isActive && ListViewSettings(m_defaults).emphasizesActivePane() && !theme.supportsRetroEffects())
        return blended(theme.headerBackgroundColor(), systemColor(SystemColor::controlAccent), 0.14);
    return theme.headerBackgroundColor();
}

void PaneHeaderView::setBackground(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, color);
    setPalette(colors);
}

void PaneHeaderView::applyTheme(const Theme& theme)
{
    // Without the stored key the next update goes through even for an unchanged state. That brings
    // back the branch and the badge after the path-line mode, which hid them.
    m_lastUpdateKey.reset();
    m_ccHeaderActive = theme.prefersCenteredPathHeader();
    m_ccPath->setVisible(m_ccHeaderActive);
    // The branch label and the badge are left out because their visibility also depends on having
    // something to show, which update decides.
    for (QWidget* normal : {static_cast<QWidget*>(m_breadcrumbScroll), m_tabStrip,
                            static_cast<QWidget*>(m_upButton), static_cast<QWidget*>(m_addTabButton)})
        normal->setVisible(!m_ccHeaderActive);

    if (m_ccHeaderActive) {
        setBackground(theme.backgroundColor());
        m_branchLabel->hide();
        m_providerBadgeLabel->hide();
        // Font and alignment are set before updateCCPathDisplay, which measures the line and
        // places it.
        m_ccPath->label()->setFont(theme.headerFont());
        m_ccCentered = theme.headerPathCentered();
        updateCCPathDisplay();
        updateCCPathAppearance(theme);
        return;
    }
    m_branchLabel->setFont(ThemeFonts::monospacedSystemFont(10, QFont::Medium));
    for (TabItemView* tab : std::as_const(m_tabViews))
        tab->titleLabel()->setFont(theme.headerFont());
    // Colours come first: applyColors sets m_headerBackground, and the breadcrumbs made next pick
    // their text colour against it.
    applyColors(theme);
    updateBreadcrumbs(m_currentPath);
}

// The widgets stay: a press on the inactive header makes its pane active
// while the pressed button still has the press to handle.
void PaneHeaderView::applyColors(const Theme& theme)
{
    // Set before the text colours, which are all checked for contrast against this background,
    // tint included.
    m_headerBackground = headerBackground(theme);
    setBackground(m_headerBackground);
    setTextColor(m_branchLabel, systemColor(SystemColor::systemOrange));
    const QColor tint = ColorCodes::readable(theme.headerColor(), m_headerBackground, readableRatio);
    setTextColor(m_upButton, tint);
    setTextColor(m_addTabButton, tint);
    for (TabItemView* tab : std::as_const(m_tabViews))
        tab->updateAppearance();
    // Comparing with the last button finds the folder shown. The loop body runs just when there
    // are breadcrumbs, so last() has an element.
    for (const Breadcrumb& crumb : std::as_const(m_breadcrumbs))
        setTextColor(crumb.button, breadcrumbColor(theme, crumb.button == m_breadcrumbs.last().button));
}

QColor PaneHeaderView::breadcrumbColor(const Theme& theme, bool isLast) const
{
    // The folders above the one shown are dimmed to 70 percent of the header colour before the
    // contrast check.
    const QColor color = isLast ? theme.headerColor() : withOpacity(theme.headerColor(), 0.7);
    return ColorCodes::readable(color, m_headerBackground, readableRatio);
}

// --- text-mode path line ---

void PaneHeaderView::updateCCPathDisplay()
{
    if (!m_ccHeaderActive)
        return;
    // The text is set before the line is placed, because placeCCPath asks for the size hint that
    // goes with it.
    m_ccPath->showPath(m_currentPath, width());
    placeCCPath();
}

void PaneHeaderView::updateCCPathAppearance(const Theme& theme)
{
    // The active pane's line is filled with the header's background; an inactive one has no fill
    // and takes the border colour for its text.
    if (m_isActive)
        m_ccPath->setColors(theme.headerBackgroundColor(), theme.headerColor());
    else
        m_ccPath->setColors(Qt::transparent, theme.borderColor());
}

void PaneHeaderView::placeCCPath()
{
    const QSize hint = m_ccPath->sizeHint();
    // At a header width of 400 a hint of 500 is cut to 360 and, centred, starts at 20; a hint of
    // 100 keeps its width and starts at 150. A header narrower than 40 gives width 0.
    const int boxWidth = std::max(0, std::min(hint.width(), width() - 40));
    const int x = m_ccCentered ? (width() - boxWidth) / 2 : 12;
    m_ccPath->setGeometry(x, (height() - hint.height()) / 2, boxWidth, hint.height());
}

bool PaneHeaderView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a double click in place of the second press, so both types count as presses.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const quint64 time = static_cast<const QMouseEvent*>(event)->timestamp();
    // A press that a widget ignores goes on to its parent and passes here again with the same
    // timestamp. Remembering the time makes one press emit the signal once.
    if (!widget || (widget != this && !isAncestorOf(widget)) || time == m_lastPressTime)
        return false;
    m_lastPressTime = time;
    Q_EMIT pressed();
    // The press is just observed: returning false lets the tab, button or label under the pointer
    // handle it as usual.
    return false;
}

void PaneHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The row's layout follows the new width by itself, but the path line is outside it and has to
    // be fitted and placed again.
    if (m_ccHeaderActive)
        updateCCPathDisplay();
}
