/*
 * Checks how a plug-in's status item appears as a system tray icon, with its title as tool tip and
 * source of the icon, and how a click reaches the callback.
 */
#include "Quillmast/ui/plugins/SystemTrayItem.h"
#include "Quillmast/ui/plugins/SystemTrayStatusArea.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SystemTrayItemTest, TheTitleIsTheToolTipAndItsLettersMakeTheIcon)
{
    SystemTrayItem blank([] {});
    ASSERT_NE(blank.trayIcon(), nullptr);
    EXPECT_FALSE(blank.trayIcon()->icon().isNull());
    // The untitled icon serves as the baseline: a title must change the picture.
    const QImage blankImage = blank.trayIcon()->icon().pixmap(SystemTrayItem::iconSize).toImage();

    SystemTrayItem titled([] {});
    titled.setTitle(QStringLiteral("Build Status"));
    EXPECT_EQ(titled.trayIcon()->toolTip(), "Build Status");
    EXPECT_EQ(titled.trayIcon()->icon().availableSizes(),
              QList<QSize>{QSize(SystemTrayItem::iconSize, SystemTrayItem::iconSize)});
    EXPECT_NE(titled.trayIcon()->icon().pixmap(SystemTrayItem::iconSize).toImage(), blankImage);
}

TEST(SystemTrayItemTest, ANameTheThemeLacksIsNoIcon)
{
    const SystemTrayStatusArea area;
    EXPECT_FALSE(area.hasIcon(QString()));
    EXPECT_FALSE(area.hasIcon(QStringLiteral("no-such-symbol-anywhere")));
}

TEST(SystemTrayItemTest, OnlyAClickCallsBackAndItMayRemoveItsOwnItem)
{
    int clicks = 0;
    std::unique_ptr<StatusAreaItem> item;
    // The callback destroys the very item that is calling it, so the item must not touch its own
    // members afterwards.
    item = SystemTrayStatusArea().addItem([&] {
        ++clicks;
        item.reset();
    });
    QPointer<QSystemTrayIcon> tray = static_cast<SystemTrayItem*>(item.get())->trayIcon();
    ASSERT_TRUE(tray);
    // Context is the request for a context menu and must not count as a click; Trigger is the
    // plain click.
    Q_EMIT tray->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(clicks, 0);
    Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(item);
    // The tray icon is still emitting when its item goes, so its deletion may come later, from the
    // event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray; }, 5000));
}

}  // namespace
