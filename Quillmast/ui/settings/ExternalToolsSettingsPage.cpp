/*
 * Lets the user edit the list of external tools and pick the apps for editing, terminal and
 * comparing, writing each change to the settings as it is made. Table rows and tools share one
 * order, so the selected row number is also the index of the tool that the fields below the table
 * edit. The editor and terminal choices are gathered on a worker pool and filled in later; a
 * counter per popup drops results that a newer rebuild has overtaken. Methods that wait are
 * coroutines holding a QPointer to the page, and they test it before touching a member again,
 * since the page may be gone by then.
 */
#include "Quillmast/ui/settings/ExternalToolsSettingsPage.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/diff/CompareTool.h"
#include "Quillmast/model/externaltools/DefaultAppChoices.h"
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/platform/ExternalTerminalApp.h"
#include "Quillmast/ui/settings/MiddleElidingDelegate.h"
#include "Quillmast/ui/settings/ProgramChooser.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order has to match the header labels and the column count of 3 set in setupUI.
enum Column { nameColumn, pathColumn, extensionsColumn };

constexpr int labelColumnWidth = 70;
constexpr int defaultAppLabelWidth = 95;
constexpr int popupWidth = 220;

QLabel* boldTitle(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(12);
    label->setFont(font);
    return label;
}

QLabel* rightAligned(const QString& text, int width)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(width);
    return label;
}

QLineEdit* field(const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Each item takes one row, separators included, so choices.selected must count the separators too.
// Filling does not write a setting, because the popups are connected to activated, which only a
// user's choice emits.
void fill(QComboBox* popup, const AppChoiceList& choices)
{
    popup->clear();
    for (const AppChoice& choice : choices.items) {
        if (choice.isSeparator())
            popup->insertSeparator(popup->count());
        else
            popup->addItem(choice.title, choice.value);
    }
    popup->setCurrentIndex(choices.selected);
}

// The chosen application's row shows its name rather than its file's.
void nameApplication(AppChoiceList& choices, const QString& value, const QString& idOrEntryPath)
{
    // Only desktop entries have an application name to look up; plain programs keep the title they
    // were given.
    if (!idOrEntryPath.endsWith(QLatin1String(".desktop")))
        return;
    const std::optional<DesktopApplication> application = DesktopApplications::find(idOrEntryPath);
    if (!application || application->name.isEmpty())
        return;
    for (AppChoice& choice : choices.items) {
        // The title is compared as well as the value, so a row that already carries a title of its
        // own keeps it.
        if (choice.value == value && choice.title == DefaultAppChoices::shownName(idOrEntryPath))
            choice.title = application->name;
    }
}

QString processSearchPath()
{
    return qEnvironmentVariable("PATH");
}

}  // namespace

// The widgets made here have no parent yet; the layouts built in setupUI adopt them. Services the
// caller left out are filled in first, because setupUI already reads the tools, checks paths and
// starts the two background lists.
ExternalToolsSettingsPage::ExternalToolsSettingsPage(ExternalToolsPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_table(new QTableWidget)
    , m_editorPopup(new QComboBox)
    , m_terminalPopup(new QComboBox)
    , m_comparePopup(new QComboBox)
    , m_compareCommandLabel(new QLabel(QStringLiteral("Command:")))
    , m_compareCommandField(new QLineEdit)
{
    if (!m_services.tools)
        m_services.tools = &ExternalToolsSettings::shared();
    if (!m_services.installedEditors)
        m_services.installedEditors = [] { return F4Editor::installedEditors(); };
    if (m_services.searchPath.isEmpty())
        m_services.searchPath = processSearchPath();
    if (!m_services.exists)
        m_services.exists = [](const QString& pathOrId) {
            // An absolute path is looked up as a file, anything else as a desktop entry:
            // "/usr/bin/vim" asks the file system, "vim" asks for an entry of that id.
            if (pathOrId.startsWith(QLatin1Char('/')))
                return LocalFileInfo::exists(pathOrId);
            return DesktopApplications::entryPath(pathOrId).has_value();
        };
    if (!m_services.choose)
        m_services.choose = [](ProgramRequest request) { return ProgramChooser::choose(std::move(request)); };
    setupUI();
    // Registered once the page is built, so a change announced by others redraws a table that is
    // complete.
    m_services.app.notifications->addObserver(this, ExternalToolsSettings::externalToolsChanged, nullptr,
                                              [this](const Notification&) { reloadTable(); });
}

ExternalToolsSettingsPage::~ExternalToolsSettingsPage()
{
    // The observer's lambda holds a bare pointer to this page, so it must be gone before the page
    // is.
    m_services.app.notifications->removeObservers(this);
}

void ExternalToolsSettingsPage::setupUI()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    page->setSpacing(8);
    auto* intro = new QLabel(QStringLiteral("Configure external applications to open files. Use {file} in "
                                            "arguments as placeholder for the file path."));
    intro->setWordWrap(true);
    QFont small = intro->font();
    small.setPointSize(11);
    intro->setFont(small);
    QPalette palette = intro->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel, palette));
    intro->setPalette(palette);
    page->addWidget(intro);

    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Extensions")});
    m_table->setColumnWidth(nameColumn, 150);
    m_table->setColumnWidth(pathColumn, 200);
    m_table->setColumnWidth(extensionsColumn, 150);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setFixedHeight(120);
    // The view does not take ownership of a column delegate; the table as its parent is what
    // deletes it.
    m_table->setItemDelegateForColumn(pathColumn, new MiddleElidingDelegate(m_table));
    page->addWidget(m_table);
    // Filled before the selection signal is connected: selectionChanged writes to the editor
    // fields, which do not exist until buildToolEditor has run.
    reloadTable();
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ExternalToolsSettingsPage::selectionChanged);

    page->addWidget(buildToolEditor());
    page->addSpacing(12);
    page->addWidget(buildDefaultApps());
    page->addStretch();

    // Runs after buildDefaultApps has put the label and field into a layout, since showing a
    // widget without a parent would open it as a window. A missing or unknown stored tool counts
    // as the built-in one, which hides the command row.
    updateCompareCommandVisibility(
        compareToolFromRaw(m_services.app.defaults->string(CompareTools::compareToolKey).value_or(QString()))
            .value_or(CompareTool::builtIn));
    // The page opens with no row selected, so the editor starts disabled and at its resting
    // values.
    setEditorEnabled(false);
}

QWidget* ExternalToolsSettingsPage::buildToolEditor()
{
    auto* holder = new QWidget;
    auto* rows = new QGridLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(8);
    rows->addWidget(boldTitle(QStringLiteral("Tool Settings")), 0, 0, 1, 2);

    m_nameField = field(QStringLiteral("Tool name"));
    m_nameField->setFixedWidth(150);
    m_pathField = field(QStringLiteral("/path/to/executable"));
    m_pathField->setFixedWidth(300);
    m_argumentsField = field(QStringLiteral("{file}"));
    m_argumentsField->setFixedWidth(200);
    m_extensionsField = field(QStringLiteral("swift, js, txt (empty = all)"));
    // editingFinished comes when Return is pressed or the field loses focus, not for each key, and
    // setText does not emit it. Loading a tool into the fields therefore does not write it back.
    // Clicking another row takes the focus first, so the edit still goes to the old row before the
    // selection moves.
    for (QLineEdit* edit : {m_nameField, m_pathField, m_argumentsField, m_extensionsField})
        connect(edit, &QLineEdit::editingFinished, this, &ExternalToolsSettingsPage::editorFieldChanged);

    const auto rowOf = [](std::initializer_list<QWidget*> widgets, bool stretch) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (QWidget* widget : widgets)
            row->addWidget(widget);
        if (stretch)
            row->addStretch();
        return row;
    };
    rows->addWidget(new QLabel(QStringLiteral("Name:")), 1, 0);
    rows->addLayout(rowOf({m_nameField}, true), 1, 1);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setFixedWidth(30);
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    connect(browse, &QPushButton::clicked, this, [this] { browsePath(); });
    rows->addWidget(new QLabel(QStringLiteral("Path:")), 2, 0);
    rows->addLayout(rowOf({m_pathField, browse}, true), 2, 1);
    auto* arguments = rowOf({m_argumentsField}, false);
    // The spacer adds to the row's own spacing of 8, which makes the gap 8 + 7 = 15.
    arguments->addSpacing(15 - 8);
    arguments->addWidget(new QLabel(QStringLiteral("Extensions:")));
    arguments->addWidget(m_extensionsField, 1);
    rows->addWidget(new QLabel(QStringLiteral("Arguments:")), 3, 0);
    rows->addLayout(arguments, 3, 1);
    rows->setColumnMinimumWidth(0, labelColumnWidth);

    m_showInMenuCheckbox = new QCheckBox(QStringLiteral("Show in context menu"));
    m_showInMenuCheckbox->setChecked(true);
    m_useForF4Checkbox = new QCheckBox(QStringLiteral("Use for F4 (Edit)"));
    m_useForF4Checkbox->setToolTip(QStringLiteral(
        "F4 opens the file types listed under Extensions in this tool (every file when Extensions is empty), "
        "instead of the Editor chosen under Default Apps."));
    // clicked, unlike toggled, is not emitted by setChecked, so selectionChanged and
    // setEditorEnabled can set the boxes without saving a tool.
    for (QCheckBox* box : {m_showInMenuCheckbox, m_useForF4Checkbox})
        connect(box, &QCheckBox::clicked, this, &ExternalToolsSettingsPage::editorFieldChanged);
    auto* boxes = rowOf({m_showInMenuCheckbox}, false);
    boxes->addSpacing(20 - 8);
    boxes->addWidget(m_useForF4Checkbox);
    boxes->addStretch();
    rows->addLayout(boxes, 4, 0, 1, 2);

    m_addButton = new QPushButton(QStringLiteral("Add"));
    m_removeButton = new QPushButton(QStringLiteral("Remove"));
    m_removeButton->setEnabled(false);
    m_discoverButton = new QPushButton(QStringLiteral("Discover Tools..."));
    connect(m_addButton, &QPushButton::clicked, this, &ExternalToolsSettingsPage::addTool);
    connect(m_removeButton, &QPushButton::clicked, this, &ExternalToolsSettingsPage::removeTool);
    connect(m_discoverButton, &QPushButton::clicked, this, [this] { discoverTools(); });
    auto* buttons = rowOf({m_addButton, m_removeButton}, true);
    buttons->addWidget(m_discoverButton);
    rows->addLayout(buttons, 5, 0, 1, 2);
    return holder;
}

QWidget* ExternalToolsSettingsPage::buildDefaultApps()
{
    auto* holder = new QWidget;
    auto* rows = new QGridLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(8);
    rows->addWidget(boldTitle(QStringLiteral("Default Apps")), 0, 0, 1, 4);

    m_editorPopup->setFixedWidth(popupWidth);
    m_editorPopup->setToolTip(
        QStringLiteral("App that F4 (Edit) opens files in. A tool above with \"Use for F4 "
                       "(Edit)\" ticked takes over for its file types."));
    // Returns at its first wait, so the popup stays empty until the list arrives from the pool.
    rebuildEditorPopup();
    // activated also comes when the current row is picked again, and does not come from fill, so a
    // rebuild cannot store a choice by itself.
    connect(m_editorPopup, &QComboBox::activated, this, [this] { editorAppChanged(); });
    rows->addWidget(rightAligned(QStringLiteral("Editor (F4):"), defaultAppLabelWidth), 1, 0);
    rows->addWidget(m_editorPopup, 1, 1);

    m_terminalPopup->setFixedWidth(popupWidth);
    m_terminalPopup->setToolTip(
        QStringLiteral("App used by Open in External Terminal (Tools menu, right-click, Quick Open)."));
    rebuildTerminalPopup();
    connect(m_terminalPopup, &QComboBox::activated, this, [this] { terminalAppChanged(); });
    rows->addWidget(rightAligned(QStringLiteral("Terminal:"), defaultAppLabelWidth), 2, 0);
    rows->addWidget(m_terminalPopup, 2, 1);

    m_comparePopup->setFixedWidth(popupWidth);
    m_comparePopup->setToolTip(
        QStringLiteral("Tool used by Compare Files (F9). Meld, KDiff3 and Kompare are used when installed."));
    // Filled on the spot, unlike the other two popups, so it takes no part in the count of pending
    // lists.
    fill(m_comparePopup, DefaultAppChoices::compareTools(*m_services.app.defaults));
    connect(m_comparePopup, &QComboBox::activated, this, &ExternalToolsSettingsPage::compareToolChanged);
    auto* compareLabel = new QLabel(QStringLiteral("Compare tool:"));
    compareLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* compare = new QHBoxLayout;
    // The grid's own horizontal spacing of 8 comes before this margin of 12, so the label stands
    // 20 from the terminal popup.
    compare->setContentsMargins(20 - 8, 0, 0, 0);
    compare->setSpacing(8);
    compare->addWidget(compareLabel);
    compare->addWidget(m_comparePopup);
    compare->addStretch();
    rows->addLayout(compare, 2, 2, 1, 2);

    m_compareCommandLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_compareCommandLabel->setFixedWidth(defaultAppLabelWidth);
    m_compareCommandField->setPlaceholderText(QStringLiteral("/usr/local/bin/mydiff {left} {right}"));
    m_compareCommandField->setText(
        m_services.app.defaults->string(CompareTools::customCommandKey).value_or(QString()));
    m_compareCommandField->setToolTip(QStringLiteral("Custom compare command, run with /bin/sh. {left} and "
                                                     "{right} are replaced with the two (quoted) file "
                                                     "paths."));
    connect(m_compareCommandField, &QLineEdit::editingFinished, this,
            &ExternalToolsSettingsPage::compareCommandChanged);
    rows->addWidget(m_compareCommandLabel, 3, 0);
    rows->addWidget(m_compareCommandField, 3, 1, 1, 3);
    rows->setColumnStretch(3, 1);
    return holder;
}

// Splits at each comma and each space, drops empty parts and lowers the case. "Swift, js,JS"
// splits into "Swift", "", "js" and "JS" and ends as the set of swift and js. Empty text gives an
// empty set, which the table shows as all files.
QSet<QString> ExternalToolsSettingsPage::parseExtensions(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[, ]"));
    QSet<QString> extensions;
    for (const QString& part : text.split(separators)) {
        QString extension = part;
        // Spaces are gone after the split, but a tab is not a separator and can still cling to
        // either end of a part.
        while (!extension.isEmpty()
               && (extension.front() == QLatin1Char(' ') || extension.front() == QLatin1Char('\t')))
            extension.remove(0, 1);
        while (!extension.isEmpty()
               && (extension.back() == QLatin1Char(' ') || extension.back() == QLatin1Char('\t')))
            extension.chop(1);
        if (!extension.isEmpty())
            extensions.insert(extension.toLower());
    }
    return extensions;
}

QString ExternalToolsSettingsPage::joinedExtensions(const QSet<QString>& extensions)
{
    QStringList sorted(extensions.begin(), extensions.end());
    // A QSet has no dependable order; sorting keeps the text the same each time it is shown. The
    // set of txt, js and swift gives "js, swift, txt", which parseExtensions reads back to the
    // same set.
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QStringLiteral(", "));
}

// Turns away both -1, which stands for no selection, and an index left over from a longer list.
bool ExternalToolsSettingsPage::isToolIndex(int index) const
{
    return index >= 0 && index < m_services.tools->tools().size();
}

// Rows that remain keep their selection, since only their cells are replaced. Rows beyond the new
// count are dropped, which can change the selection and so call selectionChanged.
void ExternalToolsSettingsPage::reloadTable()
{
    const int count = int(m_services.tools->tools().size());
    m_table->setRowCount(count);
    for (int row = 0; row < count; ++row)
        fillRow(row);
}

void ExternalToolsSettingsPage::fillRow(int row)
{
    if (!isToolIndex(row))
        return;
    const ExternalTool& tool = m_services.tools->tools().at(row);
    const QPalette palette = m_table->palette();
    const auto cell = [this, row](Column column, const QString& text, const QColor& color) {
        auto* item = new QTableWidgetItem(text);
        // Without the editable flag the cells can be selected but not typed into; changes go
        // through the fields below the table.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setForeground(color);
        item->setToolTip(text);
        // The table owns the item and deletes the one it replaces, so a row can be filled again at
        // any time.
        m_table->setItem(row, column, item);
    };
    cell(nameColumn, tool.name, palette.color(QPalette::Text));
    // A path that the exists service does not find is shown in red; the tool stays in the list and
    // can still be edited.
    cell(pathColumn, tool.path,
         m_services.exists(tool.path) ? palette.color(QPalette::Text)
                                      : systemColor(SystemColor::systemRed, palette));
    cell(extensionsColumn,
         tool.extensions.isEmpty() ? QStringLiteral("All files") : joinedExtensions(tool.extensions),
         systemColor(SystemColor::secondaryLabel, palette));
}

void ExternalToolsSettingsPage::selectionChanged()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // Set before anything else, because editorFieldChanged reads it to decide which tool to write.
    // Single selection means there is at most one row to take.
    m_selectedToolIndex = rows.isEmpty() ? -1 : rows.first().row();
    if (m_selectedToolIndex == -1) {
        setEditorEnabled(false);
        m_removeButton->setEnabled(false);
        return;
    }
    if (!isToolIndex(m_selectedToolIndex))
        return;
    const ExternalTool& tool = m_services.tools->tools().at(m_selectedToolIndex);
    setEditorEnabled(true);
    m_nameField->setText(tool.name);
    m_pathField->setText(tool.path);
    m_argumentsField->setText(tool.arguments);
    m_extensionsField->setText(joinedExtensions(tool.extensions));
    m_showInMenuCheckbox->setChecked(tool.showInContextMenu);
    m_useForF4Checkbox->setChecked(tool.isDefault);
    m_removeButton->setEnabled(true);
}

// Disabling also puts the controls back to their resting values: empty fields, shown in the menu,
// not used for F4. Callers that disable must have set m_selectedToolIndex to -1 first, as a field
// that loses focus by being disabled can finish its edit and call editorFieldChanged.
void ExternalToolsSettingsPage::setEditorEnabled(bool enabled)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_nameField, m_pathField, m_argumentsField, m_extensionsField,
                                         m_showInMenuCheckbox, m_useForF4Checkbox})
        control->setEnabled(enabled);
    // When enabling, the values are left alone; selectionChanged fills them from the tool right
    // after.
    if (enabled)
        return;
    for (QLineEdit* edit : {m_nameField, m_pathField, m_argumentsField, m_extensionsField})
        edit->clear();
    m_showInMenuCheckbox->setChecked(true);
    m_useForF4Checkbox->setChecked(false);
}

// Builds the whole tool anew from the controls and takes only the id from the stored one. A member
// added to ExternalTool without a control here would fall back to its default at each edit unless
// it is copied over like the id.
void ExternalToolsSettingsPage::editorFieldChanged()
{
    if (!isToolIndex(m_selectedToolIndex))
        return;
    // Held in a local so that the row redrawn at the end is the one edited, whatever updateTool
    // sets off in between.
    const int row = m_selectedToolIndex;
    ExternalTool tool;
    tool.id = m_services.tools->tools().at(row).id;
    tool.name = m_nameField->text();
    tool.path = m_pathField->text();
    tool.arguments = m_argumentsField->text();
    tool.extensions = parseExtensions(m_extensionsField->text());
    tool.showInContextMenu = m_showInMenuCheckbox->isChecked();
    tool.isDefault = m_useForF4Checkbox->isChecked();
    m_services.tools->updateTool(tool);
    // Redraws this row alone, which also checks the new path again and shows the extensions sorted
    // and in lower case.
    fillRow(row);
}

QCoro::Task<> ExternalToolsSettingsPage::browsePath()
{
    QPointer<ExternalToolsSettingsPage> self(this);
    ProgramRequest request{ProgramRequest::Kind::toolProgram,
                           QStringLiteral("Select an application or executable"), window()};
    const std::optional<QString> chosen = co_await m_services.choose(std::move(request));
    // The page may have been closed while the dialog was open, so self is tested before any member
    // is used. Cancelling gives no value and leaves the path as it was.
    if (!self || !chosen)
        co_return;
    m_pathField->setText(*chosen);
    // setText does not emit editingFinished, so the save has to be called for here.
    editorFieldChanged();
}

// The new tool starts without a path or extensions, for the user to complete in the fields.
void ExternalToolsSettingsPage::addTool()
{
    ExternalTool tool;
    tool.id = QUuid::createUuid();
    tool.name = QStringLiteral("New Tool");
    tool.arguments = QStringLiteral("{file}");
    tool.showInContextMenu = true;
    tool.isDefault = false;
    m_services.tools->addTool(tool);
    reloadTable();
    // Needs the reloaded table, as the new row must exist to be selected, and relies on the tool
    // being added at the end of the list. The selection calls selectionChanged, which loads the
    // tool into the editor and enables it.
    m_table->selectRow(m_table->rowCount() - 1);
}

void ExternalToolsSettingsPage::removeTool()
{
    if (!isToolIndex(m_selectedToolIndex))
        return;
    // Taken before the removal, after which the same index belongs to the next tool.
    const QUuid id = m_services.tools->tools().at(m_selectedToolIndex).id;
    // The row that takes the removed one's place is not chosen by that.
    const QSignalBlocker blocker(m_table->selectionModel());
    m_table->clearSelection();
    m_services.tools->removeTool(id);
    reloadTable();
    // The blocked signal means selectionChanged does not run, so its work for an empty selection
    // is done here by hand. With tools A, B and C and row 1 removed, C moves to row 1; an index
    // still at 1 would send the next edit to C. It is therefore reset before the fields are
    // disabled.
    m_selectedToolIndex = -1;
    m_removeButton->setEnabled(false);
    setEditorEnabled(false);
}

// Nothing is added until the user agrees. The list found is kept in the coroutine while the
// question is open, so the tools added are exactly those named in it.
QCoro::Task<> ExternalToolsSettingsPage::discoverTools()
{
    QPointer<ExternalToolsSettingsPage> self(this);
    const QList<ExternalTool> found = m_services.tools->discoverTools();
    if (found.isEmpty()) {
        Alert alert = Alert::message(
            AlertStyle::informational, QStringLiteral("No New Tools Found"),
            QStringLiteral(
                "All common applications on your system have already been added, or none were found."),
            window());
        co_await m_services.context->prompter->ask(std::move(alert));
        co_return;
    }
    QStringList lines;
    for (const ExternalTool& tool : found)
        lines.append(QStringLiteral("• ") + tool.name);
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Add Discovered Tools?");
    alert.informativeText = QStringLiteral("Found ") + QString::number(found.size())
        + QStringLiteral(" tool(s):\n") + lines.join(QLatin1Char('\n'));
    // The order matters: the answer is compared with firstButtonResponse, and defaultButton 0 is
    // this button too.
    alert.addButton(QStringLiteral("Add All"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = window();
    const AlertAnswer answer = co_await m_services.context->prompter->ask(std::move(alert));
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    for (const ExternalTool& tool : found)
        m_services.tools->addTool(tool);
    reloadTable();
}

// m_pendingLists counts the rebuilds of both popups together. Building the page starts two; the
// first to finish brings the count to 1, the second to 0, and only then is choicesListed emitted.
// A rebuild must call this once even when its result is dropped, or the count would never reach 0.
void ExternalToolsSettingsPage::listed()
{
    if (--m_pendingLists == 0)
        Q_EMIT choicesListed();
}

// Lists the editors on the pool and fills the popup back here, if no newer rebuild has begun
// meanwhile.
QCoro::Task<> ExternalToolsSettingsPage::rebuildEditorPopup()
{
    QPointer<ExternalToolsSettingsPage> self(this);
    const int generation = ++m_editorGeneration;
    ++m_pendingLists;
    // The work gets copies of what it needs and no pointer to the page, which may be deleted while
    // it runs. Once m_editors is set, installed is not called again, so a later rebuild only
    // arranges the known applications around the stored choice.
    auto listing
        = onIoPool([installed = m_services.installedEditors, exists = m_services.exists,
                    stored = m_services.app.defaults->string(F4Editor::defaultsKey), known = m_editors] {
              const QList<DesktopApplication> editors = known ? *known : installed();
              AppChoiceList choices = DefaultAppChoices::editors(editors, stored, exists);
              if (stored)
                  nameApplication(choices, *stored, *stored);
              return std::make_pair(editors, choices);
          });
    const std::pair<QList<DesktopApplication>, AppChoiceList> found = co_await listing;
    if (!self)
        co_return;
    // Kept even when this rebuild has been overtaken, since the installed applications do not
    // depend on the stored choice.
    m_editors = found.first;
    // If a second rebuild starts while the first waits, the counter stands at 2 and the first,
    // holding 1, leaves the popup alone. Results may then arrive in either order.
    if (generation == m_editorGeneration) {
        fill(m_editorPopup, found.second);
        // Set again after each fill, which clears the rows along with their tooltips. findData
        // gives -1 when the list has no such row.
        const int system = m_editorPopup->findData(F4Editor::systemDefault);
        if (system >= 0)
            m_editorPopup->setItemData(
                system, QStringLiteral("The application the desktop opens each file type with."),
                Qt::ToolTipRole);
    }
    listed();
}

QCoro::Task<> ExternalToolsSettingsPage::editorAppChanged()
{
    QPointer<ExternalToolsSettingsPage> self(this);
    const QString value = m_editorPopup->currentData().toString();
    // The row that opens the chooser is an action, not a setting, so its value is not stored.
    if (value != DefaultAppChoices::chooseValue) {
        m_services.app.defaults->set(F4Editor::defaultsKey, value);
        co_return;
    }
    ProgramRequest request{ProgramRequest::Kind::application,
                           QStringLiteral("Choose the app that F4 opens files in"), window()};
    const std::optional<QString> chosen = co_await m_services.choose(std::move(request));
    if (!self)
        co_return;
    if (chosen)
        m_services.app.defaults->set(F4Editor::defaultsKey, *chosen);
    // Also runs after a cancel: the popup still stands on the chooser's row, and the rebuild moves
    // it back to the stored choice.
    co_await rebuildEditorPopup();
}

// Works like rebuildEditorPopup with its own counter, but keeps no list between calls, so each
// rebuild looks through the search path again.
QCoro::Task<> ExternalToolsSettingsPage::rebuildTerminalPopup()
{
    QPointer<ExternalToolsSettingsPage> self(this);
    const int generation = ++m_terminalGeneration;
    ++m_pendingLists;
    // The settings are read on the pool here, through the captured defaults, and not beforehand as
    // for the editor.
    auto listing = onIoPool([defaults = m_services.app.defaults, searchPath = m_services.searchPath] {
        AppChoiceList choices = DefaultAppChoices::terminals(*defaults, searchPath);
        // The row for a terminal of the user's own has the fixed value of other, while its name
        // comes from the stored path; hence two different arguments.
        if (const std::optional<QString> custom = ExternalTerminalApps::customAppPath(*defaults))
            nameApplication(choices, toRaw(ExternalTerminalApp::other), *custom);
        return choices;
    });
    const AppChoiceList choices = co_await listing;
    if (!self)
        co_return;
    if (generation == m_terminalGeneration)
        fill(m_terminalPopup, choices);
    listed();
}

QCoro::Task<> ExternalToolsSettingsPage::terminalAppChanged()
{
    QPointer<ExternalToolsSettingsPage> self(this);
    const QString value = m_terminalPopup->currentData().toString();
    if (value != DefaultAppChoices::chooseValue) {
        // A value that names no known terminal leaves the setting unchanged.
        if (const std::optional<ExternalTerminalApp> app = externalTerminalAppFromRaw(value))
            ExternalTerminalApps::setCurrent(*m_services.app.defaults, *app);
        co_return;
    }
    ProgramRequest request{ProgramRequest::Kind::applicationEntry,
                           QStringLiteral("Choose the terminal app to open folders in"), window()};
    const std::optional<QString> chosen = co_await m_services.choose(std::move(request));
    if (!self)
        co_return;
    if (chosen) {
        // A chosen app takes two settings, its path and the choice of other. The path goes first,
        // so it is in place by the time other becomes current.
        ExternalTerminalApps::setCustomAppPath(*m_services.app.defaults, *chosen);
        ExternalTerminalApps::setCurrent(*m_services.app.defaults, ExternalTerminalApp::other);
    }
    co_await rebuildTerminalPopup();
}

void ExternalToolsSettingsPage::compareToolChanged()
{
    const std::optional<CompareTool> tool = compareToolFromRaw(m_comparePopup->currentData().toString());
    // A row whose data names no compare tool changes nothing.
    if (!tool)
        return;
    m_services.app.defaults->set(CompareTools::compareToolKey, toRaw(*tool));
    updateCompareCommandVisibility(*tool);
    // Comes after the visibility update, because a disabled field does not accept the focus.
    if (*tool == CompareTool::custom)
        m_compareCommandField->setFocus(Qt::OtherFocusReason);
}

// Only the custom tool needs a command. Hiding the field keeps its text, so going back to the
// custom tool shows the same command again.
void ExternalToolsSettingsPage::updateCompareCommandVisibility(CompareTool tool)
{
    const bool custom = tool == CompareTool::custom;
    m_compareCommandLabel->setVisible(custom);
    m_compareCommandField->setVisible(custom);
    m_compareCommandField->setEnabled(custom);
}

// Stores the text as typed, with {left} and {right} still in it; an emptied field stores an empty
// string.
void ExternalToolsSettingsPage::compareCommandChanged()
{
    m_services.app.defaults->set(CompareTools::customCommandKey, m_compareCommandField->text());
}
