// Shows a pane's list in a window, as the main window shows one side, and
// times a navigation to a large folder up to the first frame on screen that
// shows the rows the list shows once the listing is complete; compare-pane-
// listing.sh sets it beside `ls -l DIR | head` of as many rows, under Xvfb.
//   quillmast-window-first-rows FOLDER
// prints "MS ROWS": the milliseconds from the navigation to that frame, and
// how many rows the window shows.
// The window first shows a small folder of its own, so that one-time costs
// (fonts, icons, the collator, the thread pool) fall outside the measure.
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/platform/MallocArenas.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Instant = std::chrono::steady_clock::time_point;

// The paths of the rows a frame showed, and when it was on screen.
struct Frame
{
    Instant shown;
    QStringList rows;
};

// Notes every frame of one window once Qt has painted and flushed it.
class FrameLog : public QApplication
{
public:
    using QApplication::QApplication;

    void watch(PaneViewController* view) { m_view = view; }
    const std::vector<Frame>& frames() const { return m_frames; }
    void clear() { m_frames.clear(); }

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool isFrame = m_view && receiver == m_view && event->type() == QEvent::UpdateRequest;
        const bool handled = QApplication::notify(receiver, event);
        if (isFrame)
            m_frames.push_back({std::chrono::steady_clock::now(), visibleRows(*m_view)});
        return handled;
    }

    static QStringList visibleRows(const PaneViewController& view)
    {
        const PaneViewController::RowRange range = view.visibleRowRange();
        const QList<FileItem>& items = view.tableModel()->items();
        QStringList paths;
        for (int row = range.first; row <= range.last && row < items.size(); ++row)
            paths.append(items.at(row).path());
        return paths;
    }

private:
    PaneViewController* m_view = nullptr;
    std::vector<Frame> m_frames;
};

class Window
{
public:
    Window()
        : m_defaults(m_settings.filePath(QStringLiteral("defaults.json")))
        , m_pane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_settings.path(), PaneSide::left,
                 PaneServices{{&m_defaults, &m_center, &Clock::system()}})
    {
        for (const char* name : {"a.txt", "b.png", "c.pdf", "d.cpp", "e10", "e9"})
            QFile(m_settings.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
        m_pane.setCurrentPath(m_settings.path());
        QCoro::waitFor(m_pane.refresh());
        m_view = std::make_unique<PaneViewController>(m_pane, services());
        m_view->resize(1000, 700);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            std::fprintf(stderr, "the window was never shown\n");
        m_view->setActive(true);
        QTest::qWait(100);
    }

    PaneManager& pane() { return m_pane; }
    PaneViewController& view() { return *m_view; }

private:
    PaneViewServices services()
    {
        PaneViewServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.columns = &m_columns;
        services.app.folderSizes = &m_folderSizes;
        services.themes = &m_themes;
        services.app.clock = &Clock::system();
        services.thumbnails = &m_thumbnails;
        return services;
    }

    QTemporaryDir m_settings;
    UserDefaults m_defaults;
    NotificationCenter m_center;
    ColumnConfiguration m_columns{m_defaults, m_center};
    ActivityManager m_activities{Clock::system()};
    FolderSizeCache m_folderSizes{m_center, Clock::system(), m_activities};
    ThemeManager m_themes;
    QTemporaryDir m_thumbnailRoot;
    ThumbnailCache m_thumbnails{m_thumbnailRoot.path()};
    PaneManager m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

// Milliseconds from start to the first frame that showed the final rows.
int timeFirstRows(FrameLog& log, Window& window, const QString& folder)
{
    log.watch(&window.view());
    log.clear();
    const auto start = std::chrono::steady_clock::now();
    QCoro::waitFor(window.pane().navigate(folder));
    if (window.pane().error()) {
        std::fprintf(stderr, "%s\n", window.pane().error()->what());
        return 1;
    }
    // The view follows the model in a coalesced pass: wait for the frame
    // that shows the complete listing.
    PaneViewController& view = window.view();
    const bool caughtUp = QTest::qWaitFor(
        [&] { return view.tableModel()->rowCount() == view.paneManager().filteredItems().size(); });
    view.update();
    const size_t seen = log.frames().size();
    if (!caughtUp || !QTest::qWaitFor([&] { return log.frames().size() > seen; })) {
        std::fprintf(stderr, "the window never showed the listing of %s\n", qPrintable(folder));
        return 1;
    }
    const QStringList final = FrameLog::visibleRows(view);
    for (const Frame& frame : log.frames()) {
        if (frame.rows == final) {
            const std::chrono::duration<double, std::milli> elapsed = frame.shown - start;
            std::printf("%.1f %lld\n", elapsed.count(), static_cast<long long>(final.size()));
            return 0;
        }
    }
    std::fprintf(stderr, "no frame showed the final rows\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // As the application starts.
    MallocArenas::limit();
    FrameLog app(argc, argv);
    int code = 0;
    {
        Window window;
        code = timeFirstRows(app, window, PathCodec::decode(argv[1]));
    }
    settleIoPoolBeforeExit(code, std::chrono::seconds(30));
    return code;
}
