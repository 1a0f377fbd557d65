/*
 * Renders the retro screen layers over flat colours and compares whole window frames pixel by
 * pixel. The overlay tests drive the flicker by hand: a test sets the rig's random value, fires
 * the manual display link, lets the event loop turn and then reads the window. What the window
 * shows is held against a full drawing pass, while a paint counter tells whether a widget was
 * drawn to get there. A link exists only while the flicker runs, so the settings must switch it on
 * before a frame is fired.
 */
#include "Quillmast/ui/retro/BlinkingCursorView.h"
#include "Quillmast/ui/retro/CRTCurvatureView.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/RetroEffectsContainerView.h"
#include "Quillmast/ui/retro/ScanlineOverlayView.h"
#include "Quillmast/ui/retro/ScreenFlickerView.h"
#include "tests/Quillmast/ui/retro/WindowFrames.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// A display link that gives a frame only when the test asks.
class ManualDisplayLink : public DisplayLink
{
public:
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    // Emits whether or not the link was started, so a test that cares about the running state has
    // to check isRunning() itself.
    void fire() { Q_EMIT frame(); }

private:
    bool m_running = false;
};

// Counts the links it makes; the random source answers what the test sets.
struct LinkRig
{
    // Only ever goes up: a link that is destroyed and made again counts twice.
    int made = 0;
    // The default of 1.0 draws the full intensity, so a test that sets nothing gets the darkest
    // frame.
    double random = 1.0;

    DisplayLink::Factory factory()
    {
        // Both lambdas capture this, so the rig must stay at its address and outlive every view
        // that holds them.
        return [this](QWidget*) {
            ++made;
            return std::make_unique<ManualDisplayLink>();
        };
    }
    std::function<double()> source()
    {
        return [this] { return random; };
    }
};

ManualDisplayLink* linkOf(const ScreenFlickerView& view)
{
    // The cast is unchecked and holds only because these views get their links from LinkRig. A
    // view without a link gives null, which callers assert against before they use the result.
    return static_cast<ManualDisplayLink*>(view.displayLink());
}

// The layer painted over an opaque picture of one colour.
QImage renderedOver(QWidget& layer, QColor beneath)
{
    QImage image(layer.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(beneath);
    // DrawChildren without DrawWindowBackground keeps the widget's own background from covering
    // the colour filled in above.
    layer.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct ScanlineCase
{
    const char* name;
    int height;
    double intensity;
    // Rows counted from the top that a line darkens.
    QList<int> darkRows;
};

class ScanlineRows : public ::testing::TestWithParam<ScanlineCase>
{
};

// An odd and an even height tell the two counting directions apart: with 5 rows the lines fall on
// 4, 2 and 0, with 4 rows on 3 and 1, where counting from the top would give 0 and 2.
TEST_P(ScanlineRows, LinesAreCountedFromTheBottomEdge)
{
    const ScanlineCase& c = GetParam();
    ScanlineOverlayView view;
    view.resize(4, c.height);
    view.setIntensity(c.intensity);
    const QImage image = renderedOver(view, Qt::white);
    // At 0.3 the darkening is 255 * 0.3 = 76.5, which leaves about 178, and the tolerance of 1
    // below absorbs the rounding. A negative intensity would push this above 255, but that case
    // lists no dark rows, so the value goes unused.
    const int dark = 255 - int(std::lround(255 * std::min(c.intensity, 1.0)));
    for (int row = 0; row < c.height; ++row) {
        const int expected = c.darkRows.contains(row) ? dark : 255;
        EXPECT_NEAR(image.pixelColor(2, row).red(), expected, 1) << c.name << " row " << row;
    }
}

// The tests are named by index because the case names hold spaces, which gtest does not accept in
// a test name. The readable name appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(Cases, ScanlineRows,
                         ::testing::Values(ScanlineCase{"five high", 5, 0.3, {0, 2, 4}},
                                           ScanlineCase{"four high", 4, 0.3, {1, 3}},
                                           ScanlineCase{"full intensity", 5, 1.0, {0, 2, 4}},
                                           ScanlineCase{"intensity 0", 5, 0.0, {}},
                                           ScanlineCase{"negative intensity", 5, -0.5, {}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CRTCurvature, KeepsTheBumpValuesAndPaintsADarkRim)
{
    CRTCurvatureView view;
    view.resize(800, 600);
    // A hidden view hears of its resizes only once shown.
    view.show();
    view.setCurvatureIntensity(0.15);
    EXPECT_TRUE(view.hasFilter());
    // The scale is the intensity with its sign turned, the radius is the longer side and the
    // centre is half the size.
    EXPECT_DOUBLE_EQ(view.filterScale(), -0.15);
    EXPECT_DOUBLE_EQ(view.filterRadius(), 800);
    EXPECT_EQ(view.filterCenter(), QPointF(400, 300));

    const QImage rim = renderedOver(view, Qt::white);
    EXPECT_EQ(rim.pixelColor(400, 300).red(), 255) << "clear at the centre";
    // Black at 0.15 over white leaves 255 * 0.85 = 216.75, so 1.5 of slack covers rounding in the
    // gradient.
    EXPECT_NEAR(rim.pixelColor(0, 0).red(), 255 * 0.85, 1.5) << "black at the intensity at the corner";
    EXPECT_NEAR(rim.pixelColor(799, 599).red(), 255 * 0.85, 1.5);

    // Now the height is the longer side, so a radius taken from the width would give 300 and fail.
    view.resize(300, 500);
    EXPECT_DOUBLE_EQ(view.filterRadius(), 500) << "follows the size";
    EXPECT_EQ(view.filterCenter(), QPointF(150, 250));

    view.setCurvatureIntensity(0);
    EXPECT_FALSE(view.hasFilter());
    EXPECT_EQ(renderedOver(view, Qt::white).pixelColor(0, 0).red(), 255);
}

TEST(PhosphorGlow, AHazeLightensADarkPixelAndIntensityZeroLeavesItAlone)
{
    PhosphorGlowView view;
    view.resize(20, 20);
    // The blue part is zero, so screening adds nothing to blue. That is why blue is only required
    // not to fall, while red must rise.
    view.setHazeColor(QColor(0xFF, 0xB0, 0x00));
    for (const double intensity : {0.2, 0.9}) {
        view.setGlowIntensity(intensity);
        EXPECT_TRUE(view.hasFilter());
        // The radius is the same for both intensities; only the filter's intensity follows the
        // setting.
        EXPECT_DOUBLE_EQ(view.filterRadius(), 2);
        EXPECT_DOUBLE_EQ(view.filterIntensity(), intensity);
        const QColor hazed = renderedOver(view, QColor(10, 10, 10)).pixelColor(5, 5);
        EXPECT_GT(hazed.red(), 10) << intensity;
        EXPECT_GE(hazed.green(), 10);
        EXPECT_GE(hazed.blue(), 10) << "never darker";
    }
    // The intensity is still 0.9 here, from the last turn of the loop. Screening gives a + b - ab,
    // which stays at 1 when a is 1.
    const QColor white = renderedOver(view, Qt::white).pixelColor(5, 5);
    EXPECT_EQ(white, QColor(Qt::white)) << "screen mode cannot darken";

    view.setGlowIntensity(0);
    EXPECT_FALSE(view.hasFilter());
    EXPECT_EQ(renderedOver(view, QColor(10, 10, 10)).pixelColor(5, 5), QColor(10, 10, 10));
}

// A shown window holding the overlay over a list.
class OverlayWindow : public ::testing::Test
{
protected:
    OverlayWindow()
    {
        m_window.resize(300, 200);
        // The list is made before the overlay, and Qt stacks later siblings on top, so the overlay
        // lies over it without a raise().
        m_list = new QListWidget(&m_window);
        m_list->setGeometry(m_window.rect());
        m_list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        m_overlay = new RetroEffectsContainerView(&m_window, m_links.factory(), m_links.source());
        m_overlay->setGeometry(m_window.rect());
        m_window.show();
        // EXPECT is used because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    ScreenFlickerView& flicker() const { return m_overlay->flickerView(); }

    // What the window shows now, as the display got it.
    QImage shown() const { return test::shownFrame(m_window); }
    // What a drawing pass of every widget of the window gives, with the
    // same darkness.
    QImage repainted() { return test::repaintedFrame(m_window); }
    // A flicker frame drawn from random, with what happened between it and
    // the event loop's next turn.
    QImage frameAfter(double random)
    {
        // The random value has to be set before the frame is fired, since the draw happens while
        // the frame is handled. The flicker must be running, or linkOf() gives null here.
        m_links.random = random;
        linkOf(flicker())->fire();
        // The frame is shown on the loop's next turn, its fallback repaint
        // on the one after.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return shown();
    }

    // Declared before the window so that it is destroyed after it: the overlay inside the window
    // holds lambdas that point to this rig.
    LinkRig m_links;
    QWidget m_window;
    // The list and the overlay belong to m_window as its children and must not be deleted here.
    QListWidget* m_list;
    RetroEffectsContainerView* m_overlay;
};

TEST_F(OverlayWindow, TheDefaultSettingsShowNoEffect)
{
    EXPECT_TRUE(m_overlay->isVisible());
    EXPECT_FALSE(m_overlay->scanlineView().isVisible());
    EXPECT_FALSE(m_overlay->curvatureView().isVisible());
    EXPECT_FALSE(m_overlay->glowView().isVisible());
    EXPECT_FALSE(flicker().isVisible());
    EXPECT_EQ(flicker().displayLink(), nullptr);
    // The count shows more than the null link above: no link was made and dropped again while the
    // overlay was set up.
    EXPECT_EQ(m_links.made, 0);
}

TEST_F(OverlayWindow, SettingsDriveEveryLayer)
{
    RetroEffectSettings settings = RetroEffectSettings::fullRetro();
    // Each layer gets a different intensity, so a value handed to the wrong layer is noticed.
    settings.scanlineIntensity = 0.4;
    settings.curvatureIntensity = 0.25;
    settings.glowIntensity = 0.6;
    settings.flickerIntensity = 0.1;
    m_overlay->setSettings(settings);
    EXPECT_TRUE(m_overlay->scanlineView().isVisible());
    EXPECT_DOUBLE_EQ(m_overlay->scanlineView().intensity(), 0.4);
    EXPECT_TRUE(m_overlay->curvatureView().isVisible());
    EXPECT_DOUBLE_EQ(m_overlay->curvatureView().filterScale(), -0.25);
    EXPECT_TRUE(m_overlay->glowView().isVisible());
    EXPECT_DOUBLE_EQ(m_overlay->glowView().filterIntensity(), 0.6);
    EXPECT_TRUE(flicker().isVisible());
    ASSERT_NE(linkOf(flicker()), nullptr);
    EXPECT_TRUE(linkOf(flicker())->isRunning());
    EXPECT_EQ(m_links.made, 1);

    // The flicker is on top of the scanlines, which are on top of the haze
    // and the rim.
    const QObjectList layers = m_overlay->children();
    // Qt keeps sibling widgets in children() from bottom to top, so a lower index means further
    // down the stack.
    EXPECT_LT(layers.indexOf(&m_overlay->curvatureView()), layers.indexOf(&m_overlay->glowView()));
    EXPECT_LT(layers.indexOf(&m_overlay->glowView()), layers.indexOf(&m_overlay->scanlineView()));
    EXPECT_LT(layers.indexOf(&m_overlay->scanlineView()), layers.indexOf(&flicker()));

    // Only the switches change, while the intensities in the record stay, which lets the checks
    // below tell hiding a layer from resetting it.
    settings.scanlines = false;
    settings.screenFlicker = false;
    m_overlay->setSettings(settings);
    EXPECT_FALSE(m_overlay->scanlineView().isVisible());
    EXPECT_DOUBLE_EQ(m_overlay->scanlineView().intensity(), 0.4) << "kept while hidden";
    EXPECT_FALSE(flicker().isVisible());
    EXPECT_EQ(flicker().displayLink(), nullptr);
}

TEST_F(OverlayWindow, FlickerFramesDarkenByARandomAmountUpToTheIntensity)
{
    RetroEffectSettings settings;
    settings.screenFlicker = true;
    settings.flickerIntensity = 0.2;
    m_overlay->setSettings(settings);
    ASSERT_NE(linkOf(flicker()), nullptr);

    struct Frame
    {
        double random;
        double alpha;
    };
    // The expected values follow (2 * random - 1) * intensity, held at zero from below: 0.75 gives
    // 0.5 * 0.2 = 0.1, 0.5 gives 0, and 0.0 would give -0.2 and so becomes 0. Half of the random
    // range therefore leaves the screen undarkened.
    for (const Frame frame : {Frame{1.0, 0.2}, Frame{0.75, 0.1}, Frame{0.5, 0.0}, Frame{0.0, 0.0}}) {
        m_links.random = frame.random;
        linkOf(flicker())->fire();
        EXPECT_NEAR(flicker().frameAlpha(), frame.alpha, 1e-12) << frame.random;
    }
    // The loop ended on a frame without darkness, so a full one is fired again before the layer is
    // rendered. Black at 0.2 over white leaves 204.
    m_links.random = 1.0;
    linkOf(flicker())->fire();
    QCoreApplication::processEvents();
    const QImage image = renderedOver(flicker(), Qt::white);
    EXPECT_NEAR(image.pixelColor(10, 10).red(), 255 * 0.8, 1.5);
}

TEST_F(OverlayWindow, TheWindowShowsEveryLayerBlendedOnceInStackingOrder)
{
    RetroEffectSettings settings = RetroEffectSettings::fullRetro();
    settings.flickerIntensity = 0.2;
    m_overlay->setSettings(settings);
    m_overlay->glowView().setHazeColor(QColor(0xFF, 0xB0, 0x00));
    m_links.random = 1.0;
    linkOf(flicker())->fire();
    QCoreApplication::processEvents();

    // Both pictures start white and use the same format, because they are compared for exact
    // equality, rounding included. A layer blended twice or in another order would change some
    // pixels.
    QImage actual(m_window.size(), QImage::Format_RGB32);
    actual.fill(Qt::white);
    m_window.render(&actual, QPoint(), QRegion(), QWidget::DrawChildren);

    // The list, then each layer painted alone over it, bottom first.
    QImage expected(m_window.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    m_list->render(&expected, m_list->pos(), QRegion(), QWidget::DrawChildren);
    for (QWidget* layer : std::initializer_list<QWidget*>{&m_overlay->curvatureView(), &m_overlay->glowView(),
                                                          &m_overlay->scanlineView(), &flicker()})
        layer->render(&expected, m_overlay->pos(), QRegion(), QWidget::DrawChildren);

    // Without this check the comparison below would also pass if no layer drew anything, since
    // both pictures would then be the bare list.
    ASSERT_NE(actual, m_list->grab().toImage().convertToFormat(QImage::Format_RGB32)) << "the layers show";
    EXPECT_EQ(actual, expected);
}

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for others. Returning false lets the event
        // go on to the widget, so counting does not change what is drawn.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(OverlayWindow, AFlickerFrameThatLooksLikeTheLastRepaintsNothing)
{
    RetroEffectSettings settings;
    settings.screenFlicker = true;
    settings.flickerIntensity = 0.2;
    m_overlay->setSettings(settings);
    const QImage bare = shown();
    PaintCounter counter;
    flicker().installEventFilter(&counter);
    // A list draws its rows in its viewport, so the paint events arrive there and not at the list
    // itself.
    m_list->viewport()->installEventFilter(&counter);

    const QImage first = frameAfter(1.0);
    EXPECT_NE(first, bare) << "darkened";
    // Taken after the first darkened frame, which is free to paint; the frames that follow must
    // not add to it.
    const int paints = counter.paints;
    // 0.2 and a hair less blend to the same 8-bit darkness.
    EXPECT_EQ(frameAfter(0.9999999), first);
    // The two values are kept apart even though both round to 51 of 255, so skipping the repaint
    // does not lose the exact darkness.
    EXPECT_LT(flicker().frameAlpha(), 0.2) << "the frame's value is still kept";
    const QImage cleared = frameAfter(0.5);
    EXPECT_NE(cleared, first) << "a new darkness shows";
    EXPECT_EQ(frameAfter(0.25), cleared) << "no darkness, as before";
    EXPECT_EQ(counter.paints, paints) << "and none of them is a drawing pass";
}

struct KeptFrameCase
{
    const char* name;
    // The effects besides the flicker, as the settings name them.
    bool scanlines;
    bool curvature;
    bool glow;
    // The draw of the frame before and of the frame compared.
    double before;
    // Must lead to another darkness than before does, because the test requires the two frames to
    // differ.
    double random;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from OverlayWindow.
class FlickerFromTheKeptFrame : public OverlayWindow, public ::testing::WithParamInterface<KeptFrameCase>
{
};

TEST_P(FlickerFromTheKeptFrame, ShowsWhatAFullRepaintShowsAndPaintsNothing)
{
    const KeptFrameCase& c = GetParam();
    RetroEffectSettings settings = RetroEffectSettings::fullRetro();
    settings.scanlines = c.scanlines;
    settings.crtCurvature = c.curvature;
    settings.phosphorGlow = c.glow;
    settings.flickerIntensity = 0.2;
    m_overlay->setSettings(settings);
    m_overlay->glowView().setHazeColor(QColor(0xFF, 0xB0, 0x00));
    // This frame settles the window before the counter is installed, so the drawing caused by the
    // new settings is not counted.
    const QImage before = frameAfter(c.before);
    PaintCounter counter;
    m_list->viewport()->installEventFilter(&counter);
    m_overlay->installEventFilter(&counter);

    const QImage frame = frameAfter(c.random);
    // Read before repainted() is called, since that draws every widget and would raise the count.
    EXPECT_EQ(counter.paints, 0) << c.name << ": no drawing pass";
    EXPECT_NE(frame, before) << c.name;
    EXPECT_EQ(frame, repainted()) << c.name;
}

// At intensity 0.2 the pairs go from 0.04 to 0.2, from 0.04 to 0.1, from 0.2 to none, and from
// none to 0.16, so darkening, clearing and starting from a clear screen are all covered.
INSTANTIATE_TEST_SUITE_P(Cases, FlickerFromTheKeptFrame,
                         ::testing::Values(KeptFrameCase{"flicker alone", false, false, false, 0.6, 1.0},
                                           KeptFrameCase{"all four", true, true, true, 0.6, 0.75},
                                           KeptFrameCase{"all four, undarkened", true, true, true, 1.0, 0.5},
                                           KeptFrameCase{"scanlines and rim", true, true, false, 0.5, 0.9}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(OverlayWindow, APaneChangeShowsInTheNextFlickerFrame)
{
    m_overlay->setSettings(RetroEffectSettings::fullRetro());
    frameAfter(1.0);
    const QImage before = frameAfter(0.6);

    m_list->item(0)->setText(QStringLiteral("changed"));
    // Lets the list's own update run first, so the flicker frame meets a window that has already
    // taken in the new text.
    QCoreApplication::processEvents();
    const QImage frame = frameAfter(1.0);
    // The item's rectangle is in viewport coordinates and has to be moved to window coordinates
    // before it can crop a window frame.
    const QRect row = m_list->visualItemRect(m_list->item(0))
                          .translated(m_list->viewport()->mapTo(&m_window, QPoint(0, 0)));
    EXPECT_NE(frame.copy(row), before.copy(row));
    // Equality with a full drawing pass pins every pixel, both the new text and the darkness over
    // it.
    EXPECT_EQ(frame, repainted());
}

TEST_F(OverlayWindow, APaneChangeComposedWithoutDarknessShowsInTheNextDarkenedFrame)
{
    m_overlay->setSettings(RetroEffectSettings::fullRetro());
    frameAfter(1.0);
    // Undarkened: the flicker frame shows the kept frame as it is.
    const QImage before = frameAfter(0.25);

    m_list->item(0)->setText(QStringLiteral("changed"));
    QCoreApplication::processEvents();
    const QRect row = m_list->visualItemRect(m_list->item(0))
                          .translated(m_list->viewport()->mapTo(&m_window, QPoint(0, 0)));
    // The change is composed while the screen shows no darkness.
    m_window.repaint(row);
    // Installed only after the repaint above, which draws at once and would otherwise be counted.
    PaintCounter counter;
    m_list->viewport()->installEventFilter(&counter);
    const QImage frame = frameAfter(1.0);
    EXPECT_EQ(counter.paints, 0) << "no drawing pass";
    EXPECT_NE(frame.copy(row), before.copy(row));
    EXPECT_EQ(frame, repainted());
}

TEST_F(OverlayWindow, APaneChangeWhileTheFlickerIsOffShowsOnceItIsBack)
{
    m_overlay->setSettings(RetroEffectSettings::fullRetro());
    frameAfter(1.0);
    const QImage before = frameAfter(0.6);
    RetroEffectSettings still = RetroEffectSettings::fullRetro();
    still.screenFlicker = false;
    // Switching the flicker off drops its link, and switching it on again makes a new one, so
    // frameAfter() has to look the link up on each call.
    m_overlay->setSettings(still);
    QCoreApplication::processEvents();

    m_list->item(0)->setText(QStringLiteral("changed"));
    QCoreApplication::processEvents();
    m_overlay->setSettings(RetroEffectSettings::fullRetro());
    frameAfter(1.0);
    // Drawn with 0.6 like the frame before the change, so the row can differ only through its text
    // and not through its darkness.
    const QImage frame = frameAfter(0.6);
    const QRect row = m_list->visualItemRect(m_list->item(0))
                          .translated(m_list->viewport()->mapTo(&m_window, QPoint(0, 0)));
    EXPECT_NE(frame.copy(row), before.copy(row));
    EXPECT_EQ(frame, repainted());
}

// A see-through mark laid over the screen: a red square in its middle.
class Mark : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(10, 10, -10, -10), Qt::red);
    }
};

TEST_F(OverlayWindow, AWidgetOverTheScreenIsNeverCoveredByAKeptFrame)
{
    m_overlay->setSettings(RetroEffectSettings::fullRetro());
    // See-through, so the screen beneath it is composed and kept whole.
    auto* mark = new Mark(&m_window);
    // With the margin of 10 the red square covers columns 30 to 69 and rows 30 to 49 of the
    // window, so the pixel read at (50, 40) lies inside it.
    mark->setGeometry(20, 20, 60, 40);
    // A child added to a window that is already shown stays hidden until it is shown itself.
    mark->show();
    frameAfter(1.0);

    const QImage frame = frameAfter(0.6);
    EXPECT_EQ(frame.pixelColor(50, 40), QColor(Qt::red)) << "the mark stays on top, undarkened";
    EXPECT_EQ(frame, repainted());
}

TEST_F(OverlayWindow, FlickerStartsOnceStopsOnZeroAndClearsTheLayer)
{
    RetroEffectSettings settings;
    settings.screenFlicker = true;
    // The settings already start the flicker, so both calls below meet a running one and must
    // leave its link in place.
    m_overlay->setSettings(settings);
    flicker().startFlicker();
    flicker().startFlicker();
    EXPECT_EQ(m_links.made, 1) << "one link however often it is started";

    linkOf(flicker())->fire();
    ASSERT_GT(flicker().frameAlpha(), 0);
    // Zero takes effect at once: the link goes and the darkness is cleared without waiting for
    // another frame, which could no longer come.
    flicker().setFlickerIntensity(0);
    EXPECT_EQ(flicker().displayLink(), nullptr);
    EXPECT_EQ(flicker().frameAlpha(), 0);
}

TEST_F(OverlayWindow, FlickerRunsOnlyWhileTheContainerIsShown)
{
    m_overlay->hide();
    RetroEffectSettings settings;
    settings.screenFlicker = true;
    // Settings given to a hidden container are remembered but make no link; show() is what starts
    // the flicker.
    m_overlay->setSettings(settings);
    EXPECT_EQ(flicker().displayLink(), nullptr);
    EXPECT_EQ(m_links.made, 0);

    m_overlay->show();
    ASSERT_NE(flicker().displayLink(), nullptr);
    EXPECT_TRUE(linkOf(flicker())->isRunning());

    m_overlay->hide();
    EXPECT_EQ(flicker().displayLink(), nullptr);
}

TEST_F(OverlayWindow, AFrameThatMeetsAnIntensityNoSettingsWindowWritesClearsTheLayer)
{
    RetroEffectSettings settings;
    settings.screenFlicker = true;
    m_overlay->setSettings(settings);
    linkOf(flicker())->fire();
    ASSERT_GT(flicker().frameAlpha(), 0);

    // Infinity leaves the link in place, so the next frame has to clear the darkness. NaN and -1
    // take the link away at once.
    flicker().setFlickerIntensity(std::numeric_limits<double>::infinity());
    ASSERT_NE(linkOf(flicker()), nullptr);
    linkOf(flicker())->fire();
    EXPECT_EQ(flicker().frameAlpha(), 0);

    flicker().setFlickerIntensity(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(flicker().displayLink(), nullptr);
    flicker().setFlickerIntensity(-1);
    EXPECT_EQ(flicker().displayLink(), nullptr);
    EXPECT_EQ(flicker().frameAlpha(), 0);
}

TEST_F(OverlayWindow, AClickGoesThroughEveryLayerToTheRowBeneath)
{
    m_overlay->setSettings(RetroEffectSettings::fullRetro());
    const QRect second = m_list->visualItemRect(m_list->item(1));
    const QPoint point = m_list->viewport()->mapTo(&m_window, second.center());
    // childAt() passes over widgets that are transparent to the mouse, so finding the viewport
    // means that no layer would catch the click.
    EXPECT_EQ(m_window.childAt(point), m_list->viewport());
    // Sent to the window and not to the list, so that Qt picks the receiving widget itself; a
    // click sent straight to the viewport would bypass the layers.
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(m_list->currentRow(), 1);
}

TEST(BlinkingCursor, BlinksOnATimerAndStaysShownWhenItMayNot)
{
    BlinkingCursorView cursor;
    ASSERT_NE(cursor.blinkTimer(), nullptr);
    // One blink is a shown and a hidden half, so the interval is 1000 / (2 * rate): 250 ms matches
    // a rate of 2, and the rate of 4 set below gives 125.
    EXPECT_EQ(cursor.blinkTimer()->interval(), 250);
    EXPECT_TRUE(cursor.cursorVisible());
    // Waits until the cursor is in its hidden half; 5000 ms is only the limit. The next step then
    // proves that a rate of 0 brings a hidden cursor back.
    ASSERT_TRUE(QTest::qWaitFor([&cursor] { return !cursor.cursorVisible(); }, 5000));

    cursor.setBlinkRate(0);
    EXPECT_EQ(cursor.blinkTimer(), nullptr);
    EXPECT_TRUE(cursor.cursorVisible());

    cursor.setBlinkRate(4);
    EXPECT_EQ(cursor.blinkTimer()->interval(), 125);
    cursor.setBlinking(false);
    EXPECT_EQ(cursor.blinkTimer(), nullptr);
    EXPECT_TRUE(cursor.cursorVisible());

    cursor.resize(4, 4);
    cursor.setCursorColor(Qt::green);
    EXPECT_EQ(renderedOver(cursor, Qt::black).pixelColor(1, 1), QColor(Qt::green));
}

}  // namespace
