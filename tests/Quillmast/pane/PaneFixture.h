#pragma once

#include "tests/support/QtPrinters.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>

class ActivityManager;
class FileOperationUndoManager;
class MainWindow;
class ThemeManager;
struct MainWindowServices;

namespace test {

// A clock whose monotonic time moves on by one step each time it is read,
// so a listing's portions fall at the same entries however its threads
// interleave.
class TickingClock : public Clock
{
public:
    explicit TickingClock(std::chrono::milliseconds step);
    TimePoint now() const override;
    QDateTime wallNow() const override;

private:
    const std::chrono::milliseconds m_step;
    mutable std::atomic<qint64> m_ticks{0};
};

// Counts one notification name posted for one object.
class NotificationCounter
{
public:
    NotificationCounter(NotificationCenter& center, const QString& name, const void* object);
    int count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
    NotificationToken m_token;
};

// Private defaults, notifications and clock for the panes a test makes.
class PaneFixture : public ::testing::Test
{
protected:
    PaneFixture();
    // Background work of the panes (tag walks, sizes) reads this fixture's
    // clock and folders, so it ends before they go.
    ~PaneFixture() override;

    // A main window's services over this fixture's panes, defaults,
    // notifications and clock, with the shared columns and folder sizes.
    // Its undo history is this fixture's own, so what one test records is
    // never offered to the next.
    MainWindowServices windowServices(ThemeManager& themes, ActivityManager& activities);
    // Shows the window, makes it the active one and waits until both panes listed.
    static void showListed(MainWindow& window);

    // The row of the item with this name in the pane's shown rows; -1 when none.
    static int rowOf(const PaneManager& pane, const QString& name);

    PaneServices services(Clock* clock = nullptr);
    std::unique_ptr<PaneManager> makePane(ProviderRef provider, const QString& path = QStringLiteral("/data"),
                                          PaneSide side = PaneSide::left, Clock* clock = nullptr);
    // A pane over the given rows of /data, sorted and filtered, no provider listing.
    std::unique_ptr<PaneManager> paneWithRows(const QList<FileItem>& rows,
                                              const QString& path = QStringLiteral("/data"));

    TempDir m_dir;
    UserDefaults m_defaults;
    NotificationCenter m_center;
    ManualClock m_clock;
    ProviderRegistry m_registry{m_defaults};
    PaneGroup m_group;
    KeychainConnectionStore m_connections{Keychain::shared(), m_defaults, m_clock};
    // Builds the providers of saved connections when set.
    std::function<ProviderRef(const StoredCredential&)> m_providerFactory;
    std::chrono::milliseconds m_staleRowsDelay{150};
    PerFolderSettingsStore m_perFolderSettings{m_defaults};
    // The panes' waits; real timers when empty.
    Pause m_pause;
    // The undo history of the windows made from windowServices().
    std::unique_ptr<FileOperationUndoManager> m_windowUndo;
};

QStringList names(const QList<FileItem>& rows);

}  // namespace test
