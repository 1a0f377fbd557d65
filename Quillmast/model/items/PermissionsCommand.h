#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class CommandRegistry;
class DualPaneController;
class PermissionsPrompter;
struct PermissionsRequest;
class UserPrompter;

// Set Permissions: shows the mode of the active pane's marked items (local
// disk or SFTP) as a grid and an octal field, and applies the chosen mode
// to every item, and optionally to everything inside chosen folders. The
// walk inside a local folder never follows a link, so nothing outside the
// folder changes. Failures are gathered and shown once at the end.
// GUI thread only; the changes are made on the I/O pool.
class PermissionsCommand : public QObject
{
    Q_OBJECT

public:
    PermissionsCommand(DualPaneController& panes, PermissionsPrompter& dialog, UserPrompter& prompter,
                       QPointer<QObject> window, QObject* parent = nullptr);

    // setPermissions, available on a local or SFTP pane with marked items.
    void registerOn(CommandRegistry& registry);

    // The active pane's marked items when none are given; nothing for none.
    QCoro::Task<> showPermissionsDialog(std::optional<QList<FileItem>> items = std::nullopt);
    // The failure lines, "name: reason", one per item that failed.
    QCoro::Task<QStringList> applyPermissions(quint16 mode, QList<FileItem> items, bool recursive);

    // What the dialog starts from: the first item's mode, owner and group,
    // read from the disk when the pane is the local disk. Blocking.
    static PermissionsRequest request(const QList<FileItem>& items, bool local);
    // Gives every entry below folder the mode, folders and files alike,
    // passing over symbolic links without following them; throws the first
    // failure. A folder that cannot be read is left alone. Blocking.
    static void applyPermissionsRecursively(quint16 mode, const QString& folder);

private:
    bool isAvailable() const;

    DualPaneController& m_panes;
    PermissionsPrompter& m_dialog;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
