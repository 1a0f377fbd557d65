/*
 * Runs the removal of applications together with their associated files. The rows are found and
 * measured on the I/O pool, then held in the session, where check marks and total change until the
 * user confirms. A run works through a copy of the checked rows one at a time: Flatpak apps go
 * through flatpak, the rest to the Trash, with the privileged helper as a fallback. Each step
 * returns either a failure line or nothing, and the lines are shown in one alert at the end.
 * Finding must finish before a deletion can start.
 */
#include "Quillmast/model/appremover/AppDeleterSession.h"

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/appremover/AppBundles.h"
#include "Quillmast/model/appremover/AssociatedFileFinder.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/UserMessage.h"
#include "Quillmast/model/transfer/PermissionFailure.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/trash/Trash.h"

namespace {

QString failureLine(const AssociatedFile& row, const QString& reason)
{
    return row.displayPath() + QStringLiteral(": ") + reason;
}

QList<AssociatedFile> selectedRows(const QList<AssociatedFile>& files)
{
    QList<AssociatedFile> rows;
    for (const AssociatedFile& file : files) {
        if (file.isSelected)
            rows.append(file);
    }
    return rows;
}

// What flatpak said went wrong, on one line.
QString flatpakReason(const ProcessResult& result)
{
    // Errors come before normal output, and simplified() turns line breaks into spaces, so the
    // reason stays one line in the failures alert. With no output at all, exit code 1 reads
    // "flatpak uninstall ended with status 1".
    const QString said = QString::fromUtf8(result.standardError + result.standardOutput).simplified();
    if (!said.isEmpty())
        return said;
    return QStringLiteral("flatpak uninstall ended with status %1").arg(result.exitCode);
}

}  // namespace

AppDeleterSession::AppDeleterSession(QStringList appPaths, AppDeleterServices services, QObject* parent)
    : QObject(parent)
    , m_appPaths(std::move(appPaths))
    , m_services(std::move(services))
{
}

QString AppDeleterSession::heading() const
{
    if (m_appPaths.size() > 1)
        return QStringLiteral("Delete %1 Applications").arg(m_appPaths.size());
    const QString name = m_appPaths.isEmpty() ? QString() : LocalPath::lastComponent(m_appPaths.first());
    return name.isEmpty() ? QStringLiteral("Delete ") : QStringLiteral("Delete ") + name;
}

qint64 AppDeleterSession::totalSize() const
{
    qint64 total = 0;
    for (const AssociatedFile& file : m_associatedFiles) {
        if (file.isSelected)
            total += file.size;
    }
    return total;
}

QString AppDeleterSession::totalText() const
{
    return QStringLiteral("Total: ") + formatByteCountKBToGB(totalSize());
}

QCoro::Task<> AppDeleterSession::findAssociatedFiles()
{
    // The session can be destroyed while a coroutine is suspended. The guard is tested after the
    // await, before any member is touched.
    QPointer<AppDeleterSession> self(this);
    struct Found
    {
        QList<AssociatedFile> files;
        QHash<QString, QString> flatpakIds;
        QString icon;
    };
    // The work on the pool uses its own copy of the paths and returns everything in Found, so it
    // touches no member of the session.
    auto finding = onIoPool([paths = m_appPaths] {
        Found found{AssociatedFileFinder::findAssociatedFiles(paths), {}, {}};
        // value(0) gives an empty path for an empty list, where first() would need an element.
        // Only the first application supplies the icon.
        if (const std::optional<AppBundle> first = AppBundles::read(paths.value(0)))
            found.icon = first->icon;
        // The IDs are looked up here because flatpakIdOf reads the disk. Confirmation and removal
        // later need only the map.
        for (const AssociatedFile& file : found.files) {
            if (file.type != AssociatedFile::FileType::app)
                continue;
            if (const std::optional<QString> id = AppBundles::flatpakIdOf(file.path))
                found.flatpakIds.insert(file.path, *id);
        }
        return found;
    });
    Found found = co_await finding;
    if (!self)
        co_return;
    m_associatedFiles = std::move(found.files);
    m_flatpakIds = std::move(found.flatpakIds);
    m_iconName = found.icon;
    // Set before the signals, so whoever handles them already sees a loaded session.
    m_loaded = true;
    Q_EMIT filesChanged();
    Q_EMIT totalChanged();
}

void AppDeleterSession::setSelected(int row, bool selected)
{
    if (row < 0 || row >= m_associatedFiles.size())
        return;
    m_associatedFiles[row].isSelected = selected;
    // Only the total is announced. A view that redraws on filesChanged is not told about this
    // row's check mark.
    Q_EMIT totalChanged();
}

void AppDeleterSession::selectAllFiles()
{
    for (AssociatedFile& file : m_associatedFiles)
        file.isSelected = true;
    Q_EMIT filesChanged();
    Q_EMIT totalChanged();
}

void AppDeleterSession::deselectAllFiles()
{
    for (AssociatedFile& file : m_associatedFiles)
        file.isSelected = false;
    Q_EMIT filesChanged();
    Q_EMIT totalChanged();
}

QCoro::Task<AppDeleterSession::DeleteOutcome> AppDeleterSession::deleteClicked()
{
    // Before the rows are loaded an empty list would look like nothing checked and close the
    // window.
    if (!m_loaded)
        co_return DeleteOutcome::keptOpen;
    // A copy taken before asking: check marks changed while the question is open do not alter what
    // the user confirmed.
    const QList<AssociatedFile> rows = selectedRows(m_associatedFiles);
    if (rows.isEmpty())
        co_return DeleteOutcome::closedWithoutRun;
    QPointer<AppDeleterSession> self(this);
    auto asking = m_services.context->prompter->ask(confirmationAlert(rows, m_flatpakIds, m_services.window));
    const AlertAnswer answer = co_await asking;
    // Every answer but the first button, "Move to Trash", leaves the rows alone and the window
    // open.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return DeleteOutcome::keptOpen;
    auto deleting = performDeletion(rows);
    co_await deleting;
    // Also returned when some rows failed; performDeletion has already shown them.
    co_return DeleteOutcome::ran;
}

QCoro::Task<> AppDeleterSession::performDeletion(QList<AssociatedFile> rows)
{
    QPointer<AppDeleterSession> self(this);
    QStringList failures;
    // Each row is awaited before the next begins, so the questions about administrator rights come
    // one after another. A failure does not stop the rows that follow.
    for (const AssociatedFile& row : rows) {
        auto removing = remove(row);
        const std::optional<QString> failure = co_await removing;
        if (!self)
            co_return;
        // No failure does not prove that the row is gone: a row the user skipped, or whose
        // password prompt was cancelled, returns nothing too and stays out of the alert.
        if (failure)
            failures.append(*failure);
    }
    if (failures.isEmpty())
        co_return;
    auto telling = m_services.context->prompter->ask(failuresAlert(failures, m_services.window));
    co_await telling;
}

QCoro::Task<std::optional<QString>> AppDeleterSession::remove(AssociatedFile row)
{
    // Both tests are needed for the flatpak route: the row is an application, and its path was
    // recognised while the rows were being found.
    if (row.type == AssociatedFile::FileType::app && m_flatpakIds.contains(row.path)) {
        // Moving its files away would leave flatpak believing it installed.
        auto uninstalling = uninstallFlatpak(row, m_flatpakIds.value(row.path));
        co_return co_await uninstalling;
    }
    auto trashing = moveToTrash(row);
    co_return co_await trashing;
}

QCoro::Task<std::optional<QString>> AppDeleterSession::moveToTrash(AssociatedFile row)
{
    std::exception_ptr error;
    try {
        auto trashing = onIoPool([path = row.path] { Trash::moveToTrash(path); });
        co_await trashing;
        co_return std::nullopt;
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is kept and the question
        // to the user is asked after it.
        error = std::current_exception();
    }
    // The helper is offered only for a permission error and only while it can be used. In every
    // other case the original error becomes the failure line.
    if (!PermissionFailure::isPermissionError(error) || !canUseAdmin())
        co_return failureLine(row, userMessage(error));
    QPointer<AppDeleterSession> self(this);
    auto asking = m_services.context->prompter->ask(adminRetryAlert(row, m_services.window));
    const AlertAnswer answer = co_await asking;
    // "Skip" is the user's own decision and so is not reported as a failure.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return std::nullopt;
    auto removing = removeWithAdmin(row);
    co_return co_await removing;
}

QCoro::Task<std::optional<QString>> AppDeleterSession::removeWithAdmin(AssociatedFile row)
{
    try {
        auto removing = m_services.context->admin->removeItem(row.path);
        co_await removing;
    } catch (const AdminError& error) {
        // Cancelling the helper's request counts as skipping the row; other helper errors are
        // reported.
        if (error.kind() == AdminError::Kind::userCancelled)
            co_return std::nullopt;
        co_return failureLine(row, error.errorDescription());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppDeleterSession::uninstallFlatpak(AssociatedFile row, QString id)
{
    ProcessRequest request;
    request.program = m_services.flatpakProgram;
    // --user matches the installation in which flatpakIdOf found the app, --noninteractive keeps
    // flatpak from asking questions, and "--" ends the options, so the ID cannot be read as one.
    request.arguments = {QStringLiteral("uninstall"), QStringLiteral("--user"),
                         QStringLiteral("--noninteractive"), QStringLiteral("--"), id};
    try {
        auto running = onIoPool([request] { return ProcessRunner::run(request); });
        const ProcessResult result = co_await running;
        // There are two ways to fail: flatpak ran and reported an error, which is quoted from its
        // output, or the run itself threw, which the handler below words with userMessage.
        if (result.succeeded())
            co_return std::nullopt;
        co_return failureLine(row, flatpakReason(result));
    } catch (...) {
        co_return failureLine(row, userMessage(std::current_exception()));
    }
}

bool AppDeleterSession::canUseAdmin() const
{
    // One provider for the whole local disk, created on the first call and shared by all sessions.
    static const LocalProvider localDisk(QStringLiteral("/"));
    return PermissionFailure::canUseAdmin(m_services.context->admin, localDisk);
}

Alert AppDeleterSession::confirmationAlert(const QList<AssociatedFile>& rows,
                                           const QHash<QString, QString>& flatpakIds, QObject* window)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Move to Trash?");
    alert.informativeText
        = QStringLiteral("Are you sure you want to move %1 item(s) to the Trash?").arg(rows.size());
    for (const AssociatedFile& row : rows) {
        // Each Flatpak row adds a sentence of its own, because it does not pass through the Trash.
        // The count above includes these rows: two files and one Flatpak app read "3 item(s)".
        if (row.type == AssociatedFile::FileType::app && flatpakIds.contains(row.path))
            alert.informativeText += QStringLiteral(" The Flatpak app ") + flatpakIds.value(row.path)
                + QStringLiteral(" is uninstalled with flatpak and cannot be put back from the Trash.");
    }
    // Must stay the first button added, since deleteClicked takes firstButtonResponse as consent.
    alert.addButton(QStringLiteral("Move to Trash"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = window;
    return alert;
}

Alert AppDeleterSession::adminRetryAlert(const AssociatedFile& row, QObject* window)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Permission Denied");
    alert.informativeText = QStringLiteral("You don't have permission to delete \"") + row.displayPath()
        + QStringLiteral("\".\n\nWould you like to retry with administrator privileges? You will be prompted "
                         "for your password.\n\nNote: files removed this way are deleted permanently and "
                         "cannot be recovered from the Trash.");
    // Must stay the first button, since moveToTrash calls the helper only on firstButtonResponse.
    alert.addButton(QStringLiteral("Use Admin"));
    alert.addButton(QStringLiteral("Skip"));
    alert.defaultButton = 0;
    alert.parentWindow = window;
    return alert;
}

Alert AppDeleterSession::failuresAlert(const QStringList& lines, QObject* window)
{
    // One row per line, which relies on each failure line having no line break of its own.
    return Alert::message(AlertStyle::warning, QStringLiteral("Some files could not be deleted"),
                          lines.join(QLatin1Char('\n')), window);
}
