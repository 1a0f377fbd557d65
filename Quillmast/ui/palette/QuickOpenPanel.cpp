/*
 * Mirrors a controller's filtered entries and selected row in a list, and turns typing, keys and
 * clicks into calls on that controller. Input goes to the controller first; its signals then bring
 * reloadRows or showSelection, which copy its state back into the widgets. Both block the list's
 * signals while they write, so that a refresh does not return to the controller as a user's
 * selection. Closing follows the same path: Escape and deactivation call the controller, whose
 * closed signal closes the widget.
 */
#include "Quillmast/ui/palette/QuickOpenPanel.h"

#include "Quillmast/ui/palette/PanelPlacement.h"

#include "Quillmast/model/palette/QuickOpenController.h"
#include "Quillmast/ui/palette/PaletteRowDelegate.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// An icon name takes precedence over the type. Entries that are not files are drawn through a bare
// item marked as a directory.
QIcon iconOf(const QuickOpenItem& entry)
{
    if (!entry.iconName.isEmpty())
        return QIcon::fromTheme(entry.iconName);
    const QColor tint = ThemeManager::shared().currentTheme()->directoryColor();
    if (entry.type == QuickOpenItem::Type::file)
        return ListIcons::icon(entry.item, tint);
    FileItem folder;
    folder.setDirectory(true);
    return ListIcons::icon(folder, tint);
}

}  // namespace

QuickOpenPanel::QuickOpenPanel(QuickOpenController& controller, ThemeManager& themes, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_controller(controller)
    , m_themes(themes)
    , m_searchField(new QLineEdit(this))
    , m_results(new QListWidget(this))
    , m_category(new QLabel(this))
{
    // close() deletes the panel, so a pointer kept past that must be a guarded one such as
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quick Open"));
    resize(600, 400);
    setMinimumSize(400, 300);
    buildLayout();
    applyTheme();
    // The controller may already hold entries, and the signals connected below report later
    // changes alone.
    reloadRows();
    connect(&m_controller, &QuickOpenController::filteredItemsChanged, this, &QuickOpenPanel::reloadRows);
    connect(&m_controller, &QuickOpenController::selectionChanged, this, &QuickOpenPanel::showSelection);
    connect(&m_controller, &QuickOpenController::closed, this, &QWidget::close);
    connect(m_searchField, &QLineEdit::textChanged, &m_controller, &QuickOpenController::setSearchText);
    connect(m_results, &QListWidget::currentRowChanged, &m_controller, &QuickOpenController::selectRow);
    connect(m_results, &QListWidget::itemActivated, this, [this] { m_controller.chooseSelected(); });
    connect(&m_themes, &ThemeManager::themeDidChange, this, [this] {
        applyTheme();
        reloadRows();
    });
}

void QuickOpenPanel::buildLayout()
{
    m_searchField->setObjectName(QStringLiteral("QuickOpenSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Type to search files, folders, or commands..."));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumHeight(36);
    m_searchField->installEventFilter(this);
    m_results->setItemDelegate(new PaletteRowDelegate(m_themes, m_results));
    // A click in the list must not take the focus, or typing would stop reaching the search field.
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setUniformItemSizes(true);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(8);
    layout->addWidget(m_searchField);
    layout->addWidget(separator);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_category);
}

void QuickOpenPanel::applyTheme()
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme->backgroundColor());
    colors.setColor(QPalette::Base, theme->backgroundColor());
    colors.setColor(QPalette::Text, theme->foregroundColor());
    colors.setColor(QPalette::WindowText, theme->foregroundColor());
    colors.setColor(QPalette::Highlight, theme->selectionColor());
    colors.setColor(QPalette::HighlightedText, theme->selectedTextColor());
    setPalette(colors);
    setAutoFillBackground(true);
    QFont field = theme->font();
    field.setPointSizeF(18);
    m_searchField->setFont(field);
    QFont category = theme->font();
    category.setPointSizeF(11);
    m_category->setFont(category);
}

// Without a title bar the panel would melt into the panes behind it.
void QuickOpenPanel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_themes.currentTheme()->borderColor());
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size: a
    // panel of 600 by 400 needs 599 by 399 to keep them inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QuickOpenPanel::reloadRows()
{
    // clear() can change the current row, which would reach selectRow while the list is being
    // refilled.
    const QSignalBlocker blocker(m_results);
    m_results->clear();
    for (const QuickOpenItem& entry : m_controller.filteredItems()) {
        auto* row = new QListWidgetItem(entry.title, m_results);
        row->setData(PaletteRowDelegate::subtitleRole, entry.subtitle);
        row->setData(PaletteRowDelegate::shortcutRole, entry.shortcut.value_or(QString()));
        row->setIcon(iconOf(entry));
    }
    showSelection();
}

void QuickOpenPanel::showSelection()
{
    const QSignalBlocker blocker(m_results);
    const int row = m_controller.selectedRow();
    m_results->setCurrentRow(row);
    // A negative row means no selection: setCurrentRow clears the current item and there is
    // nothing to scroll to.
    if (row >= 0)
        m_results->scrollToItem(m_results->item(row));
    m_category->setText(m_controller.categoryText());
}

bool QuickOpenPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The field has the focus, so these keys arrive here before it sees them. Returning true keeps
    // them from it; other keys go on to edit the text.
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up: m_controller.moveSelection(-1); return true;
        case Qt::Key_Down: m_controller.moveSelection(1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: m_controller.chooseSelected(); return true;
        case Qt::Key_Escape: m_controller.close(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool QuickOpenPanel::event(QEvent* event)
{
    // Clicking into another window ends the palette, as Escape does.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        m_controller.close();
    return QWidget::event(event);
}

void QuickOpenPanel::closeEvent(QCloseEvent* event)
{
    // The window can also be closed from outside, and then the controller has to hear of it. If it
    // answers with closed, the close() that follows finds a close under way and does nothing.
    m_controller.close();
    QWidget::closeEvent(event);
}

void QuickOpenPanel::showOver(QWidget* parentWindow)
{
    if (parentWindow) {
        // For a parent frame of 1000 by 800 at 0,0 the centre is 499,399 and is raised to 499,299,
        // which puts a 600 by 400 panel at 200,100.
        const QPoint centre = parentWindow->frameGeometry().center() - QPoint(0, 100);
        showPanelCentred(*this, &centre);
    } else {
        showPanelCentred(*this);
    }
    m_searchField->setFocus();
}
