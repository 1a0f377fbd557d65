#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/opening/OpeningServices.h"
#include "Quillmast/model/opening/RemoteEditRecord.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActivityManager;
class FileItem;
class NotificationCenter;
class RemoteEditRegistry;
class TessalProvider;

// Keeps the local copies of files edited from servers, archives and
// plug-in file systems in step with their origin. Each edit is a session:
// a copy in a fresh private folder, the provider it came from (held, and
// reconnected before an upload when it was disconnected meanwhile), and
// what the server held when it was last read or written. The copies are
// compared every pollPeriod; a copy whose date moved and whose content
// differs is written back through the session's own provider, whatever
// the pane shows by then.
//
// No edit is lost on the way: before writing back, the server's file is
// looked at, and when it changed (or went) since, the user decides; a
// failed upload is told to the user, with a retry; quitting while a copy of
// any window holds changes the server does not have asks first, and such
// copies stay on the disk, outside the per-login runtime folder, each with
// a RemoteEditRecord beside it that lets the next run send it (see
// KeptRemoteEdits). GUI thread only.
class RemoteEditManager : public QObject
{
    Q_OBJECT

public:
    static inline const QString remoteFileDidUpload = QStringLiteral("Quillmast.remoteFileDidUpload");
    static constexpr std::chrono::milliseconds pollPeriod{1500};

    struct Services
    {
        OpeningServices opening;
        ActivityManager* activities = nullptr;
        NotificationCenter* notifications = nullptr;
        std::chrono::milliseconds pollInterval = pollPeriod;
        // Where the managers of all windows meet; the shared one when null.
        RemoteEditRegistry* registry = nullptr;
    };

    explicit RemoteEditManager(Services services, QObject* parent = nullptr);
    // Removes the copies the server has in full.
    ~RemoteEditManager() override;

    // Copies item of provider into a fresh folder and starts a session on
    // it; answers the copy's path. connection names the saved connection the
    // provider was made from, for a later run to reach it again. No size
    // limit. Throws the provider's or the local disk's TessalError, or
    // PlatformException for the edit folder; no session exists then.
    QCoro::Task<QString> editRemote(FileItem item, std::shared_ptr<TessalProvider> provider,
                                    std::optional<RemoteEditRecord::Connection> connection = std::nullopt);
    // Takes up a copy an earlier run left in folder, as its record describes
    // it, and uploads it through provider as a save would; the session goes
    // on from there. Answers whether the server has the copy's content now.
    QCoro::Task<bool> resume(QString folder, RemoteEditRecord record,
                             std::shared_ptr<TessalProvider> provider);

    // One pass over the sessions, done when the uploads it started ended;
    // the timer runs it every pollInterval.
    QCoro::Task<> poll();
    int sessionCount() const { return int(m_sessions.size()); }
    // Sessions whose copy holds changes the server may not have: uploading,
    // a save not yet looked at, or an upload that failed or was declined.
    int pendingUploadCount() const;
    // The names of those copies.
    QStringList pendingNames() const;
    // Whether quitting may go on: asks once when uploads of any window are
    // pending, naming the files and where their copies stay.
    QCoro::Task<bool> mayQuit();
    // Stops polling, removes the copies the server has in full, forgets
    // every session.
    void cleanup();

    static Alert serverChangedAlert(const QString& name);
    static Alert uploadFailedAlert(const QString& name, const QString& reason);
    static Alert quitAlert(const QStringList& names, const QString& folder);

Q_SIGNALS:
    // An upload of the session's copy ended, well or not.
    void uploadEnded(const QString& remotePath, bool succeeded);

private:
    struct Session;
    // What the server held, as far as its listing tells.
    struct ServerState
    {
        bool exists = true;
        qint64 size = 0;
        QDateTime modificationDate;
        bool operator==(const ServerState&) const = default;
    };

    QCoro::Task<> uploadIfChanged(std::shared_ptr<Session> session);
    QCoro::Task<bool> upload(std::shared_ptr<Session> session, QByteArray digest);
    QCoro::Task<AlertAnswer> ask(Alert alert);
    static bool holdsUnsentChanges(const Session& session);
    static ServerState serverState(TessalProvider& provider, const QString& path);
    static RemoteEditRecord recordOf(const Session& session, const QByteArray& digest,
                                     const ServerState& server);
    // Where the copies that quitting keeps are.
    QString keptFolder() const;

    Services m_services;
    RemoteEditRegistry& m_registry;
    std::vector<std::shared_ptr<Session>> m_sessions;
    QTimer m_timer;
};
