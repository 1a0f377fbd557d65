/*
 * Compares two folders and applies the chosen copies and deletions, driven by coroutines that
 * resume on the session. compare() fills m_allItems, from which applyFilter() derives
 * m_filteredItems; synchronize() takes the filtered rows that are not skipped, asks for
 * confirmation and hands them to runRows(), which applies them in turn and compares again after a
 * full run. The session may be destroyed while a coroutine is suspended, so each holds a QPointer
 * to it and tests that before touching members again. m_resultIsCurrent and m_syncFailed record
 * whether the rows still describe the folders, and canSynchronize() reads both.
 */
#include "Quillmast/model/foldersync/FolderSyncSession.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/transfer/CancellationBox.h"
#include "Quillmast/model/transfer/TransferPool.h"

#include <QUuid>

#include <algorithm>

namespace {

// Drops trailing slashes first, so "/a/b//" gives "b". The size test keeps "/" itself whole, and
// it then gives an empty name because nothing follows its slash. A text without a slash comes back
// unchanged, as lastIndexOf() is -1 and the cut starts at 0.
QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isShown(SyncStatus status, const FolderSyncSession::Filters& filters)
{
    // Newer on one side, conflicting and otherwise different rows share one switch, so a new
    // status needs a case here or its rows stay hidden.
    switch (status) {
    case SyncStatus::equal: return filters.showEqual;
    case SyncStatus::leftOnly: return filters.showLeftOnly;
    case SyncStatus::rightOnly: return filters.showRightOnly;
    case SyncStatus::leftNewer:
    case SyncStatus::rightNewer:
    case SyncStatus::conflict:
    case SyncStatus::different: return filters.showDifferent;
    }
    return false;
}

qsizetype differences(const std::vector<SyncItem>& rows)
{
    return std::count_if(rows.begin(), rows.end(),
                         [](const SyncItem& row) { return row.status != SyncStatus::equal; });
}

// The side a copy writes to, as a relative path there.
QString writtenPath(const SyncItem& row)
{
    return row.action == SyncAction::copyToRight ? row.rightRelativePath : row.leftRelativePath;
}

bool isCopy(SyncAction action)
{
    return action == SyncAction::copyToRight || action == SyncAction::copyToLeft;
}

// Whether the row copies a whole folder: the side it copies from has one,
// whatever the other side has.
bool copiesFolder(const SyncItem& row)
{
    // For a skip or a deletion this picks the right item, which has no meaning there; the isCopy()
    // test below rejects those rows before it is used.
    const std::optional<FileItem>& source
        = row.action == SyncAction::copyToRight ? row.leftItem : row.rightItem;
    return isCopy(row.action) && source && source->isDirectory();
}

}  // namespace

FolderSyncSession::FolderSyncSession(QString leftPath, QString rightPath, UserPrompter& prompter,
                                     QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_leftPath(std::move(leftPath))
    , m_rightPath(std::move(rightPath))
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

FolderSyncSession::~FolderSyncSession()
{
    // Cancels a running synchronisation without waiting for its row. The coroutine keeps its own
    // reference to the box and finds its QPointer null when it resumes.
    stop();
}

bool FolderSyncSession::canSynchronize() const
{
    // Differences are counted over all rows, not the filtered ones, so this can be true while the
    // filters hide each difference; synchronize() handles that case. After a failed or stopped run
    // it stays false until compare() clears m_syncFailed.
    return !m_busy && !m_synchronizing && m_resultIsCurrent && !m_syncFailed && differences(m_allItems) > 0;
}

void FolderSyncSession::setFilters(Filters filters)
{
    m_filters = filters;
    applyFilter();
    Q_EMIT changed();
}

void FolderSyncSession::setLeftPath(const QString& path)
{
    m_leftPath = path;
    // The old rows stay visible but describe another folder, so they must not be applied to the
    // new one.
    m_resultIsCurrent = false;
    Q_EMIT changed();
}

void FolderSyncSession::setRightPath(const QString& path)
{
    m_rightPath = path;
    m_resultIsCurrent = false;
    Q_EMIT changed();
}

void FolderSyncSession::swapPaths()
{
    std::swap(m_leftPath, m_rightPath);
    // The rows' statuses and actions still speak of the old left and right; applied now, they
    // would copy in the wrong direction.
    m_resultIsCurrent = false;
    Q_EMIT changed();
    if (!m_allItems.empty())
        compare();
}

void FolderSyncSession::applySynclet(const Synclet& synclet)
{
    m_leftPath = synclet.leftPath;
    m_rightPath = synclet.rightPath;
    // Cleared before setFilters(), which emits changed(): a slot asking canSynchronize() then must
    // not find the old rows accepted for the new paths.
    m_resultIsCurrent = false;
    setFilters({synclet.showEqual, synclet.showDifferent, synclet.showLeftOnly, synclet.showRightOnly});
    compare();
}

QString FolderSyncSession::defaultPresetName() const
{
    const QString left = lastPathComponent(m_leftPath);
    const QString right = lastPathComponent(m_rightPath);
    // A root folder has no last component, so a pair with "/" gets no default name.
    if (left.isEmpty() || right.isEmpty())
        return {};
    return left + QStringLiteral(" ⇄ ") + right;
}

Synclet FolderSyncSession::currentAsSynclet(const QString& name) const
{
    // Each call makes a new id, so saving the same folders twice gives two distinct ids. The
    // values are positional and must follow the member order of Synclet.
    return {QUuid::createUuid(),
            name,
            m_leftPath,
            m_rightPath,
            m_filters.showEqual,
            m_filters.showDifferent,
            m_filters.showLeftOnly,
            m_filters.showRightOnly};
}

void FolderSyncSession::applyFilter()
{
    m_filteredItems.clear();
    for (const SyncItem& row : m_allItems) {
        if (isShown(row.status, m_filters))
            m_filteredItems.push_back(row);
    }
}

void FolderSyncSession::setStatus(const QString& text)
{
    m_statusText = text;
    Q_EMIT changed();
}

QCoro::Task<> FolderSyncSession::compare()
{
    QPointer<FolderSyncSession> self(this);
    // Numbers this comparison. If a second call starts while the first is walking, the first holds
    // 1 and finds 2 on its return, so it leaves the rows and m_busy to the second.
    const int generation = ++m_generation;
    m_busy = true;
    setStatus(QStringLiteral("Comparing directories..."));
    // Copies for the worker thread, which must not read members that the GUI thread may change;
    // they also show afterwards whether the paths moved on.
    const QString left = m_leftPath;
    const QString right = m_rightPath;
    auto walking = onIoPool([left, right] { return FolderSyncEngine::compare(left, right); });
    std::vector<SyncItem> rows = co_await walking;
    if (!self || generation != m_generation)
        co_return;
    m_allItems = std::move(rows);
    applyFilter();
    // The flags are settled before setStatus() emits changed(), so slots that ask for button
    // states get the new answers.
    m_busy = false;
    // A path changed during the walk leaves the result shown but not applicable.
    m_resultIsCurrent = left == m_leftPath && right == m_rightPath;
    m_syncFailed = false;
    setStatus(QString::number(m_allItems.size()) + QStringLiteral(" items compared, ")
              + QString::number(differences(m_allItems)) + QStringLiteral(" differences found"));
    Q_EMIT compared();
}

QCoro::Task<> FolderSyncSession::synchronize()
{
    QPointer<FolderSyncSession> self(this);
    if (!canSynchronize())
        co_return;
    std::vector<SyncItem> rows;
    // Copies only rows the filters show: a hidden row is left alone even if its action is a copy
    // or a deletion.
    std::copy_if(m_filteredItems.begin(), m_filteredItems.end(), std::back_inserter(rows),
                 [](const SyncItem& row) { return row.action != SyncAction::skip; });
    // Also reached when the filters hide all rows with an action, since canSynchronize() looks at
    // the unfiltered list.
    if (rows.empty()) {
        auto telling = m_prompter.ask(Alert::message(
            AlertStyle::informational, QStringLiteral("Nothing to Synchronize"),
            QStringLiteral("All items are set to Skip. Change the action for items you want to sync."),
            m_window));
        co_await telling;
        co_return;
    }
    Alert confirm;
    confirm.style = AlertStyle::warning;
    confirm.title = QStringLiteral("Confirm Synchronization");
    confirm.informativeText = QString::number(rows.size())
        + QStringLiteral(" items will be synchronized. This cannot be undone.");
    // Must remain the first button added, as the answer is compared with firstButtonResponse.
    confirm.addButton(QStringLiteral("Synchronize"));
    confirm.addButton(QStringLiteral("Cancel"));
    confirm.defaultButton = 0;
    confirm.parentWindow = m_window;
    auto asking = m_prompter.ask(confirm);
    const AlertAnswer answer = co_await asking;
    // While the question was open the session may have gone, a path may have changed or a
    // comparison may have started, so the opening check is repeated.
    if (!self || answer.response != Alert::firstButtonResponse || !canSynchronize())
        co_return;
    auto running = runRows(std::move(rows));
    co_await running;
}

QCoro::Task<> FolderSyncSession::runRows(std::vector<SyncItem> rows)
{
    QPointer<FolderSyncSession> self(this);
    // Set before the first suspension, so that a second synchronize() is turned away by
    // canSynchronize().
    m_synchronizing = true;
    auto box = std::make_shared<CancellationBox>();
    m_box = box;
    setStatus(QStringLiteral("Synchronizing..."));
    // Fixed for the whole run: a path changed in between must not redirect the remaining rows.
    const QString left = m_leftPath;
    const QString right = m_rightPath;
    const FolderSyncEngine::Hooks hooks = m_hooks;
    std::optional<UserFacingError> failure;
    // Folders copied whole in this run: the rows of what they held are done with them.
    std::vector<std::pair<SyncAction, QString>> copiedFolders;
    const qsizetype total = qsizetype(rows.size());
    qsizetype done = 0;
    for (const SyncItem& row : rows) {
        if (box->isCancelled())
            break;
        // After folder "a" was copied to the right, "a/b.txt" with the same action needs no copy
        // of its own. The added slash keeps "ab/c" from matching, and a row below "a" with another
        // action is still applied. This works only when the folder's row comes before those of its
        // contents.
        const bool coveredByFolder
            = std::any_of(copiedFolders.begin(), copiedFolders.end(), [&row](const auto& folder) {
                  return folder.first == row.action
                      && writtenPath(row).startsWith(folder.second + QLatin1Char('/'));
              });
        if (!coveredByFolder) {
            try {
                auto applying = onTransferPool(
                    [row, left, right, hooks] { FolderSyncEngine::apply(row, left, right, hooks); });
                co_await applying;
            } catch (...) {
                // Only recorded here, because C++ does not allow co_await inside a catch handler
                // and the alert has to be awaited.
                failure = UserFacingError::ofCurrent();
            }
            if (!self)
                co_return;
            if (failure)
                break;
            // Reached only after a successful apply, so a folder whose copy failed does not cover
            // its contents.
            if (copiesFolder(row))
                copiedFolders.emplace_back(row.action, writtenPath(row));
        }
        // Covered rows count as well, so that the progress can reach the total.
        ++done;
        setStatus(QStringLiteral("Synchronizing... ") + QString::number(done) + QLatin1Char('/')
                  + QString::number(total));
    }
    // From here stop() finds no box and does nothing; the local reference still answers
    // isCancelled() below.
    m_box.reset();
    if (failure) {
        // Rows before the failed one stay done, so the user knows where to look again.
        const QString progress = QString::number(done) + QStringLiteral(" of ") + QString::number(total)
            + QStringLiteral(" rows were synchronized before it stopped.");
        auto telling = m_prompter.ask(
            Alert::message(AlertStyle::critical, QStringLiteral("Synchronization Failed"),
                           failure->description + QStringLiteral("\n\n") + progress, m_window));
        // m_synchronizing is still set while the alert is open, so no new run can start before it
        // is dismissed.
        co_await telling;
        if (!self)
            co_return;
        m_synchronizing = false;
        // Some rows may already be applied, so the list no longer matches the folders and a new
        // comparison is required first.
        m_syncFailed = true;
        // A cancel that arrives during the last row also ends here, although no row was left to
        // do.
        setStatus(QStringLiteral("Synchronization failed"));
    } else if (box->isCancelled()) {
        m_synchronizing = false;
        m_syncFailed = true;
        setStatus(QStringLiteral("Synchronization stopped"));
    } else {
        m_synchronizing = false;
        setStatus(QStringLiteral("Synchronization complete!"));
        // The rows predate the copies and must be read anew. synchronizeFinished() waits for this
        // comparison and is emitted even if a newer one made it drop its result.
        auto comparing = compare();
        co_await comparing;
        if (!self)
            co_return;
    }
    Q_EMIT synchronizeFinished();
}

void FolderSyncSession::stop()
{
    // No run means no box and no effect. runRows() looks at the flag before each row, so the row
    // in progress is not interrupted by that test.
    if (m_box)
        m_box->cancel();
}
