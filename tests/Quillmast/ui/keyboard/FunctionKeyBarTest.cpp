#include "Quillmast/ui/keyboard/FunctionKeyBar.h"

#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QPushButton>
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

QString plain(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

class FunctionKeyBarTest : public ::testing::Test
{
protected:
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
    const QColor key = m_themes.currentTheme()->functionKeyColor();
    QColor faint = key;
    faint.setAlphaF(key.alphaF() * 0.4f);
    EXPECT_TRUE(disabled.contains(faint.name(QColor::HexArgb))) << disabled.toStdString();

    m_bar.setCommandEnabled(FunctionKey::f5Copy, true);
    EXPECT_EQ(m_bar.buttonTitle(4), enabled);
}

TEST_F(FunctionKeyBarTest, ANarrowBarShortensLabelsInsteadOfCuttingThem)
{
    m_bar.resize(600, m_bar.height());
    m_bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_bar));
    for (int index = 0; index < 10; ++index) {
        QLabel* title = m_bar.buttons()[index]->findChild<QLabel*>();
        const int room = m_bar.buttons()[index]->width() - 4;  // the title's margins
        EXPECT_LE(title->sizeHint().width(), room) << plain(m_bar.buttonTitle(index)).toStdString();
    }
    EXPECT_FALSE(m_bar.showsWholeLabel(1));
    EXPECT_TRUE(plain(m_bar.buttonTitle(1)).startsWith("F2 "));

    m_bar.resize(1400, m_bar.height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_bar.showsWholeLabel(1));
    EXPECT_EQ(plain(m_bar.buttonTitle(1)), "F2 Rename");
}

TEST_F(FunctionKeyBarTest, LabelBlocksDropTheFAndFollowTheTheme)
{
    const std::shared_ptr<const Theme> cobalt = BuiltInThemes::make(QStringLiteral("cobalt-commander"));
    m_themes.setCurrentTheme(cobalt);
    EXPECT_EQ(plain(m_bar.buttonTitle(9)), "10 Quit ");
    EXPECT_TRUE(m_bar.buttonTitle(9).contains("background-color:"
                                              + cobalt->functionKeyLabelBackground()->name(QColor::HexArgb)));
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
    const int lastButtonEnd = m_bar.buttons().last()->geometry().right();

    m_bar.setAdminModeOn(true);
    EXPECT_TRUE(m_bar.adminIndicator()->isVisible());
    EXPECT_EQ(m_bar.adminIndicator()->text(), " ADMIN ");
    m_bar.setAdminModeOn(false);
    EXPECT_FALSE(m_bar.adminIndicator()->isVisible());
    // The buttons keep the marker's room.
    EXPECT_EQ(m_bar.buttons().last()->geometry().right(), lastButtonEnd);
    EXPECT_LE(lastButtonEnd, m_bar.width() - 66);
}

}  // namespace
