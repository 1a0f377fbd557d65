/*
 * Steps the guided tour through its states and checks where its bubble is placed, with no real
 * window or timer. The tour reads the window through hooks that return the fixture's fields, and
 * the hooks that act append their name to m_calls. Waits go into a queue instead of a timer, so a
 * test sets the fields, moves the tour, plays the queue with runWaits and then reads the order of
 * the calls. The bubble tests need none of this, because the layout functions work on plain
 * rectangles and sizes.
 */
#include "Quillmast/model/tour/AppTour.h"

#include "Quillmast/model/tour/TourBubbleLayout.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A main window as the tour sees it, and the waits it asked for, run when
// the test says.
class AppTourTest : public ::testing::Test
{
protected:
    // The hooks are matched by position: three that read, then show preview, hide preview, restore
    // focus and open guide. They read the fields when called, so a test may change a field after
    // the tour was built. Showing and hiding also flip m_previewVisible, which lets the tour see
    // the effect of its own call.
    AppTourHooks hooks()
    {
        return {[this] { return m_layout; },
                [this] { return m_previewVisible; },
                [this] { return m_retro; },
                [this] {
                    m_previewVisible = true;
                    m_calls.append("showPreview");
                },
                [this] {
                    m_previewVisible = false;
                    m_calls.append("hidePreview");
                },
                [this] { m_calls.append("restoreFocus"); },
                [this] { m_calls.append("openGuide"); }};
    }
    void runWaits()
    {
        // The queue is emptied before the loop starts. A wait that schedules another one adds it
        // to the new queue, not to the list being walked, and it stays there until the next
        // runWaits. The delays themselves are ignored.
        for (const auto& [delay, run] : std::exchange(m_waits, {}))
            run();
    }
    // Needs a running tour that has a preview step at or after the current one; the loop has no
    // other way to end.
    void goToPreviewStep(AppTour& tour)
    {
        while (tour.currentStep().anchor != TourAnchor::preview)
            tour.next();
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    TourLayout m_layout;
    bool m_previewVisible = false;
    bool m_retro = false;
    QStringList m_calls;
    QList<QPair<std::chrono::milliseconds, std::function<void()>>> m_waits;
    // Declared last, so the fields used by the hooks and by the scheduler are built before the
    // tour and outlive it.
    AppTour m_tour{m_defaults, hooks(), [this](std::chrono::milliseconds delay, std::function<void()> run) {
                       m_waits.append({delay, std::move(run)});
                   }};
};

TEST_F(AppTourTest, AFirstLaunchMarksTheTourSeenAndStartsItAfterSixTenthsOfASecond)
{
    m_tour.maybeStartOnFirstLaunch();

    // The flag is stored before the wait has run, so a launch that ends within those 600 ms still
    // counts as having seen the tour.
    EXPECT_EQ(m_defaults.boolValue(AppTour::hasSeenAppTourKey), true);
    EXPECT_FALSE(m_tour.isRunning());
    ASSERT_EQ(m_waits.size(), 1);
    EXPECT_EQ(m_waits.first().first, std::chrono::milliseconds(600));
    runWaits();
    EXPECT_TRUE(m_tour.isRunning());
    EXPECT_EQ(m_tour.index(), 0);
}

TEST_F(AppTourTest, ASecondLaunchStartsNoTourButTakeATourStillDoes)
{
    m_defaults.set(AppTour::hasSeenAppTourKey, true);

    m_tour.maybeStartOnFirstLaunch();

    EXPECT_TRUE(m_waits.isEmpty());
    EXPECT_FALSE(m_tour.isRunning());
    // An explicit start does not look at the stored flag.
    m_tour.start();
    EXPECT_TRUE(m_tour.isRunning());
}

struct StepsCase
{
    const char* name;
    // The first flag is the sidebar, the second the function keys.
    TourLayout layout;
    int count;
};

class TourStepsTest : public AppTourTest, public ::testing::WithParamInterface<StepsCase>
{
};

TEST_P(TourStepsTest, TheSidebarAndFunctionKeyStepsComeOnlyWithTheirPanels)
{
    m_layout = GetParam().layout;

    m_tour.start();

    EXPECT_EQ(m_tour.steps().size(), GetParam().count);
    EXPECT_EQ(m_tour.counterText(), "1 of " + QString::number(GetParam().count));
    EXPECT_FALSE(m_tour.showsBack());
}

// Seven steps are fixed and each shown panel adds one: 7 + 1 + 1 = 9 with both, where the counter
// reads "1 of 9".
INSTANTIATE_TEST_SUITE_P(
    Layouts, TourStepsTest,
    ::testing::Values(StepsCase{"NeitherShown", {false, false}, 7}, StepsCase{"Sidebar", {true, false}, 8},
                      StepsCase{"FunctionKeys", {false, true}, 8}, StepsCase{"Both", {true, true}, 9}),
    [](const ::testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

TEST_F(AppTourTest, BackOnTheFirstStepDoesNothingAndDoneOnTheLastEndsTheTour)
{
    QStringList shown;
    QObject::connect(&m_tour, &AppTour::stepShown, [&] { shown.append(m_tour.counterText()); });
    m_tour.start();
    m_tour.back();
    EXPECT_EQ(m_tour.index(), 0);

    // Six calls lead from step 1 to step 7, the last one when neither optional panel is shown.
    for (int step = 1; step < 7; ++step)
        m_tour.next();

    EXPECT_EQ(m_tour.nextTitle(), "Done");
    EXPECT_TRUE(m_tour.currentStep().showGuide);
    EXPECT_TRUE(m_tour.currentStep().body.endsWith("For step-by-step guides, open Quillmast Help."));
    m_tour.next();
    EXPECT_FALSE(m_tour.isRunning());
    // One signal from start and six from next make seven. Neither back on the first step nor the
    // closing next shows a step.
    EXPECT_EQ(shown.size(), 7);
    EXPECT_EQ(m_calls.last(), "restoreFocus");
}

TEST_F(AppTourTest, EscapeOnAnyStepEndsTheTourAndGivesTheFocusBack)
{
    m_tour.start();
    m_tour.next();

    m_tour.skip();

    EXPECT_FALSE(m_tour.isRunning());
    // The tour never reached the preview step, so there is no hidePreview before the focus
    // returns.
    EXPECT_EQ(m_calls, QStringList{"restoreFocus"});
}

TEST_F(AppTourTest, TheGuideButtonEndsTheTourAndOpensTheHelpPage)
{
    m_tour.start();

    m_tour.openGuide();

    EXPECT_FALSE(m_tour.isRunning());
    // The order matters: the tour ends and gives the focus back before the help page opens.
    EXPECT_EQ(m_calls, (QStringList{"restoreFocus", "openGuide"}));
}

struct PreviewCase
{
    const char* name;
    bool previewOpen;
    bool retro;
    TourAnchor anchor;
    // The hook calls expected over the whole tour, up to and including the skip that ends it.
    QStringList calls;
};

class TourPreviewTest : public AppTourTest, public ::testing::WithParamInterface<PreviewCase>
{
};

TEST_P(TourPreviewTest, ThePreviewStepOpensOnlyAClosedPreviewUnderANormalTheme)
{
    m_previewVisible = GetParam().previewOpen;
    m_retro = GetParam().retro;
    int layouts = 0;
    QObject::connect(&m_tour, &AppTour::layoutRequested, [&] { ++layouts; });
    m_tour.start();

    goToPreviewStep(m_tour);
    // Plays whatever the preview step has queued before the anchor and the calls are checked.
    runWaits();

    EXPECT_EQ(m_tour.currentAnchor(), GetParam().anchor);
    m_tour.skip();
    EXPECT_EQ(m_calls, GetParam().calls);
    // The preview ends as it began: the tour closes one it opened itself and leaves alone one that
    // was already open.
    EXPECT_EQ(m_previewVisible, GetParam().previewOpen);
    // A new layout is requested once, and only when the tour had to open the preview.
    EXPECT_EQ(layouts, GetParam().calls.contains("showPreview") ? 1 : 0);
}

// Under the retro theme a closed preview stays closed, so the step has nothing to point at and its
// anchor becomes none.
INSTANTIATE_TEST_SUITE_P(
    Previews, TourPreviewTest,
    ::testing::Values(PreviewCase{"ClosedNormalTheme",
                                  false,
                                  false,
                                  TourAnchor::preview,
                                  {"showPreview", "hidePreview", "restoreFocus"}},
                      PreviewCase{"AlreadyOpen", true, false, TourAnchor::preview, {"restoreFocus"}},
                      PreviewCase{"ClosedRetroTheme", false, true, TourAnchor::none, {"restoreFocus"}}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

struct BubbleCase
{
    const char* name;
    QRectF anchor;
    QRectF expected;
};

class TourBubbleTest : public ::testing::TestWithParam<BubbleCase>
{
};

// An 1000 by 700 window and a bubble of 320 by 200.
TEST_P(TourBubbleTest, TheBubbleGoesRightThenLeftThenBelowThenAbove)
{
    // An empty anchor, or one just 1 wide, gives no spotlight, and the bubble is then centred:
    // (1000 - 320) / 2 = 340 and (700 - 200) / 2 = 250.
    const std::optional<QRectF> lit = TourBubbleLayout::spotlight(GetParam().anchor);

    EXPECT_EQ(TourBubbleLayout::bubbleFrame(QSizeF(1000, 700), lit, QSizeF(320, 200)), GetParam().expected);
}

// The bubble keeps 24 from the anchor. Right: 300 + 24 = 324, centred on the anchor's height at
// 250 - 100 = 150. At the right edge 994 + 24 + 320 exceeds 1000, so it goes left: 700 - 24 - 320
// = 356. With no room on either side it goes below, 250 + 24 = 274, or above, 450 - 24 - 200 =
// 226. In the last case centring would give 20 - 100 = -80, which is held at 18.
INSTANTIATE_TEST_SUITE_P(
    Spotlights, TourBubbleTest,
    ::testing::Values(BubbleCase{"NoneCentres", QRectF(), QRectF(340, 250, 320, 200)},
                      BubbleCase{"TooThinCentres", QRectF(100, 100, 1, 300), QRectF(340, 250, 320, 200)},
                      BubbleCase{"Right", QRectF(100, 100, 200, 300), QRectF(324, 150, 320, 200)},
                      BubbleCase{"LeftAtTheRightEdge", QRectF(700, 100, 294, 300),
                                 QRectF(356, 150, 320, 200)},
                      BubbleCase{"Below", QRectF(200, 50, 600, 200), QRectF(340, 274, 320, 200)},
                      BubbleCase{"Above", QRectF(200, 450, 600, 240), QRectF(340, 226, 320, 200)},
                      BubbleCase{"KeptInsideAtTheTop", QRectF(100, 0, 200, 40), QRectF(324, 18, 320, 200)}),
    [](const ::testing::TestParamInfo<BubbleCase>& info) { return std::string(info.param.name); });

// A fractional body height still gives a whole bubble height. The guide button adds 34, from 151
// to 185, and the width stays 320.
TEST(TourBubbleSizeTest, GrowsWithTheBodyAndTheGuideButton)
{
    EXPECT_EQ(TourBubbleLayout::bubbleSize(40.2, false), QSizeF(320, 151));
    EXPECT_EQ(TourBubbleLayout::bubbleSize(40.2, true), QSizeF(320, 185));
}

}  // namespace
