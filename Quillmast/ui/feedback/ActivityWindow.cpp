/*
 * Shows the activity registry as a table and passes the user's wishes back to it. Menu actions,
 * dropped rows and the clear button only call the registry; the table changes when
 * activitiesChanged leads to reload. The rows are thus a copy of the registry's order, and a table
 * row number serves directly as an index into its list.
 */
#include "Quillmast/ui/feedback/ActivityWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/feedback/ActivityRowView.h"
#include "Quillmast/ui/feedback/ActivityTable.h"
#include "Quillmast/ui/feedback/PanelSheetAvoidance.h"
#include "Quillmast/ui/feedback/TableWindowLayout.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

ActivityWindow::ActivityWindow(ActivityManager& activities, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_activities(activities)
    , m_table(new ActivityTable(this))
    , m_emptyLabel(new QLabel(QStringLiteral("No active operations"), this))
{
    setWindowTitle(QStringLiteral("Activity"));
    setMinimumSize(350, 200);
    resize(450, 300);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(60);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &ActivityWindow::showMenu);
    // Queued: the reload replaces the row views, one of which the drag started from.
    connect(
        m_table, &ActivityTable::rowDropped, this,
        [this](int sourceRow, int dropRow) { m_activities.reorder(sourceRow, dropRow); },
        Qt::QueuedConnection);
    PanelSheetAvoidance::install(*this);

    auto* clear = new QPushButton(QStringLiteral("Clear Completed"), this);
    connect(clear, &QPushButton::clicked, this, [this] { m_activities.clearCompleted(); });
    layOutTableWindow(*this, *m_table, *m_emptyLabel, *clear);

    connect(&m_activities, &ActivityManager::activitiesChanged, this, &ActivityWindow::reload);
    reload();
}

// Every row view is built anew, so a pointer to one must not be kept across a reload. The table
// owns the cell widgets: setting a new one deletes the old, and lowering the row count deletes
// those of the dropped rows.
void ActivityWindow::reload()
{
    const QList<ActivityItem>& items = m_activities.activities();
    m_table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row)
        m_table->setCellWidget(row, 0, new ActivityRowView(items.at(row)));
    m_emptyLabel->setVisible(items.isEmpty());
}

void ActivityWindow::fillMenu(QMenu& menu, int row)
{
    // The row may be -1 or past the end, and both give no item. The item is copied, so nothing
    // here points into the registry's list.
    const std::optional<ActivityItem> item = row >= 0 && row < m_activities.activities().size()
        ? std::optional<ActivityItem>(m_activities.activities().at(row))
        : std::nullopt;
    // The actions capture the id and not the row, so they still reach the same operation if the
    // list is reordered while the menu is open. Without an item the id is null, but all three
    // actions are then disabled.
    const QUuid id = item ? item->id : QUuid();
    QAction* pause
        = menu.addAction(QStringLiteral("Pause"), this, [this, id] { m_activities.pauseActivity(id); });
    pause->setEnabled(item && item->status == ActivityStatus::running);
    QAction* resume
        = menu.addAction(QStringLiteral("Resume"), this, [this, id] { m_activities.resumeActivity(id); });
    resume->setEnabled(item && item->status == ActivityStatus::paused);
    menu.addSeparator();
    QAction* cancel
        = menu.addAction(QStringLiteral("Cancel"), this, [this, id] { m_activities.cancelActivity(id); });
    cancel->setEnabled(item && item->isActive());
}

void ActivityWindow::showMenu(const QPoint& position)
{
    // A click below the rows acts on the selected row, if any.
    int row = m_table->rowAt(position.y());
    if (row < 0)
        row = m_table->currentRow();
    // popup() returns at once, so the menu must outlive this call; it deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu, row);
    // A scroll area reports the menu position in viewport coordinates, so the viewport has to do
    // the mapping.
    menu->popup(m_table->viewport()->mapToGlobal(position));
}

void ActivityWindow::showCentred()
{
    // Half the size is taken off the screen's centre: a window of 450 by 300 starts 225 left of it
    // and 150 above.
    move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}
