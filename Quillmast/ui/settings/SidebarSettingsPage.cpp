/*
 * Shows the sidebar's sections in a table where they can be hidden, shown and reordered. The
 * configuration holds the state and the table mirrors it: row n is section n of sectionOrder().
 * Checkboxes and buttons write to the configuration, and its didChange notification leads back to
 * reload, which redraws the rows. Signals from the table are blocked during that redraw so it is
 * not taken for the user's edit.
 */
#include "Quillmast/ui/settings/SidebarSettingsPage.h"

#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are column numbers and must keep the order of the header labels, “Show” then
// “Section”.
enum Column { visibleColumn, nameColumn };

}  // namespace

SidebarSettingsPage::SidebarSettingsPage(SidebarConfiguration& configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(configuration)
    , m_table(new QTableWidget(0, 2))
    , m_moveUp(new QPushButton(QStringLiteral("Move Up")))
    , m_moveDown(new QPushButton(QStringLiteral("Move Down")))
    , m_reset(new QPushButton(QStringLiteral("Reset to Default")))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(12);
    auto* note = new QLabel(QStringLiteral(
        "Show or hide sidebar sections and drag-free reorder them. Uncheck a section to hide it; use Move Up/Down "
        "to change the order. Changes apply to the sidebar immediately."));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(note);

    m_table->setHorizontalHeaderLabels({QStringLiteral("Show"), QStringLiteral("Section")});
    m_table->setColumnWidth(visibleColumn, 50);
    m_table->setColumnWidth(nameColumn, 460);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* button : {m_moveUp, m_moveDown, m_reset})
        button->setAutoDefault(false);
    buttons->addWidget(m_moveUp);
    buttons->addWidget(m_moveDown);
    buttons->addStretch();
    buttons->addWidget(m_reset);
    layout->addLayout(buttons);

    // Besides filling the table this sets the buttons: with nothing selected yet, both move
    // buttons start disabled.
    reload();
    connect(m_table, &QTableWidget::itemChanged, this, &SidebarSettingsPage::toggleVisible);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &SidebarSettingsPage::updateButtonState);
    connect(m_moveUp, &QPushButton::clicked, this, &SidebarSettingsPage::moveSectionUp);
    connect(m_moveDown, &QPushButton::clicked, this, &SidebarSettingsPage::moveSectionDown);
    connect(m_reset, &QPushButton::clicked, this, &SidebarSettingsPage::resetToDefault);
    m_configuration.notificationCenter().addObserver(this, SidebarConfiguration::didChange, nullptr,
                                                     [this](const Notification&) { reload(); });
}

void SidebarSettingsPage::reload()
{
    // Setting a check state emits itemChanged, which would run toggleVisible and write back to the
    // configuration. Selection signals are blocked as well, hence the direct call to
    // updateButtonState at the end.
    const QSignalBlocker blocker(m_table);
    const int selected = selectedRow();
    const QList<SidebarSection>& order = m_configuration.sectionOrder();
    m_table->setRowCount(int(order.size()));
    // Items are updated in place: a checkbox's own change handler may be
    // what runs this.
    for (int row = 0; row < order.size(); ++row) {
        if (!m_table->item(row, visibleColumn)) {
            auto* visible = new QTableWidgetItem;
            visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            m_table->setItem(row, visibleColumn, visible);
            auto* name = new QTableWidgetItem;
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(row, nameColumn, name);
        }
        m_table->item(row, visibleColumn)
            ->setCheckState(m_configuration.isHidden(order.at(row)) ? Qt::Unchecked : Qt::Checked);
        m_table->item(row, nameColumn)->setText(toRaw(order.at(row)));
    }
    // The selection is restored by row number, not by section, and is given up if the list became
    // shorter. moveSelected therefore selects the moved section itself.
    if (selected >= 0 && selected < order.size())
        m_table->selectRow(selected);
    updateButtonState();
}

// Runs for a change to any cell, so the name column is filtered out. Clearing the check mark
// passes true to setHidden for the section at that row.
void SidebarSettingsPage::toggleVisible(QTableWidgetItem* item)
{
    if (item->column() != visibleColumn)
        return;
    const int row = item->row();
    if (row < 0 || row >= m_configuration.sectionOrder().size())
        return;
    m_configuration.setHidden(item->checkState() != Qt::Checked, m_configuration.sectionOrder().at(row));
}

void SidebarSettingsPage::moveSectionUp()
{
    moveSelected(-1);
}

void SidebarSettingsPage::moveSectionDown()
{
    moveSelected(+1);
}

void SidebarSettingsPage::moveSelected(int offset)
{
    const int row = selectedRow();
    const int count = int(m_configuration.sectionOrder().size());
    // Refuses a move without a selection or past either end: with five sections, row 4 and offset
    // +1 give 5, which is outside 0 to 4.
    if (row < 0 || row >= count || row + offset < 0 || row + offset >= count)
        return;
    // Taken by value, since the move reorders the list; the section is then looked up again to
    // find its new row, and the selection follows it.
    const SidebarSection section = m_configuration.sectionOrder().at(row);
    m_configuration.move(section, offset);
    m_table->selectRow(int(m_configuration.sectionOrder().indexOf(section)));
    updateButtonState();
}

// Does not touch the table itself; the redraw comes through the didChange observer set up in the
// constructor.
void SidebarSettingsPage::resetToDefault()
{
    m_configuration.resetToDefaults();
}

// Gives -1 when nothing is selected, which callers test before using it as an index.
int SidebarSettingsPage::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// With five rows, row 0 enables just Move Down, row 4 just Move Up, and -1 neither.
void SidebarSettingsPage::updateButtonState()
{
    const int row = selectedRow();
    m_moveUp->setEnabled(row > 0);
    m_moveDown->setEnabled(row >= 0 && row < m_table->rowCount() - 1);
}
