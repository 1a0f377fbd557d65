#pragma once

#include <QLoggingCategory>
#include <QString>

#include <chrono>

// Performance intervals ("Listing", "Sort", ...) for profiling, logged at
// debug level under the category "quillmast.perf" (off by default; switch it
// on with QT_LOGGING_RULES="quillmast.perf.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcPerf)

// One named interval: it begins when made and ends when destroyed or ended.
// Each interval gets its own identifier, so overlapping intervals of the same
// name stay apart. Costs nothing but a clock read while the category is off.
class PerfInterval
{
public:
    explicit PerfInterval(const char* name, QString message = {});
    ~PerfInterval();
    PerfInterval(const PerfInterval&) = delete;
    PerfInterval& operator=(const PerfInterval&) = delete;

    void end();

private:
    const char* m_name;
    quint64 m_id;
    std::chrono::steady_clock::time_point m_start;
    bool m_ended = false;
};
