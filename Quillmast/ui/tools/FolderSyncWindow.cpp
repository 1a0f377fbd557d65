/*
 * Shows the comparison of two folders as a table and passes the user's actions to a
 * FolderSyncSession, which holds the paths, the filters and the rows. State comes back one way:
 * the session emits changed, and refresh() copies its state into the widgets. The presets menu and
 * the theme follow notifications instead, each with its own handler. The constructor builds the
 * widgets first, since its later steps write to them. The folder and preset questions are
 * coroutines that can outlast the window, so they check that it still exists after waiting.
 */
#include "Quillmast/ui/tools/FolderSyncWindow.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/foldersync/FolderSyncSession.h"
#include "Quillmast/model/foldersync/SyncletManager.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The header labels and widths in buildRows() and the texts in fillTable() follow this order, so
// adding or moving a column means changing them too, along with the count of 7. The enum is
// unscoped so that a value serves directly as a column number.
enum FolderSyncColumn {
    statusColumn,
    nameColumn,
    leftSizeColumn,
    rightSizeColumn,
    leftDateColumn,
    rightDateColumn,
    actionColumn
};

// leftNewer and rightNewer share orange; the arrow from statusSymbol() tells them apart. A value
// outside the enumerators falls through the switch and gives an invalid QColor.
QColor statusColor(SyncStatus status)
{
    switch (status) {
    case SyncStatus::equal: return systemColor(SystemColor::systemGray);
    case SyncStatus::leftOnly: return systemColor(SystemColor::systemGreen);
    case SyncStatus::rightOnly: return systemColor(SystemColor::systemBlue);
    case SyncStatus::leftNewer:
    case SyncStatus::rightNewer: return systemColor(SystemColor::systemOrange);
    case SyncStatus::conflict: return systemColor(SystemColor::systemRed);
    case SyncStatus::different: return systemColor(SystemColor::systemYellow);
    }
    return {};
}

// An absent side and a folder both give an empty cell. For a file found only on the left, the left
// cell shows its size and the right cell stays blank.
QString sizeText(const std::optional<FileItem>& side)
{
    return side && !side->isDirectory() ? formatByteCount(side->size()) : QString();
}

// Unlike sizeText(), this fills the cell for folders too; only an absent side is blank. The time
// is converted to local time and follows the default locale.
QString dateText(const std::optional<FileItem>& side)
{
    return side ? QLocale().toString(side->modificationDate().toLocalTime(), QLocale::ShortFormat)
                : QString();
}

// Goes by the exact theme name, so renaming either theme would change how applyTheme() treats the
// path fields and the row striping.
bool isRetro(const Theme& theme)
{
    return theme.name() == QLatin1String("Cobalt Commander")
        || theme.name() == QLatin1String("Nightjar Commander");
}

// The font is taken by value, so the theme's own font keeps its size while callers ask for 11, 12
// or 14 points.
QFont sized(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

}  // namespace

// Qt::Window makes this a top-level window even with a parent, which still owns it. The session is
// a child of the window and is destroyed with it. The prompter and the preset manager are held by
// reference and must outlive the window.
FolderSyncWindow::FolderSyncWindow(const QString& leftPath, const QString& rightPath, UserPrompter& prompter,
                                   SyncletManager& synclets, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_session(new FolderSyncSession(leftPath, rightPath, prompter, QPointer<QObject>(this), this))
    , m_prompter(prompter)
    , m_synclets(synclets)
{
    setWindowTitle(QStringLiteral("Folder Sync"));
    // Closing deletes the window, so it has to be created with new, and a pointer kept past the
    // close needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);
    setMinimumSize(700, 400);
    // Must come first: rebuildPresetsMenu() hangs its menu on m_presets, and applyTheme() indexes
    // m_sideLabels and writes to the fields, the table and the status label.
    buildRows();
    rebuildPresetsMenu();
    applyTheme();
    connect(m_session, &FolderSyncSession::changed, this, &FolderSyncWindow::refresh);
    NotificationCenter::defaultCenter().addObserver(this, SyncletManager::syncletsDidChange, nullptr,
                                                    [this](const Notification&) { rebuildPresetsMenu(); });
    // The cells carry their own fonts and colours, which applyTheme() does not touch, so the table
    // has to be filled again as well.
    NotificationCenter::defaultCenter().addObserver(this, ThemeManager::themeDidChangeNotification, nullptr,
                                                    [this](const Notification&) {
                                                        applyTheme();
                                                        fillTable();
                                                    });
    // Shows the session's starting paths and filters before the comparison begins. The changed
    // signal is already connected, so whatever the comparison reports reaches refresh().
    refresh();
    m_session->compare();
}

FolderSyncWindow::~FolderSyncWindow()
{
    // Both observer lambdas hold a plain this, so they have to be removed before the window's
    // members are destroyed.
    NotificationCenter::defaultCenter().removeObservers(this);
}

void FolderSyncWindow::buildRows()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* paths = new QGridLayout;
    paths->setHorizontalSpacing(8);
    // Row 0 is the left side and row 1 the right. The same number picks the label, the field and,
    // captured by value, the side that browse() changes.
    for (int row = 0; row < 2; ++row) {
        auto* label = new QLabel(row == 0 ? QStringLiteral("Left:") : QStringLiteral("Right:"), this);
        label->setMinimumWidth(40);
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        auto* browseButton = new QPushButton(QStringLiteral("Browse..."), this);
        browseButton->setFixedWidth(80);
        // The returned task is dropped here. A QCoro coroutine starts at once and runs to its end
        // without it.
        connect(browseButton, &QPushButton::clicked, this, [this, row] { browse(row == 0); });
        paths->addWidget(label, row, 0);
        paths->addWidget(field, row, 1);
        paths->addWidget(browseButton, row, 2);
        m_sideLabels.append(label);
        (row == 0 ? m_leftField : m_rightField) = field;
    }
    auto* swap = new QPushButton(QStringLiteral("⇄"), this);
    swap->setFixedWidth(30);
    swap->setToolTip(QStringLiteral("Swap left and right paths"));
    connect(swap, &QPushButton::clicked, m_session, &FolderSyncSession::swapPaths);
    paths->addWidget(swap, 0, 3);
    layout->addLayout(paths);

    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(0);
    // The buttons are checkable but not exclusive, so several filters can be on together.
    // readFilters() and refresh() identify them by their position in m_filters: index 2, "Left
    // Only", goes with showLeftOnly.
    for (const QString& title : {QStringLiteral("All"), QStringLiteral("Different"),
                                 QStringLiteral("Left Only"), QStringLiteral("Right Only")}) {
        auto* segment = new QPushButton(title, this);
        segment->setCheckable(true);
        connect(segment, &QPushButton::toggled, this, &FolderSyncWindow::readFilters);
        filterRow->addWidget(segment);
        m_filters.append(segment);
    }
    filterRow->addStretch();
    m_presets = new QToolButton(this);
    m_presets->setText(QStringLiteral("Presets"));
    m_presets->setToolTip(QStringLiteral("Saved sync presets"));
    m_presets->setPopupMode(QToolButton::InstantPopup);
    filterRow->addWidget(m_presets);
    layout->addLayout(filterRow);

    m_table = new QTableWidget(0, 7, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Status"), QStringLiteral("Name"),
                                        QStringLiteral("Left Size"), QStringLiteral("Right Size"),
                                        QStringLiteral("Left Modified"), QStringLiteral("Right Modified"),
                                        QStringLiteral("Action")});
    const int widths[] = {50, 250, 80, 80, 130, 130, 80};
    for (int column = 0; column < 7; ++column)
        m_table->setColumnWidth(column, widths[column]);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_status = new QLabel(this);
    m_spinner = new QProgressBar(this);
    // With minimum and maximum both 0, QProgressBar shows a busy animation instead of a
    // percentage. refresh() decides when it is visible.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedWidth(60);
    m_spinner->setTextVisible(false);
    m_compare = new QPushButton(QStringLiteral("Compare"), this);
    m_compare->setFixedWidth(80);
    m_sync = new QPushButton(QStringLiteral("Synchronize"), this);
    m_sync->setFixedWidth(100);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setFixedWidth(80);
    connect(m_compare, &QPushButton::clicked, m_session, [this] { m_session->compare(); });
    connect(m_sync, &QPushButton::clicked, m_session, [this] { m_session->synchronize(); });
    connect(close, &QPushButton::clicked, this, [this] {
        // Copied before close(), because WA_DeleteOnClose gives the window up for deletion and the
        // callback should not depend on its members after that.
        const auto onComplete = m_onComplete;
        this->close();
        if (onComplete)
            onComplete();
    });
    bottom->addWidget(m_status);
    bottom->addWidget(m_spinner);
    bottom->addStretch();
    bottom->addWidget(m_compare);
    bottom->addWidget(m_sync);
    bottom->addWidget(close);
    layout->addLayout(bottom);
}

// Runs on each toggle by the user and sends all four states, not just the changed one. They are
// matched by position, in the order in which refresh() lists them by name.
void FolderSyncWindow::readFilters()
{
    m_session->setFilters({m_filters[0]->isChecked(), m_filters[1]->isChecked(), m_filters[2]->isChecked(),
                           m_filters[3]->isChecked()});
}

// Copies the whole state each time instead of tracking what changed, so the session needs only the
// one signal.
void FolderSyncWindow::refresh()
{
    m_leftField->setText(m_session->leftPath());
    m_rightField->setText(m_session->rightPath());
    const FolderSyncSession::Filters filters = m_session->filters();
    // Must stay in button order and have an entry for each button, since the loop indexes it by
    // the button's position.
    const bool states[]
        = {filters.showEqual, filters.showDifferent, filters.showLeftOnly, filters.showRightOnly};
    for (int i = 0; i < m_filters.size(); ++i) {
        // Without the blocker, setChecked() would emit toggled and run readFilters() in the middle
        // of the loop. If the session went from all off to all on, the first button would send
        // back on, off, off, off and overwrite the new filters.
        const QSignalBlocker quiet(m_filters[i]);
        m_filters[i]->setChecked(states[i]);
    }
    m_status->setText(m_session->statusText());
    m_spinner->setVisible(m_session->isBusy());
    m_compare->setEnabled(m_session->canCompare());
    m_sync->setEnabled(m_session->canSynchronize());
    fillTable();
}

// Makes new cells for all rows on each call; setItem() deletes the item it replaces. Without a
// theme, the cells keep the default font and text colour, apart from the status and action
// colours.
void FolderSyncWindow::fillTable()
{
    const std::shared_ptr<const Theme> theme = ThemeManager::shared().currentTheme();
    const QFont font = theme ? sized(theme->font(), 12) : QFont();
    const std::vector<SyncItem>& rows = m_session->filteredItems();
    // An otherwise empty FileItem marked as a directory is enough to ask for the folder icon. It
    // is fetched once and shared by the folder rows.
    FileItem folder;
    folder.setDirectory(true);
    const QIcon folderIcon = ListIcons::icon(folder, theme ? theme->directoryColor() : QColor());
    // Has to precede setItem(), which needs the row to exist. When the list gets shorter, this
    // also deletes the surplus cells.
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const SyncItem& row = rows[size_t(r)];
        const QString texts[] = {
            statusSymbol(int(row.status)),
            DisplayName::shown(row.relativePath),
            sizeText(row.leftItem),
            sizeText(row.rightItem),
            dateText(row.leftItem),
            dateText(row.rightItem),
            actionText(int(row.action)),
        };
        for (int column = 0; column < 7; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            cell->setFont(font);
            if (theme)
                cell->setForeground(theme->foregroundColor());
            if (column == leftSizeColumn || column == rightSizeColumn)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, column, cell);
        }
        // The pane's folder icon rather than a folder emoji, which the
        // fonts here may lack.
        if (row.isDirectory)
            m_table->item(r, nameColumn)->setIcon(folderIcon);
        // Comes after the column loop because it overrides what the loop has just set: the status
        // gets its own colour, and 14 points instead of 12 when there is a theme.
        QTableWidgetItem* status = m_table->item(r, statusColumn);
        status->setTextAlignment(Qt::AlignCenter);
        status->setForeground(statusColor(row.status));
        status->setFont(theme ? sized(theme->font(), 14) : font);
        // Grey marks the rows that will be skipped; every other action, deletions included, is
        // blue.
        m_table->item(r, actionColumn)
            ->setForeground(systemColor(row.action == SyncAction::skip ? SystemColor::secondaryLabel
                                                                       : SystemColor::systemBlue));
    }
}

// The arrow points away from the side that has the only or the newer copy, so leftOnly and
// leftNewer both point right. Conflict and different share a sign and differ only in colour. The
// parameter is an int because the header does not declare SyncStatus; an unknown number gives an
// empty text.
QString FolderSyncWindow::statusSymbol(int status)
{
    switch (SyncStatus(status)) {
    case SyncStatus::equal: return QStringLiteral("=");
    case SyncStatus::leftOnly:
    case SyncStatus::leftNewer: return QStringLiteral("→");
    case SyncStatus::rightOnly:
    case SyncStatus::rightNewer: return QStringLiteral("←");
    case SyncStatus::conflict:
    case SyncStatus::different: return QStringLiteral("≠");
    }
    return {};
}

// For a copy the arrow gives the direction; for a deletion the word names the side that loses the
// item. As in statusSymbol(), an unknown number gives an empty text.
QString FolderSyncWindow::actionText(int action)
{
    switch (SyncAction(action)) {
    case SyncAction::skip: return QStringLiteral("Skip");
    case SyncAction::copyToRight: return QStringLiteral("→ Copy");
    case SyncAction::copyToLeft: return QStringLiteral("← Copy");
    case SyncAction::deleteLeft: return QStringLiteral("✕ Left");
    case SyncAction::deleteRight: return QStringLiteral("✕ Right");
    }
    return {};
}

// Builds a complete new menu from the current presets. With none saved, the menu holds only the
// entry for saving one.
void FolderSyncWindow::rebuildPresetsMenu()
{
    auto* menu = new QMenu(m_presets);
    const QList<Synclet>& synclets = m_synclets.synclets();
    if (!synclets.isEmpty()) {
        for (const Synclet& synclet : synclets) {
            // The action keeps the id and looks the preset up when it is clicked, since a
            // reference into the list might no longer be valid by then. If the id is gone, nothing
            // happens.
            connect(menu->addAction(synclet.name), &QAction::triggered, this, [this, id = synclet.id] {
                for (const Synclet& found : m_synclets.synclets()) {
                    if (found.id == id)
                        return m_session->applySynclet(found);
                }
            });
        }
        menu->addSeparator();
    }
    connect(menu->addAction(QStringLiteral("Save Current as Preset…")), &QAction::triggered, this,
            [this] { saveCurrentAsPreset(); });
    if (!synclets.isEmpty()) {
        QMenu* removal = menu->addMenu(QStringLiteral("Delete Preset"));
        for (const Synclet& synclet : synclets) {
            connect(removal->addAction(synclet.name), &QAction::triggered, this,
                    [this, id = synclet.id] { m_synclets.remove(id); });
        }
    }
    // QToolButton does not own its menu, so setMenu() alone would leave the old one behind as a
    // child of the button. On the first call menu() is null and the delete does nothing.
    delete m_presets->menu();
    m_presets->setMenu(menu);
}

// Without a theme the widgets keep the look they have. The table's cell colours are not set here
// but in fillTable().
void FolderSyncWindow::applyTheme()
{
    const std::shared_ptr<const Theme> theme = ThemeManager::shared().currentTheme();
    if (!theme)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme->backgroundColor());
    setPalette(palette);
    setAutoFillBackground(true);
    // Labels draw with WindowText and line edits with Text, so setting both roles lets one loop
    // serve all four widgets.
    for (QWidget* widget : {static_cast<QWidget*>(m_sideLabels[0]), static_cast<QWidget*>(m_sideLabels[1]),
                            static_cast<QWidget*>(m_leftField), static_cast<QWidget*>(m_rightField)}) {
        QPalette own = widget->palette();
        own.setColor(QPalette::WindowText, theme->foregroundColor());
        own.setColor(QPalette::Text, theme->foregroundColor());
        if (isRetro(*theme))
            own.setColor(QPalette::Base, theme->backgroundColor());
        widget->setPalette(own);
        widget->setFont(sized(theme->font(), 12));
    }
    m_table->setAlternatingRowColors(!isRetro(*theme));
    QColor statusText = theme->foregroundColor();
    statusText.setAlphaF(0.7f);
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, statusText);
    m_status->setPalette(statusPalette);
    m_status->setFont(sized(theme->font(), 11));
}

QCoro::Task<> FolderSyncWindow::browse(bool left)
{
    // The window can be closed and deleted while the chooser is open; the QPointer is then null.
    // The parameter left is held by value in the coroutine and stays valid.
    QPointer<FolderSyncWindow> self(this);
    auto choosing = m_prompter.chooseFolder(
        {QStringLiteral("Choose Folder"), left ? m_session->leftPath() : m_session->rightPath(), this});
    const std::optional<QString> chosen = co_await choosing;
    // Checked before any member is used. If no folder was chosen, the path stays as it was.
    if (!self || !chosen)
        co_return;
    if (left)
        m_session->setLeftPath(*chosen);
    else
        m_session->setRightPath(*chosen);
}

// Asks for a name and saves the session's state as a preset. That state is read after the answer,
// so the preset holds what is set at that moment, not when the question appeared.
QCoro::Task<> FolderSyncWindow::saveCurrentAsPreset()
{
    QPointer<FolderSyncWindow> self(this);
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Save Sync Preset");
    alert.informativeText = QStringLiteral("Name this pair of folders so you can recall it later.");
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.textField = AlertTextField{m_session->defaultPresetName()};
    alert.parentWindow = this;
    auto asking = m_prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    // The first button is Save, so it has to be added before Cancel for this test and for
    // defaultButton 0 to mean saving.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    // "  Photos " is saved as "Photos". A name of nothing but spaces saves no preset and shows no
    // message.
    const QString name = answer.text.trimmed();
    if (!name.isEmpty())
        m_synclets.add(m_session->currentAsSynclet(name));
}

void FolderSyncWindow::showOver(QWidget* parent)
{
    const QRect area = parent ? parent->frameGeometry()
                              : (screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height()));
    // For a 1200x800 parent frame at (100, 100) the centre is (699, 499), so a 900x600 window
    // moves to (249, 199).
    move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

// Both the Close button and the window frame's own close control come through here, so the session
// is stopped either way.
void FolderSyncWindow::closeEvent(QCloseEvent* event)
{
    m_session->stop();
    QWidget::closeEvent(event);
}
