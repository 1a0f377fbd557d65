/*
 * Passes the field's text and two options to a controller and shows the results it reports through
 * a list model. Each report resets the model, puts the current row back to the first result and
 * refreshes the status. One event filter serves two purposes: on the field and the list it handles
 * the choosing and closing keys, and on the whole application, between showCentred and the first
 * activation, it redirects early key presses. m_opener marks that interval: while it is set, keys
 * are still being redirected.
 */
#include "Quillmast/ui/palette/QuickSearchPanel.h"

#include "Quillmast/ui/palette/ElidedLabel.h"
#include "Quillmast/ui/palette/PanelPlacement.h"

#include "Quillmast/model/palette/QuickSearchController.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace {

// Icons by kind, from the list's cache.
QuickSearchResultsModel::IconSource listIcons()
{
    // The theme is read at each call, so the tint follows a theme change made after the panel was
    // built.
    return [](const FileItem& item) {
        return ListIcons::icon(item, ThemeManager::shared().currentTheme()->directoryColor());
    };
}

}  // namespace

QuickSearchPanel::QuickSearchPanel(QuickSearchController& controller, const QString& fullSearchKey,
                                   QWidget* parent, QuickSearchResultsModel::IconSource icons)
    : QWidget(parent, Qt::Tool)
    , m_controller(controller)
    , m_searchField(new QLineEdit(this))
    , m_caseSensitive(new QCheckBox(QStringLiteral("Case sensitive"), this))
    , m_subfolders(new QCheckBox(QStringLiteral("Search subfolders"), this))
    , m_results(new QListView(this))
    , m_rows(new QuickSearchResultsModel(controller, icons ? std::move(icons) : listIcons(), this))
    , m_status(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quick Search"));
    resize(500, 400);
    setMinimumSize(350, 250);
    buildLayout(fullSearchKey);
    // No row is selected until the first filtering.
    reloadRows(false);
    connect(&m_controller, &QuickSearchController::resultsChanged, this, [this] { reloadRows(true); });
    connect(&m_controller, &QuickSearchController::closed, this, &QWidget::close);
    connect(m_searchField, &QLineEdit::textChanged, &m_controller, &QuickSearchController::setQuery);
    connect(m_caseSensitive, &QCheckBox::toggled, &m_controller, &QuickSearchController::setCaseSensitive);
    connect(m_subfolders, &QCheckBox::toggled, &m_controller, &QuickSearchController::setSearchSubfolders);
    connect(m_results, &QListView::doubleClicked, this, &QuickSearchPanel::chooseCurrent);
}

void QuickSearchPanel::buildLayout(const QString& fullSearchKey)
{
    m_searchField->setPlaceholderText(QStringLiteral("Type to filter..."));
    m_searchField->installEventFilter(this);
    // The list can have the focus too, after a click or Tab, and Return and Escape must work from
    // there.
    m_results->installEventFilter(this);
    m_subfolders->setToolTip(QStringLiteral("Recursively search this folder and everything inside it"));
    m_results->setAlternatingRowColors(true);
    // Rows of one height: the view asks the model only for the rows it shows.
    m_results->setUniformItemSizes(true);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setModel(m_rows);
    auto* hint = new ElidedLabel(hintText(fullSearchKey), this);
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(10);
    hint->setFont(hintFont);
    hint->setForegroundRole(QPalette::PlaceholderText);
    QFont statusFont = m_status->font();
    statusFont.setPointSizeF(11);
    m_status->setFont(statusFont);

    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    options->addWidget(m_caseSensitive);
    options->addWidget(m_subfolders);
    options->addSpacing(12);
    options->addWidget(hint, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(m_searchField);
    layout->addLayout(options);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
}

void QuickSearchPanel::reloadRows(bool selectFirst)
{
    // The reset drops the view's current index, so it is set again afterwards; an empty result
    // leaves none.
    m_rows->reload();
    if (selectFirst && m_rows->rowCount() > 0)
        m_results->setCurrentIndex(m_rows->index(0));
    m_status->setText(m_controller.statusText());
}

QString QuickSearchPanel::hintText(const QString& fullSearchKey)
{
    const QString hint = QStringLiteral("Need content or archive search? Try Full Search");
    return fullSearchKey.isEmpty() ? hint : hint + QStringLiteral(" (%1)").arg(fullSearchKey);
}

void QuickSearchPanel::chooseCurrent()
{
    m_controller.choose(m_results->currentIndex().row());
}

bool QuickSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // While the application filter is installed, this method sees events for other windows as
    // well; the early key test comes first and the rest looks at the two watched widgets alone.
    if (forwardEarlyKey(watched, event))
        return true;
    if ((watched == m_searchField || watched == m_results) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: chooseCurrent(); return true;
        case Qt::Key_Escape: m_controller.close(); return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            // From the field the arrows move the list's current row while the focus stays put; in
            // the list they are left to the view, which moves by itself.
            if (watched == m_searchField) {
                const int step = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down ? 1 : -1;
                const int row = std::clamp(m_results->currentIndex().row() + step, 0, m_rows->rowCount() - 1);
                m_results->setCurrentIndex(m_rows->index(row));
                return true;
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickSearchPanel::closeEvent(QCloseEvent* event)
{
    // The panel may close before it was ever activated. Keys must then go to the opener again at
    // once, although the application filter stays installed until the panel is deleted.
    m_opener = nullptr;
    m_controller.close();
    QWidget::closeEvent(event);
}

// Escape from any other control of the panel (a check box has the focus
// after a click or Tab) reaches the panel itself.
void QuickSearchPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_controller.close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickSearchPanel::showCentred()
{
    if (parentWidget()) {
        // Set before the panel shows, since key presses can arrive as soon as the show is under
        // way. A panel without a parent has no window below and redirects nothing.
        m_opener = parentWidget()->window();
        qApp->installEventFilter(this);
    }
    showPanelCentred(*this);
    m_searchField->setFocus();
}

// The window manager activates the panel a moment after it shows; what is
// typed meanwhile lands in the window below and belongs in the field.
bool QuickSearchPanel::forwardEarlyKey(QObject* watched, QEvent* event)
{
    if (!m_opener || event->type() != QEvent::KeyPress)
        return false;
    // Qt also delivers a press to the QWindow; that is no widget, so the cast gives null and the
    // press passes.
    auto* receiver = qobject_cast<QWidget*>(watched);
    // The first widget the press reaches: it passes each parent after.
    const bool inOpener = receiver && receiver->window() == m_opener
        && (receiver == QApplication::focusWidget() || receiver->isWindow());
    if (!inOpener)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The original event is still being delivered, so the field gets one of its own. The copy runs
    // through this filter too: the field's window is the panel, not the opener, so it is not
    // forwarded again, and an early Escape closes the panel just as a later one does.
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                   ushort(key->count()));
    QCoreApplication::sendEvent(m_searchField, &copy);
    return true;
}

bool QuickSearchPanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_opener) {
        m_opener = nullptr;
        qApp->removeEventFilter(this);
    }
    return QWidget::event(event);
}
