/*
 * Keeps the latest timing of five pane steps in one process-wide Records object and turns them
 * into the overlay's text. A start value from now() goes to elapsedMs(), whose milliseconds fit
 * the record functions. Those overwrite the shared slots, and the getters and summary() read them
 * without a lock, so all calls have to stay on one thread.
 */
#include "Quillmast/model/feedback/PerfStats.h"

#include <chrono>

namespace {

// An empty slot means the step was never recorded, which the text shows apart from a step that
// took 0.0 ms.
struct Records
{
    std::optional<PerfStats::Listing> listing;
    std::optional<PerfStats::Sort> sort;
    std::optional<double> filterMs;
    std::optional<double> reloadMs;
    std::optional<double> rowRefreshMs;
};

Records& records()
{
    static Records shared;
    return shared;
}

const QString kMissing = QStringLiteral("—");

QString milliseconds(double ms)
{
    return QString::number(ms, 'f', 1);
}

QString timeText(const std::optional<double>& ms)
{
    return ms ? milliseconds(*ms) : kMissing;
}

}  // namespace

double PerfStats::now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// since must come from now(): the steady clock counts from an arbitrary point, so only differences
// mean anything. From 2.0 to 2.0125 gives 12.5.
double PerfStats::elapsedMs(double since)
{
    return (now() - since) * 1000.0;
}

void PerfStats::recordListing(double ms, qint64 items)
{
    records().listing = Listing{ms, items};
}
void PerfStats::recordSort(double ms, qint64 items, bool background)
{
    records().sort = Sort{ms, items, background};
}
void PerfStats::recordFilter(double ms)
{
    records().filterMs = ms;
}
void PerfStats::recordReload(double ms)
{
    records().reloadMs = ms;
}
void PerfStats::recordRowRefresh(double ms)
{
    records().rowRefreshMs = ms;
}

std::optional<PerfStats::Listing> PerfStats::listing()
{
    return records().listing;
}
std::optional<PerfStats::Sort> PerfStats::sort()
{
    return records().sort;
}
std::optional<double> PerfStats::filterMs()
{
    return records().filterMs;
}
std::optional<double> PerfStats::reloadMs()
{
    return records().reloadMs;
}
std::optional<double> PerfStats::rowRefreshMs()
{
    return records().rowRefreshMs;
}

QString PerfStats::summary()
{
    const Records& r = records();
    const QString listingText = r.listing
        ? milliseconds(r.listing->ms) + QLatin1Char('/') + QString::number(r.listing->items)
        : kMissing;
    QString sortText = kMissing;
    // 3.24 ms over 1200 items in the background reads "3.2/1200 bg".
    if (r.sort) {
        sortText = milliseconds(r.sort->ms) + QLatin1Char('/') + QString::number(r.sort->items);
        if (r.sort->background)
            sortText += QLatin1String(" bg");
    }
    return QStringLiteral("LIST ") + listingText + QStringLiteral("  SORT ") + sortText
        + QStringLiteral("  FILTER ") + timeText(r.filterMs) + QLatin1Char('\n') + QStringLiteral("REDRAW ")
        + timeText(r.reloadMs) + QStringLiteral("  ROWS ") + timeText(r.rowRefreshMs)
        + QStringLiteral("   (ms/items)");
}
