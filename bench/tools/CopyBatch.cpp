// Runs one F5 batch between two pane models, as the application does after
// the confirmation: compare-batch.sh sets it beside cp -r.
//   quillmast-copy-batch SOURCE DESTINATION_FOLDER
// copies SOURCE (the cursor item of a pane on its parent folder) into
// DESTINATION_FOLDER (the other pane's folder), the confirmation answered by
// script and every progress report taken, and prints the nanoseconds from
// the command to the relisted target pane.
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/batch/TransferBatch.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Answers every question with its first button: Copy.
class FirstButton : public UserPrompter
{
public:
    // copyOnce requires this to be exactly 1 at the end, which shows that the confirmation was
    // part of the timed run.
    int asked = 0;
    QCoro::Task<AlertAnswer> ask(Alert) override
    {
        ++asked;
        co_return AlertAnswer::button(0);
    }
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest) override { co_return std::nullopt; }
};

// A progress window that takes every report, as the panel does.
class CountingProgress : public ProgressPresenter
{
public:
    // Kept here and not in the view, because the caller owns the view and may destroy it before
    // copyOnce reads the total. The views refer to this field, so this object must outlive them.
    qint64 reports = 0;
    std::unique_ptr<OperationProgressView> show(FileOperationType, int, std::optional<qint64>,
                                                QPointer<QObject>) override
    {
        return std::make_unique<View>(reports);
    }

private:
    class View : public OperationProgressView
    {
    public:
        explicit View(qint64& reports)
            : m_reports(reports)
        {
        }
        void updateProgress(const QString&, qint64, qint64, int, int) override { ++m_reports; }
        // Never cancels, so the batch runs to its end.
        bool isCancelled() const override { return false; }
        void dismiss() override { }

    private:
        qint64& m_reports;
    };
};

// Sets up two panes and the services a window would give them, runs one copy batch and prints its
// time. Locals are destroyed in reverse order, so whatever a later object points to must be
// declared above it.
int copyOnce(const QString& source, const QString& destination)
{
    // Holds the defaults and the log of this run and is deleted with them. It is declared first so
    // that it goes last, after the objects whose files lie in it.
    QTemporaryDir settings;
    UserDefaults defaults(settings.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    Clock& clock = Clock::system();
    const PaneServices paneServices{{&defaults, &center, &clock}};
    const auto disk = std::make_shared<LocalProvider>(QStringLiteral("/"));
    PaneManager left(disk, LocalPath::parent(source), PaneSide::left, paneServices);
    PaneManager right(disk, destination, PaneSide::right, paneServices);
    // Both listings must be in before the batch starts: the left one supplies the row to copy, and
    // reading the folders for the first time stays outside the timing.
    QCoro::waitFor(left.refresh());
    QCoro::waitFor(right.refresh());
    const QList<FileItem>& rows = left.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        // The paths are compared as text, so SOURCE has to be spelled as the listing spells it.
        // For /data/tree the left pane lists /data and the cursor goes to the row whose path is
        // /data/tree.
        if (rows.at(row).path() == source)
            left.setCursorIndex(row);
    }

    FirstButton prompter;
    CountingProgress progress;
    ActivityManager activities(clock);
    FolderSizeCache sizes(center, clock, activities);
    TransferQueue queue(defaults);
    FileOperationUndoManager undo(clock);
    DiagnosticLog log(settings.filePath(QStringLiteral("diagnostic.log")), &defaults, clock);
    TransferEngine engine(defaults, log);
    QObject owner;
    // Only borrows the objects above; they have to live until the batch has finished.
    const WindowContext services{.prompter = &prompter,
                                 .progress = &progress,
                                 .defaults = &defaults,
                                 .folderSizes = &sizes,
                                 .activities = &activities,
                                 .queue = &queue,
                                 .undo = &undo,
                                 .log = &log,
                                 .transfer = &engine};

    QElapsedTimer timer;
    // Started before the batch is built, so its construction counts as part of the command.
    timer.start();
    TransferBatch batch(FileOperationType::copy, left, right, services, &owner);
    // Blocks here while an event loop runs, so that the coroutine and the work it waits for can go
    // on.
    const BatchResult result = QCoro::waitFor(batch.run({}));
    // Taken before the checks, so that they add nothing to the figure.
    const qint64 elapsed = timer.nsecsElapsed();
    // A time is printed only for a run that did the whole job: one item created at the top level,
    // one question asked and at least one progress report. A batch that ended early would
    // otherwise pass for a very fast one.
    if (result.created.size() != 1 || prompter.asked != 1 || progress.reports == 0) {
        std::fprintf(stderr, "the batch did not copy %s\n", PathCodec::encode(source).constData());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(elapsed));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION_FOLDER\n", argv[0]);
        return 2;
    }
    // Has to exist before copyOnce, whose waits need an event loop.
    QCoreApplication app(argc, argv);
    const int code = copyOnce(PathCodec::decode(argv[1]), PathCodec::decode(argv[2]));
    // Comes after copyOnce has returned, when the panes, the engine and the batch are already
    // destroyed.
    settleIoPoolBeforeExit(code, std::chrono::seconds(30));
    return code;
}
