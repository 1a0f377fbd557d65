/*
 * Supplies the clocks, the notification counter and the ready-made panes that the pane tests build
 * on. The services given to a pane mostly point into the fixture's own members, so a pane must go
 * before its fixture does. makePane leaves the listing to the test, while paneWithRows puts the
 * rows in directly.
 */
#include "tests/Quillmast/pane/PaneFixture.h"

#include "tests/Quillmast/pane/FakeListingProvider.h"

#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

namespace test {

TickingClock::TickingClock(std::chrono::milliseconds step)
    : m_step(step)
{
}

Clock::TimePoint TickingClock::now() const
{
    // fetch_add returns the count before the increment: with a step of 100 ms the readings are 0,
    // 100, 200 ms. Being atomic, it gives two threads different readings.
    return TimePoint(m_step * m_ticks.fetch_add(1));
}

QDateTime TickingClock::wallNow() const
{
    return QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
}

// The callback holds its own share of the count, so it does not depend on the counter's address.
// m_count is declared before m_token and therefore exists when the lambda copies it.
NotificationCounter::NotificationCounter(NotificationCenter& center, const QString& name, const void* object)
    : m_token(center.addObserver(name, object, [count = m_count](const Notification&) { ++*count; }))
{
}

PaneFixture::PaneFixture()
    : m_defaults(m_dir(QStringLiteral("defaults.json")))
    , m_windowUndo(std::make_unique<FileOperationUndoManager>(m_clock))
{
}

PaneFixture::~PaneFixture()
{
    // The members are destroyed only after this body, so work still in the pool finds them alive.
    ioPool()->waitForDone();
}

PaneServices PaneFixture::services(Clock* clock)
{
    PaneServices services;
    services.app.defaults = &m_defaults;
    services.app.notifications = &m_center;
    services.app.clock = clock ? clock : &m_clock;
    services.registry = &m_registry;
    services.group = &m_group;
    services.connections = &m_connections;
    services.providerFactory = m_providerFactory;
    services.staleRowsDelay = m_staleRowsDelay;
    services.git = &GitStatusService::shared();
    services.perFolderSettings = &m_perFolderSettings;
    services.pause = m_pause;
    return services;
}

std::unique_ptr<PaneManager> PaneFixture::makePane(ProviderRef provider, const QString& path, PaneSide side,
                                                   Clock* clock)
{
    return std::make_unique<PaneManager>(std::move(provider), path, side, services(clock));
}

std::unique_ptr<PaneManager> PaneFixture::paneWithRows(const QList<FileItem>& rows, const QString& path)
{
    auto pane = makePane(std::make_shared<FakeListingProvider>(), path);
    pane->setItems(rows);
    // Fills filteredItems from the rows just set; the tests read the shown rows from there.
    pane->applySortAndFilter();
    return pane;
}

QStringList names(const QList<FileItem>& rows)
{
    QStringList result;
    // A group header comes out as "#" and its title, so a test can check headers and rows in one
    // list.
    for (const FileItem& row : rows)
        result.append(row.isGroupHeader() ? QStringLiteral("#") + row.groupTitle().value_or(QString())
                                          : row.name());
    return result;
}

int PaneFixture::rowOf(const PaneManager& pane, const QString& name)
{
    const QList<FileItem>& rows = pane.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].name() == name)
            return row;
    }
    return -1;
}

}  // namespace test
