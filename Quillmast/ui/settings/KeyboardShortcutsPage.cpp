/*
 * Shows the keyboard actions in a table where the user can filter, rebind and reset them. Row
 * numbers index m_filteredActions, so a filter change replaces that list before the rows are
 * rebuilt, while m_selectedAction holds the action that recording and removal work on. A recording
 * installs a KeyPressMonitor whose handler leads to recordKey or recordSequenceKey; these write to
 * m_shortcuts, reload the table and then let the monitor go. Resetting everything and switching
 * presets ask first in a coroutine, which may resume after the page is gone, so the page is held
 * there by QPointer.
 */
#include "Quillmast/ui/settings/KeyboardShortcutsPage.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSearch.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/settings/SettingsSearchText.h"
#include "Quillmast/ui/settings/KeyPressMonitor.h"
#include "Quillmast/ui/settings/SettingsSearchField.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The idle captions are shared by the constructor and the code that ends a recording, which puts
// them back after stopTitle has stood in their place.
const QString recordTitle = QStringLiteral("Record");
const QString addTitle = QStringLiteral("Add");
const QString chordTitle = QStringLiteral("Chord…");
const QString stopTitle = QStringLiteral("Stop");

// The values are the table's column indices, 0 to 2, so their order has to match the header labels
// and the column count given in the constructor.
enum ShortcutColumn { actionColumn, categoryColumn, shortcutColumn };

// The button comes back without a parent; the layout it is added to gives it one.
QPushButton* pushButton(const QString& title, const QString& toolTip = {})
{
    auto* button = new QPushButton(title);
    // Inside a dialog Qt makes push buttons auto-default, and Enter pressed in the search field
    // could then click one of them.
    button->setAutoDefault(false);
    button->setToolTip(toolTip);
    return button;
}

}  // namespace

// The widgets are created without parents and are adopted by the page once their layouts are
// attached. The filter starts as the full action list, which matches the empty search field.
KeyboardShortcutsPage::KeyboardShortcutsPage(KeyboardShortcutSettings& shortcuts, UserPrompter& prompter,
                                             QWidget* parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
    , m_prompter(prompter)
    , m_presetPopup(new QComboBox)
    , m_searchField(new SettingsSearchField(QStringLiteral("Search by action, category, or shortcut...")))
    , m_table(new QTableWidget(0, 3))
    , m_shortcutField(new QLineEdit)
    , m_recordButton(pushButton(recordTitle, QStringLiteral("Replace the selected action's shortcut with the keys you press.")))
    , m_addButton(pushButton(addTitle,
                             QStringLiteral("Add another shortcut for the selected action (keep the existing ones).")))
    , m_removeButton(pushButton(QStringLiteral("Remove…"),
                                QStringLiteral("Remove one of the selected action's shortcuts (when it has several).")))
    , m_sequenceButton(pushButton(chordTitle, QStringLiteral("Add a multi-key sequence (e.g. press t then n for “tn”), "
                                                             "Vim-style, as an extra shortcut for the selected action.")))
    , m_resetSelectedButton(pushButton(QStringLiteral("Reset Selected")))
    , m_resetAllButton(pushButton(QStringLiteral("Reset All")))
    , m_filteredActions(allKeyboardActions())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);

    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Layout preset:")));
    // Items go in in the order of allKeyboardPresets(), because selectCurrentPreset() uses a
    // position in that list as the popup's index. The raw value is stored as item data, so
    // keyboardPresetChanged() need not parse the visible name.
    for (KeyboardPreset preset : allKeyboardPresets())
        m_presetPopup->addItem(displayName(preset), toRaw(preset));
    selectCurrentPreset();
    presetRow->addWidget(m_presetPopup);
    presetRow->addStretch();
    layout->addLayout(presetRow);

    auto* hint = new QLabel(QStringLiteral("Click on a shortcut to edit it. Press keys to set a new shortcut."));
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);
    layout->addWidget(m_searchField);

    m_table->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Category"), QStringLiteral("Shortcut")});
    m_table->setColumnWidth(actionColumn, 180);
    m_table->setColumnWidth(categoryColumn, 120);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFixedHeight(200);
    layout->addWidget(m_table);

    layout->addWidget(buildButtonsRow());
    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(m_resetSelectedButton);
    resetRow->addWidget(m_resetAllButton);
    resetRow->addStretch();
    layout->addLayout(resetRow);
    layout->addStretch();

    // Fills the table before the signals are connected, so building the page runs none of the
    // handlers below.
    reloadTable();
    // activated fires only for a choice by the user, so selectCurrentPreset() can move the index
    // without asking the question again.
    connect(m_presetPopup, &QComboBox::activated, this, &KeyboardShortcutsPage::keyboardPresetChanged);
    connect(m_searchField, &QLineEdit::textChanged, this, &KeyboardShortcutsPage::shortcutsSearchChanged);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &KeyboardShortcutsPage::onSelectionChanged);
    connect(m_recordButton, &QPushButton::clicked, this, &KeyboardShortcutsPage::toggleRecording);
    connect(m_addButton, &QPushButton::clicked, this, &KeyboardShortcutsPage::toggleAddRecording);
    connect(m_removeButton, &QPushButton::clicked, this, &KeyboardShortcutsPage::removeShortcut);
    connect(m_sequenceButton, &QPushButton::clicked, this, &KeyboardShortcutsPage::toggleSequenceRecording);
    connect(m_resetSelectedButton, &QPushButton::clicked, this, &KeyboardShortcutsPage::resetSelectedShortcut);
    connect(m_resetAllButton, &QPushButton::clicked, this, &KeyboardShortcutsPage::resetAllShortcuts);
}

// Defined here because the header only forward-declares KeyPressMonitor, and the unique_ptr
// members need the complete type to destroy it. A recording still running ends with the page.
KeyboardShortcutsPage::~KeyboardShortcutsPage() = default;

QWidget* KeyboardShortcutsPage::buildButtonsRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Press keys:")));
    // The field only displays. Keys reach a recording through the monitor, so the field needs
    // neither focus nor editing.
    m_shortcutField->setReadOnly(true);
    m_shortcutField->setFocusPolicy(Qt::NoFocus);
    m_shortcutField->setPlaceholderText(QStringLiteral("Select an action, then press keys"));
    m_shortcutField->setFixedWidth(150);
    layout->addWidget(m_shortcutField);
    for (QPushButton* button : {m_recordButton, m_addButton, m_removeButton, m_sequenceButton})
        layout->addWidget(button);
    layout->addStretch();
    return row;
}

QString KeyboardShortcutsPage::shortcutText(KeyboardAction action) const
{
    return KeyboardShortcutSearch(m_shortcuts).shortcutText(action);
}

// Walks the whole action list and not m_filteredActions, so text in the page's own search field
// does not shift the positions in the result.
QStringList KeyboardShortcutsPage::searchRowTexts() const
{
    const KeyboardShortcutSearch search(m_shortcuts);
    QStringList texts;
    for (KeyboardAction action : allKeyboardActions())
        texts.append(search.searchText(action));
    return texts;
}

// Rebuilds the rows from m_filteredActions without running the search again; an action whose new
// keys no longer match the filter stays listed until the search text changes.
void KeyboardShortcutsPage::reloadTable()
{
    // Without the blocker, changing rows and selection would run onSelectionChanged(), which could
    // reset m_selectedAction and overwrite the shortcut field. With it, an action hidden by the
    // filter stays selected in m_selectedAction, and its row is highlighted again when it returns.
    const QSignalBlocker blocker(m_table);
    const std::optional<KeyboardAction> selected = m_selectedAction;
    m_table->setRowCount(int(m_filteredActions.size()));
    for (int row = 0; row < m_filteredActions.size(); ++row)
        fillRow(row);
    if (selected) {
        const qsizetype row = m_filteredActions.indexOf(*selected);
        if (row >= 0)
            m_table->selectRow(int(row));
        else
            m_table->clearSelection();
    }
}

// Can be called again for a row already filled: setItem() takes ownership of the new item and
// deletes the one it replaces.
void KeyboardShortcutsPage::fillRow(int row)
{
    const KeyboardAction action = m_filteredActions.at(row);
    auto* name = new QTableWidgetItem(displayName(action));
    auto* group = new QTableWidgetItem(category(action));
    group->setForeground(palette().color(QPalette::PlaceholderText));
    const QString text = shortcutText(action);
    // The dash stands for an action without keys in the table only; the shortcut field is left
    // empty for it.
    auto* keys = new QTableWidgetItem(text.isEmpty() ? QStringLiteral("—") : text);
    // Blue whenever the action has an entry of its own, even an empty one
    // or one a preset wrote.
    if (m_shortcuts.hasCustomShortcut(action))
        keys->setForeground(palette().color(QPalette::Link));
    m_table->setItem(row, actionColumn, name);
    m_table->setItem(row, categoryColumn, group);
    m_table->setItem(row, shortcutColumn, keys);
}

void KeyboardShortcutsPage::onSelectionChanged()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // An empty selection becomes row -1 and shares the branch for a row outside the list, which
    // clears both the action and the field.
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row < 0 || row >= m_filteredActions.size()) {
        m_selectedAction.reset();
        m_shortcutField->clear();
        return;
    }
    m_selectedAction = m_filteredActions.at(row);
    m_shortcutField->setText(shortcutText(*m_selectedAction));
}

void KeyboardShortcutsPage::shortcutsSearchChanged()
{
    // The list has to be replaced before the reload, since reloadTable() takes both the row count
    // and the row contents from it.
    m_filteredActions
        = KeyboardShortcutSearch(m_shortcuts).actionsMatching(SettingsSearchText::foldedWords(m_searchField->text()));
    reloadTable();
}

void KeyboardShortcutsPage::toggleRecording()
{
    // recordKey() reads this flag when the key arrives. Setting it on a click that stops the
    // recording has no effect, as the monitor is dropped in the same call.
    m_recordingAppends = false;
    performRecordingToggle(false);
}

void KeyboardShortcutsPage::toggleAddRecording()
{
    m_recordingAppends = true;
    performRecordingToggle(true);
}

// Either button stops a running recording. On a start, append picks the button that turns into
// Stop, and the other is disabled so that the mode cannot change halfway.
void KeyboardShortcutsPage::performRecordingToggle(bool append)
{
    if (m_keyMonitor) {
        stopKeyRecording();
        return;
    }
    (append ? m_addButton : m_recordButton)->setText(stopTitle);
    (append ? m_recordButton : m_addButton)->setEnabled(false);
    m_shortcutField->setText(QStringLiteral("Press keys..."));
    // A monitor waiting for its deferred deletion can outlive the page for a moment, so its
    // callbacks hold a QPointer and not a bare this.
    QPointer<KeyboardShortcutsPage> page(this);
    // With no action selected the first callback answers false and recordKey() declines the key,
    // so the user can still work in the table and the search field after pressing Record.
    m_keyMonitor = std::make_unique<KeyPressMonitor>(
        [page] { return page && page->m_selectedAction.has_value(); },
        [page](QKeyEvent* event) { return page && page->recordKey(event); });
}

// May be called with no recording running; it then only restores the two buttons.
void KeyboardShortcutsPage::stopKeyRecording()
{
    m_recordButton->setText(recordTitle);
    m_addButton->setText(addTitle);
    m_recordButton->setEnabled(true);
    m_addButton->setEnabled(true);
    // The monitor may be the caller: it goes once the key is handled.
    if (m_keyMonitor)
        m_keyMonitor.release()->deleteLater();
}

// Returns true only when the key was stored, which also ends the recording. The action is read at
// the time of the press, so the user may change the selection while the recording waits.
bool KeyboardShortcutsPage::recordKey(QKeyEvent* event)
{
    if (!m_keyMonitor || !m_selectedAction)
        return false;
    const std::optional<CustomKeyboardShortcut> pressed
        = CustomKeyboardShortcut::fromQtKey(event->key(), event->modifiers());
    // A key that yields no shortcut is passed on, and the recording keeps waiting for the next
    // one.
    if (!pressed)
        return false;
    const KeyboardAction action = *m_selectedAction;
    if (m_recordingAppends) {
        // Adding writes the whole list back with the new key at its end. A key already present is
        // not added twice: pressing the second of two existing shortcuts leaves two.
        QList<CustomKeyboardShortcut> list = m_shortcuts.shortcuts(action);
        if (!list.contains(*pressed))
            list.append(*pressed);
        m_shortcuts.setShortcuts(list, action);
        m_shortcutField->setText(shortcutText(action));
    } else {
        // Replacing drops everything the action had: three shortcuts, typed sequences among them,
        // become the one just pressed.
        m_shortcuts.setShortcuts({*pressed}, action);
        m_shortcutField->setText(pressed->displayString());
    }
    reloadTable();
    stopKeyRecording();
    return true;
}

// Starts or stops the recording of a two-key sequence. An action must be selected first, because
// it is fixed for the whole recording below.
void KeyboardShortcutsPage::toggleSequenceRecording()
{
    if (!m_selectedAction) {
        QApplication::beep();
        return;
    }
    // Ends a single-key recording first, so that two monitors do not compete for the same key
    // press.
    if (m_keyMonitor)
        stopKeyRecording();
    if (m_sequenceMonitor) {
        endSequenceRecording();
        return;
    }
    m_sequenceKeys.clear();
    m_sequenceButton->setText(stopTitle);
    m_recordButton->setEnabled(false);
    m_addButton->setEnabled(false);
    m_shortcutField->setText(QStringLiteral("Press two keys…"));
    QPointer<KeyboardShortcutsPage> page(this);
    // Copied into the handler, so selecting another row between the two keys does not send the
    // sequence to a different action.
    const KeyboardAction action = *m_selectedAction;
    // Unlike the single-key monitor, this one claims keys whenever the page exists, whatever is
    // selected by then.
    m_sequenceMonitor = std::make_unique<KeyPressMonitor>(
        [page] { return bool(page); },
        [page, action](QKeyEvent* event) { return page && page->recordSequenceKey(event, action); });
}

// Takes each key it is given while a recording runs, even one that cancels it, so a wrong key does
// not also act on a window.
bool KeyboardShortcutsPage::recordSequenceKey(QKeyEvent* event, KeyboardAction action)
{
    if (!m_sequenceMonitor)
        return false;
    // Only these four modifiers count as held. The keypad flag is masked out, so digits from the
    // keypad are accepted.
    const Qt::KeyboardModifiers held
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString typed = event->text();
    // Pressing Shift alone cancels as well, since it gives no text, and so does Escape, whose
    // character is neither a letter nor a digit.
    if (held || typed.size() != 1 || !typed.at(0).isLetterOrNumber()) {
        QApplication::beep();
        m_shortcutField->setText(QStringLiteral("Sequence cancelled"));
        endSequenceRecording();
        return true;
    }
    // Lower case makes the result independent of Caps Lock: T then N is stored as “tn”. After the
    // first key the length is 1 and the method waits; the second makes it 2 and the sequence is
    // saved.
    m_sequenceKeys.append(typed.toLower());
    m_shortcutField->setText(m_sequenceKeys);
    if (m_sequenceKeys.size() < 2)
        return true;
    const CustomKeyboardShortcut sequence = CustomKeyboardShortcut::typed(m_sequenceKeys);
    QList<CustomKeyboardShortcut> list = m_shortcuts.shortcuts(action);
    if (!list.contains(sequence))
        list.append(sequence);
    m_shortcuts.setShortcuts(list, action);
    m_shortcutField->setText(shortcutText(action));
    reloadTable();
    // Comes last because it clears m_sequenceKeys, from which the sequence above is built.
    endSequenceRecording();
    return true;
}

// Serves both the finished and the cancelled recording. It leaves the shortcut field alone, so the
// caller's text, such as “Sequence cancelled”, stays visible.
void KeyboardShortcutsPage::endSequenceRecording()
{
    m_sequenceKeys.clear();
    m_sequenceButton->setText(chordTitle);
    m_recordButton->setEnabled(true);
    m_addButton->setEnabled(true);
    if (m_sequenceMonitor)
        m_sequenceMonitor.release()->deleteLater();
}

void KeyboardShortcutsPage::removeShortcut()
{
    if (!m_selectedAction || m_shortcuts.shortcuts(*m_selectedAction).isEmpty()) {
        QApplication::beep();
        return;
    }
    // The menu is a child of the page, so old ones would pile up if they were not deleted.
    // Deleting through an empty QPointer does nothing.
    delete m_removalMenu;
    m_removalMenu = new QMenu(this);
    const QList<CustomKeyboardShortcut> list = m_shortcuts.shortcuts(*m_selectedAction);
    for (int index = 0; index < list.size(); ++index) {
        QAction* item = m_removalMenu->addAction(QStringLiteral("Remove “") + list.at(index).displayString() + QStringLiteral("”"));
        // Each item remembers a position in the list as it was when the menu was built;
        // removeShortcutAtIndex() checks it against the current list.
        connect(item, &QAction::triggered, this, [this, index] { removeShortcutAtIndex(index); });
    }
    // popup() returns at once, which is why the menu is kept in a member and not on the stack.
    m_removalMenu->popup(m_removeButton->mapToGlobal(QPoint(0, m_removeButton->height() + 2)));
}

void KeyboardShortcutsPage::removeShortcutAtIndex(int index)
{
    if (!m_selectedAction)
        return;
    QList<CustomKeyboardShortcut> list = m_shortcuts.shortcuts(*m_selectedAction);
    // The list is read afresh, so a position can be out of date: index 2 from a list of three is
    // ignored once only two are left.
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    // Removing the last shortcut writes an empty list, which is not the same as resetToDefault().
    m_shortcuts.setShortcuts(list, *m_selectedAction);
    reloadTable();
    m_shortcutField->setText(shortcutText(*m_selectedAction));
}

// Works from the row selected in the table and not from m_selectedAction, so an action hidden by
// the filter is not reset. Only that row is redrawn.
void KeyboardShortcutsPage::resetSelectedShortcut()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_filteredActions.size())
        return;
    const int row = rows.first().row();
    m_shortcuts.resetToDefault(m_filteredActions.at(row));
    fillRow(row);
}

namespace {

// The page pointer and the callback are taken by value, so they live in the coroutine while the
// question is open.
QCoro::Task<> confirmResetAll(UserPrompter& prompter, QPointer<KeyboardShortcutsPage> page,
                              KeyboardShortcutSettings& shortcuts, std::function<void()> reload)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Reset All Shortcuts?");
    alert.informativeText = QStringLiteral("This will reset all keyboard shortcuts to their default values.");
    // Must be the first button added, because the answer is compared with firstButtonResponse
    // below.
    alert.addButton(QStringLiteral("Reset"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = page ? page->window() : nullptr;
    const AlertAnswer answer = co_await prompter.ask(std::move(alert));
    // If the page went away while the question was open, nothing is reset, whatever the answer.
    if (!page || answer.response != Alert::firstButtonResponse)
        co_return;
    shortcuts.resetAllToDefaults();
    reload();
}

// Unlike confirmResetAll(), this reports a refusal too, since the popup already shows the new
// preset and has to be put back. The title is a copy because the caller passes a temporary.
QCoro::Task<> confirmPreset(UserPrompter& prompter, QPointer<KeyboardShortcutsPage> page, QString title,
                            KeyboardPreset preset, std::function<void(bool)> done)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Switch to ") + title + QLatin1Char('?');
    alert.informativeText = description(preset)
        + QStringLiteral("\n\nThis replaces any per-action customisations you've made. "
                         "You can re-customise individual actions afterwards.");
    alert.addButton(QStringLiteral("Switch"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = page ? page->window() : nullptr;
    const AlertAnswer answer = co_await prompter.ask(std::move(alert));
    if (page)
        done(answer.response == Alert::firstButtonResponse);
}

}  // namespace

void KeyboardShortcutsPage::resetAllShortcuts()
{
    QPointer<KeyboardShortcutsPage> page(this);
    // The returned task is not awaited; the click handler returns while the question is still
    // open, and the callback reloads the table later.
    confirmResetAll(m_prompter, page, m_shortcuts, [page] {
        if (page)
            page->reloadTable();
    });
}

void KeyboardShortcutsPage::keyboardPresetChanged()
{
    const std::optional<KeyboardPreset> chosen = keyboardPresetFromRaw(m_presetPopup->currentData().toString());
    if (!chosen)
        return;
    // Picking the preset already in force asks nothing and rewrites nothing.
    if (*chosen == m_shortcuts.currentPreset())
        return;
    QPointer<KeyboardShortcutsPage> page(this);
    const KeyboardPreset preset = *chosen;
    confirmPreset(m_prompter, page, m_presetPopup->currentText(), preset, [page, preset](bool switched) {
        if (!page)
            return;
        if (switched) {
            page->m_shortcuts.applyPreset(preset);
            page->m_presetPopup->setToolTip(description(preset));
            page->reloadTable();
        } else {
            page->selectCurrentPreset();
        }
    });
}

// Brings popup and tooltip in line with the store, at construction and after a refused switch. A
// preset missing from the list would give index -1, which leaves the popup without a selection.
void KeyboardShortcutsPage::selectCurrentPreset()
{
    const KeyboardPreset current = m_shortcuts.currentPreset();
    m_presetPopup->setCurrentIndex(int(allKeyboardPresets().indexOf(current)));
    m_presetPopup->setToolTip(description(current));
}
