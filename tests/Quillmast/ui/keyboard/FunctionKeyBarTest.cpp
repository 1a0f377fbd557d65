/*
 * Drives a FunctionKeyBar through its public calls and reads back what it shows. Titles are rich
 * text made of two coloured runs, the key and its label, so plain() recovers the visible words
 * while the colour tests parse the markup itself. Commands are switched with setCommandEnabled()
 * and themes through the ThemeManager that the bar was built on; the bar must then update itself
 * without being rebuilt. The last suite repeats a contrast check for the listed themes, with the
 * keys enabled and with them disabled.
 */
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"

#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Modern with a key font of the given size.
std::shared_ptr<const Theme> keyFontTheme(double fontSize)
{
    ThemeRecord record = BuiltInThemes::make(BuiltInThemes::modernId)->record();
    record.id = QStringLiteral("key-font");
    record.functionKeyFont = FontChain::monospaced(fontSize, QFont::Normal);
    return std::make_shared<const Theme>(record);
}

// Lets Qt's rich-text parser strip the markup; non-breaking spaces become ordinary ones so that
// titles compare with plain literals.
QString plain(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

// The colour of a title's first run, its key.
QColor keyColor(const QString& title)
{
    // "background-color:" also ends in "color:", so this finds the text colour because it comes
    // first in the style. A title without a match gives an invalid colour.
    static const QRegularExpression color(QStringLiteral("color:(#[0-9a-f]{8})"));
    return QColor(color.match(title).captured(1));
}

class FunctionKeyBarTest : public ::testing::Test
{
protected:
    // The order matters: the defaults live in the directory, the theme manager uses the defaults
    // and the centre, and the bar uses the manager. Members are destroyed in reverse, so each
    // outlives its users.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    ThemeManager m_themes{m_defaults, m_center};
    FunctionKeyBar m_bar{m_themes};
};

TEST_F(FunctionKeyBarTest, ShowsTenKeysWithTheirLabels)
{
    ASSERT_EQ(m_bar.buttons().size(), 10);
    const QStringList expected{"F1 Help", "F2 Rename", "F3 View",   "F4 Edit", "F5 Copy",
                               "F6 Move", "F7 Mkdir",  "F8 Delete", "F9 Diff", "F10 Quit"};
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ(plain(m_bar.buttonTitle(index)), expected[index]);
}

TEST_F(FunctionKeyBarTest, EachButtonAnnouncesItsKey)
{
    QSignalSpy pressed(&m_bar, &FunctionKeyBar::functionKeyPressed);
    for (QPushButton* button : m_bar.buttons())
        QTest::mouseClick(button, Qt::LeftButton);
    // Stops here on a wrong count, as the loop below indexes ten signals. They must arrive in
    // click order, which is the order of functionKeys().
    ASSERT_EQ(pressed.size(), 10);
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ(pressed[index][0].value<FunctionKey>(), FunctionKeyBar::functionKeys()[index].command);
}

TEST_F(FunctionKeyBarTest, ADisabledCommandsButtonAnnouncesNothing)
{
    QSignalSpy pressed(&m_bar, &FunctionKeyBar::functionKeyPressed);
    m_bar.setCommandEnabled(FunctionKey::f5Copy, false);
    QTest::mouseClick(m_bar.buttons()[4], Qt::LeftButton);
    EXPECT_EQ(pressed.size(), 0);
}

TEST_F(FunctionKeyBarTest, ADisabledKeyLooksDimmedUntilItsCommandReturns)
{
    const QString enabled = m_bar.buttonTitle(4);
    m_bar.setCommandEnabled(FunctionKey::f5Copy, false);
    const QString disabled = m_bar.buttonTitle(4);
    EXPECT_EQ(plain(disabled), "F5 Copy");
    EXPECT_NE(disabled, enabled);
    // Its key fades towards the bar.
    const QColor bar = m_bar.palette().color(QPalette::Window);
    // Fading is measured as a lower contrast with the bar, so the check is not tied to particular
    // theme colours.
    EXPECT_LT(ColorCodes::contrastRatio(keyColor(disabled), bar),
              ColorCodes::contrastRatio(keyColor(enabled), bar))
        << disabled.toStdString();

    m_bar.setCommandEnabled(FunctionKey::f5Copy, true);
    EXPECT_EQ(m_bar.buttonTitle(4), enabled);
}

TEST_F(FunctionKeyBarTest, ANarrowBarShortensLabelsInsteadOfCuttingThem)
{
    // Ten buttons share 600 pixels, at most 60 each on average, which is too little for "F2
    // Rename".
    m_bar.resize(600, m_bar.height());
    m_bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_bar));
    for (int index = 0; index < 10; ++index) {
        QLabel* title = m_bar.buttons()[index]->findChild<QLabel*>();
        const int room = m_bar.buttons()[index]->width() - 4;  // the title's margins
        // A size hint above the room would mean that the text is clipped.
        EXPECT_LE(title->sizeHint().width(), room) << plain(m_bar.buttonTitle(index)).toStdString();
    }
    EXPECT_FALSE(m_bar.showsWholeLabel(1));
    EXPECT_TRUE(plain(m_bar.buttonTitle(1)).startsWith("F2 "));

    m_bar.resize(1400, m_bar.height());
    // Runs events posted by the resize before the title is read again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_bar.showsWholeLabel(1));
    EXPECT_EQ(plain(m_bar.buttonTitle(1)), "F2 Rename");
}

TEST_F(FunctionKeyBarTest, LabelBlocksDropTheFAndFollowTheTheme)
{
    const std::shared_ptr<const Theme> cobalt = BuiltInThemes::make(QStringLiteral("cobalt-commander"));
    m_themes.setCurrentTheme(cobalt);
    // This theme gives labels a background block: "F10" becomes "10" and the label ends in a
    // space.
    EXPECT_EQ(plain(m_bar.buttonTitle(9)), "10 Quit ");
    EXPECT_TRUE(m_bar.buttonTitle(9).contains("background-color:"
                                              + cobalt->functionKeyLabelBackground()->name(QColor::HexArgb)));
    // A theme without a bar colour of its own falls back to its status bar colour.
    EXPECT_EQ(m_bar.palette().color(QPalette::Window),
              cobalt->functionKeyBarBackground().value_or(cobalt->statusBarBackground()));

    m_themes.setCurrentTheme(BuiltInThemes::make(BuiltInThemes::modernId));
    EXPECT_EQ(plain(m_bar.buttonTitle(9)), "F10 Quit");
    EXPECT_FALSE(m_bar.buttonTitle(9).contains("background-color"));
    EXPECT_EQ(m_bar.palette().color(QPalette::Window),
              BuiltInThemes::make(BuiltInThemes::modernId)->statusBarBackground());
}

TEST_F(FunctionKeyBarTest, HeightLeavesRoomForTheKeyFontAndIsAtLeast22)
{
    // The expected heights fit the font size plus 10, with a floor of 22: 14 gives 24, 12 gives
    // 22, and 8 would give 18 but stays at 22.
    for (const auto& [size, height] : {std::pair{12.0, 22}, std::pair{14.0, 24}, std::pair{8.0, 22}}) {
        m_themes.setCurrentTheme(keyFontTheme(size));
        EXPECT_EQ(m_bar.height(), height) << size;
        EXPECT_EQ(m_bar.buttons().first()->height(), height) << size;
    }
}

TEST_F(FunctionKeyBarTest, TheAdminMarkerShowsOnlyInAdministratorMode)
{
    m_bar.resize(900, 22);
    m_bar.show();
    EXPECT_FALSE(m_bar.adminIndicator()->isVisible());
    // Taken before the marker is first shown, for comparison after it has been switched on and
    // off.
    const int lastButtonEnd = m_bar.buttons().last()->geometry().right();

    m_bar.setAdminModeOn(true);
    EXPECT_TRUE(m_bar.adminIndicator()->isVisible());
    EXPECT_EQ(m_bar.adminIndicator()->text(), " ADMIN ");
    m_bar.setAdminModeOn(false);
    EXPECT_FALSE(m_bar.adminIndicator()->isVisible());
    // The buttons keep the marker's room.
    EXPECT_EQ(m_bar.buttons().last()->geometry().right(), lastButtonEnd);
    // 66 pixels stay free at the right even without the marker: in a bar 900 wide the last button
    // ends at 834 at most.
    EXPECT_LE(lastButtonEnd, m_bar.width() - 66);
}

struct ContrastCase
{
    const char* theme;
    bool enabled;
    double minimum;
};

void PrintTo(const ContrastCase& c, std::ostream* os)
{
    *os << c.theme << (c.enabled ? " enabled" : " disabled");
}

// Blends a colour over an opaque one, channel by channel: red 1.0 at alpha 0.5 over red 0.2 gives
// 0.6. The alpha of the lower colour is ignored and the result is opaque, so the lower colour must
// be opaque already.
QColor over(const QColor& top, const QColor& under)
{
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// The parameter comes in through WithParamInterface because FunctionKeyBarTest already derives
// from Test, which TestWithParam would bring in a second time.
class FunctionKeyContrastTest : public FunctionKeyBarTest, public ::testing::WithParamInterface<ContrastCase>
{
};

// Each run of a key's title, its text colour composited over its block,
// and the block over the bar, as the bar draws them.
TEST_P(FunctionKeyContrastTest, EveryKeysLabelStandsOutFromWhatLiesUnderIt)
{
    const ContrastCase& c = GetParam();
    m_themes.setCurrentTheme(BuiltInThemes::make(QString::fromUtf8(c.theme)));
    for (const FunctionKeyBar::Entry& entry : FunctionKeyBar::functionKeys())
        m_bar.setCommandEnabled(entry.command, c.enabled);
    // Black as the base makes the bar colour opaque, as over() requires of its lower colour.
    const QColor bar = over(m_bar.palette().color(QPalette::Window), Qt::black);
    static const QRegularExpression run(QStringLiteral(
        "<span style=\"color:(#[0-9a-f]{8});(?:background-color:(#[0-9a-f]{8});)?\">([^<]*)</span>"));
    for (int index = 0; index < 10; ++index) {
        const QString title = m_bar.buttonTitle(index);
        int runs = 0;
        for (const QRegularExpressionMatch& match : run.globalMatch(title)) {
            ++runs;
            const QColor block = match.captured(2).isEmpty() ? bar : over(QColor(match.captured(2)), bar);
            const QColor text = over(QColor(match.captured(1)), block);
            EXPECT_GE(ColorCodes::contrastRatio(text, block), c.minimum)
                << plain(match.captured(3)).toStdString() << " of " << plain(title).toStdString() << ": "
                << text.name().toStdString() << " on " << block.name().toStdString();
        }
        // Key and label make two runs. If the pattern stopped matching the markup, the loop above
        // would check nothing, and this count would catch it.
        EXPECT_EQ(runs, 2) << title.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInThemes, FunctionKeyContrastTest,
                         ::testing::Values(ContrastCase{"modern", true, 4.5},
                                           ContrastCase{"modern", false, 3}, ContrastCase{"paper", true, 4.5},
                                           ContrastCase{"paper", false, 3}, ContrastCase{"bridge", true, 4.5},
                                           ContrastCase{"bridge", false, 3},
                                           ContrastCase{"cobalt-commander", true, 4.5},
                                           ContrastCase{"cobalt-commander", false, 3},
                                           ContrastCase{"nightjar-commander", true, 4.5},
                                           ContrastCase{"nightjar-commander", false, 3}),
                         [](const ::testing::TestParamInfo<ContrastCase>& info) {
                             // GoogleTest names may not hold a hyphen, so "cobalt-commander"
                             // becomes "cobaltcommander_enabled" or "cobaltcommander_disabled".
                             return QString::fromUtf8(info.param.theme).remove(QLatin1Char('-')).toStdString()
                                 + (info.param.enabled ? "_enabled" : "_disabled");
                         });

}  // namespace
