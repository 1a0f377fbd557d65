/*
 * Tests the tour's overlay over a plain widget that takes the place of a window body. The fixture
 * creates the overlay when the tour shows its first step; the tests then drive it by keys and
 * mouse and read its bubble, its spotlight and the state of the tour.
 */
#include "Quillmast/ui/tour/TourOverlay.h"

#include "Quillmast/model/tour/AppTour.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window body of 1000 by 700 with the panes' area on its left; the
// overlay is made as the window makes it, on the tour's first step.
class TourOverlayBubbleTest : public ::testing::Test
{
protected:
    TourOverlayBubbleTest()
    {
        m_body.resize(1000, 700);
        m_panes->setGeometry(20, 20, 300, 600);
        // Called for later steps too, but the overlay is built just once. The panes anchor is
        // given a widget to light up; any other anchor gets null and so has no spotlight.
        QObject::connect(&m_tour, &AppTour::stepShown, [this] {
            if (m_overlay)
                return;
            m_overlay = new TourOverlay(
                m_tour, [this](TourAnchor anchor) { return anchor == TourAnchor::panes ? m_panes : nullptr; },
                &m_body);
            m_overlay->showStep();
        });
        m_body.show();
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    QStringList m_calls;
    AppTour m_tour{m_defaults, {{}, {}, {}, {}, {}, [this] { m_calls.append("restoreFocus"); }, {}}};
    QWidget m_body;
    QWidget* m_panes = new QWidget(&m_body);
    QPointer<TourOverlay> m_overlay;
};

TEST_F(TourOverlayBubbleTest, TheBubbleSitsBesideTheSpotlightOrInTheMiddle)
{
    m_tour.start();
    ASSERT_TRUE(m_overlay);
    EXPECT_EQ(m_overlay->geometry(), m_body.rect());
    EXPECT_EQ(m_overlay->counterLabel()->text(), "1 of 7");
    EXPECT_TRUE(m_overlay->backButton()->isHidden());
    EXPECT_FALSE(m_overlay->spotlightRect());
    EXPECT_EQ(m_overlay->bubble()->width(), 320);
    EXPECT_NEAR(m_overlay->bubble()->geometry().center().x(), 500, 1);

    QTest::keyClick(m_overlay, Qt::Key_Right);

    EXPECT_EQ(m_overlay->counterLabel()->text(), "2 of 7");
    EXPECT_FALSE(m_overlay->backButton()->isHidden());
    // The spotlight is the panes' rectangle of 20, 20, 300, 600 widened by 6 on each side. The
    // bubble starts 18 beyond its right edge, at 344.
    EXPECT_EQ(m_overlay->spotlightRect(), QRectF(14, 14, 312, 612));
    EXPECT_EQ(m_overlay->bubble()->x(), 14 + 312 + 18);
}

TEST_F(TourOverlayBubbleTest, EscapeEndsTheTourAndTheOverlayGoes)
{
    m_tour.start();
    QTest::keyClick(m_overlay, Qt::Key_Right);

    QTest::keyClick(m_overlay, Qt::Key_Escape);

    EXPECT_FALSE(m_tour.isRunning());
    EXPECT_EQ(m_calls, QStringList{"restoreFocus"});
    // A deferred deletion waits for an event loop, and none is running here, so its event is sent
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_overlay);
}

TEST_F(TourOverlayBubbleTest, ThePanesBelowGetNoMousePress)
{
    int pressed = 0;
    struct Recorder : QObject
    {
        int& count;
        explicit Recorder(int& into)
            : count(into)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++count;
            return false;
        }
    } recorder(pressed);
    m_panes->installEventFilter(&recorder);
    m_tour.start();

    // The overlay covers the whole body, so this point lies over the panes, and the filter on them
    // would count a press that got through.
    QTest::mouseClick(m_overlay, Qt::LeftButton, {}, QPoint(100, 100));

    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(m_tour.isRunning());
}

}  // namespace
