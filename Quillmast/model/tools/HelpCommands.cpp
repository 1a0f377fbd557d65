/*
 * Binds the Trash and Help menu commands to their handlers. The three address commands go through
 * one path: look the address up, then pass it to open(), which does nothing without an address or
 * a way to open it. The two that ask the user are coroutines, so they go on after their handler
 * has returned. The handlers capture this object, so it must live as long as the registry may call
 * them.
 */
#include "Quillmast/model/tools/HelpCommands.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/tools/HelpAddresses.h"
#include "Quillmast/model/tools/TerminalFollowSetup.h"

#include <QPointer>

// The context and its prompter must be set, since both are dereferenced here. The Trash command is
// built from m_services, which is declared before it and so is already filled.
HelpCommands::HelpCommands(HelpCommandServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_emptyTrash(std::make_unique<EmptyTrashCommand>(*m_services.context->prompter, m_services.trashRoots))
{
    if (m_services.helpPage.isEmpty())
        m_services.helpPage = HelpAddresses::installedHelpPage();
}

HelpCommands::~HelpCommands() = default;

void HelpCommands::registerOn(CommandRegistry& registry)
{
    // Builds the addresses when a command runs, not at registration, so a setting changed in
    // between counts.
    const auto addresses = [this] { return HelpAddresses(*m_services.app.defaults, m_services.helpPage); };
    registry.add(CommandId::emptyTrash, [this](const CommandContext&) { emptyTrash(); });
    registry.add(CommandId::showHelp,
                 [this, addresses](const CommandContext&) { open(addresses().helpPage()); });
    registry.add(CommandId::submitBug,
                 [this, addresses](const CommandContext&) { open(addresses().bugReport()); });
    registry.add(CommandId::requestFeature,
                 [this, addresses](const CommandContext&) { open(addresses().featureRequest()); });
    registry.add(CommandId::showTerminalFollowSetup,
                 [this](const CommandContext&) { showTerminalFollowSetup(); });
}

QCoro::Task<> HelpCommands::emptyTrash()
{
    auto emptying = m_emptyTrash->run();
    co_await emptying;
}

QCoro::Task<> HelpCommands::showTerminalFollowSetup()
{
    QPointer<HelpCommands> self(this);
    auto asking = m_services.context->prompter->ask(TerminalFollowSetup::alert());
    const AlertAnswer answer = co_await asking;
    // The object may be gone by the time the user answers, so self is tested before any member is
    // touched. Without a clipboard the first button just closes the alert.
    if (!self || answer.response != Alert::firstButtonResponse || !m_services.clipboard)
        co_return;
    ClipboardFormats snippet;
    snippet.data.insert(QStringLiteral("text/plain"), TerminalFollowSetup::snippet().toUtf8());
    m_services.clipboard->write(snippet);
}

// An address that is absent, as when the stored one is invalid, is passed over without a message.
void HelpCommands::open(const std::optional<QUrl>& address) const
{
    if (address && m_services.openUrl)
        m_services.openUrl(*address);
}
