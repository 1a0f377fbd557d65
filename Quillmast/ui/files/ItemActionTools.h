#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ClipboardAccess;
class CommandRegistry;
class DualPaneController;
class ExternalTerminal;
class ItemActionCommands;
class NotificationCenter;
class TagCommands;
class TagsEditorWindow;
class UserDefaults;
class UserPrompter;

// What the item actions take from the window.
struct ItemActionServices
{
    UserPrompter* prompter = nullptr;
    UserDefaults* defaults = nullptr;
    ClipboardAccess* clipboard = nullptr;
    // The process's default center when null.
    NotificationCenter* notifications = nullptr;
    // Shows a local item in the desktop's file manager; revealInDesktop when empty.
    std::function<void(const QString& localPath)> reveal;
    QPointer<QWidget> window;
};

// The item actions of a main window wired to the desktop: reveal, copy
// name, path and addresses, open web addresses in the browser, the
// external terminal, the tag toggle and the tags editor, and the panes'
// reload when tags change anywhere.
class ItemActionTools : public QObject
{
    Q_OBJECT

public:
    ItemActionTools(DualPaneController& panes, ItemActionServices services, QObject* parent = nullptr);

    void registerOn(CommandRegistry& registry);

    TagCommands& tags() const { return *m_tags; }

private:
    void showTagsEditor(const QStringList& paths);

    ItemActionServices m_services;
    ExternalTerminal* m_terminal;
    ItemActionCommands* m_actions;
    TagCommands* m_tags;
    QPointer<TagsEditorWindow> m_tagsEditor;
};
