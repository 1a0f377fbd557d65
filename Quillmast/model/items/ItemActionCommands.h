#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class ClipboardAccess;
class CommandRegistry;
class DualPaneController;
class ExternalTerminal;
class FileItem;

// The small actions on the active pane's one item (its single selected
// item, else its cursor item; never the parent entry): show it in the
// desktop's file manager, copy its name or path, open a terminal at it;
// and those on texts the caller hands in: copy web addresses, open one.
// Text goes on the clipboard as the name's exact bytes, so a path with
// bytes that are not UTF-8 pastes as the same path. GUI thread only.
class ItemActionCommands : public QObject
{
    Q_OBJECT

public:
    // copyPathToClipboard's argument for the item's path; without it the
    // command copies the folder the pane shows, as the main menu does.
    static inline const QString itemArgument = QStringLiteral("item");

    struct Services
    {
        ClipboardAccess* clipboard = nullptr;
        // Shows a local item selected in the desktop's file manager.
        std::function<void(const QString& localPath)> reveal;
        // Hands a web address to the default browser.
        std::function<void(const QUrl&)> openUrl;
        ExternalTerminal* terminal = nullptr;
    };

    ItemActionCommands(DualPaneController& panes, Services services, QObject* parent = nullptr);

    // showInFileManager, copyItemName, copyPathToClipboard, copyItemURL
    // (argument: the addresses, one a line), openItemURL (argument: one
    // address) and openInExternalTerminal.
    void registerOn(CommandRegistry& registry);

    // Only http and https addresses open: a provider's link could name a
    // local file or a script.
    static std::optional<QUrl> webAddress(const QString& text);
    // The folder a terminal opens at: the single item when it is a folder,
    // else the pane's folder; none on a pane that is not local.
    static std::optional<QString> terminalFolder(const DualPaneController& panes);

private:
    std::optional<FileItem> singleItem() const;
    std::optional<QString> localItemPath() const;
    void copyText(const QString& text);

    DualPaneController& m_panes;
    Services m_services;
};
