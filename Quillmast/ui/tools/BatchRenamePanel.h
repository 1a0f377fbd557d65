#pragma once

#include "Quillmast/model/items/BatchRenameRules.h"
#include "TessalCore/core/FileItem.h"

#include <QDialog>
#include <QPair>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The "Batch Rename" window: one rule of four over two or more items, with
// each item's current and new name side by side. It renames nothing itself:
// Rename hands the (item, new name) pairs that change, in item order, to
// its caller and closes. A tool window above its parent, not modal.
class BatchRenamePanel : public QDialog
{
    Q_OBJECT

public:
    using Plan = QList<QPair<FileItem, QString>>;

    BatchRenamePanel(QList<FileItem> items, std::function<void(Plan)> onRename, QWidget* parent = nullptr);

    // The rule the controls now describe.
    BatchRenameOptions options() const;
    // The (current, new) names of the last preview, in item order.
    const QList<QPair<QString, QString>>& previewNames() const { return m_previewNames; }

    QComboBox* modePopup() const { return m_modePopup; }
    QLineEdit* findField() const { return m_findField; }
    QLineEdit* replaceField() const { return m_replaceField; }
    QLineEdit* prefixField() const { return m_prefixField; }
    QLineEdit* suffixField() const { return m_suffixField; }
    QLineEdit* startNumberField() const { return m_startNumberField; }
    QLineEdit* numberDigitsField() const { return m_numberDigitsField; }
    QComboBox* numberPositionPopup() const { return m_numberPositionPopup; }
    QComboBox* casePopup() const { return m_casePopup; }
    QTableWidget* previewTable() const { return m_previewTable; }
    QPushButton* renameButton() const { return m_renameButton; }
    // The option group now shown.
    QWidget* visibleOptions() const;

    void updatePreview();

private:
    void buildWindow();
    QWidget* buildFindReplace();
    QWidget* buildPrefixSuffix();
    QWidget* buildNumbering();
    QWidget* buildCase();
    QLineEdit* optionField(const QString& placeholder, const QString& text = {});
    void modeChanged();
    void renameClicked();

    QList<FileItem> m_items;
    std::function<void(Plan)> m_onRename;
    QList<QPair<QString, QString>> m_previewNames;
    QComboBox* m_modePopup = nullptr;
    QStackedWidget* m_groups = nullptr;
    QLineEdit* m_findField = nullptr;
    QLineEdit* m_replaceField = nullptr;
    QLineEdit* m_prefixField = nullptr;
    QLineEdit* m_suffixField = nullptr;
    QLineEdit* m_startNumberField = nullptr;
    QLineEdit* m_numberDigitsField = nullptr;
    QComboBox* m_numberPositionPopup = nullptr;
    QComboBox* m_casePopup = nullptr;
    QTableWidget* m_previewTable = nullptr;
    QPushButton* m_renameButton = nullptr;
};
