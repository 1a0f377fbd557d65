/*
 * Unpacks and packs archives with the tools of the server a pane shows, while the GUI thread only
 * asks, reports and relists. Extraction sorts the archives into tool groups and awaits one batch
 * call per group on the I/O pool; compression first asks for a format, then awaits a single call.
 * Both pass that call a cancellation token, which the activity's Cancel sets, and a progress
 * callback that posts back to the activity manager. They hold the provider by shared pointer while
 * they wait and test a QPointer to this object before touching members again.
 */
#include "Quillmast/model/items/ServerArchiveCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/ServerArchiveAbility.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/sftp/RemoteArchiveCreateFormat.h"
#include "TessalCore/sftp/RemoteExtractResult.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QElapsedTimer>
#include <QHash>

namespace {

using Formats = QList<RemoteArchiveCreateFormat>;

// Null when the provider's traits deny server-side archives, without asking for the ability at
// all. The pointer owns nothing, so the callers keep the provider's shared pointer beside it and
// hand that to the pool job too.
ServerArchiveAbility* serverOf(const PaneManager& pane)
{
    TessalProvider* provider = pane.provider().get();
    return ProviderTraits::of(provider).serverSideArchive ? ServerArchiveAbility::of(provider) : nullptr;
}

QString extensionOf(const QString& lowerName)
{
    const qsizetype dot = lowerName.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start opens a hidden name, not an extension: ".gz" gives an empty string,
    // while "a.tar.gz" gives "gz".
    return dot > 0 ? lowerName.mid(dot + 1) : QString();
}

// The groups in the order they run, each with the label of its tool.
struct ToolGroup
{
    RemoteArchiveFormat format;
    QString label;
    QList<FileItem> archives;
};

// Holds one group for each format that formatOf can return, so sorting drops no archive. A format
// added there needs a group here, or its archives would be passed over without a failure line.
QList<ToolGroup> emptyGroups()
{
    return {{RemoteArchiveFormat::gzip, QStringLiteral("gunzip"), {}},
            {RemoteArchiveFormat::bzip2, QStringLiteral("bunzip2"), {}},
            {RemoteArchiveFormat::tar, QStringLiteral("tar"), {}},
            {RemoteArchiveFormat::zip, QStringLiteral("unzip"), {}},
            {RemoteArchiveFormat::sevenZip, QStringLiteral("7z"), {}}};
}

}  // namespace

ServerArchiveCommands::ServerArchiveCommands(DualPaneController& panes, UserPrompter& prompter,
                                             UserDefaults& defaults, ActivityManager& activities,
                                             QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_defaults(defaults)
    , m_activities(activities)
    , m_window(std::move(window))
{
}

RemoteArchiveFormat ServerArchiveCommands::formatOf(const QString& name)
{
    const QString lower = name.toLower();
    const QString extension = extensionOf(lower);
    // "log.gz" is one compressed file, but "a.tar.gz" is a whole tree: it fails the second test
    // here, matches none of the later ones and ends at tar, as "a.tgz" does.
    if (extension == QLatin1String("gz") && !lower.endsWith(QLatin1String(".tar.gz")))
        return RemoteArchiveFormat::gzip;
    if (extension == QLatin1String("bz2") && !lower.endsWith(QLatin1String(".tar.bz2")))
        return RemoteArchiveFormat::bzip2;
    if (extension == QLatin1String("zip"))
        return RemoteArchiveFormat::zip;
    if (extension == QLatin1String("7z"))
        return RemoteArchiveFormat::sevenZip;
    // Names with an unknown extension or none land here too, since the function has no result for
    // a file that is not an archive.
    return RemoteArchiveFormat::tar;
}

QString ServerArchiveCommands::baseNameFor(const QList<FileItem>& items, const QString& folder)
{
    if (items.size() == 1) {
        const QString name = items.first().name();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the last extension goes: "site.tar.gz" becomes "site.tar", and ".profile" stays
        // whole because its dot is at index 0.
        return dot > 0 ? name.left(dot) : name;
    }
    QString last = LocalPath::lastComponent(folder);
    // The root has no usable last component; the fixed word keeps a slash out of the archive's
    // name.
    if (last.isEmpty() || last == QLatin1String("/"))
        last = QStringLiteral("Archive");
    return last + QStringLiteral(" Archive");
}

QString ServerArchiveCommands::statusText(qint64 bytes, qint64 seconds)
{
    // Hours appear only from 3600 seconds on: 3599 gives "59:59" and 3725 gives "1:02:05".
    const QString time = seconds < 3600
        ? QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60)
        : QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return QStringLiteral("Compressing on the server \u00b7 ") + formatByteCount(bytes)
        + QStringLiteral(" written \u00b7 ") + time;
}

// Runs the groups one after another, each awaited before the next starts. The pane is read only
// before the first wait, so it may change folder or close while the server works; the destination
// stays the folder it showed at the start.
QCoro::Task<QStringList> ServerArchiveCommands::extractOnServer(QList<FileItem> archives, PaneManager& pane)
{
    QPointer<ServerArchiveCommands> self(this);
    ServerArchiveAbility* server = serverOf(pane);
    if (!server)
        co_return QStringList{};
    const std::shared_ptr<TessalProvider> keep = pane.provider();
    const QString destination = pane.currentPath();
    QList<ToolGroup> groups = emptyGroups();
    for (const FileItem& item : std::as_const(archives)) {
        const RemoteArchiveFormat format = formatOf(item.name());
        for (ToolGroup& group : groups) {
            if (group.format == format)
                group.archives << item;
        }
    }

    QStringList failures;
    // One token for the whole command: a cancelled group starts no further one.
    const auto token = std::make_shared<TransferCancellationToken>();
    for (const ToolGroup& group : groups) {
        if (group.archives.isEmpty())
            continue;
        // Covers a cancel after which the running batch still returned normally instead of
        // throwing.
        if (token->isCancelled())
            break;
        QStringList paths;
        // Failures come back by path; this map turns the path into the name the user sees.
        QHash<QString, QString> names;
        for (const FileItem& archive : group.archives) {
            paths << archive.path();
            names.insert(archive.path(), archive.name());
        }
        const QUuid id = m_activities.startActivity(
            QStringLiteral("Extract (") + group.label + QStringLiteral(", remote)"),
            paths.size() == 1 ? paths.first() : QString::number(paths.size()) + QStringLiteral(" archives"),
            destination, paths.size(), 0);
        m_activities.registerCancelHandler(id, [token] { token->cancel(); });
        ActivityManager* activities = &m_activities;
        // Goes to the pool job, so it only posts. The QPointer is tested inside the posted call,
        // on the manager's thread, because a test on another thread could race with the object's
        // destruction. With the manager as context, Qt drops the call if the manager is gone.
        const auto report = [self, activities, id](const RemoteExtractProgress& progress) {
            QMetaObject::invokeMethod(
                activities,
                [self, activities, id, progress] {
                    if (self)
                        activities->updateProgress(id, LocalPath::lastComponent(progress.lastArchive),
                                                   progress.processed, 0);
                },
                Qt::QueuedConnection);
        };
        const RemoteArchiveFormat format = group.format;
        auto extracting = onIoPool([keep, server, paths, destination, format, token, report] {
            return server->extractArchivesRemoteBatch(paths, destination, format, 8, token, report);
        });
        try {
            // Trouble comes in two forms: a result that lists single failed archives, and an
            // exception that fails the whole group.
            const RemoteExtractResult result = co_await extracting;
            if (!self)
                co_return failures;
            for (const RemoteExtractResult::Failure& failure : result.failed)
                failures << names.value(failure.archive, LocalPath::lastComponent(failure.archive))
                        + QStringLiteral(": ") + failure.error;
            // One failed archive is enough to fail the activity: 2 failures among 5 paths end it
            // with "2 of 5 failed".
            if (result.failed.isEmpty())
                m_activities.completeActivity(id);
            else
                m_activities.failActivity(id,
                                          QString::number(result.failed.size()) + QStringLiteral(" of ")
                                              + QString::number(paths.size()) + QStringLiteral(" failed"));
        } catch (...) {
            if (!self)
                co_return failures;
            // The activity is cancelled only if nothing has ended it yet. The break leaves the
            // remaining groups unstarted, and the cancelled group adds no failure lines.
            if (token->isCancelled()) {
                if (m_activities.status(id) == ActivityStatus::running)
                    m_activities.cancelActivity(id);
                break;
            }
            // The exception names no single archive, so each one in the group gets the same
            // reason. The loop then goes on, as the next group uses a different tool.
            const QString reason = FileOperationErrorDialog::fullText(std::current_exception());
            for (const FileItem& archive : group.archives)
                failures << archive.name() + QStringLiteral(": ") + reason;
            m_activities.failActivity(id, reason);
        }
    }

    co_return failures;
}

// Static, so nothing guards the two references across the wait: the prompter and the defaults have
// to outlive the question.
QCoro::Task<std::optional<RemoteArchiveCreateFormat>>
ServerArchiveCommands::chooseFormat(UserPrompter& prompter, UserDefaults& defaults, QPointer<QObject> window)
{
    const Formats formats = RemoteArchiveCreateFormats::allCases();
    const QString tarGz = RemoteArchiveCreateFormats::rawValue(RemoteArchiveCreateFormat::tarGz);
    // With nothing stored, tar.gz is preselected. A stored value that names no format leaves this
    // empty, and the first entry is selected instead.
    const std::optional<RemoteArchiveCreateFormat> stored
        = RemoteArchiveCreateFormats::fromRawValue(defaults.string(formatKey).value_or(tarGz));
    AlertPopUp choices;
    for (const RemoteArchiveCreateFormat format : formats)
        choices.titles << RemoteArchiveCreateFormats::displayName(format);
    choices.selected = stored ? int(formats.indexOf(*stored)) : 0;
    Alert question;
    question.style = AlertStyle::informational;
    question.title = QStringLiteral("Compress on Server");
    question.informativeText = QStringLiteral("The archive is created on the server, next to the selection.");
    question.popUp = choices;
    question.addButton(QStringLiteral("Compress"));
    question.addButton(QStringLiteral("Cancel"));
    question.defaultButton = 0;
    question.parentWindow = window;
    auto asking = prompter.ask(question);
    const AlertAnswer answer = co_await asking;
    // The index is checked before at() uses it. Returning here leaves the stored format as it was,
    // so Cancel does not change the next preselection.
    if (answer.response != Alert::firstButtonResponse || answer.popUpIndex < 0
        || answer.popUpIndex >= formats.size())
        co_return std::nullopt;
    const RemoteArchiveCreateFormat format = formats.at(answer.popUpIndex);
    defaults.set(formatKey, RemoteArchiveCreateFormats::rawValue(format));
    co_return format;
}

QCoro::Task<> ServerArchiveCommands::compressOnServer(QList<FileItem> items, PaneManager& pane)
{
    QPointer<ServerArchiveCommands> self(this);
    // The pane or this object can go away while the question is open or the server packs, so both
    // are tested after each of those waits.
    QPointer<PaneManager> target(&pane);
    ServerArchiveAbility* server = serverOf(pane);
    if (!server || items.isEmpty())
        co_return;
    // Taken before the question: if the pane moves elsewhere meanwhile, the archive is still made
    // where the items were picked.
    const std::shared_ptr<TessalProvider> keep = pane.provider();
    const QString folder = pane.currentPath();
    const QString name = baseNameFor(items, folder);

    auto choosing = chooseFormat(m_prompter, m_defaults, m_window);
    const std::optional<RemoteArchiveCreateFormat> chosen = co_await choosing;
    if (!self || !target || !chosen)
        co_return;
    const RemoteArchiveCreateFormat format = *chosen;

    QStringList itemNames;
    // The server gets bare names along with the folder, so the items must lie directly in it.
    for (const FileItem& item : items)
        itemNames << item.name();
    const auto token = std::make_shared<TransferCancellationToken>();
    const QUuid id = m_activities.startActivity(
        QStringLiteral("Compress"),
        items.size() == 1 ? items.first().name() : QString::number(items.size()) + QStringLiteral(" items"),
        folder, items.size(), 0);
    m_activities.registerCancelHandler(id, [token] { token->cancel(); });
    m_activities.requestWindow();
    m_activities.updateCurrentFile(id, QStringLiteral("Compressing on the server\u2026"));
    ActivityManager* activities = &m_activities;
    // Shared because the callback is copied into the pool job and reads the clock there.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto report = [self, activities, id, started](qint64 bytes) {
        const QString text = statusText(bytes, started->elapsed() / 1000);
        QMetaObject::invokeMethod(
            activities,
            [self, activities, id, text] {
                // A queued report can arrive after the work has ended; the status test keeps it
                // from writing over a finished or cancelled activity.
                if (self && activities->status(id) == ActivityStatus::running)
                    activities->updateCurrentFile(id, text);
            },
            Qt::QueuedConnection);
    };
    auto packing = onIoPool([keep, server, folder, itemNames, name, format, token, report] {
        return server->createRemoteArchive(folder, itemNames, name, format, token, report);
    });
    // C++ allows no co_await inside a catch block, so the error is kept and handled below, where
    // the alert can be awaited.
    std::exception_ptr failure;
    try {
        co_await packing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !target)
        co_return;
    if (!failure) {
        m_activities.completeActivity(id);
    } else if (token->isCancelled()) {
        // A cancel also arrives as an exception; the token tells it from a real failure, and no
        // alert is shown.
        if (m_activities.status(id) == ActivityStatus::running)
            m_activities.cancelActivity(id);
    } else {
        const QString reason = FileOperationErrorDialog::fullText(failure);
        m_activities.failActivity(id, reason);
        auto telling = FileCommandRoutines::tell(
            m_prompter,
            Alert::message(AlertStyle::warning, QStringLiteral("Compression Failed"), reason, m_window));
        co_await telling;
        co_return;
    }
    // Reached after success and after a cancel; a failure has already returned without relisting.
    auto refreshing = pane.refresh();
    co_await refreshing;
}
