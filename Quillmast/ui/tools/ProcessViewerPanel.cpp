/*
 * Shows the processes sampled by a ProcessMonitorManager in a table that can be filtered and
 * sorted, and lets the user inspect or kill one. Each update notification stores the full list in
 * m_processes; applyFilterAndSort() derives m_filteredProcesses from it and writes one table row
 * per entry. Row n therefore stands for entry n of that list, which Force Quit and the details
 * rely on. Typing in the filter or clicking a header repeats only this derivation, on the last
 * sample. Monitoring starts in bringToFront() and stops on closing or, if the window is still
 * visible, in the destructor.
 */
#include "Quillmast/ui/tools/ProcessViewerPanel.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/processes/ProcessError.h"
#include "Quillmast/model/processes/ProcessMonitorManager.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Key = ProcessListing::SortKey;

// The key is what a click on the header sorts by, with none for a column that does not sort.
// startsAscending is the direction used when the sort moves to this column from another.
struct Column
{
    const char* identifier;
    const char* title;
    int width;
    int minimum;
    Key key;
    bool startsAscending;
};

// The position in this array is the logical column number. fillRow() writes to the fixed numbers 0
// to 6 and setupTableColumns() refers to columns 0 and 1, so a new order has to be carried over
// there. CPU, memory and threads start descending, to bring the largest values to the top.
constexpr Column kColumns[] = {
    {"icon", "", 24, 24, Key::none, true},           {"name", "Process Name", 200, 100, Key::name, true},
    {"pid", "PID", 60, 50, Key::pid, true},           {"cpu", "CPU %", 70, 50, Key::cpu, false},
    {"memory", "Memory", 80, 60, Key::memory, false}, {"threads", "Threads", 60, 50, Key::threads, false},
    {"user", "User", 80, 60, Key::user, true},
};
constexpr int kColumnCount = int(std::size(kColumns));

// The flags leave out editing and dragging. Callers pass only the horizontal alignment, and the
// table owns the item once setItem() has taken it.
QTableWidgetItem* textCell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

}  // namespace

// WA_DeleteOnClose is not set, so closing only hides the panel and its state survives. The monitor
// is used as late as the destructor and must outlive the panel.
ProcessViewerPanel::ProcessViewerPanel(ProcessMonitorManager& monitor, UserPrompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_monitor(monitor)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Process Viewer"));
    resize(700, 500);
    setMinimumSize(500, 300);
    setupUI();
    // Registered after setupUI(), because the handler writes to the table and the status label.
    NotificationCenter::defaultCenter().addObserver(this, ProcessMonitorManager::processListDidUpdate, nullptr,
                                                    [this](const auto&) { processListDidUpdate(); });
}

ProcessViewerPanel::~ProcessViewerPanel()
{
    NotificationCenter::defaultCenter().removeObservers(this);
    // A window that goes with its main window, still shown, gets no close event.
    if (isVisible())
        m_monitor.stopMonitoring();
}

// The widgets are created without a parent; adding them to the layout makes them children of the
// panel, which then deletes them.
void ProcessViewerPanel::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(10);

    auto* row = new QHBoxLayout;
    m_searchField = new QLineEdit;
    m_searchField->setFixedWidth(200);
    m_searchField->setPlaceholderText(QStringLiteral("Filter processes..."));
    m_searchField->setClearButtonEnabled(true);
    m_refreshButton = new QPushButton;
    m_refreshButton->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh process list"));
    m_refreshButton->setFixedWidth(32);
    m_forceQuitButton = new QPushButton(QStringLiteral("Force Quit"));
    // Nothing is selected at the start; from then on the itemSelectionChanged handler below sets
    // the state.
    m_forceQuitButton->setEnabled(false);
    row->addWidget(m_searchField);
    row->addStretch();
    row->addWidget(m_refreshButton);
    row->addSpacing(10);
    row->addWidget(m_forceQuitButton);
    layout->addLayout(row);

    m_table = new QTableWidget(0, kColumnCount);
    setupTableColumns();
    layout->addWidget(m_table, 1);

    m_statusLabel = new QLabel;
    QFont small = m_statusLabel->font();
    small.setPointSize(11);
    m_statusLabel->setFont(small);
    QPalette palette = m_statusLabel->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_statusLabel->setPalette(palette);
    m_statusLabel->setContentsMargins(2, 0, 2, 0);
    m_statusLabel->setFixedHeight(16);
    layout->addWidget(m_statusLabel);

    // Filters the last sample at once without asking the monitor for a new one. The label comes
    // second because it counts the filtered list.
    connect(m_searchField, &QLineEdit::textChanged, this, [this] {
        applyFilterAndSort();
        updateStatusLabel();
    });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_monitor.refreshProcesses(); });
    connect(m_forceQuitButton, &QPushButton::clicked, this, [this] { forceQuitClicked(); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_forceQuitButton->setEnabled(!m_table->selectedItems().isEmpty()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { showDetails(row); });
}

// The table's own sorting is left off and the header serves only for clicks and the arrow. If the
// table reordered its rows itself, row n would no longer match entry n of m_filteredProcesses.
void ProcessViewerPanel::setupTableColumns()
{
    QStringList titles;
    for (const Column& column : kColumns)
        titles.append(QString::fromLatin1(column.title));
    m_table->setHorizontalHeaderLabels(titles);
    QHeaderView* header = m_table->horizontalHeader();
    for (int i = 0; i < kColumnCount; ++i) {
        m_table->setColumnWidth(i, kColumns[i].width);
        header->setMinimumSectionSize(24);
    }
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // Dragging a header changes only the visual position. sectionClicked and setItem() keep using
    // logical numbers, so kColumns[column] still finds the right entry.
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Matches the initial values of m_sortKey and m_ascending, name ascending; they have to change
    // together.
    header->setSortIndicator(1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this, &ProcessViewerPanel::sortClicked);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setIconSize(QSize(16, 16));
    QFont small = m_table->font();
    small.setPointSize(11);
    m_table->setFont(small);
}

// A click on the current sort column reverses the direction, while another column starts in its
// own. From Name ascending, a click on CPU % sorts descending and a second click ascending.
void ProcessViewerPanel::sortClicked(int column)
{
    const Column& chosen = kColumns[column];
    if (chosen.key == Key::none) {
        // The icon column does not sort: the indicator stays where it was.
    } else if (chosen.key == m_sortKey) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = chosen.key;
        m_ascending = chosen.startsAscending;
    }
    // QHeaderView moves the arrow itself on a click, even on the icon column, so it is set again
    // from m_sortKey each time. That key is never none, so the search does not end on the icon
    // column.
    int shown = 0;
    for (int i = 0; i < kColumnCount; ++i) {
        if (kColumns[i].key == m_sortKey)
            shown = i;
    }
    m_table->horizontalHeader()->setSortIndicator(shown, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    applyFilterAndSort();
}

// The start made here is matched by the stop in closeEvent() or the destructor, so show the window
// through this method rather than with show() alone.
void ProcessViewerPanel::bringToFront()
{
    show();
    raise();
    activateWindow();
    m_monitor.startMonitoring(2);
}

void ProcessViewerPanel::closeEvent(QCloseEvent* event)
{
    m_monitor.stopMonitoring();
    QWidget::closeEvent(event);
}

void ProcessViewerPanel::processListDidUpdate()
{
    // Keeping the unfiltered list lets a later change of filter or sort work without a new sample,
    // and bring back rows that the filter had hidden.
    m_processes = m_monitor.processes();
    applyFilterAndSort();
    updateStatusLabel();
}

void ProcessViewerPanel::applyFilterAndSort()
{
    m_filteredProcesses = ProcessListing::filtered(m_processes, m_searchField->text());
    ProcessListing::sort(m_filteredProcesses, m_sortKey, m_ascending);
    // The selection is a row position: it stays on its row through a refresh.
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    // Only the number is kept, because fillRow() replaces the items and the pointers in selected
    // are not valid after that.
    const int selectedRow = selected.isEmpty() ? -1 : selected.first()->row();
    // Holds back painting until the whole table is refilled, so no half-filled state is drawn.
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(int(m_filteredProcesses.size()));
    for (int row = 0; row < m_filteredProcesses.size(); ++row)
        fillRow(row, m_filteredProcesses.at(row));
    // With row 7 selected and a filter that leaves 5 rows, the test fails and no row is selected
    // again.
    if (selectedRow >= 0 && selectedRow < m_table->rowCount())
        m_table->selectRow(selectedRow);
    m_table->setUpdatesEnabled(true);
}

// The column numbers are positions in kColumns. Each call makes new items, so a row whose CPU
// level returns to normal does not keep an earlier red or orange.
void ProcessViewerPanel::fillRow(int row, const ProcessItem& process)
{
    auto* icon = new QTableWidgetItem(iconOf(process), QString());
    icon->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_table->setItem(row, 0, icon);
    m_table->setItem(row, 1, textCell(DisplayName::shown(process.name), Qt::AlignLeft));
    m_table->setItem(row, 2, textCell(QString::number(process.pid), Qt::AlignRight));
    auto* cpu = textCell(ProcessListing::cpuText(process.cpuUsage), Qt::AlignRight);
    switch (ProcessListing::cpuLevel(process.cpuUsage)) {
    case ProcessListing::CpuLevel::critical: cpu->setForeground(systemColor(SystemColor::systemRed)); break;
    case ProcessListing::CpuLevel::warning: cpu->setForeground(systemColor(SystemColor::systemOrange)); break;
    case ProcessListing::CpuLevel::normal: break;
    }
    m_table->setItem(row, 3, cpu);
    m_table->setItem(row, 4, textCell(formatMemoryByteCount(qint64(process.memoryUsage)), Qt::AlignRight));
    m_table->setItem(row, 5, textCell(QString::number(process.threadCount), Qt::AlignRight));
    m_table->setItem(row, 6, textCell(process.user, Qt::AlignLeft));
}

// Tries the icon name first, then the file icon of the executable, then a generic icon, and caches
// the outcome so that refreshes do not repeat the lookup.
QIcon ProcessViewerPanel::iconOf(const ProcessItem& process)
{
    // The prefix keeps an icon name and an executable path with the same text apart. Processes
    // with neither share the key "exe:" and so one generic icon.
    const QString key = !process.iconName.isEmpty() ? QStringLiteral("app:") + process.iconName
                                                    : QStringLiteral("exe:") + process.path;
    const auto cached = m_icons.constFind(key);
    if (cached != m_icons.constEnd())
        return *cached;
    QIcon icon;
    // An absolute path is loaded as an image file; anything else is looked up as a name in the
    // icon theme.
    if (!process.iconName.isEmpty())
        icon = QFileInfo(process.iconName).isAbsolute() ? QIcon(process.iconName) : QIcon::fromTheme(process.iconName);
    if (icon.isNull() && !process.path.isEmpty())
        icon = QFileIconProvider().icon(QFileInfo(process.path));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("emblem-system"), style()->standardIcon(QStyle::SP_ComputerIcon));
    m_icons.insert(key, icon);
    return icon;
}

// Needs a preceding applyFilterAndSort() whenever the list or the filter has changed.
// sortClicked() can leave it out, since sorting does not alter the counts.
void ProcessViewerPanel::updateStatusLabel()
{
    m_statusLabel->setText(ProcessListing::statusLine(m_filteredProcesses.size(), m_processes.size(),
                                                      !m_searchField->text().isEmpty()));
}

// Asks for confirmation, kills the selected process and reports a failure. The panel may be
// deleted during either wait, so self is checked after both.
QCoro::Task<> ProcessViewerPanel::forceQuitClicked()
{
    QPointer<ProcessViewerPanel> self(this);
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty() || selected.first()->row() >= m_filteredProcesses.size())
        co_return;
    // Copied, not referenced: updates go on while the question is open and replace
    // m_filteredProcesses. The process killed is thus the one named in the question, whatever its
    // row holds by then.
    const ProcessItem process = m_filteredProcesses.at(selected.first()->row());
    Alert confirm;
    confirm.style = AlertStyle::warning;
    confirm.title = QStringLiteral("Force Quit \"%1\"?").arg(DisplayName::shown(process.name));
    confirm.informativeText
        = QStringLiteral("This will terminate the process (PID %1). Unsaved changes may be lost.").arg(process.pid);
    confirm.addButton(QStringLiteral("Force Quit"));
    confirm.addButton(QStringLiteral("Cancel"));
    confirm.defaultButton = 0;
    confirm.parentWindow = this;
    auto asking = m_prompter.ask(confirm);
    const AlertAnswer answer = co_await asking;
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    // C++ does not allow co_await inside a catch block, so the message is carried out in this
    // string and shown afterwards. It stays empty when no ProcessError is thrown.
    QString failure;
    try {
        auto killing = m_monitor.forceKillProcess(process);
        co_await killing;
    } catch (const ProcessError& error) {
        failure = error.errorDescription();
    }
    if (!self || failure.isEmpty())
        co_return;
    auto telling = m_prompter.ask(Alert::message(AlertStyle::warning, failure, QString(), this));
    co_await telling;
}

// The row comes from a double-click and is checked against the list, which it indexes directly.
QCoro::Task<> ProcessViewerPanel::showDetails(int row)
{
    if (row < 0 || row >= m_filteredProcesses.size())
        co_return;
    // A reference is enough here, because the texts are built before the first wait and nothing
    // reads the entry afterwards.
    const ProcessItem& process = m_filteredProcesses.at(row);
    auto telling = m_prompter.ask(Alert::message(AlertStyle::informational, DisplayName::shown(process.name),
                                                 ProcessListing::detailsText(process), this));
    co_await telling;
}
