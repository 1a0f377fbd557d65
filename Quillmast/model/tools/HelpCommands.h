#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/tools/EmptyTrashCommand.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ClipboardAccess;
class CommandRegistry;
struct WindowContext;

// What the Trash, help and feedback commands use; tests pass their own.
struct HelpCommandServices
{
    // Where the help and report addresses are read.
    AppContext app;
    // Where Empty Trash and the terminal setup ask.
    const WindowContext* context = nullptr;
    ClipboardAccess* clipboard = nullptr;
    // Opens an address in the user's browser.
    std::function<void(const QUrl&)> openUrl;
    // The help page's path; the installed one when empty.
    QString helpPage;
    // The Trash folders Empty Trash empties; the user's own when empty.
    EmptyTrashCommand::TrashRoots trashRoots;
};

// The application's commands of File > Empty Trash… and the Help menu's
// Quillmast Help, Submit a Bug..., Request a Feature... and Follow Terminal
// Directory…; none needs a main window. GUI thread only.
class HelpCommands : public QObject
{
    Q_OBJECT

public:
    explicit HelpCommands(HelpCommandServices services, QObject* parent = nullptr);
    ~HelpCommands() override;

    void registerOn(CommandRegistry& registry);

    QCoro::Task<> emptyTrash();
    QCoro::Task<> showTerminalFollowSetup();
    void open(const std::optional<QUrl>& address) const;

private:
    HelpCommandServices m_services;
    std::unique_ptr<EmptyTrashCommand> m_emptyTrash;
};
