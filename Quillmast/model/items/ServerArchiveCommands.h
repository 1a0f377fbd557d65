#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/sftp/RemoteArchiveFormat.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ActivityManager;
class CommandRegistry;
class DualPaneController;
class PaneManager;
class UserDefaults;
class UserPrompter;

// Extraction and Create Archive on a pane that shows an SFTP server: the
// server's own tools unpack and pack next to the items, so no byte comes
// down here. Create Archive acts on the active pane's marked items, else
// the cursor item, and is available only on an SFTP pane; extraction is the
// server branch of the window's extraction, which hands it the archives.
//
// Extraction groups the archives by the tool that unpacks them, one
// activity per group, and unpacks each archive into a private folder on the
// server before its entries move in: an existing file is never replaced.
// Cancel on a group's activity ends the unpacking on the server, leaves no
// half-unpacked archive and starts no further group.
// Creation asks for the archive's name and format, shows its progress and
// Cancel through an activity, and a cancelled archiver leaves neither an
// archive nor a process on the server. The pane is relisted after creation.
// GUI thread only; the server work runs on the I/O pool.
class ServerArchiveCommands : public QObject
{
    Q_OBJECT

public:
    static inline const QString formatKey = QStringLiteral("remoteArchiveFormat");

    ServerArchiveCommands(DualPaneController& panes, UserPrompter& prompter, UserDefaults& defaults,
                          ActivityManager& activities, QPointer<QObject> window, QObject* parent = nullptr);

    // createArchive.
    void registerOn(CommandRegistry& registry);

    // Unpacks the archives, items of the pane's server, into the pane's
    // folder there; "name: reason" for each archive that failed. Nothing
    // without an SFTP pane.
    QCoro::Task<QStringList> extractOnServer(QList<FileItem> archives, PaneManager& pane);
    QCoro::Task<> createArchive();
    // The tool by the name: single gz and bz2 files, zip, 7z, else tar.
    static RemoteArchiveFormat formatOf(const QString& name);
    // One item: its name without the extension; several: the folder's last
    // component + " Archive".
    static QString baseNameFor(const QList<FileItem>& items, const QString& folder);
    // "Compressing on the server · 1.2 MB written · 0:07".
    static QString statusText(qint64 bytes, qint64 seconds);

private:
    bool isAvailable() const;
    QList<FileItem> itemsToActOn() const;

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    ActivityManager& m_activities;
    QPointer<QObject> m_window;
};
