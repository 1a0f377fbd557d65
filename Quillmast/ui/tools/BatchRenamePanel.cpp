/*
 * Previews new names for a fixed list of items and hands the resulting plan to a callback; it
 * renames nothing itself. Each change of mode or option leads to updatePreview(), which gathers
 * all the controls into one BatchRenameOptions, works out the names, stores them in m_previewNames
 * and decides whether Rename is enabled. renameClicked() then builds the plan from those stored
 * names, so what is handed over is what the table showed.
 */
#include "Quillmast/ui/tools/BatchRenamePanel.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(13);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

QTableWidgetItem* cell(const QString& text, SystemColor color)
{
    auto* item = new QTableWidgetItem(text);
    // Enabled but neither selectable nor editable, so the preview can only be read. The tooltip
    // gives the whole name when the column shortens it.
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(systemColor(color));
    item->setToolTip(text);
    return item;
}

// A borderless form of labelled rows, one option's page.
QWidget* formOf(std::initializer_list<std::pair<QString, QWidget*>> rows)
{
    // Made without a parent; the stack it is added to takes ownership, and the layout gives the
    // fields to the group.
    auto* group = new QWidget;
    auto* form = new QFormLayout(group);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    for (const auto& [label, field] : rows)
        form->addRow(label, field);
    return group;
}

}  // namespace

BatchRenamePanel::BatchRenamePanel(QList<FileItem> items, std::function<void(Plan)> onRename, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_items(std::move(items))
    , m_onRename(std::move(onRename))
{
    // The dialog deletes itself once closed, so a caller must not keep a bare pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Batch Rename - %1 Items").arg(m_items.size()));
    resize(600, 500);
    setMinimumSize(500, 400);
    buildWindow();
    // Nothing has been chosen in the popup yet, so this call picks the first page and fills the
    // preview.
    modeChanged();
}

void BatchRenamePanel::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(heading(QStringLiteral("Rename Mode:")));
    m_modePopup = new QComboBox;
    m_modePopup->setFixedWidth(200);
    // The entries follow allBatchRenameModes(), because options() turns the popup's index back
    // into a mode through the same list.
    for (BatchRenameMode mode : allBatchRenameModes())
        m_modePopup->addItem(toRaw(mode));
    top->addWidget(m_modePopup);
    top->addStretch();
    layout->addLayout(top);

    m_groups = new QStackedWidget;
    // The pages must be added in the order of the popup's modes: modeChanged() uses the popup's
    // index directly as the page number. A new mode needs its page at the matching place.
    m_groups->addWidget(buildFindReplace());
    m_groups->addWidget(buildPrefixSuffix());
    m_groups->addWidget(buildNumbering());
    m_groups->addWidget(buildCase());
    layout->addWidget(m_groups);

    auto* preview = new QVBoxLayout;
    preview->setSpacing(8);
    preview->addWidget(heading(QStringLiteral("Preview:")));
    m_previewTable = new QTableWidget(0, 3);
    m_previewTable->setHorizontalHeaderLabels({QStringLiteral("Original"), QString(), QStringLiteral("New Name")});
    m_previewTable->horizontalHeader()->hide();
    m_previewTable->verticalHeader()->hide();
    m_previewTable->verticalHeader()->setDefaultSectionSize(20);
    m_previewTable->setAlternatingRowColors(true);
    m_previewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_previewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_previewTable->setWordWrap(false);
    m_previewTable->setTextElideMode(Qt::ElideMiddle);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    m_previewTable->setFont(mono);
    m_previewTable->setColumnWidth(0, 250);
    m_previewTable->setColumnWidth(1, 30);
    m_previewTable->horizontalHeader()->setStretchLastSection(true);
    preview->addWidget(m_previewTable);
    layout->addLayout(preview, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Keeps Return with Rename even when Cancel has the focus.
    cancel->setAutoDefault(false);
    m_renameButton = new QPushButton(QStringLiteral("Rename"));
    m_renameButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_renameButton);
    layout->addLayout(buttons);

    // The activated signal comes only from the user's own choice, not from an index set in code,
    // so code that changes the popup must call modeChanged() itself.
    connect(m_modePopup, &QComboBox::activated, this, &BatchRenamePanel::modeChanged);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_renameButton, &QPushButton::clicked, this, &BatchRenamePanel::renameClicked);
}

// Creates an option field whose finished edits refresh the preview. Editing ends on Return or when
// the focus leaves, so until then the table and the Rename button still reflect the previous text.
QLineEdit* BatchRenamePanel::optionField(const QString& placeholder, const QString& text)
{
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    // Like the other fields of the platform the window follows, a change
    // counts when editing ends, not at every key.
    connect(field, &QLineEdit::editingFinished, this, &BatchRenamePanel::updatePreview);
    return field;
}

QWidget* BatchRenamePanel::buildFindReplace()
{
    m_findField = optionField(QStringLiteral("Text to find"));
    m_replaceField = optionField(QStringLiteral("Replacement text"));
    return formOf({{QStringLiteral("Find:"), m_findField}, {QStringLiteral("Replace with:"), m_replaceField}});
}

QWidget* BatchRenamePanel::buildPrefixSuffix()
{
    m_prefixField = optionField(QStringLiteral("Add before name"));
    m_suffixField = optionField(QStringLiteral("Add after name (before extension)"));
    return formOf({{QStringLiteral("Prefix:"), m_prefixField}, {QStringLiteral("Suffix:"), m_suffixField}});
}

QWidget* BatchRenamePanel::buildNumbering()
{
    auto* group = new QWidget;
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(8);
    // Both numbers stay text in this class; options() passes them on unparsed, so whatever is
    // typed reaches the rename rules.
    m_startNumberField = optionField({}, QStringLiteral("1"));
    m_numberDigitsField = optionField({}, QStringLiteral("2"));
    numbers->addWidget(new QLabel(QStringLiteral("Start at:")));
    numbers->addWidget(m_startNumberField);
    numbers->addWidget(new QLabel(QStringLiteral("Digits:")));
    numbers->addWidget(m_numberDigitsField);
    rows->addLayout(numbers);
    auto* position = new QHBoxLayout;
    position->setSpacing(8);
    m_numberPositionPopup = new QComboBox;
    // The order must match the values of NumberPosition, since options() casts the popup's index
    // straight to that type.
    m_numberPositionPopup->addItems(
        {QStringLiteral("Before name"), QStringLiteral("After name"), QStringLiteral("Replace name")});
    connect(m_numberPositionPopup, &QComboBox::activated, this, &BatchRenamePanel::updatePreview);
    position->addWidget(new QLabel(QStringLiteral("Position:")));
    position->addWidget(m_numberPositionPopup);
    position->addStretch();
    rows->addLayout(position);
    return group;
}

QWidget* BatchRenamePanel::buildCase()
{
    auto* group = new QWidget;
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_casePopup = new QComboBox;
    for (CaseChangeMode mode : allCaseChangeModes())
        m_casePopup->addItem(toRaw(mode));
    connect(m_casePopup, &QComboBox::activated, this, &BatchRenamePanel::updatePreview);
    row->addWidget(new QLabel(QStringLiteral("Change to:")));
    row->addWidget(m_casePopup);
    row->addStretch();
    return group;
}

QWidget* BatchRenamePanel::visibleOptions() const
{
    return m_groups->currentWidget();
}

// Reads the fields on every page, hidden ones included, so text typed for one mode is still there
// after switching away and back. The mode tells the rules which of it to use.
BatchRenameOptions BatchRenamePanel::options() const
{
    BatchRenameOptions options;
    // A popup with no current entry has index -1, for which value() returns the given default
    // instead of reading outside the list.
    options.mode = allBatchRenameModes().value(m_modePopup->currentIndex(), BatchRenameMode::findReplace);
    options.find = m_findField->text();
    options.replacement = m_replaceField->text();
    options.prefix = m_prefixField->text();
    options.suffix = m_suffixField->text();
    options.startText = m_startNumberField->text();
    options.digitsText = m_numberDigitsField->text();
    // Here -1 becomes 0, the first position, because a cast has no default to fall back on.
    options.position = NumberPosition(std::max(0, m_numberPositionPopup->currentIndex()));
    options.caseMode = allCaseChangeModes().value(m_casePopup->currentIndex(), CaseChangeMode::lowercase);
    return options;
}

void BatchRenamePanel::modeChanged()
{
    m_groups->setCurrentIndex(std::max(0, m_modePopup->currentIndex()));
    updatePreview();
}

// Recomputes all names from the items' current ones, never from an earlier preview, so repeated
// changes do not pile up. Entry i of m_previewNames belongs to entry i of m_items, which
// renameClicked() relies on.
void BatchRenamePanel::updatePreview()
{
    const BatchRenameOptions rule = options();
    m_previewNames.clear();
    QList<QString> originals;
    QList<QString> renamed;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString name = m_items.at(i).name();
        // The item's place in the list, counted from 0, goes to the rules with its name, so the
        // order of m_items can affect the result.
        const QString newName = BatchRenameRules::newName(name, int(i), rule);
        m_previewNames.append({name, newName});
        originals.append(name);
        renamed.append(newName);
    }
    m_previewTable->setRowCount(int(m_previewNames.size()));
    for (int row = 0; row < m_previewNames.size(); ++row) {
        const auto& [original, newName] = m_previewNames.at(row);
        // Only the table gets the display form. The stored pairs keep the real names, which are
        // the ones compared and later handed over.
        m_previewTable->setItem(row, 0, cell(DisplayName::shown(original), SystemColor::label));
        m_previewTable->setItem(row, 1, cell(QStringLiteral("→"), SystemColor::secondaryLabel));
        m_previewTable->setItem(row, 2,
                                cell(DisplayName::shown(newName),
                                     newName != original ? SystemColor::systemBlue : SystemColor::label));
    }
    // Judged on the two complete lists, unchanged names included, not row by row.
    m_renameButton->setEnabled(BatchRenameRules::canRename(originals, renamed));
}

// Puts only items whose name changes into the plan: if just the second of three gets a new name,
// the plan has one entry. The names come from the last preview and are not worked out again here.
void BatchRenamePanel::renameClicked()
{
    if (!m_renameButton->isEnabled())
        return;
    Plan plan;
    for (qsizetype i = 0; i < m_items.size() && i < m_previewNames.size(); ++i) {
        if (m_previewNames.at(i).second != m_items.at(i).name())
            plan.append({m_items.at(i), m_previewNames.at(i).second});
    }
    // The callback is copied and the plan is a local, so neither depends on the dialog after
    // accept() has closed it. Closing first also means the dialog is off the screen before the
    // callback starts.
    const auto onRename = m_onRename;
    accept();
    if (onRename)
        onRename(plan);
}
