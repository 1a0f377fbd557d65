#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class DropstackManager;
class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class SecurityScopedBookmarkManager;
class UserPrompter;

// The small floating panel of the drop stack: its items with their folders,
// their count and total size, "Copy To…", "Move To…" and "Clear", and
// "Show in File Manager" in the list's context menu, which shows the first
// item in the desktop's file manager. Files
// dragged onto it from anywhere are added. It performs no file operation:
// a copy or move asks for the destination folder and hands the paths taken
// at the press, with the folder, to the action handler.
class DropstackPanel : public QWidget
{
    Q_OBJECT

public:
    using ActionHandler = std::function<void(FileOperationType operation, const QStringList& paths,
                                             const QString& destination)>;

    DropstackPanel(DropstackManager& stack, UserPrompter& prompter, ActionHandler onAction,
                   QWidget* parent = nullptr);

    // Hides a shown panel; shows a hidden one centred over its window.
    void toggle();

    // "1 item", "0 items", "2 items".
    static QString countText(int count);

    QListWidget* list() const { return m_list; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* moveButton() const { return m_moveButton; }
    QPushButton* clearButton() const { return m_clearButton; }
    QAction* revealAction() const { return m_revealAction; }

    // Shows a local item in the desktop's file manager; revealInDesktop until set.
    void setReveal(std::function<void(const QString& localPath)> reveal) { m_reveal = std::move(reveal); }
    // The first path of the stack; nothing on an empty stack.
    void revealFirst();

    // Remembers the folders chosen to copy to; the application's shared
    // manager until set.
    void setFolderAccess(SecurityScopedBookmarkManager* folderAccess) { m_folderAccess = folderAccess; }
    // Asks for the folder and hands the paths on; nothing on an empty stack.
    QCoro::Task<> chooseDestination(FileOperationType operation);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void reload();

    DropstackManager& m_stack;
    UserPrompter& m_prompter;
    ActionHandler m_onAction;
    QListWidget* m_list;
    QLabel* m_countLabel;
    QLabel* m_sizeLabel;
    QPushButton* m_copyButton;
    QPushButton* m_moveButton;
    QPushButton* m_clearButton;
    QAction* m_revealAction;
    std::function<void(const QString& localPath)> m_reveal;
    SecurityScopedBookmarkManager* m_folderAccess = nullptr;
};
