/*
 * Drives a shown sidebar with keys, clicks and settings changes and checks what is selected, what
 * is opened and what is drawn. The fixture keeps settings, configuration and recorder for the
 * whole test, while open() replaces model and view, which lets a test imitate a restart. Opened
 * items arrive at the recorder, ejected volumes and keyboard exits in members of the fixture. A
 * derived fixture adds data that can change, to check by parameters that a reload keeps the
 * selection on its item. One separate test looks at the row delegate's insets and tag images
 * without a sidebar.
 */
#include "Quillmast/ui/sidebar/SidebarView.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/model/sidebar/SidebarViewDelegate.h"
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"
#include "Quillmast/ui/sidebar/SidebarRowDelegate.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sidebarViewTest {

namespace {

using S = SidebarSection;

// Puts requests of all kinds in one list, in order of arrival. Paths are noted as they are, while
// tags and connections get a prefix, so opening the tag Blue gives "tag Blue".
class Recorder : public QObject, public SidebarViewDelegate
{
public:
    void didSelectPath(const QString& path) override { calls.append(path); }
    void didSelectTag(const QString& name) override { calls.append(QStringLiteral("tag ") + name); }
    void didSelectConnection(const QString&, const QString& name, const QMap<QString, QString>&) override
    {
        calls.append(QStringLiteral("connection ") + name);
    }
    void didEjectVolume(const QString&) override { }

    QStringList calls;
};

// A sidebar of Devices (two rows), Bookmarks (two rows), Recent Folders
// (empty), Tags (two rows), Connections and Saved Searches (empty).
class SidebarViewTest : public ::testing::Test
{
protected:
    SidebarViewTest()
    {
        m_sources.devices = [] {
            SidebarDeviceRows rows;
            rows.devices
                = {{QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")},
                   {QStringLiteral("/media/usb"), QStringLiteral("USB"), QStringLiteral("externaldrive")}};
            // Only the USB volume can be ejected, so only its row has the button; the root device
            // serves as the counterexample.
            rows.ejectable = {QStringLiteral("/media/usb")};
            return rows;
        };
        m_sources.bookmarks = [] {
            return QList<SidebarItemType::Bookmark>{{QStringLiteral("/srv/a"), QStringLiteral("a")},
                                                    {QStringLiteral("/srv/b"), QStringLiteral("b")}};
        };
        m_sources.tagNames = [] { return QStringList{QStringLiteral("Red"), QStringLiteral("Blue")}; };
        m_sources.eject = [this](const QString& path) { m_ejected.append(path); };
        // Called last, when the sources are complete. The assertion inside it is allowed because
        // open() is an ordinary void method and not the constructor itself.
        open();
    }

    // Builds a new model and view over the same configuration and settings, as a restart would.
    // The old view is released first because it refers to the model that is about to be replaced.
    void open()
    {
        m_view.reset();
        m_model = std::make_unique<SidebarModel>(m_sources, m_configuration, m_defaults, m_center);
        m_model->setDelegate(&m_recorder, &m_recorder);
        m_view = std::make_unique<SidebarView>(*m_model, m_shortcuts);
        // Counts the times the sidebar gives up the keyboard, for the tests of the leaving keys.
        m_view->onExitKeyboardFocus = [this] { ++m_exits; };
        m_view->resize(220, 600);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    SidebarOutlineView& outline() { return m_view->outline(); }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&outline(), Qt::Key(key), modifiers);
    }

    // The id of the selected row, or the title of a selected section; empty for none.
    QString selected()
    {
        const QModelIndexList rows = outline().selectionModel()->selectedIndexes();
        return rows.isEmpty() ? QString() : rows.first().data(SidebarModel::idRole).toString();
    }

    QModelIndex rowIndex(S section, int row) { return m_model->index(row, 0, m_model->indexOf(section)); }

    void click(const QModelIndex& index)
    {
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier,
                          outline().visualRect(index).center());
    }

    // The directory comes first because the settings file lies in it, and the view comes after the
    // model it refers to, so that it is destroyed earlier.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    SidebarConfiguration m_configuration{m_defaults, m_center};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    SidebarSources m_sources;
    Recorder m_recorder;
    std::unique_ptr<SidebarModel> m_model;
    std::unique_ptr<SidebarView> m_view;
    int m_exits = 0;
    QStringList m_ejected;
};

TEST_F(SidebarViewTest, TheMovingKeysStopOnRowsOnlyWithoutWrappingAndOpenNothing)
{
    // With nothing selected, moving down starts at the first row and skips the Devices heading
    // above it.
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), "device-/");
    key(Qt::Key_J);
    EXPECT_EQ(selected(), "device-/media/usb");
    // The Bookmarks heading is passed over.
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), "bookmark-/srv/a");
    // J and K act like Down and Up. These two steps lead from the first bookmark back over its
    // heading to the USB device and then to the root device.
    key(Qt::Key_K);
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), "device-/");
    // Already on the first row: the selection stays and does not wrap round to the end.
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), "device-/");
    EXPECT_TRUE(m_recorder.calls.isEmpty());

    outline().clearSelection();
    // Without a selection, moving up starts from the last row. That is the tag Blue, since the
    // sections below Tags have no rows to stop on.
    key(Qt::Key_K);
    EXPECT_EQ(selected(), "tag-Blue");
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), "tag-Blue");
    key(Qt::Key_J, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "tag-Blue");
    EXPECT_TRUE(m_recorder.calls.isEmpty());

    // Return opens the row the keys selected.
    key(Qt::Key_Return);
    EXPECT_EQ(m_recorder.calls, QStringList{"tag Blue"});
}

TEST_F(SidebarViewTest, HomeAndEndSelectHeadingsToo)
{
    key(Qt::Key_Home);
    EXPECT_EQ(selected(), "Devices");
    // A heading can be selected by Home but has nothing to open.
    key(Qt::Key_Return);
    EXPECT_TRUE(m_recorder.calls.isEmpty());
    // The last visible section is empty: its heading is the last row.
    key(Qt::Key_End);
    EXPECT_EQ(selected(), "Saved Searches");
    // With the two sections below it hidden, Tags is the last one, and End finds its last row.
    // Once Tags is collapsed that row is no longer visible, so End lands on the heading instead.
    m_configuration.setHidden(true, S::savedSearches);
    m_configuration.setHidden(true, S::connections);
    key(Qt::Key_End);
    EXPECT_EQ(selected(), "tag-Blue");
    outline().collapse(m_model->indexOf(S::tags));
    key(Qt::Key_End);
    EXPECT_EQ(selected(), "Tags");
}

TEST_F(SidebarViewTest, ReturnWithoutASelectionOpensNothingAndEscapeOrTabLeave)
{
    key(Qt::Key_Return);
    // The Enter key of the number pad arrives with the keypad modifier, which must not change the
    // outcome.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(m_recorder.calls.isEmpty());
    key(Qt::Key_Escape);
    key(Qt::Key_Tab);
    // Escape and Tab count one exit each.
    EXPECT_EQ(m_exits, 2);
    // The clear-filter key leaves too once the user bound it elsewhere.
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(12)}, KeyboardAction::clearFilter);
    // Q now leaves as the bound key, and Escape goes on doing so: two more exits on top of the
    // earlier two make four.
    key(Qt::Key_Q);
    key(Qt::Key_Escape);
    EXPECT_EQ(m_exits, 4);
}

TEST_F(SidebarViewTest, AClickOpensARowOnceAndADoubleClickOpensItAgain)
{
    click(rowIndex(S::bookmarks, 1));
    EXPECT_EQ(m_recorder.calls, QStringList{"/srv/b"});
    // The row is already selected, so a second single click must not open it again and the count
    // stays at one.
    click(rowIndex(S::bookmarks, 1));
    EXPECT_EQ(m_recorder.calls.size(), 1);
    // A heading is not chosen by the mouse.
    click(m_model->indexOf(S::tags));
    EXPECT_EQ(selected(), "bookmark-/srv/b");

    m_recorder.calls.clear();
    const QPoint at = outline().visualRect(rowIndex(S::bookmarks, 0)).center();
    // The click selects and opens the row; the double click on the now selected row opens it
    // exactly once more. The result is two calls, not three.
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(m_recorder.calls, (QStringList{"/srv/a", "/srv/a"}));
}

TEST_F(SidebarViewTest, TheEjectButtonEjectsItsVolumeWithoutOpeningTheRow)
{
    const QModelIndex usb = rowIndex(S::devices, 1);
    // The button is drawn by the delegate and is not a widget of its own, so the place to click is
    // computed from the row's rectangle.
    const QRect button = SidebarRowDelegate::ejectButtonRect(outline().visualRect(usb));
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_EQ(m_ejected, QStringList{"/media/usb"});
    EXPECT_TRUE(m_recorder.calls.isEmpty());
    // Ejecting must not select the row either, as the volume is about to disappear.
    EXPECT_TRUE(selected().isEmpty());
    // The same place on a device without the button opens the row.
    const QRect same = SidebarRowDelegate::ejectButtonRect(outline().visualRect(rowIndex(S::devices, 0)));
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, same.center());
    EXPECT_EQ(m_ejected.size(), 1);
    EXPECT_EQ(m_recorder.calls, QStringList{"/"});
}

TEST_F(SidebarViewTest, FocusingSeedsTheFirstRowOnlyWhenNoneIsSelected)
{
    m_view->focusOutline();
    EXPECT_EQ(selected(), "device-/");
    EXPECT_TRUE(outline().hasFocus());
    // Selects through the selection model, without a click. The recorder is cleared next, so that
    // the final check covers only the second focusOutline().
    outline().selectionModel()->setCurrentIndex(rowIndex(S::tags, 0), QItemSelectionModel::ClearAndSelect);
    m_recorder.calls.clear();
    m_view->focusOutline();
    EXPECT_EQ(selected(), "tag-Red");
    EXPECT_TRUE(m_recorder.calls.isEmpty());
}

TEST_F(SidebarViewTest, ACollapsedSectionStaysCollapsedAcrossARestartAndAConfigurationChange)
{
    outline().collapse(m_model->indexOf(S::tags));
    // The state is saved as soon as the section collapses, under the section's title, with no need
    // to close the view first.
    EXPECT_EQ(m_defaults.value(SidebarModel::collapsedSectionsKey).toStringList(), QStringList{"Tags"});
    open();
    EXPECT_FALSE(outline().isExpanded(m_model->indexOf(S::tags)));
    EXPECT_TRUE(outline().isExpanded(m_model->indexOf(S::devices)));
    // Hiding and showing takes the section out of the model and puts it back. It has to return
    // collapsed, although its index is a new one, while other sections stay expanded.
    m_configuration.setHidden(true, S::tags);
    m_configuration.setHidden(false, S::tags);
    EXPECT_FALSE(outline().isExpanded(m_model->indexOf(S::tags)));
    EXPECT_TRUE(outline().isExpanded(m_model->indexOf(S::bookmarks)));
}

TEST_F(SidebarViewTest, AThemeWithItsOwnAppearanceGivesASolidDarkerBackground)
{
    ThemeManager themes(m_defaults, m_center);
    for (const std::shared_ptr<const Theme>& theme : themes.availableThemes()) {
        m_view->applyTheme(*theme);
        const QColor shown = m_view->palette().color(QPalette::Base);
        // A theme that prefers an appearance supplies its own background, darkened to 95 percent:
        // a component of 200 becomes 190. The tolerance of 1 allows for rounding. Other themes
        // leave the application's window colour in place.
        if (theme->preferredAppearance()) {
            const QColor background = theme->backgroundColor().toRgb();
            EXPECT_NEAR(shown.red(), background.red() * 0.95, 1) << theme->id().toStdString();
            EXPECT_NEAR(shown.blue(), background.blue() * 0.95, 1) << theme->id().toStdString();
        } else {
            EXPECT_EQ(shown, QApplication::palette().color(QPalette::Window)) << theme->id().toStdString();
        }
    }
}

TEST_F(SidebarViewTest, TheFocusBorderGoesWithoutAColourWhateverTheWidth)
{
    m_view->setKeyboardFocusHighlight(QColor(Qt::red), 3);
    EXPECT_EQ(m_view->keyboardFocusColor(), QColor(Qt::red));
    // The pixel at x = 1 lies inside a left border three pixels wide, so it shows the highlight
    // colour if the border is drawn at all.
    EXPECT_EQ(m_view->grab().toImage().pixelColor(1, 100), QColor(Qt::red));
    // The width is still 3; the missing colour alone has to remove the border.
    m_view->setKeyboardFocusHighlight(std::nullopt, 3);
    EXPECT_FALSE(m_view->keyboardFocusColor());
    EXPECT_NE(m_view->grab().toImage().pixelColor(1, 100), QColor(Qt::red));
}

TEST(SidebarRowDelegateTest, RowsSitWhereTheirKindPutsThemAndTagsShowTheirColour)
{
    // A plain item model is enough here, because the inset depends on a role read through the
    // index. The second item never sets that role, so it reads as false and counts as not grouped.
    QStandardItemModel rows;
    auto* grouped = new QStandardItem(QStringLiteral("grouped"));
    grouped->setData(true, SidebarModel::isGroupedRole);
    rows.appendRow(grouped);
    rows.appendRow(new QStandardItem(QStringLiteral("plain")));
    EXPECT_EQ(SidebarRowDelegate::iconInset(rows.index(0, 0)), 18);
    EXPECT_EQ(SidebarRowDelegate::iconInset(rows.index(1, 0)), 4);

    const QImage filled = SidebarRowDelegate::tagImage(QColor(Qt::blue), Qt::gray).toImage();
    // An invalid colour stands for a tag without one: the image is then just an outline, with a
    // transparent centre and paint near the top edge at (7, 2). The corner at (0, 0) stays
    // transparent even in the filled image.
    const QImage outlined = SidebarRowDelegate::tagImage(QColor(), Qt::gray).toImage();
    EXPECT_EQ(filled.size(), QSize(14, 14));
    EXPECT_EQ(filled.pixelColor(7, 7), QColor(Qt::blue));
    EXPECT_EQ(outlined.pixelColor(7, 7).alpha(), 0);
    EXPECT_GT(outlined.pixelColor(7, 2).alpha(), 0);
    EXPECT_EQ(filled.pixelColor(0, 0).alpha(), 0);
}

// The kinds of change that SidebarReloadTest::reload() can apply between the click and the check.
enum class Reload { recentReorder, deviceMounted, deviceGone, bookmarkAdded };

struct ReloadCase
{
    const char* name;
    Reload reload;
    // The row clicked before the reload, and the one selected after it (none for empty).
    QString clicked;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const ReloadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The sidebar above whose devices, bookmarks and recent folders change.
class SidebarReloadTest : public SidebarViewTest, public ::testing::WithParamInterface<ReloadCase>
{
protected:
    // The base constructor has already opened a sidebar over its fixed sources. These replace two
    // of them with functions that read members of this class, so open() has to run again for the
    // model to use them.
    SidebarReloadTest()
    {
        m_sources.devices = [this] { return m_devices; };
        m_sources.bookmarks = [this] { return m_bookmarks; };
        m_devices.devices = {{"/", "File System", "internaldrive"}, {"/media/usb", "USB", "externaldrive"}};
        m_bookmarks = {{"/srv/a", "a"}, {"/srv/b", "b"}};
        open();
        for (const char* folder : {"/srv/x", "/srv/y", "/srv/z"})
            m_model->addRecentFolder(QString::fromUtf8(folder));
    }

    // Sections are skipped because they answer the same role with their title. The lookup goes by
    // id and is repeated after a reload, when an earlier index may no longer be valid. An invalid
    // index means that no visible row has the id.
    QModelIndex rowWithId(const QString& id)
    {
        for (const QModelIndex& row : outline().visibleRows()) {
            if (row.data(SidebarModel::idRole).toString() == id
                && !row.data(SidebarModel::isSectionRole).toBool())
                return row;
        }
        return {};
    }

    void reload(Reload kind)
    {
        switch (kind) {
        // This folder is already in the list, so the call changes the order and not the set of
        // folders.
        case Reload::recentReorder: m_model->addRecentFolder("/srv/x"); break;
        case Reload::deviceMounted:
            // Added in front, the new device pushes USB from row 1 to row 2. A selection kept by
            // row number would end up on the root device.
            m_devices.devices.prepend({"/media/disk", "Disk", "externaldrive"});
            m_model->reloadDevices();
            break;
        case Reload::deviceGone:
            // The USB volume is the last entry, the one selected in this case.
            m_devices.devices.removeLast();
            m_model->reloadDevices();
            break;
        case Reload::bookmarkAdded:
            m_bookmarks.prepend({"/srv/c", "c"});
            // The changed bookmarks reach the model through the notification and not through a
            // direct call.
            m_center.post(SidebarModel::bookmarksDidChange);
            break;
        }
    }

    SidebarDeviceRows m_devices;
    QList<SidebarItemType::Bookmark> m_bookmarks;
};

TEST_P(SidebarReloadTest, TheSelectionStaysWithItsItemOrGoesNeverToAHeading)
{
    const ReloadCase& c = GetParam();
    const QModelIndex clicked = rowWithId(c.clicked);
    ASSERT_TRUE(clicked.isValid()) << c.clicked.toStdString();
    click(clicked);
    ASSERT_EQ(selected(), c.clicked);
    // The click itself opened the row, so the count is taken afterwards and compared at the end.
    const qsizetype opened = m_recorder.calls.size();

    reload(c.reload);
    // Gives work that the reload has queued a chance to run before the selection is read.
    QCoreApplication::processEvents();
    const QModelIndexList rows = outline().selectionModel()->selectedIndexes();
    for (const QModelIndex& row : rows)
        EXPECT_FALSE(row.data(SidebarModel::isSectionRole).toBool()) << selected().toStdString();
    EXPECT_EQ(selected(), c.expected);
    // Qt keeps the current index apart from the selection, so both have to follow the item. When
    // the item is gone, there is no row to compare with.
    if (!c.expected.isEmpty())
        EXPECT_EQ(outline().currentIndex(), rowWithId(c.expected));
    EXPECT_EQ(m_recorder.calls.size(), opened) << "a reload opens nothing";
}

// When the selected device disappears, the expected id is empty: the selection must not slip to a
// neighbour or a heading. The case names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sections, SidebarReloadTest,
    ::testing::Values(
        ReloadCase{"RecentFoldersReordered", Reload::recentReorder, "recent-/srv/x", "recent-/srv/x"},
        ReloadCase{"DeviceMounted", Reload::deviceMounted, "device-/media/usb", "device-/media/usb"},
        ReloadCase{"SelectedDeviceGone", Reload::deviceGone, "device-/media/usb", ""},
        ReloadCase{"BookmarkAdded", Reload::bookmarkAdded, "bookmark-/srv/b", "bookmark-/srv/b"}),
    [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sidebarViewTest
