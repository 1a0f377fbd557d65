#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/ui/files/GitStatusWindow.h"
#include "Quillmast/ui/files/VisualDiffWindow.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class DualPaneController;
class GitDiffCommand;
class ToolEntryPoints;
class UserPrompter;

// The file tools of a main window whose views are widgets: the built-in
// visual diff Compare Files opens, the Git diff of a file, registered
// under its command id, and the Git Status window of the active local folder.
class PaneFileTools : public QObject, public WindowPart
{
    Q_OBJECT

public:
    PaneFileTools(DualPaneController& panes, QPointer<QObject> window, UserPrompter& prompter,
                  QObject* parent = nullptr);
    ~PaneFileTools() override;

    void registerOn(CommandRegistry& registry) override;
    // Opens the Git Status window for the gitPanel row.
    void addOpenersTo(ToolEntryPoints& entries) override;

    // Opens the built-in visual diff of two local files, over the window.
    void showVisualDiff(const QString& left, const QString& right);

    GitDiffCommand& gitDiff() const { return *m_gitDiff; }
    // The built-in diff's window once a comparison opened it; null before.
    VisualDiffWindow* visualDiff() const { return m_visualDiff; }
    // The Git Status window once it was opened; null before.
    GitStatusWindow* gitStatusWindow() const { return m_gitStatus; }
    // Shows the Git Status window for a local folder.
    void showGitStatus(const QString& folder);

private:
    QPointer<QObject> m_window;
    UserPrompter& m_prompter;
    GitDiffCommand* m_gitDiff;
    QPointer<VisualDiffWindow> m_visualDiff;
    QPointer<GitStatusWindow> m_gitStatus;
};
