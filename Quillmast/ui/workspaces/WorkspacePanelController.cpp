/*
 * Shows the store's workspaces in a one-column table and acts on the selected row. Table rows and
 * store entries share one order, because reloadTable builds one row per workspace, so a row number
 * serves directly as an index into the store. Saving is a coroutine that waits for a name and
 * posts a notification, while removing goes straight to the store. Opening closes the panel, which
 * deletes it, so whatever is needed afterwards is copied or guarded first.
 */
#include "Quillmast/ui/workspaces/WorkspacePanelController.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/window/WorkspaceManager.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/workspaces/WorkspaceRowView.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 16;
constexpr int kRowHeight = 50;

}  // namespace

WorkspacePanelController::WorkspacePanelController(Services services, OnSelected onWorkspaceSelected,
                                                   QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_services(services)
    , m_onWorkspaceSelected(std::move(onWorkspaceSelected))
    , m_background(new QWidget(this))
    , m_table(new QTableWidget(0, 1, m_background))
    , m_saveButton(new QPushButton(QStringLiteral("Save Current"), m_background))
    , m_removeButton(new QPushButton(QStringLiteral("Remove"), m_background))
    , m_openButton(new QPushButton(QStringLiteral("Open"), m_background))
{
    setObjectName(QStringLiteral("WorkspacePanel"));
    setWindowTitle(QStringLiteral("Workspaces"));
    // The panel destroys itself once closed, so code that runs after close() or after a wait must
    // not rely on its members.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(500, 400);
    setMinimumSize(400, 300);
    setupUI();
    applyTheme();
    reloadTable();
    // Rows take their fonts and colours from the theme when they are built, so a theme change has
    // to rebuild them. The connection ends with the panel.
    connect(&m_services.themes, &ThemeManager::themeDidChange, this,
            &WorkspacePanelController::themeDidChange);
}

void WorkspacePanelController::setupUI()
{
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(m_background);
    m_background->setAutoFillBackground(true);

    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setDefaultSectionSize(480);
    // The single column fills the table's width, whatever the default section size above.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setShowGrid(false);
    // The cell's position is dropped: the double click has already selected its row, and
    // openWorkspace reads the selection.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { openWorkspace(); });
    m_openButton->setFixedWidth(80);
    m_openButton->setDefault(true);
    // The lambda discards the returned task; the coroutine keeps running by itself until the
    // prompt is answered.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveCurrentWorkspace(); });
    connect(m_removeButton, &QPushButton::clicked, this, &WorkspacePanelController::removeSelectedWorkspace);
    connect(m_openButton, &QPushButton::clicked, this, &WorkspacePanelController::openWorkspace);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    buttons->addWidget(m_openButton);
    auto* contents = new QVBoxLayout(m_background);
    contents->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    contents->setSpacing(kMargin);
    contents->addWidget(m_table);
    contents->addLayout(buttons);
}

void WorkspacePanelController::applyTheme()
{
    const std::shared_ptr<const Theme> theme = m_services.themes.currentTheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme->backgroundColor());
    setPalette(palette);
    m_background->setPalette(palette);
    // Clear, so the background shows through the list.
    QPalette clear = m_table->palette();
    // The view paints its viewport with Base, so that colour has to be transparent as well as the
    // viewport's own filling switched off.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_table->setPalette(clear);
    m_table->viewport()->setAutoFillBackground(false);
}

void WorkspacePanelController::themeDidChange()
{
    applyTheme();
    reloadTable();
}

void WorkspacePanelController::reloadTable()
{
    const QList<Workspace>& workspaces = m_services.store.workspaces();
    const std::shared_ptr<const Theme> theme = m_services.themes.currentTheme();
    // Read before clearContents, which also drops the selection.
    const int selected = selectedRow();
    m_table->clearContents();
    m_table->setRowCount(int(workspaces.size()));
    for (int row = 0; row < workspaces.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem);
        auto* view = new WorkspaceRowView(workspaces[row], *theme);
        m_table->setCellWidget(row, 0, view);
        // Taller where the theme's fonts need more than the usual height.
        m_table->setRowHeight(row, qMax(kRowHeight, view->sizeHint().height()));
    }
    // The selection returns by position, not by workspace. Removing row 1 of three selects the
    // former row 2, which is now row 1; removing row 2 leaves two rows and nothing selected.
    if (selected >= 0 && selected < workspaces.size())
        m_table->selectRow(selected);
}

int WorkspacePanelController::selectedRow() const
{
    // Selection is by single rows, so the list holds one index at most; -1 stands for no
    // selection.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QCoro::Task<> WorkspacePanelController::saveCurrentWorkspace()
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Save Workspace");
    alert.informativeText = QStringLiteral("Enter a name for this workspace:");
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.textField = AlertTextField{QStringLiteral("My Workspace")};
    alert.parentWindow = this;
    // The panel can be closed and deleted while the prompt is open. The guarded pointer is tested
    // before any member is used after the wait.
    QPointer<WorkspacePanelController> self(this);
    auto asking = m_services.prompter.ask(std::move(alert));
    const AlertAnswer answer = co_await asking;
    // Cancel, or any response other than the first button, ends here with nothing posted.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    // "  Home " is saved as "Home", and a name made only of spaces saves nothing.
    const QString name = answer.text.trimmed();
    if (name.isEmpty())
        co_return;
    m_services.notifications.post(WorkspaceManager::saveWorkspaceRequested, this,
                                  {{WorkspaceManager::nameKey, name}});
    // Reads the store as it stands once post has returned.
    reloadTable();
}

void WorkspacePanelController::removeSelectedWorkspace()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_services.store.removeWorkspace(row);
    reloadTable();
}

void WorkspacePanelController::openWorkspace()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_services.store.workspaces().size())
        return;
    // The workspace and the callback are copied before close(), so the call below depends on
    // neither the panel nor the store's list, even if the callback changes that list.
    const Workspace chosen = m_services.store.workspaces().at(row);
    const OnSelected onSelected = m_onWorkspaceSelected;
    close();
    if (onSelected)
        onSelected(chosen);
}

void WorkspacePanelController::showRelativeTo(QWidget* window)
{
    if (window) {
        // For a 500 by 400 panel over a window centred at (800, 500), the top-left corner goes to
        // (550, 300).
        move(window->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available geometry leaves out areas such as a taskbar. With no screen either, the
        // position is left alone.
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // Lets the arrow keys choose a row at once, without a click first.
    m_table->setFocus();
}

void WorkspacePanelController::keyPressEvent(QKeyEvent* event)
{
    // Receives the key when the focused child passes it on, as the table does while nothing is
    // being edited. Key_Enter is the one on the keypad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openWorkspace();
        return;
    }
    QWidget::keyPressEvent(event);
}
