#pragma once

#include "Quillmast/ui/files/VisualDiffWindow.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class DualPaneController;
class GitDiffCommand;

// The file tools of a main window whose views are widgets: the built-in
// visual diff Compare Files opens, and the Git diff of a file, registered
// under its command id.
class PaneFileTools : public QObject
{
    Q_OBJECT

public:
    PaneFileTools(DualPaneController& panes, QPointer<QObject> window, QObject* parent = nullptr);
    ~PaneFileTools() override;

    void registerOn(CommandRegistry& registry);

    // Opens the built-in visual diff of two local files, over the window.
    void showVisualDiff(const QString& left, const QString& right);

    GitDiffCommand& gitDiff() const { return *m_gitDiff; }
    // The built-in diff's window once a comparison opened it; null before.
    VisualDiffWindow* visualDiff() const { return m_visualDiff; }

private:
    QPointer<QObject> m_window;
    GitDiffCommand* m_gitDiff;
    QPointer<VisualDiffWindow> m_visualDiff;
};
