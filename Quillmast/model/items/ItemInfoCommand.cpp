/*
 * Builds and shows the Get Info alert for the active pane's items. showFileInfo takes the items
 * once, then picks the alert for one item or for several; the two builders are static and work
 * only from what they are given. A local path is worked out before the alert opens, and it decides
 * both whether the second button is there and what a click on it reveals. The items are only read,
 * and no folder is walked to measure it.
 */
#include "Quillmast/model/items/ItemInfoCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalProvider.h"

#include <QLocale>
#include <QMimeDatabase>

namespace {

// The folder test comes first, so a directory is "Folder" whatever type it reports. A type that
// the MIME database does not know, or knows without a description, falls back to "File".
QString kindOf(const FileItem& item)
{
    if (item.isDirectory())
        return QStringLiteral("Folder");
    if (const std::optional<QString> type = item.uniformType()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(*type);
        if (mime.isValid() && !mime.comment().isEmpty())
            return mime.comment();
    }
    return QStringLiteral("File");
}

QString dateText(const QDateTime& date)
{
    const QLocale locale;
    // Date and time are both taken from the one converted value. At two hours ahead of UTC, 23:30
    // UTC is 01:30 on the next day, so mixing the two values would show the wrong day.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

QString counted(qsizetype count, const char* word)
{
    // Only for words that take a plain "s": 1 gives "1 file", 0 and 2 give "0 files" and "2
    // files".
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(word)
        + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

ItemInfoCommand::ItemInfoCommand(DualPaneController& panes, UserPrompter& prompter, Reveal reveal,
                                 QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_reveal(std::move(reveal))
    , m_window(std::move(window))
{
}

void ItemInfoCommand::registerOn(CommandRegistry& registry)
{
    // The task is not awaited: the handler returns at the coroutine's first suspension, while the
    // alert may still be open.
    registry.add(CommandId::fileInfo, [this](const CommandContext&) { showFileInfo(); });
}

Alert ItemInfoCommand::singleItemAlert(const FileItem& item, const std::optional<QString>& localPath,
                                       QObject* parentWindow)
{
    QStringList lines{
        QStringLiteral("Path: ") + DisplayName::shown(item.path()),
        QStringLiteral("Type: ") + kindOf(item),
        QStringLiteral("Size: ") + item.formattedSize(),
        QStringLiteral("Modified: ") + dateText(item.modificationDate()),
        QStringLiteral("Created: ") + dateText(item.creationDate()),
        QStringLiteral("Permissions: ") + item.permissionsString(),
    };
    if (item.isSymlink())
        lines.append(QStringLiteral("Symlink: Yes"));
    if (item.isHidden())
        lines.append(QStringLiteral("Hidden: Yes"));
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = DisplayName::shown(item.name());
    alert.informativeText = lines.join(QLatin1Char('\n'));
    // The order of the buttons matters: OK is index 0 and the default, and the reveal button, when
    // added, is index 1. showFileInfo recognises the click by that position, not by the title.
    alert.addButton(QStringLiteral("OK"));
    // A server's path names nothing here: revealing it would show whatever
    // local item happens to bear the same path.
    if (localPath)
        alert.addButton(revealTitle);
    alert.defaultButton = 0;
    alert.parentWindow = parentWindow;
    return alert;
}

Alert ItemInfoCommand::multipleItemsAlert(const QList<FileItem>& items, QObject* parentWindow)
{
    qsizetype folders = 0;
    qint64 total = 0;
    for (const FileItem& item : items) {
        folders += item.isDirectory() ? 1 : 0;
        // Folders add whatever size their own row reports.
        total += item.size();
    }
    // Five items with two folders give "3 files", "2 folders" and the total. A count of zero gets
    // no line, while the total is always shown.
    const qsizetype files = items.size() - folders;
    QStringList lines;
    if (files > 0)
        lines.append(counted(files, "file"));
    if (folders > 0)
        lines.append(counted(folders, "folder"));
    lines.append(QStringLiteral("Total Size: ") + formatByteCount(total));
    return Alert::message(AlertStyle::informational,
                          QString::number(items.size()) + QStringLiteral(" Items Selected"),
                          lines.join(QLatin1Char('\n')), parentWindow);
}

std::optional<QString> ItemInfoCommand::localPathOf(const FileItem& item) const
{
    // A pane without a provider counts as having no local path, so the reveal button is left out.
    const ProviderRef provider = m_panes.activePaneManager().provider();
    return provider ? providerLocalPath(*provider, item.path()) : std::nullopt;
}

QCoro::Task<> ItemInfoCommand::showFileInfo()
{
    // The command can be destroyed while the alert is open, so members may be used after the await
    // only if this pointer is still set.
    QPointer<ItemInfoCommand> self(this);
    const QList<FileItem> items = m_panes.activePaneManager().itemsForOperation();
    if (items.isEmpty())
        co_return;
    if (items.size() > 1) {
        auto asking = m_prompter.ask(multipleItemsAlert(items, m_window));
        co_await asking;
        co_return;
    }
    // Resolved before the await, so the reveal acts on the item that was described even if the
    // pane has moved on by the time of the answer.
    const std::optional<QString> localPath = localPathOf(items.first());
    auto asking = m_prompter.ask(singleItemAlert(items.first(), localPath, m_window));
    const AlertAnswer answer = co_await asking;
    // self is tested first because m_reveal is a member. The response after the first button's is
    // the second button, which exists only when localPath is set.
    if (self && localPath && m_reveal && answer.response == Alert::firstButtonResponse + 1)
        m_reveal(*localPath);
}
