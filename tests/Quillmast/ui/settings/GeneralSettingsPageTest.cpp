#include "Quillmast/ui/settings/GeneralSettingsPage.h"

#include "Quillmast/model/keyboard/UsKeyCode.h"
#include "Quillmast/model/settings/DefaultFolderHandler.h"
#include "Quillmast/ui/settings/AdminSettingsSection.h"
#include "Quillmast/ui/settings/HotKeyRecorder.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/ui/settings/GeneralSettingsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace generalSettingsPageTest {

namespace {

using test::GeneralSettingsFixture;

// The app's own flags don't carry Qt's names: a press with Qt's Control and Alt modifiers is
// recorded as command and option, and Qt's Meta is recorded as control. The expected values in the
// shortcut tests follow that mapping.
const CustomKeyboardShortcut ctrlAltH(UsKeyCode::kH, ModifierFlags::command | ModifierFlags::option);

// Adds lookup, picking and waiting helpers to the fixture. They are static and work on whichever
// page is passed in, because several tests hold two pages over the same settings at once.
class GeneralSettingsPageTest : public GeneralSettingsFixture
{
protected:
    // Finds a descendant by object name and type together, so a name that belongs to another kind
    // of widget counts as missing. A miss is reported with the name and comes back as null; the
    // expectation doesn't end the test.
    template <typename Control> static Control* control(const QWidget& page, const QString& name)
    {
        auto* found = page.findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // For most checkboxes the object name is also the settings key, which lets the parameterised
    // tests use one string both to find the box and to read the stored value.
    static QCheckBox* box(const QWidget& page, const QString& name) { return control<QCheckBox>(page, name); }
    static QComboBox* popup(const QWidget& page, const QString& name)
    {
        return control<QComboBox>(page, name);
    }

    // What the user's pick does: the item becomes current and fires.
    static void choose(QComboBox* popup, const QString& text)
    {
        // Setting the current index from code doesn't emit activated, which Qt keeps for a user's
        // choice, so the signal is sent by hand afterwards. The index is set first so that a
        // handler reading the popup sees the new item. A text that isn't in the list ends this
        // helper only, not the calling test.
        const int index = popup->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        popup->setCurrentIndex(index);
        Q_EMIT popup->activated(index);
    }

    static void waitForFolderHandler(const GeneralSettingsPage& page)
    {
        // The wait keeps processing events, so an answer found on the I/O pool can reach the page
        // on this thread. The limit is in milliseconds and leaves room for a loaded machine; the
        // wait ends as soon as the answer is known.
        ASSERT_TRUE(QTest::qWaitFor([&page] { return page.isDefaultFolderHandlerKnown(); }, 30000));
    }
    static void waitForLoginItem(const GeneralSettingsPage& page)
    {
        ASSERT_TRUE(QTest::qWaitFor([&page] { return page.isOpenAtLoginKnown(); }, 30000));
    }
};

// One checkbox and the state it must show when nothing is stored. The expected state differs from
// box to box, since a missing key doesn't simply mean off.
struct InitialCase
{
    const char* name;
    bool on;
};

class GeneralSettingsInitial : public GeneralSettingsPageTest,
                               public ::testing::WithParamInterface<InitialCase>
{
};

// The wait matters for the openAtLogin case, whose state comes from the login item and not from a
// stored key. The other cases go through the same wait so that one body serves them all.
TEST_P(GeneralSettingsInitial, EmptySettingsShowEachCheckboxAsItsReaderTakesIt)
{
    auto page = build();
    waitForLoginItem(*page);
    EXPECT_EQ(box(*page, QString::fromLatin1(GetParam().name))->isChecked(), GetParam().on);
}

// The last argument turns each case's name into the test's suffix, so a failure names its
// checkbox. GoogleTest requires these suffixes to be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Boxes, GeneralSettingsInitial,
    ::testing::Values(InitialCase{"showHiddenFiles", false}, InitialCase{"confirmDelete", true},
                      InitialCase{"confirmCopy", true}, InitialCase{"confirmMove", true},
                      InitialCase{"confirmExtensionChange", true}, InitialCase{"confirmDragAndDrop", false},
                      InitialCase{"openArchivesAsFolders", true}, InitialCase{"PathSyncEnabled", true},
                      InitialCase{"clickToSwitchPane", true}, InitialCase{"rightClickSelects", false},
                      InitialCase{"rememberPerFolderSort", false},
                      InitialCase{"typeAheadSearchEnabled", true}, InitialCase{"showTipsOnLaunch", true},
                      InitialCase{"openAtLogin", false}, InitialCase{"sshStrictHostKeyChecking", false},
                      InitialCase{"debugOverlayEnabled", false}, InitialCase{"perTabTerminal", true},
                      InitialCase{"keepRunningWhenWindowClosed", false},
                      InitialCase{"adminModeAllowed", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Also fixes that building and showing a page writes nothing: the settings must still hold no keys
// at the end, after the desktop's answer has been taken in.
TEST_F(GeneralSettingsPageTest, EmptySettingsSelectTheFirstChoicesAndNoShortcut)
{
    // The desktop answers only once the page is checked, so the box is seen waiting for it.
    m_folderHandlers.hold();
    auto page = build();
    EXPECT_EQ(popup(*page, QStringLiteral("folderSortPlacement"))->currentText(), "Keep on top");
    EXPECT_EQ(popup(*page, QStringLiteral("localCopyMaxBytesPerSec"))->currentText(), "Unlimited");
    EXPECT_EQ(popup(*page, QStringLiteral("folderSizeMode"))->currentText(), "Off");
    EXPECT_EQ(popup(*page, QStringLiteral("adminAutoExitSeconds"))->currentText(), "10 minutes");
    EXPECT_EQ(page->startupPopup(PaneSide::left)->currentText(), "Last session tabs");
    EXPECT_EQ(page->startupPopup(PaneSide::right)->currentText(), "Last session tabs");
    EXPECT_EQ(page->startupSubtitleLabel()->text(), "Takes effect on next launch.");
    EXPECT_EQ(page->hotKeyRecorder()->recordButton()->text(), "Record Shortcut");
    EXPECT_TRUE(page->hotKeyRecorder()->isEnabled());
    EXPECT_TRUE(page->hotKeyUnavailableNote()->isHidden());
    EXPECT_EQ(page->adminSection()->adminStatusLabel()->text(), "Helper not installed");
    EXPECT_FALSE(page->adminSection()->installHelperButton()->isHidden());
    // Without an installed helper the session switch can't be used, so it is both disabled and
    // unticked.
    EXPECT_FALSE(page->adminSection()->alwaysUseAdminCheckbox()->isEnabled());
    EXPECT_FALSE(page->adminSection()->alwaysUseAdminCheckbox()->isChecked());
    EXPECT_FALSE(page->defaultFileManagerCheckbox()->isEnabled());
    // Until this release the default file manager box has to stay disabled, because the page can't
    // yet tell whether it should be ticked. Once the answer is in, the box is enabled and shows
    // off.
    m_folderHandlers.release();
    waitForFolderHandler(*page);
    EXPECT_TRUE(page->defaultFileManagerCheckbox()->isEnabled());
    EXPECT_FALSE(page->defaultFileManagerCheckbox()->isChecked());
    EXPECT_TRUE(m_defaults.keys().isEmpty());
}

// Covers stored values of the wrong type or outside the popup's list. Each setting has its own
// rule: some fall back to a default, one gains an extra row, and older boolean keys stand in for
// settings that are absent.
TEST_F(GeneralSettingsPageTest, StoredValuesOutsideTheTablesShowAsTheRulesSay)
{
    // The string NO turns type-ahead off, although that box is on by default, so its reader
    // understands such strings. The string no under confirmDelete leaves its box ticked, so that
    // reader doesn't take it as false.
    m_defaults.set(QStringLiteral("typeAheadSearchEnabled"), QStringLiteral("NO"));
    m_defaults.set(QStringLiteral("showTipsOnLaunch"), QStringLiteral("YES"));
    m_defaults.set(QStringLiteral("confirmDelete"), QStringLiteral("no"));
    // 3000000 matches no entry, so the popup shows Unlimited, yet the stored number must survive.
    // Showing a page may not overwrite a value it can't represent.
    m_defaults.set(QStringLiteral("localCopyMaxBytesPerSec"), qint64(3000000));
    // Unlike the copy limit, an unlisted time gets a row of its own: 45 appears as "45 seconds"
    // and is selected, which is why the popup is expected to hold six rows.
    m_defaults.set(QStringLiteral("adminAutoExitSeconds"), qint64(45));
    m_defaults.set(QStringLiteral("folderSizeMode"), qint64(7));
    // With no folderSortPlacement stored, a false sortDirectoriesFirst shows as "Mix with files".
    // In the same way, a false restoreTabsOnLaunch with no startup mode for either side shows both
    // panes as "Home folder".
    m_defaults.set(QStringLiteral("sortDirectoriesFirst"), false);
    m_defaults.set(QStringLiteral("restoreTabsOnLaunch"), false);
    auto page = build();
    EXPECT_FALSE(box(*page, QStringLiteral("typeAheadSearchEnabled"))->isChecked());
    EXPECT_TRUE(box(*page, QStringLiteral("showTipsOnLaunch"))->isChecked());
    EXPECT_TRUE(box(*page, QStringLiteral("confirmDelete"))->isChecked());
    EXPECT_EQ(popup(*page, QStringLiteral("localCopyMaxBytesPerSec"))->currentText(), "Unlimited");
    EXPECT_EQ(m_defaults.integer(QStringLiteral("localCopyMaxBytesPerSec")), 3000000);
    QComboBox* autoExit = popup(*page, QStringLiteral("adminAutoExitSeconds"));
    EXPECT_EQ(autoExit->count(), 6);
    EXPECT_EQ(autoExit->currentText(), "45 seconds");
    EXPECT_EQ(popup(*page, QStringLiteral("folderSizeMode"))->currentText(), "Off");
    EXPECT_EQ(popup(*page, QStringLiteral("folderSortPlacement"))->currentText(), "Mix with files");
    EXPECT_EQ(page->startupPopup(PaneSide::left)->currentText(), "Home folder");
    EXPECT_EQ(page->startupPopup(PaneSide::right)->currentText(), "Home folder");
}

TEST_F(GeneralSettingsPageTest, AutoExitValuesBeyondTheListNeverBreakThePage)
{
    // Zero is a real choice and shows as "Never". 1e300 is far beyond the range of a 64-bit
    // integer and ends up as 600, the ten minutes shown when nothing is stored. -5.5 loses its
    // fraction toward zero and is kept as -5. A new page is built for each value because the popup
    // is filled from what is stored at that moment.
    for (const QVariant& stored : {QVariant(qint64(0)), QVariant(1e300), QVariant(-5.5)}) {
        m_defaults.set(QStringLiteral("adminAutoExitSeconds"), stored);
        auto page = build();
        QComboBox* autoExit = popup(*page, QStringLiteral("adminAutoExitSeconds"));
        if (stored.toDouble() == 0)
            EXPECT_EQ(autoExit->currentText(), "Never");
        else
            EXPECT_EQ(autoExit->currentData().toLongLong(), stored.toDouble() > 0 ? 600 : -5);
    }
}

// Holds only the name, because the test takes the starting state from the box itself instead of
// repeating the defaults here.
struct ToggleCase
{
    const char* name;
};

class GeneralSettingsToggle : public GeneralSettingsPageTest, public ::testing::WithParamInterface<ToggleCase>
{
};

// Checks both directions and reads each one back through a new page, so a write in a form the page
// couldn't read again would fail.
TEST_P(GeneralSettingsToggle, ACheckboxWritesItsKeyEachTime)
{
    auto page = build();
    const QString key = QString::fromLatin1(GetParam().name);
    QCheckBox* checkbox = box(*page, key);
    // The value expected after the first click is the opposite of what the page shows now. For
    // confirmDelete, which starts ticked, this is false: the first click must store false and the
    // second true.
    const bool first = !checkbox->isChecked();
    checkbox->click();
    EXPECT_EQ(m_defaults.typeOf(key), UserDefaults::StoredType::boolean);
    EXPECT_EQ(m_defaults.boolValue(key), first);
    // The temporary page lives until the end of the full expression, long enough for the box
    // inside it to be asked for its state.
    EXPECT_EQ(box(*build(), key)->isChecked(), first) << "read back";
    checkbox->click();
    EXPECT_EQ(m_defaults.boolValue(key), !first);
    EXPECT_EQ(box(*build(), key)->isChecked(), !first) << "read back";
}

// Leaves out two boxes from the earlier list. openAtLogin stores no key, its state being the
// autostart entry, and perTabTerminal raises an alert on each change; both have tests of their
// own.
INSTANTIATE_TEST_SUITE_P(
    Boxes, GeneralSettingsToggle,
    ::testing::Values(ToggleCase{"showHiddenFiles"}, ToggleCase{"confirmDelete"}, ToggleCase{"confirmCopy"},
                      ToggleCase{"confirmMove"}, ToggleCase{"confirmExtensionChange"},
                      ToggleCase{"confirmDragAndDrop"}, ToggleCase{"openArchivesAsFolders"},
                      ToggleCase{"PathSyncEnabled"}, ToggleCase{"clickToSwitchPane"},
                      ToggleCase{"rightClickSelects"}, ToggleCase{"rememberPerFolderSort"},
                      ToggleCase{"typeAheadSearchEnabled"}, ToggleCase{"showTipsOnLaunch"},
                      ToggleCase{"sshStrictHostKeyChecking"}, ToggleCase{"debugOverlayEnabled"},
                      ToggleCase{"keepRunningWhenWindowClosed"}, ToggleCase{"adminModeAllowed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counters are set up before the page and run through the whole test, so their totals also
// catch an extra announcement from an unrelated pick.
TEST_F(GeneralSettingsPageTest, ThePopupsWriteTheirValuesAndAnnounceThem)
{
    test::NotificationCounter sorting(m_center, QStringLiteral("SortDirectoriesFirstChanged"), nullptr);
    test::NotificationCounter lists(m_center, QStringLiteral("ListAppearanceChanged"), nullptr);
    // The terminal's own setter announces on the application's center.
    test::NotificationCounter sync(NotificationCenter::defaultCenter(),
                                   QStringLiteral("PathSyncEnabledDidChange"), nullptr);
    auto page = build();

    choose(popup(*page, QStringLiteral("folderSortPlacement")), QStringLiteral("Keep at bottom"));
    EXPECT_EQ(m_defaults.string(QStringLiteral("folderSortPlacement")), "bottom");
    EXPECT_EQ(sorting.count(), 1);

    box(*page, QStringLiteral("PathSyncEnabled"))->click();
    EXPECT_EQ(sync.count(), 1);

    // The label counts in units of 1024: 5 MB/s is 5 × 1024 × 1024 = 5242880 bytes. Unlimited
    // removes the key instead of storing a number, while "Never" in the auto-exit popup is stored
    // as a plain 0.
    QComboBox* throttle = popup(*page, QStringLiteral("localCopyMaxBytesPerSec"));
    choose(throttle, QStringLiteral("5 MB/s"));
    EXPECT_EQ(m_defaults.integer(QStringLiteral("localCopyMaxBytesPerSec")), 5242880);
    choose(throttle, QStringLiteral("Unlimited"));
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("localCopyMaxBytesPerSec")));

    choose(popup(*page, QStringLiteral("adminAutoExitSeconds")), QStringLiteral("Never"));
    EXPECT_EQ(m_defaults.integer(QStringLiteral("adminAutoExitSeconds")), 0);

    // Puts one measured folder into the cache so that the mode changes have something to keep or
    // drop. The size arrives later, so the entry is awaited before the popup is touched.
    const QString folder = m_dir.mkdir(QStringLiteral("measured"));
    m_folderSizes.size(folder, std::nullopt, true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_folderSizes.entryCount() == 1; }, 30000));
    QComboBox* sizes = popup(*page, QStringLiteral("folderSizeMode"));
    // Moving to "Always" keeps the measured sizes, so the entry count stays at 1. Only the later
    // move to "Off" empties the cache.
    choose(sizes, QStringLiteral("Always"));
    EXPECT_EQ(m_defaults.integer(QStringLiteral("folderSizeMode")), 2);
    EXPECT_EQ(m_folderSizes.entryCount(), 1);
    choose(sizes, QStringLiteral("Off"));
    EXPECT_EQ(m_defaults.integer(QStringLiteral("folderSizeMode")), 0);
    EXPECT_EQ(m_folderSizes.entryCount(), 0);
    EXPECT_EQ(lists.count(), 2);
}

// Both pages exist at the same time over the same settings. The second must get its state from the
// stored values, as nothing else is passed between them.
TEST_F(GeneralSettingsPageTest, APageBuiltLaterShowsWhatThePopupsWrote)
{
    auto page = build();
    choose(popup(*page, QStringLiteral("folderSortPlacement")), QStringLiteral("Mix with files"));
    choose(popup(*page, QStringLiteral("localCopyMaxBytesPerSec")), QStringLiteral("250 MB/s"));
    choose(popup(*page, QStringLiteral("folderSizeMode")), QStringLiteral("On hover"));
    choose(popup(*page, QStringLiteral("adminAutoExitSeconds")), QStringLiteral("30 minutes"));
    choose(page->startupPopup(PaneSide::left), QStringLiteral("Home folder"));
    auto later = build();
    EXPECT_EQ(popup(*later, QStringLiteral("folderSortPlacement"))->currentText(), "Mix with files");
    EXPECT_EQ(popup(*later, QStringLiteral("localCopyMaxBytesPerSec"))->currentText(), "250 MB/s");
    EXPECT_EQ(popup(*later, QStringLiteral("folderSizeMode"))->currentText(), "On hover");
    EXPECT_EQ(popup(*later, QStringLiteral("adminAutoExitSeconds"))->currentText(), "30 minutes");
    EXPECT_EQ(later->startupPopup(PaneSide::left)->currentText(), "Home folder");
    // Only the left side was changed, so the right one must keep its default: the startup modes
    // are stored per side.
    EXPECT_EQ(later->startupPopup(PaneSide::right)->currentText(), "Last session tabs");
}

// The box starts ticked because its key is stored as true, so the single click turns it off.
// Turning it off must also drop the remembered folder; the entry is asserted first so that its
// absence later proves something.
TEST_F(GeneralSettingsPageTest, ForgettingPerFolderSettingsEmptiesTheRememberedFolders)
{
    m_defaults.set(QStringLiteral("rememberPerFolderSort"), true);
    m_perFolder.setHidden(true, QStringLiteral("/srv/data"));
    ASSERT_TRUE(m_perFolder.entry(QStringLiteral("/srv/data")));
    auto page = build();
    box(*page, QStringLiteral("rememberPerFolderSort"))->click();
    EXPECT_FALSE(m_perFolder.entry(QStringLiteral("/srv/data")));
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("rememberPerFolderSort")), false);
}

// Picking "Custom folder…" moves the popup before the user has answered. A cancelled question must
// therefore put the earlier item back, leave the stored mode as home and create no path key.
TEST_F(GeneralSettingsPageTest, ACancelledCustomFolderPutsThePopupBackAndWritesNothing)
{
    m_defaults.set(QStringLiteral("startupMode.left"), QStringLiteral("home"));
    auto page = build();
    // An empty optional stands for a cancelled folder question. It has to be queued before the
    // pick, because the pick is what brings the question up.
    m_prompter.expectFolder(std::nullopt);
    choose(page->startupPopup(PaneSide::left), QStringLiteral("Custom folder…"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(page->startupPopup(PaneSide::left)->currentText(), "Home folder");
    EXPECT_EQ(m_defaults.string(QStringLiteral("startupMode.left")), "home");
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("startupCustomPath.left")));
    EXPECT_EQ(m_prompter.folderRequests().at(0).title, "Choose the folder the left pane opens at launch");
}

// The old path is stored without a custom mode, and it must still be used as the folder the
// question starts in.
TEST_F(GeneralSettingsPageTest, AChosenCustomFolderWritesBothKeysAndTheNote)
{
    m_defaults.set(QStringLiteral("startupCustomPath.right"), QStringLiteral("/srv/old"));
    auto page = build();
    m_prompter.expectFolder(QStringLiteral("/srv/projects"));
    choose(page->startupPopup(PaneSide::right), QStringLiteral("Custom folder…"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.folderRequests().at(0).startFolder, "/srv/old");
    EXPECT_EQ(m_defaults.string(QStringLiteral("startupMode.right")), "custom");
    EXPECT_EQ(m_defaults.string(QStringLiteral("startupCustomPath.right")), "/srv/projects");
    EXPECT_EQ(page->startupSubtitleLabel()->text(), "Takes effect on next launch. Right: /srv/projects");

    // Leaving custom mode takes the path out of the note again, since the note mentions a side
    // only while that side is in custom mode.
    choose(page->startupPopup(PaneSide::right), QStringLiteral("Home folder"));
    EXPECT_EQ(m_defaults.string(QStringLiteral("startupMode.right")), "home");
    EXPECT_EQ(page->startupSubtitleLabel()->text(), "Takes effect on next launch.");
}

// A custom mode can be stored with its path missing. The note then says so for that side instead
// of leaving it out, and lists left before right with a dot between them.
TEST_F(GeneralSettingsPageTest, ACustomModeWithoutAPathSaysNoFolderChosen)
{
    m_defaults.set(QStringLiteral("startupMode.left"), QStringLiteral("custom"));
    m_defaults.set(QStringLiteral("startupMode.right"), QStringLiteral("custom"));
    m_defaults.set(QStringLiteral("startupCustomPath.right"), QStringLiteral("/srv/r"));
    auto page = build();
    EXPECT_EQ(page->startupSubtitleText(),
              "Takes effect on next launch. Left: no folder chosen · Right: /srv/r");
}

// Two alerts are queued because switching back also needs a restart; the page doesn't compare the
// new value with the one it was started with.
TEST_F(GeneralSettingsPageTest, PerTabTerminalAsksForARestartOnEveryChange)
{
    auto page = build();
    m_prompter.expect(QStringLiteral("Restart to apply"), AlertAnswer::button(0));
    m_prompter.expect(QStringLiteral("Restart to apply"), AlertAnswer::button(0));
    QCheckBox* perTab = box(*page, QStringLiteral("perTabTerminal"));
    perTab->click();
    // Checked straight after the click, with no wait in between: the value is stored at once and
    // doesn't depend on a later turn of the event loop.
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("perTabTerminal")), false);
    perTab->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("perTabTerminal")), true);
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              "Quit and reopen Quillmast for the per-tab terminal change to take effect.");
    EXPECT_EQ(m_prompter.asked().at(1).style, AlertStyle::informational);
}

// The autostart entry itself is the state. The box creates and removes that file, a later page
// reads it back, and no openAtLogin key may appear in the settings.
TEST_F(GeneralSettingsPageTest, OpenAtLoginWritesAndRemovesTheAutostartEntry)
{
    auto page = build();
    waitForLoginItem(*page);
    QCheckBox* login = page->openAtLoginCheckbox();
    login->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_loginItem.isEnabled(); }, 30000));
    EXPECT_TRUE(QFile::exists(m_dir(QStringLiteral("config/autostart/quillmast.desktop"))));
    auto again = build();
    // No events have been processed since this page was built, so the login item's answer can't
    // have reached it yet. Until it does, the box must stay disabled.
    EXPECT_FALSE(again->openAtLoginCheckbox()->isEnabled());
    waitForLoginItem(*again);
    EXPECT_TRUE(again->openAtLoginCheckbox()->isChecked());
    login->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_loginItem.isEnabled(); }, 30000));
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("openAtLogin")));
}

TEST_F(GeneralSettingsPageTest, AnAutostartEntryThatCannotBeWrittenIsToldAndShowsOff)
{
    // An ordinary file takes the place of the parent folder, so the autostart folder below it
    // can't be created and the write has to fail, whatever rights the test runs with.
    m_dir.file(QStringLiteral("blocked"), "a file where the folder goes");
    // Declared before the page so that it outlives it; the page holds only a pointer to the login
    // item. The other services stay those of the fixture.
    LoginItem blocked(m_dir(QStringLiteral("blocked/autostart")), QStringLiteral("/usr/bin/quillmast"));
    GeneralSettingsServices withBlocked = services();
    withBlocked.loginItem = &blocked;
    GeneralSettingsPage page(withBlocked);
    waitForLoginItem(page);
    m_prompter.expect(QStringLiteral("Couldn’t change login behaviour"), AlertAnswer::button(0));
    page.openAtLoginCheckbox()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_FALSE(page.openAtLoginCheckbox()->isChecked());
    EXPECT_TRUE(m_prompter.asked().at(0).informativeText.contains(blocked.entryPath()));
    EXPECT_EQ(m_prompter.asked().at(0).style, AlertStyle::warning);
}

// Turning the box off must bring back the handler that was current before it was turned on, here
// nautilus.desktop, and neither direction may raise an alert.
TEST_F(GeneralSettingsPageTest, TheDefaultFileManagerBoxHandsFoldersOverAndBack)
{
    m_folderHandlers.installed = {QStringLiteral("nautilus.desktop"), DefaultFolderHandler::ownDesktopId};
    m_folderHandlers.current = QStringLiteral("nautilus.desktop");
    auto page = build();
    waitForFolderHandler(*page);
    QCheckBox* checkbox = page->defaultFileManagerCheckbox();
    checkbox->click();
    // The box is disabled while a change is under way, so its being enabled again marks the end of
    // the change. Only then are its tick and the desktop's current handler compared.
    ASSERT_TRUE(QTest::qWaitFor([checkbox] { return checkbox->isEnabled(); }, 30000));
    EXPECT_TRUE(checkbox->isChecked());
    EXPECT_EQ(m_folderHandlers.current, DefaultFolderHandler::ownDesktopId);

    checkbox->click();
    ASSERT_TRUE(QTest::qWaitFor([checkbox] { return checkbox->isEnabled(); }, 30000));
    EXPECT_FALSE(checkbox->isChecked());
    EXPECT_EQ(m_folderHandlers.current, QStringLiteral("nautilus.desktop"));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// One way for a handover to fail. The title differs by direction, because turning the box on names
// this application and turning it off names the one meant to take over again.
struct RefusalCase
{
    const char* name;
    // True makes the desktop refuse the change; false lets the change through without the desktop
    // keeping it.
    bool refuses;
    // Used both as the starting state and as the expected end state, since a failed change must
    // leave the box showing what the desktop really has.
    bool startsAsDefault;
    const char* title;
};

class GeneralSettingsRefusal : public GeneralSettingsPageTest,
                               public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(GeneralSettingsRefusal, AChangeTheDesktopDoesNotKeepShowsTheRealStateAndTheAlert)
{
    const RefusalCase& c = GetParam();
    m_folderHandlers.installed = {QStringLiteral("nautilus.desktop"), DefaultFolderHandler::ownDesktopId};
    m_folderHandlers.current
        = c.startsAsDefault ? DefaultFolderHandler::ownDesktopId : QStringLiteral("nautilus.desktop");
    m_folderHandlers.refuses = c.refuses;
    // Exactly one of the two kinds of failure is active in a case, so each is tested without the
    // other.
    m_folderHandlers.ignoresChanges = !c.refuses;
    auto page = build();
    waitForFolderHandler(*page);
    m_prompter.expect(QString::fromUtf8(c.title), AlertAnswer::button(0));
    page->defaultFileManagerCheckbox()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }, 30000));
    EXPECT_EQ(page->defaultFileManagerCheckbox()->isChecked(), c.startsAsDefault);
    EXPECT_TRUE(page->defaultFileManagerCheckbox()->isEnabled());
    EXPECT_EQ(m_prompter.asked().at(0).informativeText,
              "The desktop kept its own choice of the application that opens folders.");
}

// In the turning-off case there was no earlier handover to go back to. The alert still names
// Nautilus, the one other application in the installed list.
INSTANTIATE_TEST_SUITE_P(Cases, GeneralSettingsRefusal,
                         ::testing::Values(RefusalCase{"NotKeptTurningOn", false, false,
                                                       "Quillmast couldn't be made the default for folders"},
                                           RefusalCase{"RefusedTurningOn", true, false,
                                                       "Quillmast couldn't be made the default for folders"},
                                           RefusalCase{
                                               "NotKeptTurningOff", false, true,
                                               "Nautilus couldn't be made the default for folders again"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the show/hide shortcut ---

class GeneralSettingsHotKey : public GeneralSettingsPageTest
{
protected:
    // The page is built before the test body runs, so a test here can't change what the page reads
    // while being built. A test that needs this, such as the one without an X11 session, uses the
    // plain page class instead.
    void SetUp() override
    {
        m_page = build();
        m_recorder = m_page->hotKeyRecorder();
    }

    // Keys go to the page itself, not to the record button, so the tests rely on a recording
    // picking up presses made anywhere on the page.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_page.get(), Qt::Key(key), modifiers);
    }

    // As a member of the derived class it is destroyed before the fixture's members, which the
    // page points to.
    std::unique_ptr<GeneralSettingsPage> m_page;
    HotKeyRecorder* m_recorder = nullptr;
};

TEST_F(GeneralSettingsHotKey, AChordWithCtrlAltOrSuperIsStoredAndGrabbed)
{
    m_recorder->recordButton()->click();
    EXPECT_EQ(m_recorder->recordButton()->text(), "Press keys… (⎋ cancels)");
    // A modifier pressed alone is the start of a chord: it must neither end the recording nor
    // beep, as the beep count of 0 at the end confirms.
    press(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(m_recorder->isRecording());
    press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(m_recorder->isRecording());
    EXPECT_EQ(m_hotKey.shortcut(), ctrlAltH);
    EXPECT_EQ(m_grabber.held, ctrlAltH);
    EXPECT_EQ(m_recorder->recordButton()->text(), "Ctrl+Alt+H");
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(GeneralSettingsHotKey, AFunctionKeyAloneIsAccepted)
{
    m_recorder->recordButton()->click();
    press(Qt::Key_F5);
    EXPECT_EQ(m_hotKey.shortcut(), CustomKeyboardShortcut(UsKeyCode::kF5));
    EXPECT_EQ(m_recorder->recordButton()->text(), "F5");
}

// A plain letter or Shift with a letter would take ordinary typing away from the whole desktop.
// Each such press beeps once and is dropped, and the same recording can still take a valid chord
// afterwards.
TEST_F(GeneralSettingsHotKey, ALetterAloneOrWithShiftBeepsAndRecordingGoesOn)
{
    m_recorder->recordButton()->click();
    press(Qt::Key_A);
    press(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(m_beeps, 2);
    EXPECT_TRUE(m_recorder->isRecording());
    EXPECT_FALSE(m_hotKey.shortcut());
    // The Super key arrives from Qt as Meta and is stored as the control flag, so this chord is
    // kept as control and shift with A.
    press(Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_hotKey.shortcut(),
              CustomKeyboardShortcut(UsKeyCode::kA, ModifierFlags::control | ModifierFlags::shift));
}

// The three ways to abandon a recording must have the same result: the earlier shortcut is grabbed
// again and its text is back on the button.
TEST_F(GeneralSettingsHotKey, EscapeTheButtonAgainOrHidingRestoresThePreviousKey)
{
    m_hotKey.setShortcut(ctrlAltH);
    // The shortcut was set directly on the hot key and not through the recorder, so the button has
    // to be told to refresh its text.
    m_recorder->updateGlobalHotKeyButton();
    // The page must be visible for the third way, since hiding a page that isn't shown would
    // change nothing. For the same reason each round ends by showing it again.
    m_page->show();
    for (int way = 0; way < 3; ++way) {
        m_recorder->recordButton()->click();
        // Released while recording, so pressing it reaches the recorder.
        EXPECT_FALSE(m_grabber.held);
        if (way == 0)
            press(Qt::Key_Escape);
        else if (way == 1)
            m_recorder->recordButton()->click();
        else
            m_page->hide();
        EXPECT_FALSE(m_recorder->isRecording()) << way;
        EXPECT_EQ(m_grabber.held, ctrlAltH) << way;
        EXPECT_EQ(m_recorder->recordButton()->text(), "Ctrl+Alt+H") << way;
        m_page->show();
    }
}

// Clearing differs from cancelling: the recording ends and the earlier shortcut isn't restored.
// The chord pressed afterwards must go unrecorded, which shows that the recorder has really
// stopped listening.
TEST_F(GeneralSettingsHotKey, ClearDuringARecordingLeavesNoShortcut)
{
    m_hotKey.setShortcut(ctrlAltH);
    m_recorder->recordButton()->click();
    m_recorder->clearButton()->click();
    EXPECT_FALSE(m_recorder->isRecording());
    EXPECT_FALSE(m_defaults.contains(GlobalHotKey::shortcutKey));
    EXPECT_FALSE(m_grabber.held);
    EXPECT_EQ(m_recorder->recordButton()->text(), "Record Shortcut");
    press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(m_hotKey.shortcut());
}

// The recording ends here even though the chord failed, unlike after a beep. With no earlier
// shortcut to return to, the button shows its empty text and no key is stored.
TEST_F(GeneralSettingsHotKey, AChordAnotherApplicationHoldsIsToldAndNotStored)
{
    m_grabber.takenElsewhere = {ctrlAltH};
    m_prompter.expect(QStringLiteral("Ctrl+Alt+H is already in use"), AlertAnswer::button(0));
    m_recorder->recordButton()->click();
    press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().at(0).informativeText,
              "Another app already uses this shortcut. Choose a different one.");
    EXPECT_FALSE(m_defaults.contains(GlobalHotKey::shortcutKey));
    EXPECT_EQ(m_recorder->recordButton()->text(), "Record Shortcut");
    EXPECT_FALSE(m_recorder->isRecording());
}

TEST_F(GeneralSettingsPageTest, WithoutAnX11SessionTheRecorderIsOffAndSaysWhy)
{
    // Set before the page is built, so the recorder starts out disabled. The note, hidden in a
    // normal session, must then be visible.
    m_grabber.available = false;
    auto page = build();
    EXPECT_FALSE(page->hotKeyRecorder()->recordButton()->isEnabled());
    EXPECT_FALSE(page->hotKeyRecorder()->clearButton()->isEnabled());
    EXPECT_FALSE(page->hotKeyUnavailableNote()->isHidden());
    EXPECT_EQ(page->hotKeyUnavailableNote()->text(), "A system-wide shortcut needs an X11 session.");
}

// --- admin mode ---

TEST_F(GeneralSettingsPageTest, InstallingTheHelperTurnsTheStatusGreenAndFreesTheSessionSwitch)
{
    // The script has to be in place before the install button is clicked. An exit code of 0 is
    // enough for the page to show the helper as installed, although no helper socket exists in
    // these tests.
    pkexecExits(0);
    auto page = build();
    AdminSettingsSection* admin = page->adminSection();
    admin->installHelperButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([admin] { return admin->installHelperButton()->isHidden(); }, 30000));
    EXPECT_EQ(admin->adminStatusLabel()->text(), "Helper installed ✓");
    EXPECT_TRUE(admin->alwaysUseAdminCheckbox()->isEnabled());

    admin->alwaysUseAdminCheckbox()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_admin.alwaysUseAdminForSession(); }, 30000));
    // The master switch off ends the session.
    admin->allowedCheckbox()->click();
    // The key is written at once, while the end of the session and the untick of its box follow
    // through the event loop and are awaited one after the other.
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("adminModeAllowed")), false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_admin.alwaysUseAdminForSession(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([admin] { return !admin->alwaysUseAdminCheckbox()->isChecked(); }, 30000));
    // Allowing admin mode again must not bring the ended session back; it has to be switched on
    // anew.
    admin->allowedCheckbox()->click();
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("adminModeAllowed")), true);
    EXPECT_FALSE(m_admin.alwaysUseAdminForSession());
}

// One pkexec exit code and whether the user is told. pkexec exits with 126 when its authentication
// dialog is dismissed, which was the user's own choice and needs no alert; code 1 is a real
// failure.
struct InstallCase
{
    const char* name;
    int pkexecExit;
    bool tells;
};

class GeneralSettingsInstall : public GeneralSettingsPageTest,
                               public ::testing::WithParamInterface<InstallCase>
{
};

TEST_P(GeneralSettingsInstall, ACancelledInstallationSaysNothingAndAFailedOneIsTold)
{
    pkexecExits(GetParam().pkexecExit);
    auto page = build();
    AdminSettingsSection* admin = page->adminSection();
    // An alert is scripted only for the failing case. For the cancelled one the number of
    // questions asked, 0, proves the silence.
    if (GetParam().tells)
        m_prompter.expect(QStringLiteral("Installation Failed"), AlertAnswer::button(0));
    bool ended = false;
    // The page's method is a coroutine, so a small coroutine awaits it and raises a flag at the
    // end. Its values are passed as parameters, not captured: parameters are kept in the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the end of
    // this statement. The flag lives in the test, hence the wait before it goes out of scope.
    [](AdminSettingsSection* admin, bool& ended) -> QCoro::Task<> {
        co_await admin->installAdminHelper();
        ended = true;
    }(admin, ended);
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
    EXPECT_EQ(m_prompter.asked().size(), GetParam().tells ? 1 : 0);
    EXPECT_FALSE(admin->installHelperButton()->isHidden());
    EXPECT_EQ(admin->adminStatusLabel()->text(), "Helper not installed");
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneralSettingsInstall,
                         ::testing::Values(InstallCase{"Cancelled", 126, false},
                                           InstallCase{"Failed", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// pkexec would succeed here, so the failure comes from the stored ban on admin mode, and the alert
// must name that reason.
TEST_F(GeneralSettingsPageTest, ASessionSwitchThatCannotStartIsUntickedAndTold)
{
    pkexecExits(0);
    m_defaults.set(QStringLiteral("adminModeAllowed"), false);
    auto page = build();
    AdminSettingsSection* admin = page->adminSection();
    // With no helper installed the box is disabled, and a click on a disabled button does nothing.
    // The tick is set from code and the handler called directly, so the untick checked below is
    // the handler's doing.
    admin->alwaysUseAdminCheckbox()->setChecked(true);
    m_prompter.expect(QStringLiteral("Admin Mode Failed"), AlertAnswer::button(0));
    bool ended = false;
    [](AdminSettingsSection* admin, bool& ended) -> QCoro::Task<> {
        co_await admin->toggleAlwaysUseAdmin(true);
        ended = true;
    }(admin, ended);
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
    EXPECT_FALSE(admin->alwaysUseAdminCheckbox()->isChecked());
    EXPECT_TRUE(m_prompter.asked().at(0).informativeText.contains(QStringLiteral("Admin mode is disabled")));
    EXPECT_FALSE(m_admin.alwaysUseAdminForSession());
}

// A log with no records counts as verified, and the alert says 0 records instead of reporting a
// missing file.
TEST_F(GeneralSettingsPageTest, TheAuditLogIsVerifiedAndRevealed)
{
    auto page = build();
    AdminSettingsSection* admin = page->adminSection();
    m_prompter.expect(QStringLiteral("Audit Log Verified"), AlertAnswer::button(0));
    bool ended = false;
    [](AdminSettingsSection* admin, bool& ended) -> QCoro::Task<> {
        co_await admin->verifyAuditLog();
        ended = true;
    }(admin, ended);
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
    EXPECT_EQ(m_prompter.asked().at(0).informativeText, "All 0 records match the HMAC chain.");

    // While there is no log file to point at, the folder is opened instead, and it must exist by
    // then. Once the file is there, the same call reveals the file; the list holding that one path
    // also shows that the first call revealed nothing.
    admin->revealAuditLog();
    EXPECT_EQ(m_opened, QStringList{m_dir(QStringLiteral("logs"))});
    EXPECT_TRUE(QDir(m_dir(QStringLiteral("logs"))).exists());
    m_dir.file(QStringLiteral("logs/admin.log"), "");
    admin->revealAuditLog();
    EXPECT_EQ(m_revealed, QStringList{m_dir(QStringLiteral("logs/admin.log"))});
}

}  // namespace

}  // namespace generalSettingsPageTest
