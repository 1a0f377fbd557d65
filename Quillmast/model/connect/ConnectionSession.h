#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "TessalCore/sftp/SSHConfig.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeychainConnectionStore;
class TessalProvider;
struct WindowContext;

// What a connection session takes from the application; tests pass their own.
struct ConnectionSessionServices
{
    // Where connections are saved; without one nothing is offered or kept.
    KeychainConnectionStore* connections = nullptr;
    // The window whose center hears of a change of the saved connections;
    // none is announced without one.
    const WindowContext* context = nullptr;
    // The user's ssh client configuration, whose hosts are starting points
    // too; none are read when empty.
    QString sshConfigPath;
};

// The work behind one connection dialog of any kind: the saved connections
// of its kind, one of them with its password, a connect or a test of the
// provider a per-kind form built, a save through that form and a removal.
// Keychain calls and connections run on the I/O pool; results and failures
// come back as values for the view to show. GUI thread only; a session
// destroyed while work runs lets the work end unseen.
class ConnectionSession : public QObject
{
    Q_OBJECT

public:
    using ProviderRef = std::shared_ptr<TessalProvider>;

    // Posted, with no object, after a save changed the saved connections.
    static inline const QString connectionsDidChange = QStringLiteral("Quillmast.ConnectionsDidChange");

    struct Saved
    {
        // Newest use first, without passwords.
        QList<StoredCredential> credentials;
        QStringList groupNames;
        std::vector<SSHConfigHost> configHosts;
    };

    // Why an attempt to connect failed.
    struct Failure
    {
        // The server the attempt was for.
        QString host;
        // What the provider said, as the user reads it.
        QString message;

        // The dialog's line: "Connection failed: " and the message, which
        // a provider's own connect error already begins with.
        QString alertText() const;
    };

    ConnectionSession(StoredCredential::CredentialType kind, ConnectionSessionServices services,
                      QObject* parent = nullptr);
    ~ConnectionSession() override;

    StoredCredential::CredentialType kind() const { return m_kind; }

    // The saved connections of the session's kind and the group names in
    // use, with the hosts of the ssh configuration; a keychain that cannot
    // be read offers nothing saved.
    QCoro::Task<Saved> loadSaved();
    // One saved connection with its password, stamped as used now; none
    // when it is gone or cannot be read.
    QCoro::Task<std::optional<StoredCredential>> loadConnection(QUuid id);

    // Connects provider, made for host, on the I/O pool: none, or why not.
    // The connection dialogs and PaneConnector connect through here.
    static QCoro::Task<std::optional<Failure>> connectProvider(ProviderRef provider, QString host);
    // Connects and disconnects again.
    static QCoro::Task<std::optional<Failure>> testConnection(ProviderRef provider, QString host);

    // Runs a form's save on the I/O pool with the session's store (null
    // without one) and announces a change when its outcome says stored.
    template <typename Outcome>
    QCoro::Task<Outcome> save(std::function<Outcome(KeychainConnectionStore*)> saving)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        auto storing = store([saving = std::move(saving), outcome](KeychainConnectionStore* store) {
            outcome->emplace(saving(store));
            return (*outcome)->stored;
        });
        co_await storing;
        co_return std::move(**outcome);
    }

    // Removes a saved connection and its password: none, or why not.
    // Announces nothing.
    QCoro::Task<std::optional<QString>> remove(QUuid id);

private:
    static QCoro::Task<std::optional<Failure>> attempt(ProviderRef provider, QString host,
                                                       bool disconnectAfter);
    // saving answers whether the store changed.
    QCoro::Task<> store(std::function<bool(KeychainConnectionStore*)> saving);
    void announceChange() const;

    StoredCredential::CredentialType m_kind;
    ConnectionSessionServices m_services;
};
