// The CRT screen's flicker frames on a real X server, where the server keeps
// the darkened frames it was sent: what the display shows must be what a
// full repaint gives, with no drawing pass for it.

#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/RetroEffectsContainerView.h"
#include "Quillmast/ui/retro/ScreenFlickerView.h"
#include "tests/support/X11Display.h"
#include "tests/Quillmast/ui/retro/WindowFrames.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QTest>

namespace X11FlickerFrameTestFile {

// A display link that gives a frame only when the test asks.
class HandLink : public DisplayLink
{
public:
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    void fire() { Q_EMIT frame(); }

private:
    bool m_running = false;
};

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct FlickerCase
{
    const char* name;
    bool allEffects;
    // The draws of the frames shown one after another; the last is compared.
    std::vector<double> draws;
};

void PrintTo(const FlickerCase& c, std::ostream* out)
{
    *out << c.name;
}

class X11FlickerFrame : public ::testing::TestWithParam<FlickerCase>
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_X11();
        m_window.resize(320, 240);
        m_list = new QListWidget(&m_window);
        m_list->setGeometry(m_window.rect());
        m_list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        m_overlay = new RetroEffectsContainerView(
            &m_window, [](QWidget*) { return std::make_unique<HandLink>(); }, [this] { return m_random; });
        m_overlay->setGeometry(m_window.rect());
        RetroEffectSettings settings = RetroEffectSettings::fullRetro();
        if (!GetParam().allEffects)
            settings.scanlines = settings.crtCurvature = settings.phosphorGlow = false;
        settings.flickerIntensity = 0.2;
        m_overlay->setSettings(settings);
        m_overlay->glowView().setHazeColor(QColor(0xFF, 0xB0, 0x00));
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // The window manager's activation repaints the window: on a busy
        // machine it came after exposure, in the middle of a case, and the
        // frame it composed was shown from the window's own pixels.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        QCoreApplication::processEvents();
        // A drawing pass, then the first flicker frame of what it composed,
        // laid over the window's own pixels, which then hold its darkness.
        frameAfter(0.6);
        m_overlay->repaint();
        frameAfter(0.55);
    }

    QImage shown() const { return test::shownFrame(m_window); }
    QImage repainted() { return test::repaintedFrame(m_window); }
    QImage backingStore() const
    {
        return static_cast<QImage*>(m_window.backingStore()->paintDevice())
            ->convertToFormat(QImage::Format_RGB32);
    }
    QImage frameAfter(double random)
    {
        m_random = random;
        static_cast<HandLink*>(m_overlay->flickerView().displayLink())->fire();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return shown();
    }

    double m_random = 1.0;
    QWidget m_window;
    QListWidget* m_list = nullptr;
    RetroEffectsContainerView* m_overlay = nullptr;
};

TEST_P(X11FlickerFrame, ShowsWhatAFullRepaintShowsWithoutADrawingPass)
{
    const FlickerCase& c = GetParam();
    PaintCounter counter;
    m_list->viewport()->installEventFilter(&counter);
    m_overlay->installEventFilter(&counter);
    QImage frame;
    for (const double draw : c.draws)
        frame = frameAfter(draw);
    EXPECT_EQ(counter.paints, 0) << c.name;
    EXPECT_EQ(frame, repainted()) << c.name;
    // The display got the frame from the server's copy: the window's own
    // pixels still hold the darkness of the last drawing pass.
    EXPECT_NE(backingStore(), frame) << c.name;
}

TEST_P(X11FlickerFrame, APaneChangeShowsInTheNextFrame)
{
    const QImage before = frameAfter(1.0);
    frameAfter(0.6);
    m_list->item(0)->setText(QStringLiteral("changed"));
    QCoreApplication::processEvents();
    // Composed by the drawing pass of the change, shown darkened once from
    // the window's pixels, then from the server's new copy.
    frameAfter(0.55);
    const QImage frame = frameAfter(1.0);
    const QRect row = m_list->visualItemRect(m_list->item(0))
                          .translated(m_list->viewport()->mapTo(&m_window, QPoint(0, 0)));
    EXPECT_NE(frame.copy(row), before.copy(row));
    EXPECT_EQ(frame, repainted());
    EXPECT_NE(backingStore(), frame) << "the server's copy";
}

INSTANTIATE_TEST_SUITE_P(Cases, X11FlickerFrame,
                         ::testing::Values(FlickerCase{"flicker alone, a new darkness", false, {1.0}},
                                           FlickerCase{"all four, a new darkness", true, {0.75}},
                                           FlickerCase{
                                               "all four, a darkness held before", true, {1.0, 0.5, 1.0}},
                                           FlickerCase{"all four, undarkened again", true, {0.9, 0.5}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace X11FlickerFrameTestFile
