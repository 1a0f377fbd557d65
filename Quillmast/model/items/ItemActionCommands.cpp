/*
 * Registers the small item commands of the active pane, each only when the service it depends on
 * was supplied. Most pair an action with an availability check, and both go through the same
 * helper, so a command is offered exactly when its action would find something to work on. The
 * helpers read the pane afresh on each call and keep no state, so a selection that changed since
 * the check is picked up by the action. Texts to be copied end in copyText, and addresses to be
 * opened have to pass webAddress first.
 */
#include "Quillmast/model/items/ItemActionCommands.h"

#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"

ItemActionCommands::ItemActionCommands(DualPaneController& panes, Services services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void ItemActionCommands::registerOn(CommandRegistry& registry)
{
    // Calling an empty std::function throws, so without this service the command is not registered
    // at all; the pointers below are tested for the same reason. The lambdas capture this, so the
    // object has to live as long as they can be run.
    if (m_services.reveal) {
        registry.add(
            CommandId::showInFileManager,
            [this](const CommandContext&) {
                if (const std::optional<QString> path = localItemPath())
                    m_services.reveal(*path);
            },
            [this](const CommandContext&) { return localItemPath().has_value(); });
    }
    if (m_services.clipboard) {
        registry.add(
            CommandId::copyItemName,
            [this](const CommandContext&) {
                if (const std::optional<FileItem> item = singleItem())
                    copyText(item->name());
            },
            [this](const CommandContext&) { return singleItem().has_value(); });
        registry.add(
            CommandId::copyPathToClipboard,
            [this](const CommandContext& context) {
                // Only the exact item argument asks for the item's path. Any other argument, the
                // empty one included, copies the pane's folder, which is why the check below needs
                // a single item in the first case only.
                if (context.argument != itemArgument) {
                    copyText(m_panes.activeLocation().currentPath());
                } else if (const std::optional<FileItem> item = singleItem()) {
                    copyText(item->path());
                }
            },
            [this](const CommandContext& context) {
                return context.argument != itemArgument || singleItem().has_value();
            });
        registry.add(
            CommandId::copyItemURL,
            [this](const CommandContext& context) {
                // Blank lines are dropped, so "a\n\nb" is copied as "a\nb".
                const QStringList urls = context.argument.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (!urls.isEmpty())
                    copyText(urls.join(QLatin1Char('\n')));
            },
            [](const CommandContext& context) { return !context.argument.trimmed().isEmpty(); });
    }
    if (m_services.openUrl) {
        registry.add(
            CommandId::openItemURL,
            [this](const CommandContext& context) {
                // The argument is parsed again here, so nothing webAddress refuses reaches the
                // browser, even if the check was not made first.
                if (const std::optional<QUrl> url = webAddress(context.argument))
                    m_services.openUrl(*url);
            },
            [](const CommandContext& context) { return webAddress(context.argument).has_value(); });
    }
    if (m_services.terminal) {
        registry.add(
            CommandId::openInExternalTerminal,
            [this](const CommandContext&) {
                if (const std::optional<QString> folder = terminalFolder(m_panes))
                    m_services.terminal->open(*folder);
            },
            [this](const CommandContext&) { return terminalFolder(m_panes).has_value(); });
    }
}

std::optional<QUrl> ItemActionCommands::webAddress(const QString& text)
{
    // Strict mode makes a malformed address invalid instead of having Qt repair it into something
    // else.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // A bare "example.com" parses as a relative path with no host, so it is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    return url;
}

std::optional<QString> ItemActionCommands::terminalFolder(const DualPaneController& panes)
{
    if (!panes.activePaneIsLocal())
        return std::nullopt;
    const QList<FileItem> items = panes.activeRows().itemsForOperation();
    // With the cursor on the parent entry of /home/a/docs the terminal opens in /home/a/docs, not
    // in /home/a. A single file or several selected items also lead to the pane's folder.
    if (items.size() == 1 && items.first().isDirectory() && !items.first().isParentDirectoryEntry())
        return items.first().path();
    return panes.activeLocation().currentPath();
}

std::optional<FileItem> ItemActionCommands::singleItem() const
{
    const QList<FileItem> items = m_panes.activeRows().itemsForOperation();
    // The size test also covers an empty list, so first() has an element to return.
    if (items.size() != 1 || items.first().isParentDirectoryEntry())
        return std::nullopt;
    return items.first();
}

// Other providers' paths name no file here: revealing one would show a
// same-named local file instead.
std::optional<QString> ItemActionCommands::localItemPath() const
{
    if (!m_panes.activePaneIsLocal())
        return std::nullopt;
    const std::optional<FileItem> item = singleItem();
    return item ? std::optional<QString>(item->path()) : std::nullopt;
}

void ItemActionCommands::copyText(const QString& text)
{
    // Both formats carry the same bytes, since pasting programs may ask for either name. The
    // clipboard pointer is not tested: the only callers are commands registered when it is set.
    const QByteArray bytes = PathCodec::encode(text);
    ClipboardFormats formats;
    formats.data.insert(QStringLiteral("text/plain"), bytes);
    formats.data.insert(QStringLiteral("text/plain;charset=utf-8"), bytes);
    m_services.clipboard->write(formats);
}
