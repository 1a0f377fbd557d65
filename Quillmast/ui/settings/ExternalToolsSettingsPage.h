#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/externaltools/ExternalTool.h"
#include "Quillmast/model/platform/DesktopApplications.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ExternalToolsSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct WindowContext;
enum class CompareTool;

// What the External Tools tab asks the user to pick.
struct ProgramRequest
{
    enum class Kind {
        // An executable or a desktop entry file, for a tool.
        toolProgram,
        // An application of the desktop (its desktop id) or an executable.
        application,
        // An application's desktop entry file or an executable.
        applicationEntry,
    };

    Kind kind = Kind::toolProgram;
    QString message;
    QPointer<QWidget> parent;
};

// What the External Tools tab works with; null members and empty functions
// take the application's shared ones.
struct ExternalToolsPageServices
{
    // The settings the tab edits and the center whose tool changes it follows.
    AppContext app = AppContext::shared();
    ExternalToolsSettings* tools = nullptr;
    // Where the tab asks: the settings window's context.
    const WindowContext* context = nullptr;
    // The editors F4 offers. Blocking: runs on the I/O pool.
    std::function<QList<DesktopApplication>()> installedEditors;
    // Where the terminals are looked up, in PATH's form; the process's PATH when empty.
    QString searchPath;
    // Whether a file exists at a path, or a desktop entry has that id.
    std::function<bool(const QString&)> exists;
    // The path or desktop id picked; none when the user cancelled.
    std::function<QCoro::Task<std::optional<QString>>(ProgramRequest)> choose;
};

// The External Tools tab of the settings: the user's tools in a table with
// an editor below it, and the applications F4, Open in External Terminal
// and Compare Files use. Every edit stores the whole selected tool at once;
// the table follows every change of the tool list, wherever it is made.
class ExternalToolsSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ExternalToolsSettingsPage(ExternalToolsPageServices services, QWidget* parent = nullptr);
    ~ExternalToolsSettingsPage() override;

    // Splits at commas and spaces, trims, lower-cases and drops empty
    // parts; a leading dot stays.
    static QSet<QString> parseExtensions(const QString& text);
    // The set sorted and joined with ", ".
    static QString joinedExtensions(const QSet<QString>& extensions);

    QTableWidget* tableView() const { return m_table; }
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* pathField() const { return m_pathField; }
    QLineEdit* argumentsField() const { return m_argumentsField; }
    QLineEdit* extensionsField() const { return m_extensionsField; }
    QCheckBox* showInMenuCheckbox() const { return m_showInMenuCheckbox; }
    QCheckBox* useForF4Checkbox() const { return m_useForF4Checkbox; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* discoverButton() const { return m_discoverButton; }
    QComboBox* editorPopup() const { return m_editorPopup; }
    QComboBox* terminalPopup() const { return m_terminalPopup; }
    QComboBox* comparePopup() const { return m_comparePopup; }
    QLabel* compareCommandLabel() const { return m_compareCommandLabel; }
    QLineEdit* compareCommandField() const { return m_compareCommandField; }
    int selectedToolIndex() const { return m_selectedToolIndex; }
    // Whether the editor and terminal pop-ups show what was last looked up
    // for them.
    bool areChoicesListed() const { return m_pendingLists == 0; }

    void editorFieldChanged();
    QCoro::Task<> browsePath();
    void addTool();
    void removeTool();
    QCoro::Task<> discoverTools();
    QCoro::Task<> editorAppChanged();
    QCoro::Task<> terminalAppChanged();
    void compareToolChanged();
    void compareCommandChanged();

Q_SIGNALS:
    // The editor and terminal pop-ups were filled.
    void choicesListed();

private:
    void setupUI();
    QWidget* buildToolEditor();
    QWidget* buildDefaultApps();
    void reloadTable();
    void fillRow(int row);
    void selectionChanged();
    void setEditorEnabled(bool enabled);
    // Both look the applications up on the I/O pool; the last one started fills.
    QCoro::Task<> rebuildEditorPopup();
    QCoro::Task<> rebuildTerminalPopup();
    void listed();
    void updateCompareCommandVisibility(CompareTool tool);
    bool isToolIndex(int index) const;

    ExternalToolsPageServices m_services;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_pathField = nullptr;
    QLineEdit* m_argumentsField = nullptr;
    QLineEdit* m_extensionsField = nullptr;
    QCheckBox* m_showInMenuCheckbox = nullptr;
    QCheckBox* m_useForF4Checkbox = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_discoverButton = nullptr;
    QComboBox* m_editorPopup = nullptr;
    QComboBox* m_terminalPopup = nullptr;
    QComboBox* m_comparePopup = nullptr;
    QLabel* m_compareCommandLabel = nullptr;
    QLineEdit* m_compareCommandField = nullptr;
    int m_selectedToolIndex = -1;
    // Listed once, when the editor pop-up is first filled.
    std::optional<QList<DesktopApplication>> m_editors;
    int m_editorGeneration = 0;
    int m_terminalGeneration = 0;
    int m_pendingLists = 0;
};
