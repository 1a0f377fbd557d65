#pragma once

#include "TessalCore/runtime/Clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The progress of one batch, reported from any thread and shown on the GUI
// thread at most once per interval. A tree of small files finishes
// thousands of files a second, far more than a progress window can show,
// and every report that crossed to the GUI thread on its own would wake it
// once more: so each report is counted where it happens, and only one that
// comes an interval after the last one shown travels, carrying its own
// figures. The newest report is kept for flush(), which shows it at once
// (at the end, and before the batch stops to ask). Reports are shown in the
// order they were made; an older one arriving late is dropped.
class ProgressPublisher : public std::enable_shared_from_this<ProgressPublisher>
{
public:
    struct Report
    {
        QString currentFile;
        qint64 bytes = 0;
        qint64 files = 0;
    };
    using Show = std::function<void(const Report&)>;

    // 50 ms: a progress window redraws no faster than the eye reads it.
    static constexpr std::chrono::milliseconds interval{50};

    // show runs on the GUI thread only.
    static std::shared_ptr<ProgressPublisher> create(const Clock& clock, Show show);

    // Any thread.
    void report(Report report);
    // GUI thread: shows the newest report unless it was shown already.
    void flush();

private:
    struct Numbered
    {
        Report report;
        quint64 number = 0;
    };

    ProgressPublisher(const Clock& clock, Show show);
    void showOnGuiThread(const Numbered& numbered);

    const Clock& m_clock;
    const Show m_show;
    std::mutex m_mutex;
    std::optional<Numbered> m_newest;
    std::optional<Clock::TimePoint> m_lastSent;
    // GUI thread only.
    quint64 m_shownNumber = 0;
};
