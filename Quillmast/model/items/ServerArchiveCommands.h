#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/sftp/RemoteArchiveCreateFormat.h"
#include "TessalCore/sftp/RemoteArchiveFormat.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ActivityManager;
class DualPaneController;
class PaneManager;
class UserDefaults;
class UserPrompter;

// Extraction and compression on a pane that shows a server with archive
// tools of its own: they unpack and pack next to the items, so no byte
// comes down here. Both are the server branches of the window's extraction and
// Compress, which hand them the items.
//
// Extraction groups the archives by the tool that unpacks them, one
// activity per group, and unpacks each archive into a private folder on the
// server before its entries move in: an existing file is never replaced.
// Cancel on a group's activity ends the unpacking on the server, leaves no
// half-unpacked archive and starts no further group.
// Compression asks for the archive's format, shows its progress and
// Cancel through an activity, opening the Activity window as it starts,
// and a cancelled archiver leaves neither an archive nor a process on the
// server. The pane is relisted after creation.
// GUI thread only; the server work runs on the I/O pool.
class ServerArchiveCommands : public QObject
{
    Q_OBJECT

public:
    static inline const QString formatKey = QStringLiteral("remoteArchiveFormat");

    ServerArchiveCommands(DualPaneController& panes, UserPrompter& prompter, UserDefaults& defaults,
                          ActivityManager& activities, QPointer<QObject> window, QObject* parent = nullptr);

    // Unpacks the archives, items of the pane's server, into the pane's
    // folder there; "name: reason" for each archive that failed. Nothing
    // without such a server.
    QCoro::Task<QStringList> extractOnServer(QList<FileItem> archives, PaneManager& pane);
    // The server packs the items, items of the pane's server, beside them
    // in the format the user picks; nothing when the user cancels.
    QCoro::Task<> compressOnServer(QList<FileItem> items, PaneManager& pane);
    // Asks for one of the server's formats, the last one chosen preselected,
    // and keeps the choice; none for Cancel.
    static QCoro::Task<std::optional<RemoteArchiveCreateFormat>>
    chooseFormat(UserPrompter& prompter, UserDefaults& defaults, QPointer<QObject> window);
    // The tool by the name: single gz and bz2 files, zip, 7z, else tar.
    static RemoteArchiveFormat formatOf(const QString& name);
    // One item: its name without the extension; several: the folder's last
    // component + " Archive".
    static QString baseNameFor(const QList<FileItem>& items, const QString& folder);
    // "Compressing on the server · 1.2 MB written · 0:07".
    static QString statusText(qint64 bytes, qint64 seconds);

private:
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    ActivityManager& m_activities;
    QPointer<QObject> m_window;
};
