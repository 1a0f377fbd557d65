#pragma once

#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class KeyPressMonitor;
class KeyboardShortcutSettings;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTableWidget;
class SettingsSearchField;
class UserPrompter;

// The Keyboard Shortcuts page: every bindable action with its keys, a
// filter, the layout presets, and buttons that record a replacement or an
// additional key, record a two-key typed sequence, remove one binding or
// reset. Every change goes through the shortcut store, which saves and
// announces it, so the menus show a new key at once.
//
// A recording takes the next key press of any window of the application
// (an application-wide event filter that lives only while it runs). While
// no action is selected keys pass on; once one is, the next key is its.
class KeyboardShortcutsPage : public QWidget
{
    Q_OBJECT

public:
    KeyboardShortcutsPage(KeyboardShortcutSettings& shortcuts, UserPrompter& prompter, QWidget* parent = nullptr);
    ~KeyboardShortcutsPage() override;

    QComboBox* presetPopup() const { return m_presetPopup; }
    SettingsSearchField* shortcutsSearchField() const { return m_searchField; }
    QTableWidget* shortcutsTableView() const { return m_table; }
    QLineEdit* shortcutField() const { return m_shortcutField; }
    QPushButton* recordButton() const { return m_recordButton; }
    QPushButton* addShortcutButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* sequenceButton() const { return m_sequenceButton; }
    QPushButton* resetSelectedButton() const { return m_resetSelectedButton; }
    QPushButton* resetAllButton() const { return m_resetAllButton; }
    // The menu the last "Remove…" offered, while it exists.
    QMenu* removalMenu() const { return m_removalMenu; }

    const QList<KeyboardAction>& filteredActions() const { return m_filteredActions; }
    std::optional<KeyboardAction> selectedAction() const { return m_selectedAction; }
    bool isRecording() const { return m_keyMonitor != nullptr; }
    bool isRecordingSequence() const { return m_sequenceMonitor != nullptr; }

    // The search text of every action in the action list's order: what the
    // settings search matches the table's rows against.
    QStringList searchRowTexts() const;

    void shortcutsSearchChanged();
    void toggleRecording();
    void toggleAddRecording();
    void toggleSequenceRecording();
    void removeShortcut();
    void removeShortcutAtIndex(int index);
    void resetSelectedShortcut();
    void resetAllShortcuts();
    void keyboardPresetChanged();

private:
    QWidget* buildButtonsRow();
    void performRecordingToggle(bool append);
    void stopKeyRecording();
    bool recordKey(QKeyEvent* event);
    bool recordSequenceKey(QKeyEvent* event, KeyboardAction action);
    void endSequenceRecording();
    void reloadTable();
    void fillRow(int row);
    void onSelectionChanged();
    void selectCurrentPreset();
    QString shortcutText(KeyboardAction action) const;

    KeyboardShortcutSettings& m_shortcuts;
    UserPrompter& m_prompter;
    QComboBox* m_presetPopup;
    SettingsSearchField* m_searchField;
    QTableWidget* m_table;
    QLineEdit* m_shortcutField;
    QPushButton* m_recordButton;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
    QPushButton* m_sequenceButton;
    QPushButton* m_resetSelectedButton;
    QPushButton* m_resetAllButton;
    QPointer<QMenu> m_removalMenu;

    QList<KeyboardAction> m_filteredActions;
    std::optional<KeyboardAction> m_selectedAction;
    bool m_recordingAppends = false;
    std::unique_ptr<KeyPressMonitor> m_keyMonitor;
    QString m_sequenceKeys;
    std::unique_ptr<KeyPressMonitor> m_sequenceMonitor;
};
