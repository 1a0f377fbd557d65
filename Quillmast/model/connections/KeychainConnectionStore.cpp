/*
 * Keeps the saved connections in the keychain: one item holds the whole list as JSON without
 * passwords, and each password has an item of its own under the connection's id. A change reads
 * the list, edits it in memory and writes it back whole. New records go through saveNew and
 * upsert, edits of existing ones through readableEntries and writeList. A list that cannot be read
 * is left alone, and entries of an unknown kind are carried along untouched. Explicit saves and
 * deletions report a failed list write by throwing, while conveniences such as extras, groups,
 * labels and the last-used stamp do without.
 */
#include "Quillmast/model/connections/KeychainConnectionStore.h"

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainError.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/runtime/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

namespace {

using DateForm = StoredCredential::DateForm;

const QString kLabelledKey = QStringLiteral("keychainItemsLabelled");
const QString kListLabel = QStringLiteral("Quillmast: saved connections");
const QString kAmazonS3Host = QStringLiteral("s3.amazonaws.com");

// Does not trim, so a password made of blanks is kept as it was typed.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The keychain account of a connection's password.
QString accountOf(const QUuid& id)
{
    // Must give the same text as StoredCredential::idText, under which passwords are saved;
    // otherwise hasPassword and deleteCredential would look for another item.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // held back for a next call. The result is named as QString because decode returns a lazy
    // object: the conversion has to run before hasError is asked.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

// Passwords and the list share this service. The list is told apart by its account, metadataKey,
// which cannot collide with a UUID.
const QString KeychainConnectionStore::serviceName = QStringLiteral("com.quillmast.credentials");
const QString KeychainConnectionStore::metadataKey = QStringLiteral("com.quillmast.credentials.metadata");

// The outcome of one attempt to read the list. The three states matter because a first save may
// create a missing list but must not replace one it could not read. In the unreadable state,
// failure is filled when the keychain raised an error and left empty when the stored bytes did not
// decode; upsert and labelExistingItems rely on that difference.
struct KeychainConnectionStore::SavedList
{
    enum class State {
        absent,
        read,
        // Stored but undecodable, or the keychain could not be read: never written over.
        unreadable,
    };

    State state = State::absent;
    QList<Entry> entries;
    // The keychain's own account of a failed read.
    QString failure;
};

KeychainConnectionStore::KeychainConnectionStore(Keychain& keychain, UserDefaults& defaults,
                                                 const Clock& clock)
    : m_keychain(keychain)
    , m_defaults(defaults)
    , m_clock(clock)
{
}

KeychainConnectionStore& KeychainConnectionStore::shared()
{
    static KeychainConnectionStore store(Keychain::shared(), UserDefaults::standard(), Clock::system());
    return store;
}

KeychainConnectionStore::SavedList KeychainConnectionStore::readList() const
{
    SavedList list;
    std::optional<QByteArray> json;
    try {
        json = m_keychain.password(serviceName, metadataKey);
    } catch (const KeychainException& error) {
        list.state = SavedList::State::unreadable;
        list.failure = error.message();
        return list;
    }
    // No item at all is the normal state before the first save: state stays absent and entries
    // stays empty.
    if (!json)
        return list;
    std::optional<QList<Entry>> entries = decodeList(*json);
    if (!entries) {
        list.state = SavedList::State::unreadable;
        return list;
    }
    list.entries = std::move(*entries);
    list.state = SavedList::State::read;
    return list;
}

std::optional<QList<KeychainConnectionStore::Entry>>
KeychainConnectionStore::decodeList(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that is not valid JSON gives a null document, which is not an array either, so both
    // cases end here.
    if (!document.isArray())
        return std::nullopt;
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        std::optional<StoredCredential> record = StoredCredential::fromJson(object, DateForm::iso8601);
        const QJsonValue type = object.value(QStringLiteral("type"));
        const bool unknownKind = type.isString() && !StoredCredential::fromRaw(type.toString());
        // One damaged entry of a known kind makes the whole list unreadable, since dropping it
        // would erase it at the next write. An entry whose type is a text that fromRaw does not
        // know is accepted, and its JSON object is kept. An entry with no type text counts as
        // damaged if it gives no record.
        if (!record && !unknownKind)
            return std::nullopt;
        entries.append(Entry{std::move(record), unknownKind ? object : QJsonObject()});
    }
    return entries;
}

QByteArray KeychainConnectionStore::encodeList(const QList<Entry>& entries)
{
    QJsonArray array;
    // Entries without a record go back as the object they were read from, so a connection of an
    // unknown kind survives every rewrite.
    for (const Entry& entry : entries)
        array.append(entry.record ? entry.record->toJson(DateForm::iso8601) : entry.kept);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<KeychainConnectionStore::Entry>> KeychainConnectionStore::readableEntries() const
{
    SavedList list = readList();
    // A missing list and an unreadable one both give none, so callers that edit have nothing to
    // write back. A list that was read but is empty gives an empty QList, which is a different
    // answer.
    if (list.state != SavedList::State::read)
        return std::nullopt;
    return std::move(list.entries);
}

void KeychainConnectionStore::writeList(const QList<Entry>& entries)
{
    try {
        // One store call replaces the old list: there is no moment without one.
        m_keychain.setPassword(serviceName, metadataKey, kListLabel, encodeList(entries));
    } catch (const KeychainException& error) {
        // Callers that tolerate a failed write catch KeychainError, so the keychain's own
        // exception type must not leave this method.
        throw KeychainError::unexpectedStatus(error.message());
    }
}

void KeychainConnectionStore::upsert(const StoredCredential& credential)
{
    // Uses readList rather than readableEntries because an absent list is fine here: the first
    // saved connection creates it.
    SavedList list = readList();
    if (list.state == SavedList::State::unreadable) {
        // Saving over a list that is there but unreadable would lose every saved connection.
        if (!list.failure.isEmpty())
            throw KeychainError::unexpectedStatus(list.failure);
        throw KeychainError::invalidData();
    }
    // Removing the same id first makes a second save replace the record instead of duplicating it.
    // The record then stands at the end of the list.
    list.entries.removeIf([&credential](const Entry& entry) { return entry.holds(credential.id); });
    StoredCredential stored = credential;
    // Cleared on a copy: the list must not hold the secret, while saveNew still hands it to its
    // caller.
    stored.password.reset();
    list.entries.append(Entry{std::move(stored), {}});
    writeList(list.entries);
}

QString KeychainConnectionStore::itemLabel(const StoredCredential& credential)
{
    // An empty nickname counts as none. A connection nicknamed "Web" is labelled "Quillmast: Web".
    const QString title = nonEmpty(credential.nickname).value_or(credential.displayString());
    return QStringLiteral("Quillmast: ") + title;
}

void KeychainConnectionStore::savePassword(const QString& password, const StoredCredential& credential)
{
    try {
        m_keychain.setPassword(serviceName, credential.idText(), itemLabel(credential), password.toUtf8());
    } catch (const KeychainException& error) {
        throw KeychainError::unexpectedStatus(error.message());
    }
}

void KeychainConnectionStore::relabel(const QString& account, const QString& label)
{
    try {
        m_keychain.setLabel(serviceName, account, label);
    } catch (const KeychainException&) {
        // A relabel is cosmetic: the item keeps its old label.
    }
}

QList<StoredCredential> KeychainConnectionStore::loadAllCredentials() const
{
    QList<StoredCredential> credentials;
    // Entries of an unknown kind have no record and are left out, and a list that is missing or
    // unreadable shows as no connections. The records come without passwords; loadCredential
    // fetches one for a single connection.
    for (Entry& entry : readableEntries().value_or(QList<Entry>())) {
        if (entry.record)
            credentials.append(std::move(*entry.record));
    }
    // Newest use first; records with equal stamps keep their order in the list.
    std::stable_sort(
        credentials.begin(), credentials.end(),
        [](const StoredCredential& a, const StoredCredential& b) { return a.lastUsedAt > b.lastUsedAt; });
    return credentials;
}

QList<StoredCredential> KeychainConnectionStore::loadCredentials(CredentialType type) const
{
    QList<StoredCredential> credentials = loadAllCredentials();
    credentials.removeIf([type](const StoredCredential& credential) { return credential.type != type; });
    return credentials;
}

// Fetches one connection for opening: the record from the list, its password from its own item.
// None means the id was not found or there was no readable list; a missing password still gives a
// record. Opening also counts as use, so the list is rewritten with a new stamp.
std::optional<StoredCredential> KeychainConnectionStore::loadCredential(const QUuid& id)
{
    std::optional<QList<Entry>> entries = readableEntries();
    if (!entries)
        return std::nullopt;
    Entry* const found = Entry::find(*entries, id);
    if (!found)
        return std::nullopt;
    const QDateTime now = m_clock.wallNow();
    found->record->lastUsedAt = now;
    // Copied after stamping and before the password is read, so the caller gets both while the
    // entries written back below stay free of the secret.
    StoredCredential credential = *found->record;
    try {
        if (const std::optional<QByteArray> secret = m_keychain.password(serviceName, credential.idText()))
            credential.password = decodeUtf8(*secret);
    } catch (const KeychainException&) {
        // An unreadable password reads as none; the user is asked for it.
    }
    try {
        writeList(*entries);
    } catch (const KeychainError&) {
        // The stamp only orders the list; the connection opens without it.
    }
    return credential;
}

bool KeychainConnectionStore::hasPassword(const QUuid& id) const
{
    try {
        // Tells only whether an item exists: a stored empty password counts as one, and a keychain
        // that cannot be read counts as none.
        return m_keychain.password(serviceName, accountOf(id)).has_value();
    } catch (const KeychainException&) {
        return false;
    }
}

void KeychainConnectionStore::deleteCredential(const QUuid& id)
{
    try {
        m_keychain.removePassword(serviceName, accountOf(id));
    } catch (const KeychainException&) {
        // The record goes anyway; a stray password item names no connection.
    }
    std::optional<QList<Entry>> entries = readableEntries();
    // Without a readable list there is no record to remove, and the call ends without an error.
    if (!entries)
        return;
    entries->removeIf([&id](const Entry& entry) { return entry.holds(id); });
    // A failure here reaches the caller, unlike one while removing the password, because the
    // connection would still be listed.
    writeList(*entries);
}

void KeychainConnectionStore::updateCredential(const StoredCredential& credential)
{
    std::optional<QList<Entry>> entries = readableEntries();
    // A missing list, an unreadable one and an unknown id all raise the same error; unlike upsert,
    // this method does not add a record.
    if (!entries)
        throw KeychainError::itemNotFound();
    Entry* const found = Entry::find(*entries, credential.id);
    if (!found)
        throw KeychainError::itemNotFound();
    // Replaces the entry in place, so its position in the list stays. The list is written before
    // the password: if that write throws, the stored password is still the old one.
    found->record = credential;
    found->record->password.reset();
    writeList(*entries);
    // No password in credential means leave the stored one as it is, not delete it. The label is
    // still renewed, because it is built from the nickname or description, which may have changed.
    if (credential.password)
        savePassword(*credential.password, credential);
    else
        relabel(credential.idText(), itemLabel(credential));
}

// Changes the six extras and nothing else, working from the stored record so that other fields of
// a caller's older copy cannot overwrite it. Returns the record as stored, without a password, or
// none when nothing was filed.
std::optional<StoredCredential> KeychainConnectionStore::updateExtras(const ConnectionExtras& extras,
                                                                      const QUuid& id)
{
    std::optional<QList<Entry>> entries = readableEntries();
    if (!entries)
        return std::nullopt;
    Entry* const found = Entry::find(*entries, id);
    if (!found)
        return std::nullopt;
    extras.apply(*found->record);
    found->record->password.reset();
    try {
        writeList(*entries);
    } catch (const KeychainError&) {
        return std::nullopt;
    }
    return found->record;
}

void KeychainConnectionStore::saveExtras(const ConnectionExtras& extras, StoredCredential& credential)
{
    // The caller's copy takes the extras whether or not the store accepts them, and keeps its
    // password, since apply touches only the extras.
    extras.apply(credential);
    updateExtras(extras, credential.id);
}

void KeychainConnectionStore::setGroup(const std::optional<QString>& group, const QUuid& id)
{
    std::optional<QList<Entry>> entries = readableEntries();
    if (!entries)
        return;
    Entry* const found = Entry::find(*entries, id);
    if (!found)
        return;
    const QString trimmed = group.value_or(QString()).trimmed();
    // None, empty and blank text all take the connection out of its group.
    found->record->group = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    try {
        writeList(*entries);
    } catch (const KeychainError&) {
        // Filing is a convenience; the sidebar shows the old group.
    }
}

QStringList KeychainConnectionStore::allGroupNames() const
{
    return groupNames(loadAllCredentials());
}

QStringList KeychainConnectionStore::groupNames(const QList<StoredCredential>& credentials)
{
    QStringList names;
    for (const StoredCredential& credential : credentials) {
        const QString name = credential.group.value_or(QString()).trimmed();
        // Comparison is case-sensitive after trimming: " Work " and "Work" make one name, "work"
        // makes a second.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return names;
}

// The common end of all the save methods for single kinds. storeSecret decides whether a password
// item is written; without it the returned record has no password either. Both dates get the same
// moment, so a new connection sorts as just used.
StoredCredential KeychainConnectionStore::saveNew(StoredCredential credential, bool storeSecret)
{
    credential.createdAt = m_clock.wallNow();
    credential.lastUsedAt = credential.createdAt;
    // The password goes first: if the keychain refuses it, the exception leaves before the list is
    // touched, and no connection appears without its secret.
    if (storeSecret)
        savePassword(credential.password.value_or(QString()), credential);
    else
        credential.password.reset();
    upsert(credential);
    return credential;
}

StoredCredential KeychainConnectionStore::saveSFTPCredential(
    const QString& name, const QString& host, qint64 port, const QString& username,
    const std::optional<QString>& password, const std::optional<QString>& privateKeyPath,
    const std::optional<QString>& nickname, const std::optional<QString>& jumpHost,
    std::optional<qint64> jumpPort, const std::optional<QString>& jumpUsername,
    const std::optional<QString>& jumpKeyPath, const std::optional<QString>& initialPath)
{
    StoredCredential credential(CredentialType::sftp, name, host, port, username);
    // An empty password becomes none, so a login by key file alone creates no password item.
    credential.password = nonEmpty(password);
    credential.privateKeyPath = privateKeyPath;
    credential.nickname = nickname;
    credential.jumpHost = jumpHost;
    credential.jumpPort = jumpPort;
    credential.jumpUsername = jumpUsername;
    credential.jumpKeyPath = jumpKeyPath;
    credential.initialPath = initialPath;
    return saveNew(credential, credential.password.has_value());
}

StoredCredential KeychainConnectionStore::saveFTPCredential(const QString& name, const QString& host,
                                                            qint64 port, const QString& username,
                                                            const std::optional<QString>& password,
                                                            bool useTLS,
                                                            const std::optional<QString>& initialPath)
{
    StoredCredential credential(CredentialType::ftp, name, host, port, username);
    credential.password = nonEmpty(password);
    // The record has no TLS field, so the word goes where ftpProvider looks for it. Without TLS
    // the field stays absent.
    if (useTLS)
        credential.privateKeyPath = QStringLiteral("tls");
    credential.initialPath = initialPath;
    return saveNew(credential, credential.password.has_value());
}

StoredCredential KeychainConnectionStore::saveWebDAVCredential(const QString& name, const QString& host,
                                                               qint64 port, const QString& username,
                                                               const std::optional<QString>& password,
                                                               bool useDigestAuth,
                                                               const std::optional<QString>& endpoint)
{
    StoredCredential credential(CredentialType::webdav, name, host, port, username);
    credential.password = nonEmpty(password);
    // The word that webDAVProvider compares with "digest"; it is not a path.
    credential.privateKeyPath = useDigestAuth ? QStringLiteral("digest") : QStringLiteral("basic");
    credential.endpoint = endpoint;
    return saveNew(credential, credential.password.has_value());
}

StoredCredential KeychainConnectionStore::saveSMBCredential(const QString& name, const QString& host,
                                                            const QString& share, const QString& username,
                                                            const std::optional<QString>& password,
                                                            const std::optional<QString>& domain,
                                                            const std::optional<QString>& mountOptions)
{
    // 445 is the standard SMB port. The share, domain and mount options are filed under bucket,
    // privateKeyPath and region, so code that reads an SMB record must use the same places.
    StoredCredential credential(CredentialType::smb, name, host, 445, username);
    credential.password = nonEmpty(password);
    credential.bucket = share;
    credential.privateKeyPath = domain;
    credential.region = mountOptions;
    return saveNew(credential, credential.password.has_value());
}

StoredCredential KeychainConnectionStore::saveAFPCredential(const QString& name, const QString& host,
                                                            const QString& volume, const QString& username,
                                                            const std::optional<QString>& password)
{
    // 548 is the standard port of AFP over TCP; afpProvider takes the volume back from bucket.
    StoredCredential credential(CredentialType::afp, name, host, 548, username);
    credential.password = nonEmpty(password);
    credential.bucket = volume;
    return saveNew(credential, credential.password.has_value());
}

StoredCredential
KeychainConnectionStore::saveNFSConfig(const QString& name, const QString& host, const QString& exportPath,
                                       std::optional<qint64> nfsVersion, bool readOnly, bool softMount,
                                       bool interruptible, const QString& transportProtocol,
                                       std::optional<qint64> timeout, std::optional<qint64> deadTimeout,
                                       const std::optional<QString>& additionalOptions)
{
    // 2049 is the standard NFS port. There is no user name or password, which is why saveNew is
    // told to store no secret.
    StoredCredential credential(CredentialType::nfs, name, host, 2049, QString());
    credential.bucket = exportPath;
    // Version 4 is filed as the region text "4"; with no version the field stays absent rather
    // than holding a made-up default.
    if (nfsVersion)
        credential.region = QString::number(*nfsVersion);
    credential.endpoint = StoredCredential::nfsMountOptions(
        readOnly, softMount, interruptible, transportProtocol, timeout, deadTimeout, additionalOptions);
    return saveNew(credential, false);
}

StoredCredential KeychainConnectionStore::saveRackspaceCredential(const QString& name,
                                                                  const QString& username,
                                                                  const QString& apiKey,
                                                                  const QString& region,
                                                                  const QString& container)
{
    // The host the provider sends the API key to.
    StoredCredential credential(CredentialType::rackspace, name, RackspaceIdentity::host(m_defaults), 443,
                                username);
    credential.password = apiKey;
    credential.region = region;
    credential.bucket = container;
    // Always stores the secret, so even an empty API key gets an item, unlike the optional
    // passwords of SFTP or FTP.
    return saveNew(credential, true);
}

StoredCredential KeychainConnectionStore::saveS3Credential(const QString& name, const QString& accessKeyId,
                                                           const QString& secretAccessKey,
                                                           const QString& region, const QString& bucket,
                                                           const std::optional<QString>& endpoint)
{
    // Without an endpoint the host reads s3.amazonaws.com, but the endpoint field itself stays
    // absent. s3Provider passes on the endpoint and not the host, so the two must not be mixed up.
    StoredCredential credential(CredentialType::s3, name, endpoint.value_or(kAmazonS3Host), 443, accessKeyId);
    credential.password = secretAccessKey;
    credential.region = region;
    credential.bucket = bucket;
    credential.endpoint = endpoint;
    return saveNew(credential, true);
}

// Gives readable labels to items that are already in the keychain, once; the flag in the defaults
// ends later calls at the first check. Items saved since then get their label from savePassword
// and writeList.
void KeychainConnectionStore::labelExistingItems()
{
    if (m_defaults.boolForKey(kLabelledKey))
        return;
    const SavedList list = readList();
    // A keychain that could not be asked (not running, not unlocked) has
    // labelled nothing: a later launch tries again.
    if (!list.failure.isEmpty())
        return;
    // A missing or undecodable list names no items to relabel, yet the flag is still set below, so
    // neither case is tried again. A label the keychain refuses does not hold the flag back
    // either, since relabel swallows the error.
    if (list.state == SavedList::State::read) {
        for (const Entry& entry : list.entries) {
            if (entry.record)
                relabel(entry.record->idText(), itemLabel(*entry.record));
        }
        relabel(metadataKey, kListLabel);
    }
    m_defaults.set(kLabelledKey, true);
}
