#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct Alert;
class CommandRegistry;
class DualPaneController;
class FileItem;
class UserPrompter;

// Get Info: a short summary of the active pane's items from the rows the
// pane already holds. One item shows its path, kind, size, dates and
// permissions, and offers to show it in the desktop's file manager when it
// lies on this computer; several show their counts and total size.
// GUI thread only.
class ItemInfoCommand : public QObject
{
    Q_OBJECT

public:
    // Shows a local path selected in the desktop's file manager.
    using Reveal = std::function<void(const QString& localPath)>;

    static inline const QString revealTitle = QStringLiteral("Show in Folder");

    ItemInfoCommand(DualPaneController& panes, UserPrompter& prompter, Reveal reveal,
                    QPointer<QObject> window, QObject* parent = nullptr);

    // fileInfo, available while there is an item to describe.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> showFileInfo();

    // The sheet of one item; localPath is where it lies on this computer,
    // none for a server's item, which then offers no reveal.
    static Alert singleItemAlert(const FileItem& item, const std::optional<QString>& localPath,
                                 QObject* parentWindow = nullptr);
    static Alert multipleItemsAlert(const QList<FileItem>& items, QObject* parentWindow = nullptr);

private:
    std::optional<QString> localPathOf(const FileItem& item) const;

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    Reveal m_reveal;
    QPointer<QObject> m_window;
};
