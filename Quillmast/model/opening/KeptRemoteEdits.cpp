/*
 * Finds edited copies that another run left unsent and walks the user through them. The search
 * runs on the I/O pool and pairs each JSON record with the folder beside it, comparing the copy's
 * digest with the recorded one to tell whether anything is unsent. The offers then follow one by
 * one on the GUI thread, and the title of the chosen button decides what happens to the copy. An
 * upload first loads the saved connection and checks that it still names the same server, then
 * passes folder, record and a new provider to the remote-edit manager.
 */
#include "Quillmast/model/opening/KeptRemoteEdits.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/AppLog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/opening/ContentDigest.h"
#include "Quillmast/model/opening/OpeningServices.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <QDir>

#include <algorithm>

#include <unistd.h>

namespace {

// A path whose status cannot be read counts as no regular file, which makes find treat the copy as
// gone.
bool isRegularFile(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::itemStatus(path);
    return status && status->isRegularFile;
}

qint64 changeTime(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::itemStatus(path);
    // Nanoseconds become whole seconds, so 5'900'000'000 gives 5 and two copies saved within the
    // same second compare as equal. A copy without a status gets 0 and sorts first.
    return status ? status->modifiedNs / 1'000'000'000 : 0;
}

QString serverName(const RemoteEditRecord::Connection& connection)
{
    if (!connection.name.isEmpty())
        return connection.name;
    // User ann on host box gives ann@box. The two-argument form of arg fills both places in one
    // pass, so a percent sign in the user name is not taken for a placeholder.
    return QStringLiteral("%1@%2").arg(connection.user, connection.host);
}

// Whether credential still leads to the server the copy came from; a saved
// connection edited since to name another one must not receive it.
bool leadsTo(const StoredCredential& credential, const RemoteEditRecord::Connection& connection)
{
    // The connection's name and initial path are left out on purpose: a renamed connection still
    // matches, while a port changed from 22 to 2222 does not.
    return StoredCredential::toRaw(credential.type) == connection.kind && credential.host == connection.host
        && credential.port == connection.port && credential.username == connection.user;
}

}  // namespace

KeptRemoteEdits::KeptRemoteEdits(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The defaults are filled in once here, so the methods below can use both without asking
    // whether they are set.
    if (!m_services.makeProvider)
        m_services.makeProvider = &SavedConnectionProviders::makeProvider;
    if (m_services.run.isNull())
        m_services.run = RemoteEditRecord::currentRun();
}

RemoteEditRecord::Connection KeptRemoteEdits::connectionOf(const StoredCredential& credential)
{
    // The values are matched by position, so their order must follow the fields of
    // RemoteEditRecord::Connection.
    return {credential.id,
            StoredCredential::toRaw(credential.type),
            credential.name,
            credential.host,
            credential.port,
            credential.username,
            credential.initialPath.value_or(QString())};
}

QCoro::Task<> KeptRemoteEdits::offer()
{
    QPointer<KeptRemoteEdits> self(this);
    QList<Kept> kept;
    try {
        // Even making the folder is left to the I/O pool.
        auto finding = onIoPool([editFolder = m_services.editFolder, run = m_services.run] {
            return find(OpeningServices::remoteEditFolder(editFolder), run);
        });
        kept = co_await finding;
    } catch (const PlatformException& error) {
        // The list stays empty after this, so the loop below offers nothing and the user sees no
        // alert.
        qCWarning(lcApp, "Found no kept remote edits: %s", error.what());
    }
    for (const Kept& one : std::as_const(kept)) {
        // Checked on each turn, because the object can go away while the previous alert is open.
        if (!self)
            co_return;
        auto offering = offerOne(one);
        co_await offering;
    }
}

QCoro::Task<> KeptRemoteEdits::offerOne(Kept kept)
{
    QPointer<KeptRemoteEdits> self(this);
    Alert alert = offerAlert(kept);
    alert.parentWindow = m_services.window;
    // Read before the alert is moved into the prompter; afterwards it could no longer be asked for
    // its titles.
    const QStringList titles = alert.buttonTitles();
    auto asking = m_services.prompter->ask(std::move(alert));
    const AlertAnswer answer = co_await asking;
    if (!self)
        co_return;
    // Buttons are compared by title because their positions vary: the first is Upload with a saved
    // connection and Show Copy without one. A response outside the list yields an empty title,
    // matches no branch and leaves the copy where it is.
    const QString chosen = titles.value(answer.response - Alert::firstButtonResponse);
    if (chosen == uploadTitle) {
        auto uploading = upload(kept);
        co_await uploading;
    } else if (chosen == showTitle) {
        if (m_services.show)
            m_services.show(kept.copyPath());
    } else if (chosen == discardTitle) {
        auto removing = onIoPool([folder = kept.folder] { remove(folder); });
        co_await removing;
    }
}

QCoro::Task<> KeptRemoteEdits::upload(Kept kept)
{
    QPointer<KeptRemoteEdits> self(this);
    // The record must hold a connection here. That is so because offerAlert adds the Upload button
    // only when there is one.
    const RemoteEditRecord::Connection connection = *kept.record.connection;
    std::optional<StoredCredential> credential;
    QString reason;
    try {
        // The shared store only when there is something to load from it.
        KeychainConnectionStore* store
            = m_services.connections ? m_services.connections : &KeychainConnectionStore::shared();
        auto loading = onIoPool([store, id = connection.id] { return store->loadCredential(id); });
        credential = co_await loading;
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // A loading error keeps its own message. Only without one is a missing credential reported as
    // a connection that is gone, and only a loaded one is compared with the record.
    if (reason.isEmpty() && !credential)
        reason = QStringLiteral("The saved connection %1 is gone.")
                     .arg(DisplayName::quoted(serverName(connection)));
    else if (credential && !leadsTo(*credential, connection))
        reason = QStringLiteral("The saved connection %1 no longer leads to %2.")
                     .arg(DisplayName::quoted(credential->name), connection.host);
    if (!reason.isEmpty() || !m_services.manager) {
        auto telling = tell(notSentAlert(kept.record.name, reason, LocalPath::parent(kept.folder)));
        co_await telling;
        co_return;
    }
    // The credential surely holds a value here, since a missing one has set a reason and returned
    // above.
    auto resuming
        = m_services.manager->resume(kept.folder, kept.record, m_services.makeProvider(*credential));
    co_await resuming;
}

QCoro::Task<> KeptRemoteEdits::tell(Alert alert)
{
    alert.parentWindow = m_services.window;
    auto asking = m_services.prompter->ask(std::move(alert));
    co_await asking;
}

QList<KeptRemoteEdits::Kept> KeptRemoteEdits::find(const QString& folder, const QUuid& run)
{
    QList<Kept> found;
    const QStringList records
        = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : records) {
        const QString recordPath = folder + QLatin1Char('/') + entry;
        // The record's name is the folder's name plus the suffix: edits/AB12.json belongs to
        // edits/AB12.
        const QString copyFolder = recordPath.chopped(int(QStringLiteral(".json").size()));
        std::optional<RemoteEditRecord> record;
        try {
            record = RemoteEditRecord::fromJson(RegularFileReader::read(recordPath));
        } catch (const TessalError& error) {
            qCWarning(lcApp, "%s", qUtf8Printable(error.errorDescription()));
            // A record that cannot be read or parsed is skipped, not removed, so its copy stays on
            // the disk as well.
            continue;
        }
        if (!record) {
            qCWarning(lcApp, "Not a remote-edit record: %s", qUtf8Printable(recordPath));
            continue;
        }
        // This must come before the removal below, or the copy of a session still open in this run
        // would be deleted whenever it has no changes.
        if (record->run == run)
            continue;
        Kept kept{copyFolder, *record};
        // Three states: no value means the copy is gone, an empty value means it could not be
        // read, and anything else is the digest of its present content.
        std::optional<QByteArray> digest;
        if (isRegularFile(kept.copyPath())) {
            try {
                digest = ContentDigest::ofFile(kept.copyPath());
            } catch (const TessalError&) {
                // Unreadable now, perhaps not for good: offered all the same.
                digest = QByteArray();
            }
        }
        if (!digest || *digest == record->digest) {
            remove(copyFolder);
            continue;
        }
        found.append(kept);
    }
    // Ascending by change time, so the copy changed longest ago is offered first.
    std::sort(found.begin(), found.end(), [](const Kept& a, const Kept& b) {
        return changeTime(a.copyPath()) < changeTime(b.copyPath());
    });
    return found;
}

void KeptRemoteEdits::remove(const QString& folder)
{
    // The folder goes before the record. If the process ends in between, the next search meets a
    // record without a copy and clears it; the other way round a copy would remain that no record
    // leads to.
    PrivateCopy::removeFolder(folder);
    ::unlink(PathCodec::encode(RemoteEditRecord::pathFor(folder)).constData());
}

Alert KeptRemoteEdits::offerAlert(const Kept& kept)
{
    const RemoteEditRecord& record = kept.record;
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("%1 Hasn't Been Uploaded").arg(DisplayName::quoted(record.name));
    const QString where = DisplayName::quoted(LocalPath::parent(kept.folder));
    if (record.connection) {
        alert.informativeText
            = QStringLiteral(
                  "Quillmast quit before your changes to %1 on %2 reached the server. The edited copy "
                  "is kept in %3. Uploading it replaces the file on the server.")
                  .arg(DisplayName::quoted(record.remotePath),
                       DisplayName::quoted(serverName(*record.connection)), where);
        alert.addButton(uploadTitle);
    } else {
        alert.informativeText
            = QStringLiteral(
                  "Quillmast quit before your changes to %1 reached the server. The edited copy is kept "
                  "in %2. It came from no saved connection, so Quillmast cannot upload it by itself.")
                  .arg(DisplayName::quoted(record.remotePath), where);
    }
    alert.addButton(showTitle);
    alert.addButton(discardTitle);
    // The first button is Upload or, without a connection, Show Copy, so Discard is not the
    // default in either case.
    alert.defaultButton = 0;
    return alert;
}

Alert KeptRemoteEdits::notSentAlert(const QString& name, const QString& reason, const QString& folder)
{
    // The text can promise another offer because upload leaves both folder and record in place
    // when it shows this alert.
    return Alert::message(
        AlertStyle::warning, QStringLiteral("Couldn't Upload %1").arg(DisplayName::quoted(name)),
        reason
            + QStringLiteral("\n\nThe edited copy stays in %1; Quillmast offers it again at the next start.")
                  .arg(DisplayName::quoted(folder)));
}
