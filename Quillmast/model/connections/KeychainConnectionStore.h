#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <optional>

class Clock;
class Keychain;
class UserDefaults;
struct ConnectionExtras;

// The user's saved server connections, kept in the keychain: one item holds
// the JSON list of every connection without passwords, and one item per
// connection, whose account is its id, holds its password.
//
// Nothing is cached: each call reads the keychain afresh, and each change
// reads, changes and writes the whole list in one store call. Every call
// blocks on the keychain and must run on a worker, never on the GUI thread.
// Readers answer an absent or unreadable list as an empty one. A record of a
// kind this version does not know is kept in the list as it was stored, so
// a newer version's connections survive a save made here.
class KeychainConnectionStore
{
public:
    using CredentialType = StoredCredential::CredentialType;

    static const QString serviceName;
    static const QString metadataKey;

    explicit KeychainConnectionStore(Keychain& keychain, UserDefaults& defaults, const Clock& clock);
    // The user's keychain and defaults, the real clock.
    static KeychainConnectionStore& shared();

    // Every saved connection, newest lastUsedAt first, without passwords.
    QList<StoredCredential> loadAllCredentials() const;
    QList<StoredCredential> loadCredentials(CredentialType type) const;
    // One connection with its password, stamped as used now.
    std::optional<StoredCredential> loadCredential(const QUuid& id);
    // Whether a password is stored for the connection; reads only.
    bool hasPassword(const QUuid& id) const;

    // Removes a connection and its password; an unknown id is no error.
    void deleteCredential(const QUuid& id);
    // Replaces a saved connection in its place and, when the record carries
    // one, its password; throws itemNotFound for an unknown id.
    void updateCredential(const StoredCredential& credential);
    // Writes the extras into a saved connection; the changed record, or
    // nothing for an unknown id or a failed write.
    std::optional<StoredCredential> updateExtras(const ConnectionExtras& extras, const QUuid& id);
    void saveExtras(const ConnectionExtras& extras, StoredCredential& credential);
    // Files a connection under a group; an absent or blank name takes it out.
    void setGroup(const std::optional<QString>& group, const QUuid& id);
    // The distinct group names in use, in natural order.
    QStringList allGroupNames() const;
    // The distinct non-empty trimmed groups of these connections, in natural order.
    static QStringList groupNames(const QList<StoredCredential>& credentials);

    // The per-kind saves: each makes a new record, stores its secret first,
    // then appends the record to the list, and returns it with its password.
    StoredCredential
    saveSFTPCredential(const QString& name, const QString& host, qint64 port, const QString& username,
                       const std::optional<QString>& password, const std::optional<QString>& privateKeyPath,
                       const std::optional<QString>& nickname, const std::optional<QString>& jumpHost,
                       std::optional<qint64> jumpPort, const std::optional<QString>& jumpUsername,
                       const std::optional<QString>& jumpKeyPath, const std::optional<QString>& initialPath);
    StoredCredential saveFTPCredential(const QString& name, const QString& host, qint64 port,
                                       const QString& username, const std::optional<QString>& password,
                                       bool useTLS, const std::optional<QString>& initialPath);
    // endpoint: the server's URL as typed.
    StoredCredential saveWebDAVCredential(const QString& name, const QString& host, qint64 port,
                                          const QString& username, const std::optional<QString>& password,
                                          bool useDigestAuth, const std::optional<QString>& endpoint);
    StoredCredential saveSMBCredential(const QString& name, const QString& host, const QString& share,
                                       const QString& username, const std::optional<QString>& password,
                                       const std::optional<QString>& domain,
                                       const std::optional<QString>& mountOptions);
    StoredCredential saveAFPCredential(const QString& name, const QString& host, const QString& volume,
                                       const QString& username, const std::optional<QString>& password);
    StoredCredential saveNFSConfig(const QString& name, const QString& host, const QString& exportPath,
                                   std::optional<qint64> nfsVersion, bool readOnly, bool softMount,
                                   bool interruptible, const QString& transportProtocol,
                                   std::optional<qint64> timeout, std::optional<qint64> deadTimeout,
                                   const std::optional<QString>& additionalOptions);
    StoredCredential saveRackspaceCredential(const QString& name, const QString& username,
                                             const QString& apiKey, const QString& region,
                                             const QString& container);
    StoredCredential saveS3Credential(const QString& name, const QString& accessKeyId,
                                      const QString& secretAccessKey, const QString& region,
                                      const QString& bucket, const std::optional<QString>& endpoint);

    // Gives every item of the store its current label, once per user; a
    // keychain that cannot be reached leaves that for a later call.
    void labelExistingItems();

    // One element of the stored list: a record, or, for a kind this version
    // does not know, the object exactly as it was stored.
    struct Entry
    {
        std::optional<StoredCredential> record;
        QJsonObject kept;

        bool holds(const QUuid& id) const { return record && record->id == id; }

        // The entry that holds the record with this id, or nothing.
        static Entry* find(QList<Entry>& entries, const QUuid& id)
        {
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [&id](const Entry& entry) { return entry.holds(id); });
            return found == entries.end() ? nullptr : &*found;
        }
    };
    // The stored list's entries; nothing for bytes that are no such list,
    // which are never written over.
    static std::optional<QList<Entry>> decodeList(const QByteArray& json);
    static QByteArray encodeList(const QList<Entry>& entries);

private:
    struct SavedList;

    SavedList readList() const;
    std::optional<QList<Entry>> readableEntries() const;
    void writeList(const QList<Entry>& entries);
    void upsert(const StoredCredential& credential);
    StoredCredential saveNew(StoredCredential credential, bool storeSecret);
    void savePassword(const QString& password, const StoredCredential& credential);
    void relabel(const QString& account, const QString& label);
    static QString itemLabel(const StoredCredential& credential);

    Keychain& m_keychain;
    UserDefaults& m_defaults;
    const Clock& m_clock;
};
