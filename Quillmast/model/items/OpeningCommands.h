#pragma once

#include "Quillmast/model/opening/OpeningServices.h"

#include <QObject>

#include <functional>
#include <memory>

class ActivityManager;
class CommandRegistry;
class DualPaneController;
class ExternalToolsSettings;
class FileEditing;
class FileItem;
class FileOpener;
class GitStatusService;
class NotificationCenter;
class PaneGitActions;
class PaneManager;
class RemoteEditManager;
class UserDefaults;

// What a main window's open, edit (F4) and Git commands act with: they
// take the active pane's items when they run, not when they were asked for.
class OpeningCommands : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        OpeningServices opening;
        UserDefaults* defaults = nullptr;
        // The shared ones when null.
        GitStatusService* git = nullptr;
        ActivityManager* activities = nullptr;
        NotificationCenter* notifications = nullptr;
        // The system's beep, for F4 on folders only.
        std::function<void()> beep;
        // The external tools F4 prefers; the shared ones when null.
        ExternalToolsSettings* tools = nullptr;
    };

    OpeningCommands(DualPaneController& panes, Services services, QObject* parent = nullptr);
    ~OpeningCommands() override;

    // Edit (F4), Open, and the Git actions the command palette and the
    // item context menu offer.
    void registerOn(CommandRegistry& registry);

    // Opens a file of pane in its default application.
    void open(const FileItem& item, PaneManager& pane);
    // The row of pane at path (the cursor item when path is empty): a
    // folder is entered, a file opens in its default application.
    void openItem(PaneManager& pane, const QString& path);

    FileOpener& opener() const { return *m_opener; }
    RemoteEditManager& remoteEdits() const { return *m_remoteEdits; }
    FileEditing& editing() const { return *m_editing; }
    PaneGitActions& git() const { return *m_git; }
    ExternalToolsSettings& tools() const { return *m_tools; }

private:
    DualPaneController& m_panes;
    ExternalToolsSettings* m_tools;
    FileOpener* m_opener;
    RemoteEditManager* m_remoteEdits;
    FileEditing* m_editing;
    PaneGitActions* m_git;
};
