/*
 * Checks the glass widgets and styling helpers where the system offers no glass of its own, so the
 * fallback paths are what runs. GlassEffectView then builds a TranslucentMaterialView and passes
 * its corner radius and content on to it, while GlassEffectContainer takes its children directly.
 * The material's opacity depends on the window's translucency attribute and on a callable that
 * says whether the desktop composites, so the tests can try the combinations without a real
 * compositor. The styling tests compare a widget's flags, palette and children before and after a
 * call.
 */
#include "Quillmast/ui/glass/GlassAvailability.h"
#include "Quillmast/ui/glass/GlassEffectContainer.h"
#include "Quillmast/ui/glass/GlassEffectView.h"
#include "Quillmast/ui/glass/GlassStyling.h"
#include "Quillmast/ui/glass/TranslucentMaterialView.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

TEST(GlassEffectView, WithoutSystemGlassItHoldsOneRoundedTranslucentMaterial)
{
    EXPECT_FALSE(GlassAvailability::isSystemGlassAvailable());
    GlassEffectView view;
    EXPECT_EQ(view.glassView(), nullptr);
    ASSERT_NE(view.fallbackView(), nullptr);
    // findChildren() searches the whole subtree, so a second material nested deeper would be
    // counted too.
    EXPECT_EQ(view.findChildren<TranslucentMaterialView*>().size(), 1);
    EXPECT_EQ(view.fallbackView()->material(), VisualEffectMaterial::sidebar);
    EXPECT_EQ(view.fallbackView()->blendingMode(), VisualEffectBlendingMode::behindWindow);
    EXPECT_TRUE(view.fallbackView()->isAlwaysActive());
    EXPECT_EQ(view.cornerRadius(), 12);
    EXPECT_EQ(view.fallbackView()->cornerRadius(), 12);
    EXPECT_TRUE(view.fallbackView()->masksToBounds());

    view.setCornerRadius(5);
    EXPECT_EQ(view.fallbackView()->cornerRadius(), 5);
    view.setTintColor(QColor(Qt::red));
    EXPECT_EQ(view.tintColor(), QColor(Qt::red)) << "kept, with nothing to tint";
}

TEST(GlassEffectView, TheMaterialClipsItsContentToTheRoundedCorners)
{
    GlassEffectView view;
    view.resize(100, 60);
    // Qt holds back the resize event of a hidden widget until it is shown, so the material's mask
    // is read after show().
    view.show();
    const TranslucentMaterialView& material = *view.fallbackView();
    // An empty region contains no point, so without this check the corner test below would pass
    // even with no mask set.
    ASSERT_FALSE(material.mask().isEmpty());
    EXPECT_FALSE(material.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(material.mask().contains(QPoint(50, 30)));
}

TEST(GlassEffectView, ASecondContentViewReplacesTheFirst)
{
    GlassEffectView view;
    // QPointer turns null when its label is deleted, which lets the test tell a released view from
    // a destroyed one.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    auto* second = new QLabel(QStringLiteral("second"));
    view.setContentView(first);
    EXPECT_EQ(first->parentWidget(), view.fallbackView());
    view.setContentView(second);
    EXPECT_EQ(view.contentView(), second);
    EXPECT_EQ(second->parentWidget(), view.fallbackView());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(view.findChildren<QLabel*>(), QList<QLabel*>{second});
    // Without a parent the replaced label has no Qt owner, so the test deletes it.
    delete first;
}

struct OpacityCase
{
    const char* name;
    bool translucentWindow;
    bool composites;
    double opacity;
};

class MaterialOpacity : public ::testing::TestWithParam<OpacityCase>
{
};

TEST_P(MaterialOpacity, SeeThroughOnlyInATranslucentWindowOfACompositingDesktop)
{
    const OpacityCase& c = GetParam();
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground, c.translucentWindow);
    const bool composites = c.composites;
    // The window owns the material and deletes it with itself. The callable holds its own copy of
    // the flag.
    auto* material = new TranslucentMaterialView(&window, [composites] { return composites; });
    EXPECT_DOUBLE_EQ(material->opacity(), c.opacity) << c.name;
}

// Both conditions must hold for 0.85; if either fails the opacity is 1.0. Test names use the index
// since GoogleTest accepts no spaces or commas in them.
INSTANTIATE_TEST_SUITE_P(Cases, MaterialOpacity,
                         ::testing::Values(OpacityCase{"translucent, compositing", true, true, 0.85},
                                           OpacityCase{"translucent, no compositor", true, false, 1.0},
                                           OpacityCase{"opaque, compositing", false, true, 1.0},
                                           OpacityCase{"opaque, no compositor", false, false, 1.0}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(GlassAvailability, TheOffscreenDesktopDoesNotComposite)
{
    EXPECT_FALSE(GlassAvailability::desktopComposites());
}

TEST(GlassEffectContainer, ChildrenAreAddedDirectlyAndTheSpacingIsOnlyKept)
{
    GlassEffectContainer container;
    EXPECT_EQ(container.containerView(), nullptr);
    EXPECT_EQ(container.spacing(), 8);
    auto* child = new QLabel;
    container.addSubview(child);
    EXPECT_EQ(child->parentWidget(), &container);
    container.setSpacing(20);
    EXPECT_EQ(container.spacing(), 20);
    // children() counts layouts and other plain objects as well as widgets, so 1 rules out a
    // helper object beside the label.
    EXPECT_EQ(container.children().size(), 1);
}

TEST(GlassStyling, WindowsAndProminentItemsStayAsTheyWere)
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Kept"));
    const Qt::WindowFlags flags = window.windowFlags();
    GlassStyling::configureLiquidGlass(&window);
    EXPECT_EQ(window.windowFlags(), flags);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kept"));
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));

    QToolButton item;
    // Starts at the value that removeGlassEffect() changes, so both the untouched state and the
    // later switch to true can be seen.
    item.setAutoRaise(false);
    const QPalette palette = item.palette();
    GlassStyling::configureProminentGlass(&item, QColor(Qt::blue));
    EXPECT_FALSE(item.autoRaise());
    EXPECT_EQ(item.palette(), palette);

    GlassStyling::removeGlassEffect(&item);
    EXPECT_TRUE(item.autoRaise()) << "no frame of its own";
}

TEST(GlassStyling, APanelBecomesMovableByItsBackgroundAndKeepsItsLook)
{
    QWidget panel;
    panel.setWindowFlags(Qt::Tool);
    QPalette colours = panel.palette();
    // An explicit window colour makes a palette reset visible in the comparison below.
    colours.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    panel.setPalette(colours);
    auto* child = new QLabel(QStringLiteral("label"), &panel);
    const Qt::WindowFlags flags = panel.windowFlags();

    GlassStyling::configureGlassPanel(&panel);
    // If configuring were not repeatable, this second call would add another mover and the count
    // below would be 3.
    GlassStyling::configureGlassPanel(&panel);
    EXPECT_EQ(panel.windowFlags(), flags);
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(panel.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size(), 2)
        << "the label and one mover, however often it is configured";
    EXPECT_EQ(child->parentWidget(), &panel);
}

TEST(GlassStyling, LabelColoursAreTheDesktopsLabels)
{
    EXPECT_EQ(GlassStyling::glassLabel(), systemColor(SystemColor::label));
    EXPECT_EQ(GlassStyling::glassSecondaryLabel(), systemColor(SystemColor::secondaryLabel));
}

}  // namespace
