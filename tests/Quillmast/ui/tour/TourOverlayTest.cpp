/*
 * Drives the guided tour through a real main window: a command starts it, keys sent to the overlay
 * step through it, and the counter, the spotlight and the running flag tell where it stands. Both
 * tests run the command first and check the overlay for null before using it, because the body has
 * no overlay once a tour has ended and its deletion has been processed.
 */
#include "Quillmast/ui/tour/TourOverlay.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/tour/AppTour.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TourOverlayTest : public test::PaneFixture
{
protected:
    TourOverlayTest()
    {
        m_window = std::make_unique<MainWindow>(windowServices(ThemeManager::shared(), m_activities));
        showListed(*m_window);
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    // Uses the overlay without a null check, so it may be called only while a tour is on screen.
    QString counter() const { return body().tourOverlay()->counterLabel()->text(); }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(TourOverlayTest, TakeATourCoversTheBodyAndTheKeysStepThroughIt)
{
    ASSERT_TRUE(m_window->commands().run(CommandId::takeTour));
    TourOverlay* overlay = body().tourOverlay();
    ASSERT_NE(overlay, nullptr);
    // Taken from the tour itself, so the test still holds when steps are added or removed.
    const QString steps = QString::number(body().appTour().steps().size());

    EXPECT_EQ(overlay->geometry(), body().rect());
    EXPECT_EQ(counter(), "1 of " + steps);
    EXPECT_TRUE(overlay->backButton()->isHidden());
    EXPECT_FALSE(overlay->spotlightRect());
    EXPECT_EQ(overlay->bubble()->geometry().center(), overlay->rect().center());

    QTest::keyClick(overlay, Qt::Key_Right);
    EXPECT_EQ(counter(), "2 of " + steps);
    ASSERT_TRUE(overlay->spotlightRect());
    // The splitter's corner is mapped into the body's coordinates. These match the spotlight's
    // because the overlay covers the body exactly, as checked above.
    EXPECT_TRUE(overlay->spotlightRect()->contains(QRectF(
        body().panesSplitView()->mapTo(&body(), QPoint(0, 0)), QSizeF(body().panesSplitView()->size()))));
    QTest::keyClick(overlay, Qt::Key_Left);
    EXPECT_EQ(counter(), "1 of " + steps);

    // Taking a tour while one runs starts nothing new.
    ASSERT_TRUE(m_window->commands().run(CommandId::takeTour));
    EXPECT_EQ(body().tourOverlay(), overlay);

    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_FALSE(body().appTour().isRunning());
    // Processes the pending deferred deletions now, so that the pointer can be checked without
    // waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(body().tourOverlay(), nullptr);
}

TEST_F(TourOverlayTest, TheLastStepOffersQuillmastHelp)
{
    ASSERT_TRUE(m_window->commands().run(CommandId::takeTour));
    TourOverlay* overlay = body().tourOverlay();
    ASSERT_NE(overlay, nullptr);

    // The tour opens on step 1, so a tour of 5 steps needs 4 presses to reach the last one.
    for (int step = 1; step < body().appTour().steps().size(); ++step)
        QTest::keyClick(overlay, Qt::Key_Return);

    EXPECT_EQ(overlay->nextButton()->text(), "Done");
    EXPECT_FALSE(overlay->guideButton()->isHidden());
    EXPECT_EQ(overlay->guideButton()->text(), QStringLiteral("Open Quillmast Help \u2197"));
    EXPECT_EQ(overlay->guideButton()->geometry(), QRect(18, overlay->bubble()->height() - 78, 284, 24));
    QTest::keyClick(overlay, Qt::Key_Return);
    EXPECT_FALSE(body().appTour().isRunning());
}

}  // namespace
