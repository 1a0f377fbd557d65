/*
 * Checks the status bar items a plug-in makes, using a fake tray that records what it is told. The
 * script's calls reach the tray as titles and icon names through the status bar bridge, and a
 * click travels back through the callback given to addItem to the script's handler. The tests look
 * at both ends: the recorded icons on one side, and on the other the script's own variables items
 * and clicks, read by evaluating code in its context. Each test calls activate first, since the
 * bridges and ids used by the helpers are filled there.
 */
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/StatusArea.h"
#include "Quillmast/model/plugins/StatusBarBridge.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::PluginTestBed;

// What the tray shows of one item, kept after the item is gone.
struct TrayIcon
{
    QString title;
    QString iconName;
    // Cleared when the item is destroyed, and not set again.
    bool shown = true;
    // Empty once the item is gone, so a later click does nothing.
    std::function<void()> activated;

    void click() const
    {
        if (activated)
            activated();
    }
};

// A tray that knows the icons "folder" and "document-save".
class FakeStatusArea : public StatusArea
{
public:
    bool hasIcon(const QString& name) const override
    {
        return name == QLatin1String("folder") || name == QLatin1String("document-save");
    }

    // The record is shared between the list and the returned item. The caller owns the item and
    // takes it out of the tray by destroying it, while the list keeps the record for the test to
    // inspect.
    std::unique_ptr<StatusAreaItem> addItem(std::function<void()> activated) override
    {
        icons.append(std::make_shared<TrayIcon>());
        icons.last()->activated = std::move(activated);
        return std::make_unique<Item>(icons.last());
    }

    int shownCount() const
    {
        return int(std::count_if(icons.cbegin(), icons.cend(), [](const auto& icon) { return icon->shown; }));
    }

    // Only ever grows: removed items stay in it with shown false. A position therefore remains the
    // order of creation, which the fixture's icon() relies on.
    QList<std::shared_ptr<TrayIcon>> icons;

private:
    class Item : public StatusAreaItem
    {
    public:
        explicit Item(std::shared_ptr<TrayIcon> icon)
            : m_icon(std::move(icon))
        {
        }
        // Dropping the callback also releases whatever it had captured.
        ~Item() override
        {
            m_icon->shown = false;
            m_icon->activated = nullptr;
        }
        void setTitle(const QString& title) override { m_icon->title = title; }
        void setIconName(const QString& name) override { m_icon->iconName = name; }

    private:
        std::shared_ptr<TrayIcon> m_icon;
    };
};

// The fixture makes these items, in this order.
const QStringList kItems{"blank", "none", "iconOnly", "both", "unknownIcon", "nullOptions"};

class PluginStatusBarTest : public ::testing::Test
{
protected:
    // The area is set before the plug-in starts, because the fixture makes its items while it is
    // being activated. A null area means that there is no tray.
    void activate(StatusArea* area)
    {
        bed.manager->setStatusArea(area);
        bed.installFixture("statusbar");
        bed.discover();
        bed.approve("test.statusbar", {"statusBar"});
        bed.activate("test.statusbar");
        ASSERT_EQ(bed.state("test.statusbar"), PluginState::active)
            << bed.errors.value("test.statusbar").join("\n").toStdString();
        bridges = bed.manager->bridges("test.statusbar");
        ASSERT_TRUE(bridges);
        // The script keeps its ids in items, by name. They are fetched once as JSON, so tests can
        // use the same names as the script.
        ids = QJsonDocument::fromJson(evaluate("JSON.stringify(items)").toUtf8()).object();
    }

    // Runs in the plug-in's own context, where its globals and quill are visible. A result without
    // a text gives an empty string.
    QString evaluate(const QString& script)
    {
        return bridges->context()->text(bridges->context()->evaluate(script)).value_or(QString());
    }

    QString id(const QString& item) const { return ids.value(item).toString(); }
    // Finds the record by position, so kItems has to list the items in the order the fixture makes
    // them. It works only if the fake tray was passed to activate and the name is in kItems.
    TrayIcon& icon(const QString& item) { return *area.icons.at(kItems.indexOf(item)); }

    PluginTestBed bed;
    FakeStatusArea area;
    std::shared_ptr<PluginBridges> bridges;
    QJsonObject ids;
};

TEST_F(PluginStatusBarTest, EveryItemShowsItsTitleAndOnlyAnIconTheThemeHas)
{
    activate(&area);
    ASSERT_EQ(area.icons.size(), kItems.size());
    EXPECT_EQ(area.shownCount(), kItems.size());
    const QRegularExpression idPattern(QStringLiteral("^statusbar_[0-9A-F]{8}$"));
    QSet<QString> distinct;
    for (const QString& item : kItems) {
        EXPECT_TRUE(idPattern.match(id(item)).hasMatch())
            << item.toStdString() << " " << id(item).toStdString();
        // Collected in a set, so that two equal ids would make it smaller than kItems.
        distinct.insert(id(item));
    }
    EXPECT_EQ(distinct.size(), kItems.size());

    // "unknownIcon" keeps its title "Sync" but gets no icon name, as the tray does not know the
    // one it asked for.
    const struct
    {
        const char* item;
        const char* title;
        const char* iconName;
    } rows[] = {
        {"blank", "", ""},           {"none", "", ""},
        {"iconOnly", "", "folder"},  {"both", "Build Status", "folder"},
        {"unknownIcon", "Sync", ""}, {"nullOptions", "", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(icon(row.item).title, row.title) << row.item;
        EXPECT_EQ(icon(row.item).iconName, row.iconName) << row.item;
    }
}

TEST_F(PluginStatusBarTest, UpdateChangesOnlyWhatItIsGiven)
{
    activate(&area);
    const QString both = id("both");
    evaluate("quill.statusBar.update(items.both, { icon: 'document-save' })");
    EXPECT_EQ(icon("both").title, "Build Status");
    EXPECT_EQ(icon("both").iconName, "document-save");
    evaluate("quill.statusBar.update(items.both, { title: 'Done' })");
    EXPECT_EQ(icon("both").title, "Done");
    EXPECT_EQ(icon("both").iconName, "document-save");
    // An unknown icon and a null title both count as not given: the values set before stay and are
    // not cleared.
    evaluate("quill.statusBar.update(items.both, { icon: 'no-such-symbol', title: null })");
    EXPECT_EQ(icon("both").title, "Done");
    EXPECT_EQ(icon("both").iconName, "document-save");
    // A title that is not a string is turned into one, so the number 42 shows as "42".
    evaluate("quill.statusBar.update(items.blank, { title: 42 })");
    EXPECT_EQ(icon("blank").title, "42");

    // An update for an id that was never given out returns undefined like any other, and it must
    // not create an item.
    EXPECT_EQ(evaluate("String(quill.statusBar.update('statusbar_00000000', { title: 'x' }))"), "undefined");
    EXPECT_EQ(area.icons.size(), kItems.size());
}

TEST_F(PluginStatusBarTest, AClickCallsTheLastHandlerAndARemovedItemIsNeverCalledAgain)
{
    activate(&area);
    icon("both").click();
    icon("blank").click();
    // "second" comes from the handler set last on "both"; an earlier one is replaced and not
    // called as well.
    EXPECT_EQ(evaluate("clicks.join(',')"), "second,blank");

    // The handler removes its own item while it runs.
    icon("iconOnly").click();
    EXPECT_EQ(evaluate("clicks.join(',')"), "second,blank,icon");
    EXPECT_FALSE(icon("iconOnly").shown);
    // The fake icon has already lost its callback, so the bridge is called directly, as a click
    // arriving late would do. The unchanged list of clicks below shows that it was ignored.
    bridges->statusBarBridge().itemClicked(id("iconOnly"));

    // Twice, and an update after it, change nothing.
    EXPECT_EQ(evaluate("String(quill.statusBar.remove(items.blank))"), "undefined");
    EXPECT_EQ(evaluate("String(quill.statusBar.remove(items.blank))"), "undefined");
    evaluate("quill.statusBar.update(items.blank, { title: 'back' })");
    EXPECT_FALSE(icon("blank").shown);
    EXPECT_EQ(icon("blank").title, "");
    bridges->statusBarBridge().itemClicked(id("blank"));
    EXPECT_EQ(evaluate("clicks.join(',')"), "second,blank,icon");
    // "iconOnly" and "blank" are gone, which leaves four of the six.
    EXPECT_EQ(area.shownCount(), kItems.size() - 2);

    // A handler that throws is reported as the plug-in's error.
    icon("unknownIcon").click();
    EXPECT_TRUE(bed.waitForError("test.statusbar").contains("boom"));
}

TEST_F(PluginStatusBarTest, DeactivatingThePluginTakesItsItemsAway)
{
    activate(&area);
    bed.deactivate("test.statusbar");
    EXPECT_EQ(area.shownCount(), 0);
    // Besides being hidden, each icon must have let go of its callback, or a click could still
    // lead into a plug-in that is no longer running.
    for (const auto& each : area.icons)
        EXPECT_FALSE(each->activated);
}

TEST_F(PluginStatusBarTest, WithoutATrayItemsAreKeptUnseenAndStillAnswer)
{
    activate(nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^statusbar_[0-9A-F]{8}$")).match(id("both")).hasMatch());
    // The bridge keeps its own list of items, so ids are valid and can be looked up even when
    // nothing is shown.
    EXPECT_TRUE(bridges->statusBarBridge().hasItem(id("both")));
    evaluate("quill.statusBar.update(items.both, { title: 'Done', icon: 'folder' })");
    // There is no icon to click, so the click is handed to the bridge; the handler set last still
    // answers.
    bridges->statusBarBridge().itemClicked(id("both"));
    EXPECT_EQ(evaluate("clicks.join(',')"), "second");
    evaluate("quill.statusBar.remove(items.both)");
    EXPECT_FALSE(bridges->statusBarBridge().hasItem(id("both")));
    // The fake tray was not passed to activate, so it must not have been given any item.
    EXPECT_TRUE(area.icons.isEmpty());
}

}  // namespace
