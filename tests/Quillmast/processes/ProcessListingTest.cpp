/*
 * Checks the pure list functions behind a process table: filtering, sorting, CPU levels and text
 * output. The cases share one constant sample whose order, equal CPU values and mixed-case names
 * are chosen to expose unstable sorting or case-sensitive matching. Results are compared as pid
 * lists, so a failure shows the order directly.
 */
#include "Quillmast/model/processes/ProcessListing.h"

#include <gtest/gtest.h>

namespace {

using ProcessListing::CpuLevel;
using ProcessListing::SortKey;

ProcessItem process(pid_t pid, const char* name, double cpu, quint64 memory = 0, const char* user = "ann",
                    std::optional<QString> bundle = std::nullopt)
{
    ProcessItem item;
    item.pid = pid;
    item.name = QString::fromUtf8(name);
    item.cpuUsage = cpu;
    item.memoryUsage = memory;
    item.user = QString::fromUtf8(user);
    item.bundleIdentifier = std::move(bundle);
    // Gives a predictable thread count without another parameter: 812 % 7 is 0 and 1 % 7 is 1, the
    // values the details test expects.
    item.threadCount = pid % 7;
    return item;
}

QList<pid_t> pids(const QList<ProcessItem>& processes)
{
    QList<pid_t> result;
    for (const ProcessItem& item : processes)
        result.append(item.pid);
    return result;
}

// The order matters: 812 and 4121 tie on CPU, and 4121 and 90 tie on name when case is ignored, so
// the sort tests can see whether ties keep this order.
const QList<ProcessItem> kSample{
    process(812, "Editor", 12.5, 4096, "ann", QStringLiteral("org.example.Editor")),
    process(1, "init", 0, 1024, "root"),
    process(4121, "shell", 12.5, 2048, "bob"),
    process(90, "SHELL", 99, 8192, "ann"),
};

TEST(ProcessListing, FiltersByNameUserPidAndApplicationIgnoringCase)
{
    // The filter matches substrings: "12" is found inside both 812 and 4121, and "example" matches
    // through the bundle identifier alone. An empty filter keeps the whole list in order.
    const QList<QPair<QString, QList<pid_t>>> cases{
        {"", {812, 1, 4121, 90}},  {"shell", {4121, 90}}, {"SHELL", {4121, 90}},
        {"12", {812, 4121}},       {"ROOT", {1}},         {"example", {812}},
        {"nothing matches", {}},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(pids(ProcessListing::filtered(kSample, filter)), expected) << filter.toStdString();
}

TEST(ProcessListing, SortsStablyByEachColumn)
{
    struct Case
    {
        SortKey key;
        bool ascending;
        QList<pid_t> expected;
    };
    // Descending order must keep ties in input order too. Reversing an ascending result would give
    // 90, 4121, 812, 1 for CPU instead of 90, 812, 4121, 1.
    const QList<Case> cases{
        {SortKey::cpu, false, {90, 812, 4121, 1}},
        {SortKey::cpu, true, {1, 812, 4121, 90}},
        {SortKey::pid, true, {1, 90, 812, 4121}},
        {SortKey::memory, false, {90, 812, 4121, 1}},
        {SortKey::name, true, {812, 1, 4121, 90}},
        {SortKey::user, true, {812, 90, 4121, 1}},
        {SortKey::none, true, {812, 1, 4121, 90}},
    };
    for (const Case& c : cases) {
        QList<ProcessItem> sorted = kSample;
        ProcessListing::sort(sorted, c.key, c.ascending);
        EXPECT_EQ(pids(sorted), c.expected) << int(c.key) << c.ascending;
    }
}

TEST(ProcessListing, ColoursCpuAboveHalfAndAboveFourFifths)
{
    // Both bounds belong to the lower level, so 50.0 is still normal and 80.0 still warning.
    // Values over 100 are valid for a process on several processors.
    const QList<QPair<double, CpuLevel>> cases{{0, CpuLevel::normal},       {50.0, CpuLevel::normal},
                                               {50.01, CpuLevel::warning},  {80.0, CpuLevel::warning},
                                               {80.01, CpuLevel::critical}, {400, CpuLevel::critical}};
    for (const auto& [cpu, level] : cases)
        EXPECT_EQ(ProcessListing::cpuLevel(cpu), level) << cpu;
    EXPECT_EQ(ProcessListing::cpuText(12.345), "12.3%");
    EXPECT_EQ(ProcessListing::cpuText(0), "0.0%");
}

TEST(ProcessListing, StatusLineAndDetails)
{
    EXPECT_EQ(ProcessListing::statusLine(4, 4, false), "4 processes");
    EXPECT_EQ(ProcessListing::statusLine(1, 1, false), "1 processes");
    EXPECT_EQ(ProcessListing::statusLine(0, 4, true), "Showing 0 of 4 processes");
    EXPECT_EQ(ProcessListing::detailsText(kSample.at(0)),
              "PID: 812\nUser: ann\nCPU: 12.5%\nMemory: 4 KB\nThreads: 0\nBundle ID: org.example.Editor");
    // An item without a bundle identifier gets no Bundle ID line, rather than an empty one.
    EXPECT_EQ(ProcessListing::detailsText(kSample.at(1)), "PID: 1\nUser: root\nCPU: 0.0%\nMemory: 1 KB\nThreads: 1");
}

}  // namespace
