/*
 * Lists the plugins in a table and lets the user switch, install, remove and reload them.
 * m_plugins is a sorted copy of the manager's plugins, and its indices are the table's rows;
 * refresh() renews both together. The actions are coroutines that wait for the manager or for an
 * answer and then call refresh(), so the table shows the state actually reached. As the page may
 * be destroyed during a wait, they check a QPointer to it before touching its members again.
 */
#include "Quillmast/ui/settings/PluginsSettingsPage.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/UserMessage.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/model/plugins/PluginInstaller.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/PluginShellBridge.h"
#include "Quillmast/model/plugins/PluginsPageTexts.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are column indices and have to follow the order of the header labels; columnCount
// comes last and so equals the number of columns, 5.
enum Column { enabledColumn, nameColumn, versionColumn, statusColumn, permissionsColumn, columnCount };

QColor statusColor(PluginState state, const QPalette& palette)
{
    switch (state) {
    case PluginState::loading: return QColor(255, 149, 0);
    case PluginState::active: return QColor(52, 199, 89);
    case PluginState::error: return QColor(255, 59, 48);
    // States without a colour of their own use the palette's muted text colour, which follows the
    // theme.
    default: return palette.color(QPalette::PlaceholderText);
    }
}

// Shows the dialog without blocking and resumes when it finishes. The result stays empty if the
// user cancels, because fileSelected is then not emitted.
QCoro::Task<std::optional<QString>> chooseZipFile(QWidget* parent)
{
    // The dialog belongs to the parent and can be deleted with it during the wait; the QPointer is
    // then null and deleteLater() is skipped.
    QPointer<QFileDialog> files
        = new QFileDialog(parent, QStringLiteral("Select Plugin ZIP"), QDir::homePath());
    files->setFileMode(QFileDialog::ExistingFile);
    files->setNameFilters({QStringLiteral("ZIP archives (*.zip *.ZIP)")});
    files->setWindowModality(Qt::ApplicationModal);
    std::optional<QString> chosen;
    QObject::connect(files, &QFileDialog::fileSelected, files,
                     [&chosen](const QString& path) { chosen = path; });
    files->open();
    co_await qCoro(files.data(), &QDialog::finished);
    if (files)
        files->deleteLater();
    co_return chosen;
}

}  // namespace

PluginsSettingsPage::PluginsSettingsPage(PluginsSettingsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_table(new QTableWidget(0, columnCount))
    , m_details(new QLabel(PluginsPageTexts::noSelection))
    , m_reload(new QPushButton(QStringLiteral("Reload Plugins")))
    , m_openFolder(new QPushButton(QStringLiteral("Open Plugins Folder")))
    , m_install(new QPushButton(QStringLiteral("Install Plugin...")))
    , m_remove(new QPushButton(QStringLiteral("Remove Plugin...")))
    , m_shell(new QCheckBox(QStringLiteral("Allow plugins to execute shell commands (dangerous)")))
{
    // The file chooser and the opener can be supplied by the caller; what is left empty gets the
    // real desktop version, so later code uses both without a check.
    if (!m_services.chooseZip)
        m_services.chooseZip = chooseZipFile;
    if (!m_services.opener)
        m_services.opener = &DesktopOpener::system();
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("Plugin"), QStringLiteral("Version"),
                                        QStringLiteral("Status"), QStringLiteral("Permissions")});
    m_table->setColumnWidth(enabledColumn, 30);
    m_table->setColumnWidth(nameColumn, 180);
    m_table->setColumnWidth(versionColumn, 70);
    m_table->setColumnWidth(statusColumn, 80);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFixedHeight(180);
    m_details->setWordWrap(true);
    m_details->setFixedHeight(60);
    m_details->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_details->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_details->font();
    small.setPointSize(11);
    m_details->setFont(small);
    // Nothing is selected yet; selectionChanged() enables the button once a row is.
    m_remove->setEnabled(false);
    m_shell->setChecked(m_services.app.defaults->boolForKey(PluginShellBridge::switchKey));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_table);
    layout->addWidget(m_details);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_reload, m_openFolder, m_install, m_remove})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(m_shell);
    layout->addStretch();

    connect(m_reload, &QPushButton::clicked, this, [this] { reloadPlugins(); });
    connect(m_openFolder, &QPushButton::clicked, this, [this] { openPluginsFolder(); });
    connect(m_install, &QPushButton::clicked, this, [this] { installPlugin(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removePlugin(); });
    // clicked, unlike toggled, is not emitted by setChecked(), so toggleShellPermission() can
    // correct the box without starting itself again.
    connect(m_shell, &QCheckBox::clicked, this, [this](bool on) { toggleShellPermission(on); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &PluginsSettingsPage::selectionChanged);
    // A stop happens while the user works elsewhere; the row then says so.
    connect(&manager(), &PluginManager::pluginStopped, this, &PluginsSettingsPage::showStop);
    // Runs as a coroutine that is not awaited, so the constructor can return before discovery
    // ends; the rows appear with the refresh() that follows it.
    loadPlugins();
}

PluginManager& PluginsSettingsPage::manager() const
{
    return m_services.manager ? *m_services.manager : PluginManager::shared();
}

// The box sits inside a holder widget that centres it, so it is looked up as a child of the cell.
// A row without a cell widget gives null.
QCheckBox* PluginsSettingsPage::enabledBox(int row) const
{
    QWidget* cell = m_table->cellWidget(row, enabledColumn);
    return cell ? cell->findChild<QCheckBox*>() : nullptr;
}

// The selection is kept by row number. With the table's signals blocked, selectionChanged() does
// not run from here, so a caller that needs the details text or the Remove button updated does it
// itself.
void PluginsSettingsPage::refresh()
{
    m_plugins = PluginsPageTexts::sorted(manager().plugins().values());
    const QSignalBlocker quiet(m_table);
    const int selected = m_table->currentRow();
    m_table->setRowCount(int(m_plugins.size()));
    for (int row = 0; row < m_plugins.size(); ++row)
        fillRow(row);
    if (selected >= 0 && selected < m_plugins.size())
        m_table->selectRow(selected);
}

// Fills one row from m_plugins. The table takes ownership of the items and the cell widget and
// disposes of those they replace, so a refresh can call this again for the same row.
void PluginsSettingsPage::fillRow(int row)
{
    const LoadedPlugin& plugin = m_plugins.at(row);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setAlignment(Qt::AlignCenter);
    auto* box = new QCheckBox;
    // Only an active plugin is ticked; one that is loading or has failed shows an empty box.
    box->setChecked(plugin.state == PluginState::active);
    centre->addWidget(box);
    // The row number stays right because refresh() refills the rows together with m_plugins;
    // togglePlugin() still checks its range.
    connect(box, &QCheckBox::clicked, this, [this, row](bool on) { togglePlugin(row, on); });
    m_table->setCellWidget(row, enabledColumn, holder);
    m_table->setItem(row, nameColumn, new QTableWidgetItem(plugin.manifest.name));
    auto* version = new QTableWidgetItem(plugin.manifest.version);
    version->setForeground(palette().color(QPalette::PlaceholderText));
    m_table->setItem(row, versionColumn, version);
    auto* status = new QTableWidgetItem(PluginsPageTexts::stateText(plugin.state));
    status->setForeground(statusColor(plugin.state, palette()));
    if (plugin.error)
        status->setToolTip(*plugin.error);
    m_table->setItem(row, statusColumn, status);
    auto* permissions = new QTableWidgetItem(PluginsPageTexts::permissionsColumn(plugin.manifest));
    permissions->setForeground(palette().color(QPalette::PlaceholderText));
    QFont small = font();
    small.setPointSize(11);
    permissions->setFont(small);
    m_table->setItem(row, permissionsColumn, permissions);
}

void PluginsSettingsPage::showStop(const QString& id)
{
    // Has to come first: the comparison and the details below then read the new state from
    // m_plugins.
    refresh();
    const int row = m_table->currentRow();
    // The details are rewritten only if the stopped plugin is the current one, since refresh()
    // does not touch them.
    if (row >= 0 && row < m_plugins.size() && m_plugins.at(row).id == id)
        selectionChanged();
}

void PluginsSettingsPage::selectionChanged()
{
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    // No selection gives row -1, which takes the branch that restores the placeholder text and
    // disables Remove.
    const int row = ranges.isEmpty() ? -1 : ranges.first().topRow();
    if (row >= 0 && row < m_plugins.size()) {
        m_details->setText(PluginsPageTexts::details(m_plugins.at(row)));
        m_remove->setEnabled(true);
    } else {
        m_details->setText(PluginsPageTexts::noSelection);
        m_remove->setEnabled(false);
    }
}

QCoro::Task<> PluginsSettingsPage::loadPlugins()
{
    // Taken before the wait, because this may no longer be valid when the coroutine resumes.
    QPointer<PluginsSettingsPage> self(this);
    co_await manager().discoverPlugins();
    if (self)
        refresh();
}

QCoro::Task<> PluginsSettingsPage::reloadPlugins()
{
    QPointer<PluginsSettingsPage> self(this);
    co_await manager().reloadAllPlugins();
    if (self)
        refresh();
}

QCoro::Task<> PluginsSettingsPage::togglePlugin(int row, bool on)
{
    if (row < 0 || row >= m_plugins.size())
        co_return;
    // A copy and not a reference, since a refresh() during the wait replaces m_plugins.
    const LoadedPlugin plugin = m_plugins.at(row);
    QPointer<PluginsSettingsPage> self(this);
    if (on)
        co_await manager().activatePlugin(plugin.id);
    else
        co_await manager().deactivatePlugin(plugin.id, true);
    // Redraws the box from the plugin's state and not from the click, so a plugin that did not
    // become active loses its tick again.
    if (self)
        refresh();
}

QCoro::Task<> PluginsSettingsPage::installPlugin()
{
    QPointer<PluginsSettingsPage> self(this);
    const std::optional<QString> zip = co_await m_services.chooseZip(window());
    // Stops if the page is gone, the user cancelled or the chooser returned an empty path.
    if (!self || !zip || zip->isEmpty())
        co_return;
    // Lives in the coroutine's frame, so it exists until the awaited install has ended.
    PluginInstaller installer({&manager(), m_services.context->prompter});
    co_await installer.install(
        *zip,
        [self] {
            // The installer may call this after the page has gone; it then does nothing.
            if (self)
                self->refresh();
        },
        window());
}

QCoro::Task<> PluginsSettingsPage::removePlugin()
{
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    const int row = ranges.isEmpty() ? -1 : ranges.first().topRow();
    if (row < 0 || row >= m_plugins.size())
        co_return;
    // Copied so that the id still names the plugin the user was asked about, even if the list
    // changes while the question is open.
    const LoadedPlugin plugin = m_plugins.at(row);
    QPointer<PluginsSettingsPage> self(this);
    Alert confirmation = PluginsPageTexts::removeConfirmation(plugin.manifest);
    confirmation.parentWindow = window();
    const AlertAnswer answer = co_await m_services.context->prompter->ask(confirmation);
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    // co_await is not allowed inside a catch block, so the handler only keeps the text and the
    // message is shown after it.
    QString failure;
    try {
        co_await manager().removePlugin(plugin.id);
    } catch (...) {
        failure = userMessage(std::current_exception());
    }
    if (!failure.isEmpty()) {
        co_await m_services.context->prompter->ask(Alert::message(AlertStyle::warning,
                                                                  QStringLiteral("Couldn't Remove Plugin"),
                                                                  failure, self ? self->window() : nullptr));
    }
    if (!self)
        co_return;
    // Runs after a failed removal too, so the table shows what the manager really holds.
    refresh();
    m_table->clearSelection();
    // Set by hand because refresh() works with signals blocked, and clearSelection() announces
    // nothing when no row is selected.
    m_details->setText(PluginsPageTexts::noSelection);
    m_remove->setEnabled(false);
}

// Switching on needs a confirmation; switching off is stored at once.
QCoro::Task<> PluginsSettingsPage::toggleShellPermission(bool on)
{
    QPointer<PluginsSettingsPage> self(this);
    if (on) {
        Alert question = PluginsPageTexts::shellConfirmation();
        question.parentWindow = window();
        const AlertAnswer answer = co_await m_services.context->prompter->ask(question);
        if (!self)
            co_return;
        if (answer.response != Alert::firstButtonResponse) {
            // The click has already ticked the box, so a refusal has to clear it. The stored
            // setting is not written on this path.
            m_shell->setChecked(false);
            co_return;
        }
    }
    m_shell->setChecked(on);
    m_services.app.defaults->set(PluginShellBridge::switchKey, on);
}

QCoro::Task<> PluginsSettingsPage::openPluginsFolder()
{
    // Path and opener are read here, so the work handed to onIoPool captures copies and does not
    // use the page, which may be closed meanwhile.
    const QString folder = manager().pluginsDirectory();
    DesktopOpener* opener = m_services.opener;
    auto opening = onIoPool([folder, opener] {
        // Creates the folder with any missing parents, so there is something to open before the
        // first plugin is installed; an existing folder is left as it is.
        QDir().mkpath(folder);
        opener->openWithDefaultApp(folder);
    });
    try {
        co_await opening;
    } catch (const std::exception&) {
        // The desktop tells nothing back about a folder it could not show; nor does the page.
    }
}
