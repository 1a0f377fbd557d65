#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/opening/RemoteEditRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class KeychainConnectionStore;
class RemoteEditManager;
class TessalProvider;
class UserPrompter;
struct StoredCredential;

// The copies of remotely edited files that an earlier run left with changes
// their server lacks: it quit without sending them, or ended before it
// could. At launch each is offered back, one alert at a time: Upload sends
// it through the saved connection it came from, reached the way a pane
// reaches it, and a remote-edit session watches it from then on; Show
// Copy shows it; Discard removes it; closing the alert keeps it for the
// next launch. GUI thread only; the disk and the keychain are read on the
// I/O pool.
class KeptRemoteEdits : public QObject
{
    Q_OBJECT

public:
    struct Kept
    {
        // The copy's own folder; the record sits beside it.
        QString folder;
        RemoteEditRecord record;

        QString copyPath() const { return folder + QLatin1Char('/') + record.name; }
    };

    struct Services
    {
        UserPrompter* prompter = nullptr;
        QPointer<QObject> window;
        // The session an upload continues in.
        QPointer<RemoteEditManager> manager;
        // Shows a local file to the user.
        std::function<void(const QString& path)> show;
        // The folder the copies are below: AppPaths::remoteEditDir when
        // empty; it may throw PlatformException.
        std::function<QString()> editFolder;
        // The user's saved connections; the shared store when null.
        KeychainConnectionStore* connections = nullptr;
        // A provider for a saved connection; PaneManager::makeProvider when empty.
        std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)> makeProvider;
        // This run, whose own copies are not offered; RemoteEditRecord::currentRun when null.
        QUuid run;
    };

    explicit KeptRemoteEdits(Services services, QObject* parent = nullptr);

    // Looks for the kept copies and offers each in turn; done when every
    // offer was answered.
    QCoro::Task<> offer();

    // The connection a session records for a file of credential's server.
    static RemoteEditRecord::Connection connectionOf(const StoredCredential& credential);

    // The copies below folder that runs other than run left with changes
    // their server lacks, oldest first. A copy that holds nothing unsent, or
    // a record whose copy is gone, is removed on the way. Blocking.
    static QList<Kept> find(const QString& folder, const QUuid& run);
    // Removes a copy's folder and its record; failures are ignored. Blocking.
    static void remove(const QString& folder);

    static Alert offerAlert(const Kept& kept);
    static Alert notSentAlert(const QString& name, const QString& reason, const QString& folder);

    static inline const QString uploadTitle = QStringLiteral("Upload");
    static inline const QString showTitle = QStringLiteral("Show Copy");
    static inline const QString discardTitle = QStringLiteral("Discard");

private:
    QCoro::Task<> offerOne(Kept kept);
    QCoro::Task<> upload(Kept kept);
    QCoro::Task<> tell(Alert alert);

    Services m_services;
};
