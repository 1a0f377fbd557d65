/*
 * Works through the records that takeInterrupted() removes from the journal, so a later call does
 * not meet the same ones again. For each record, tell() has the leftover folder removed on the I/O
 * pool, then hands a failed item to the operation log and waits for the alert's answer before
 * going on to the next. The result of the removal decides whether the alert mentions the folder.
 */
#include "Quillmast/model/activity/InterruptedWorkReport.h"

#include "Quillmast/model/activity/ActivityItem.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/activity/WorkJournal.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/runtime/IoPool.h"

#include <QCoro/QCoroFuture>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace {

// Only what the journal names as the work's own private folder: a hidden
// folder, never a link, so a changed journal cannot point the removal at
// anything else.
bool isPrivateFolder(const QString& path)
{
    // lstat() describes a symbolic link itself, so S_ISDIR is false for a link to a folder. The
    // name is what follows the last slash: "/data/.part" gives ".part" and can pass, while
    // "/data/.part/" gives an empty name and is refused.
    struct stat info;
    const QString name = path.section(QLatin1Char('/'), -1);
    return path.startsWith(QLatin1Char('/')) && name.startsWith(QLatin1Char('.'))
        && ::lstat(PathCodec::encode(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The removed folder, or empty.
QString tidy(const WorkRecord& record)
{
    if (record.staging.isEmpty() || !isPrivateFolder(record.staging))
        return {};
    TreeRemover::removeQuietly(record.staging);
    return record.staging;
}

// The status must be an ended one, because the operation log ignores an item that is still active.
// The record holds no counts, so those keep the item's defaults.
ActivityItem logEntryFor(const WorkRecord& record)
{
    ActivityItem item;
    item.id = record.id;
    item.operation = record.operation;
    item.source = record.source;
    // The journal writes a missing destination as an empty string; leaving the field unset here
    // keeps "destination" out of the stored entry.
    if (!record.destination.isEmpty())
        item.destination = record.destination;
    item.status = ActivityStatus::failed;
    item.error = InterruptedWorkReport::interruptedText;
    item.startTime = record.started;
    return item;
}

}  // namespace

InterruptedWorkReport::InterruptedWorkReport(Services services)
    : m_services(std::move(services))
{
}

QCoro::Task<> InterruptedWorkReport::tell()
{
    const QList<WorkRecord> interrupted = m_services.journal->takeInterrupted();
    for (const WorkRecord& record : interrupted) {
        // The lambda takes its own copy of the record, and the removal runs on a pool thread while
        // this coroutine is suspended.
        const QString tidied = co_await QtConcurrent::run(ioPool(), [record] { return tidy(record); });
        if (m_services.history)
            m_services.history->record(logEntryFor(record));
        // The prompter is the window's: gone with it.
        if (m_services.prompter && m_services.window)
            co_await m_services.prompter->ask(alertFor(record, tidied, m_services.window));
    }
}

Alert InterruptedWorkReport::alertFor(const WorkRecord& record, const QString& tidied, QObject* window)
{
    const QString started = QLocale().toString(record.started.toLocalTime(), QLocale::ShortFormat);
    QString text = QStringLiteral("Quillmast stopped while “%1” of %2 into %3 ran (started %4). What it had "
                                  "finished is in place; an item it was working on is not there under its "
                                  "name. Run it again to finish it.")
                       .arg(record.operation, DisplayName::shown(record.source),
                            DisplayName::shown(record.destination), started);
    // Stays out when tidy() removed nothing, as its empty answer shows.
    if (!tidied.isEmpty())
        text += QStringLiteral(" Its unfinished files in %1 were removed.").arg(DisplayName::shown(tidied));
    return Alert::message(AlertStyle::warning, QStringLiteral("Work Was Interrupted"), text, window);
}
