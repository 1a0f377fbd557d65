/*
 * Finds placeholders among local sources and waits for their data to arrive. scan gathers the
 * paths on the calling thread; materialize takes such a list, sends the requests and the repeated
 * checks to the I/O pool and reports between checks. The list of missing paths only shrinks, as
 * each check asks just about those the last one still found missing.
 */
#include "Quillmast/model/transfer/PlaceholderDownload.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/transfer/PlaceholderDetector.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/Clock.h"

#include <filesystem>
#include <system_error>

PlaceholderDownload::PlaceholderDownload(PlaceholderDetector& detector, Clock& clock, Pause pause)
    : m_detector(detector)
    , m_clock(clock)
    , m_pause(pauseOrTimer(std::move(pause)))
{
}

QStringList PlaceholderDownload::scan(const QList<Source>& sources) const
{
    namespace fs = std::filesystem;
    QStringList found;
    if (!m_detector.mayFindAny())
        return found;
    for (const Source& source : sources) {
        if (!source.isDirectory) {
            if (m_detector.isPlaceholder(source.path))
                found << source.path;
            continue;
        }
        // Links are not followed; unreadable folders and entries that vanish
        // meanwhile are passed over.
        std::error_code error;
        fs::recursive_directory_iterator it(PathCodec::encode(source.path).toStdString(),
                                            fs::directory_options::skip_permission_denied, error);
        // An error on opening or stepping ends the walk of this source only; what was found before
        // it stays in the list.
        for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
            std::error_code entryError;
            // symlink_status judges the link and not its target, so a link to a file is skipped. A
            // failed query yields no regular file either.
            if (!fs::is_regular_file(it->symlink_status(entryError)))
                continue;
            const QString path = PathCodec::decode(QByteArrayView(it->path().native()));
            if (m_detector.isPlaceholder(path))
                found << path;
        }
    }
    return found;
}

QCoro::Task<> PlaceholderDownload::materialize(QStringList placeholders, IsCancelled isCancelled,
                                               OnStatus onStatus)
{
    auto request = onIoPool([this, placeholders] {
        for (const QString& path : placeholders)
            m_detector.requestDownload(path);
    });
    co_await request;

    QStringList remaining = placeholders;
    const int total = int(remaining.size());
    qsizetype lastCount = total;
    Clock::TimePoint lastChange = m_clock.now();
    // Cancelling is noticed here only, so it takes effect after the running pause and check.
    while (!remaining.isEmpty() && !isCancelled()) {
        // With 3 of 4 files missing the share is 0.25. An empty list never enters the loop, so
        // total is not zero here.
        onStatus(statusText(int(remaining.size()), total), double(total - remaining.size()) / total);
        auto pausing = m_pause(pollInterval);
        co_await pausing;
        auto poll = onIoPool([this, remaining] { return stillPlaceholders(remaining); });
        QStringList still = co_await poll;
        if (still.size() == lastCount) {
            // The limit runs from the last change in the count, not from the start: a file
            // arriving after 59 seconds grants the rest a fresh 60.
            if (m_clock.now() - lastChange > stallLimit)
                co_return;
        } else {
            lastChange = m_clock.now();
            lastCount = still.size();
        }
        remaining = std::move(still);
    }
}

QString PlaceholderDownload::statusText(int remaining, int total)
{
    return QStringLiteral("Downloading %1 of %2 files from iCloud…").arg(remaining).arg(total);
}

QStringList PlaceholderDownload::stillPlaceholders(const QStringList& paths) const
{
    QStringList still;
    for (const QString& path : paths) {
        if (m_detector.isPlaceholder(path))
            still << path;
    }
    return still;
}
