/*
 * Drives the file operation panel through its life: start, progress, stall, pause, cancel and
 * deletion. Time comes from a ManualClock, so elapsed times, rates and stalls follow from the
 * advances made here and not from real waiting. The throttle and the cancellation token are shared
 * with the transfer, and the tests check that the panel's controls change those very objects.
 * Later tests cover placement over a window and the presenter's view, through which the model sees
 * a panel.
 */
#include "Quillmast/ui/feedback/FileOperationProgressPanel.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/ui/feedback/PanelProgressPresenter.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

class ProgressPanelTest : public ::testing::Test
{
protected:
    // Owned by the test unless shown over a window, which then owns it.
    FileOperationProgressPanel* panel(FileOperationType operation = FileOperationType::copy,
                                      std::optional<qint64> cap = std::nullopt)
    {
        return new FileOperationProgressPanel(operation, 3, cap,
                                              AppContext{&m_defaults, nullptr, &m_clock, &m_activities});
    }

    test::TempDir m_dir;
    // The order of these members matters: the defaults need the directory, and the activity
    // manager needs the clock.
    UserDefaults m_defaults{m_dir("defaults.json")};
    ManualClock m_clock;
    ActivityManager m_activities{m_clock};
};

TEST_F(ProgressPanelTest, aDeleteHasNoThrottleRowAndIsLower)
{
    std::unique_ptr<FileOperationProgressPanel> deleting(panel(FileOperationType::delete_));
    std::unique_ptr<FileOperationProgressPanel> copying(panel(FileOperationType::copy));
    // The qualified call picks QWidget's plain show() rather than the panel's own show(window),
    // which would place it over a window and hand that window the ownership. Without showing the
    // panel, isVisible() would be false for its children.
    deleting->QWidget::show();
    copying->QWidget::show();
    // Without the throttle row the panel is 30 pixels lower, 140 instead of 170.
    EXPECT_EQ(deleting->size(), QSize(480, 140));
    EXPECT_FALSE(deleting->throttlePopup()->isVisible());
    EXPECT_EQ(copying->size(), QSize(480, 170));
    EXPECT_TRUE(copying->throttlePopup()->isVisible());
    EXPECT_EQ(copying->windowTitle(), QStringLiteral("Copying Files"));
    EXPECT_EQ(copying->titleLabel()->text(), QStringLiteral("Copying 3 items..."));
    // Before the first report there is nothing to measure, so the busy bar stands in for the
    // progress bar. Pause stays hidden until the panel has an activity ID.
    EXPECT_TRUE(copying->busyBar()->isVisible());
    EXPECT_FALSE(copying->progressBar()->isVisible());
    EXPECT_FALSE(copying->pauseButton()->isVisible());
}

TEST_F(ProgressPanelTest, reportsReachTheLabelsAndTheBar)
{
    std::unique_ptr<FileOperationProgressPanel> shown(panel());
    shown->QWidget::show();
    // Replaces the count of 3 given at construction, and the title then names items and files.
    shown->setItemCount(2, 57, FileOperationType::copy);
    m_clock.advance(1s);
    shown->updateProgress(QStringLiteral("/data/a.bin"), 1'000'000, 4'000'000, 10, 57);
    m_clock.advance(1s);
    shown->updateProgress(QStringLiteral("/data/b.bin"), 3'000'000, 4'000'000, 20, 57);
    EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Copying 2 items (57 files)\u2026"));
    EXPECT_EQ(shown->currentFileLabel()->text(), QStringLiteral("/data/b.bin"));
    // The bytes go from 1 MB to 3 MB in the second between the reports, hence 2 MB/s; an average
    // since the start would be 1.5. The bar shows 3 of 4 MB as 75. MB here means 1,000,000 bytes.
    EXPECT_EQ(shown->statusLabel()->text(),
              QStringLiteral("20/57 files | 3 MB / 4 MB | elapsed 0:02 | 2 MB/s"));
    EXPECT_TRUE(shown->progressBar()->isVisible());
    EXPECT_EQ(shown->progressBar()->value(), 75);
    // A retry takes over the current file's label instead of having one of its own.
    shown->setRetryStatus(QStringLiteral("Retrying b.bin (1 of 3)\u2026"));
    EXPECT_EQ(shown->currentFileLabel()->text(), QStringLiteral("Retrying b.bin (1 of 3)\u2026"));
}

TEST_F(ProgressPanelTest, aStallOnTheClockBringsBackTheBusyBarBeforeTheBarMoved)
{
    std::unique_ptr<FileOperationProgressPanel> shown(panel());
    shown->QWidget::show();
    // Reports no bytes done, so the bar hasn't moved; the preflight fraction that follows is what
    // brings up the progress bar.
    shown->updateProgress(QStringLiteral("a"), 0, 100, 0, 1);
    shown->setPreflightStatus(QStringLiteral("Measuring\u2026"), 0.3);
    EXPECT_TRUE(shown->progressBar()->isVisible());
    m_clock.advance(2s);
    // Called by hand because the clock is manual: two seconds without a report count as a stall
    // once the panel looks at the clock.
    shown->tick();
    EXPECT_TRUE(shown->busyBar()->isVisible());
    EXPECT_FALSE(shown->progressBar()->isVisible());
}

// The cap passed to the panel, the limit stored in the settings, and the throttle rate and popup
// entry that should result. Empty means not passed or not stored.
struct CapCase
{
    const char* name;
    std::optional<qint64> given;
    std::optional<qint64> stored;
    qint64 cap;
    int shownIndex;
};

class ProgressPanelCapTest : public ProgressPanelTest, public ::testing::WithParamInterface<CapCase>
{
};

TEST_P(ProgressPanelCapTest, theCapStartsAsGivenOrAsTheLocalLimit)
{
    // Stored before the panel is built, since its starting cap is what the test checks.
    if (GetParam().stored)
        m_defaults.set(TransferSettings::localLimitKey, *GetParam().stored);
    std::unique_ptr<FileOperationProgressPanel> shown(panel(FileOperationType::copy, GetParam().given));
    EXPECT_EQ(shown->throttle()->bytesPerSecond(), GetParam().cap);
    EXPECT_EQ(shown->throttlePopup()->currentIndex(), GetParam().shownIndex);
}

// A given cap wins over the stored one: 10485760 against 1048576 selects entry 3. Without a given
// cap the stored 5242880 applies, and with neither the rate is 0, no limit, at entry 0. Three
// times 1048576 matches no fixed entry and lands at index 7, behind the fixed ones.
INSTANTIATE_TEST_SUITE_P(Caps, ProgressPanelCapTest,
                         ::testing::Values(CapCase{"given", 10485760, 1048576, 10485760, 3},
                                           CapCase{"matchingNoOption", 3 * 1048576, std::nullopt, 3 * 1048576,
                                                   7},
                                           CapCase{"fromSettings", std::nullopt, 5242880, 5242880, 2},
                                           CapCase{"none", std::nullopt, std::nullopt, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressPanelTest, choosingACapChangesTheRunningTransfersThrottle)
{
    std::unique_ptr<FileOperationProgressPanel> shown(panel());
    // Taken before a choice is made, so the checks prove that the throttle a running transfer
    // holds is changed and not swapped for a new one.
    const std::shared_ptr<TransferThrottle> transfers = shown->throttle();
    shown->QWidget::show();
    // Emits the signal a user's pick would send; setCurrentIndex() wouldn't emit activated. Entry
    // 6 is 250 times 1048576, which is 262144000.
    shown->throttlePopup()->activated(6);
    EXPECT_EQ(transfers->bytesPerSecond(), 262144000);
    shown->throttlePopup()->activated(0);
    EXPECT_EQ(transfers->bytesPerSecond(), 0);
}

// A cap off the list is added and selected, and chosen again after another
// cap it comes back.
TEST_F(ProgressPanelTest, aCapOffTheListIsAddedAndSelected)
{
    std::unique_ptr<FileOperationProgressPanel> shown(panel(FileOperationType::copy, 2000000));
    QComboBox* popup = shown->throttlePopup();
    // Seven fixed entries, 0 to 6, and the added one at 7.
    ASSERT_EQ(popup->count(), 8);
    EXPECT_EQ(popup->currentIndex(), 7);
    EXPECT_EQ(popup->currentText(), QStringLiteral("2 MB/s"));
    const std::shared_ptr<TransferThrottle> transfers = shown->throttle();
    popup->activated(0);
    EXPECT_EQ(transfers->bytesPerSecond(), 0);
    popup->activated(7);
    EXPECT_EQ(transfers->bytesPerSecond(), 2000000);
}

// The owner's side as a copy wires it: the registry's handlers reach the
// transfer's token and the panel's look.
TEST_F(ProgressPanelTest, pauseAndCancelReachTheTransfersToken)
{
    // The panel deletes itself after a cancel, so a QPointer, which turns null then, takes the
    // place of an owning pointer.
    QPointer<FileOperationProgressPanel> shown = panel();
    auto token = std::make_shared<TransferCancellationToken>();
    const QUuid id = m_activities.startActivity(QStringLiteral("Copy"), QStringLiteral("/a"),
                                                QStringLiteral("/b"), 3, 300);
    m_activities.registerPauseHandler(
        id,
        [token, shown] {
            token->pause();
            shown->setPaused(true);
        },
        [token, shown] {
            token->resume();
            shown->setPaused(false);
        });
    m_activities.registerCancelHandler(id, [token] { token->cancel(); });
    int cancels = 0;
    // The cancel makes a round trip: the button calls this, the registry runs its cancel handler,
    // and that cancels the token. The counter shows that the registry's cancel doesn't call back
    // in here a second time.
    shown->setOnCancel([this, id, &cancels] {
        ++cancels;
        m_activities.cancelActivity(id);
    });
    shown->QWidget::show();
    // Without an activity ID there is nothing to pause, so the click must leave the button hidden;
    // setActivityID() then reveals it.
    shown->pauseButton()->click();
    EXPECT_TRUE(shown->pauseButton()->isHidden());
    shown->setActivityID(id);
    ASSERT_TRUE(shown->pauseButton()->isVisible());

    shown->pauseButton()->click();
    EXPECT_TRUE(token->isPaused());
    EXPECT_EQ(shown->pauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_TRUE(shown->titleLabel()->text().startsWith(QStringLiteral("Paused \u2014 ")));
    shown->pauseButton()->click();
    EXPECT_FALSE(token->isPaused());
    EXPECT_EQ(token->resumeCount(), 1);
    EXPECT_EQ(shown->pauseButton()->text(), QStringLiteral("Pause"));

    shown->cancelButton()->click();
    EXPECT_TRUE(token->isCancelled());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(shown->cancelled());
    // The panel disappears at once, but its deletion waits for the event loop, which qWaitFor
    // keeps running until the pointer is null.
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.isNull(); }));
}

// Unlike the cancel button, markCancelled() neither calls the owner back nor closes the panel. The
// panel therefore doesn't delete itself, and a unique_ptr can own it.
TEST_F(ProgressPanelTest, markCancelledOnlySetsTheFlag)
{
    std::unique_ptr<FileOperationProgressPanel> shown(panel());
    bool called = false;
    shown->setOnCancel([&called] { called = true; });
    shown->QWidget::show();
    shown->markCancelled();
    EXPECT_TRUE(shown->cancelled());
    EXPECT_FALSE(called);
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(ProgressPanelTest, fivePanelsCascadeOverOneWindowInsideTheScreen)
{
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    window.show();
    QList<QPoint> origins;
    for (int i = 0; i < 5; ++i) {
        FileOperationProgressPanel* shown = panel();
        // The window becomes the owner and deletes the panels when it goes. They stay open
        // meanwhile, so later ones have to step aside for those before.
        shown->show(&window);
        origins.append(shown->pos());
    }
    const QRect area = window.screen()->availableGeometry();
    for (int i = 0; i < origins.size(); ++i) {
        SCOPED_TRACE(i);
        // Each further panel sits 24 pixels right of and below the one before.
        if (i > 0)
            EXPECT_EQ(origins.at(i) - origins.at(i - 1), QPoint(24, 24));
        EXPECT_TRUE(area.contains(QRect(origins.at(i), QSize(480, 170))));
    }
}

// How an operation of the model sees its panel: the cancel outlives the
// panel, which deletes itself once cancelled.
TEST_F(ProgressPanelTest, theModelsViewReportsToThePanelAndKeepsItsCancel)
{
    QWidget window;
    window.show();
    PanelProgressPresenter presenter(AppContext{&m_defaults, nullptr, &m_clock, &m_activities});
    const auto view = presenter.show(FileOperationType::delete_, 2, std::nullopt, &window);
    // The presenter returns just the view; the panel itself is found as a child of the window.
    auto* panel = window.findChild<FileOperationProgressPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    view->updateProgress(QStringLiteral("a.txt"), 0, 10, 1, 2);
    EXPECT_EQ(panel->currentFileLabel()->text(), QStringLiteral("a.txt"));
    EXPECT_FALSE(view->isCancelled());
    QPointer<FileOperationProgressPanel> watched = panel;
    panel->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&watched] { return watched.isNull(); }));
    // The view has to answer from its own state by now, as the panel is gone. dismiss() is also
    // called in that state.
    EXPECT_TRUE(view->isCancelled());
    view->dismiss();
}

TEST(ProgressPanelPlacementTest, theCascadeIsClampedIntoTheScreenArea)
{
    const QRect screen(0, 0, 800, 600);
    // Centred over the window: (800 - 480) / 2 is 160 and (600 - 170) / 2 is 215.
    const QPoint centred = FileOperationProgressPanel::origin({480, 170}, QRect(0, 0, 800, 600), {}, screen);
    EXPECT_EQ(centred, QPoint(160, 215));
    // The taken origin 162, 213 is only 2 pixels off the centred one and counts as the same place,
    // so the panel steps 24 both ways from its own 160, 215.
    const QPoint nearby
        = FileOperationProgressPanel::origin({480, 170}, QRect(0, 0, 800, 600), {{162, 213}}, screen);
    EXPECT_EQ(nearby, QPoint(184, 239));
    // Centring gives 660, 715, which is off the screen. The furthest origin that still fits is 800
    // - 480 = 320 and 600 - 170 = 430.
    const QPoint clamped
        = FileOperationProgressPanel::origin({480, 170}, QRect(500, 500, 800, 600), {}, screen);
    EXPECT_EQ(clamped, QPoint(320, 430));
    // With no screen area known there is no clamping, and the centred origin stands.
    EXPECT_EQ(FileOperationProgressPanel::origin({480, 170}, QRect(500, 500, 800, 600), {}, std::nullopt),
              QPoint(660, 715));
}

}  // namespace
