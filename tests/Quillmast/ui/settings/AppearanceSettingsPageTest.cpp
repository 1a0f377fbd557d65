/*
 * Drives the appearance settings page through a fixture that stands in for the settings store,
 * theme manager, font dialog, prompts and timers. A typical test stores values first, builds the
 * page, works a control or awaits one of the page's coroutines, then checks three things together:
 * the stored value, the text shown and the notifications posted. Table-driven suites cover the
 * defaults, odd stored values, the controls' actions and unreadable profiles, while single tests
 * follow longer flows such as making, editing and deleting a theme. Delayed work collects in
 * m_scheduled until runScheduled() is called, and an alert's answer has to be scripted before the
 * call that raises it.
 */
#include "Quillmast/ui/settings/AppearanceSettingsPage.h"

#include "Quillmast/model/terminal/TerminalConfig.h"
#include "Quillmast/ui/settings/TerminalAppearanceSection.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/ColorWell.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeEditorWindow.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "tests/Quillmast/terminal/TerminalProfileFixtures.h"
#include "tests/Quillmast/ui/settings/AppearanceSettingsFixture.h"
#include "tests/Quillmast/ui/theme/ThemeFileSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>

namespace {

using test::AppearanceSettingsFixture;
using test::NotificationCounter;

// The action suite expects a control to post one of these four names and counts a post of any of
// the other three as a failure.
const QString themeDidChange = QStringLiteral("Quillmast.ThemeDidChange");
const QString listChanged = QStringLiteral("ListAppearanceChanged");
const QString terminalChanged = QStringLiteral("TerminalAppearanceChanged");
const QString splitChanged = QStringLiteral("SplitOrientationChanged");

// What the user's pick does: the item becomes current and fires.
void choose(QComboBox* popup, const QString& text)
{
    // findText() gives -1 for an unknown title. The assertion then leaves this helper alone, so
    // the calling test records the failure and carries on.
    const int index = popup->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    popup->setCurrentIndex(index);
    // Qt emits activated() for user interaction and not for setCurrentIndex(), so a handler
    // connected to it would not run without this line.
    Q_EMIT popup->activated(index);
}

// Lists the item texts in row order. A separator counts as a row with empty text, which is why
// expected lists contain an empty string.
QStringList titles(const QComboBox* popup)
{
    QStringList texts;
    for (int i = 0; i < popup->count(); ++i)
        texts.append(popup->itemText(i));
    return texts;
}

// Lets a test decide when delayed work runs, so that nothing has to wait for real time to pass.
class AppearanceSettingsPageTest : public AppearanceSettingsFixture
{
protected:
    void runScheduled()
    {
        // The list is swapped out before the loop. Work that schedules more work then appends to
        // the emptied member instead of changing the list being walked, and the new items wait for
        // the next call.
        const QList<Scheduled> due = std::exchange(m_scheduled, {});
        for (const Scheduled& item : due)
            item.work();
    }
};

// One control and the text it should show. Popups, sliders, labels and checkboxes are all reduced
// to a string so that a single test body serves them all.
struct InitialCase
{
    const char* label;
    std::function<QString(const AppearanceSettingsPage&)> shown;
    const char* expected;
};

// Value-parameterised tests need a fixture that carries the parameter type. Keeping it in a
// subclass leaves the base free for the plain TEST_F tests.
class AppearanceInitial : public AppearanceSettingsPageTest, public ::testing::WithParamInterface<InitialCase>
{
};

TEST_P(AppearanceInitial, EmptySettingsShowTheDefaults)
{
    // The test stores nothing before this call, so the texts are what the page falls back to when
    // its keys are absent.
    auto page = build();
    EXPECT_EQ(GetParam().shown(*page), QString::fromUtf8(GetParam().expected));
}

// Gives a checkbox a textual form so that it fits the string comparison of the case tables.
QString checked(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
}

// The tags 1001, 1002 and 1003 find the value labels of the list font size, the row height and the
// terminal font size. Sliders and labels have separate rows because they can disagree, as the
// stored value suite shows. The closing lambda turns the label into the end of the test's name, so
// labels must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, AppearanceInitial,
    ::testing::Values(
        InitialCase{"Theme", [](const auto& p) { return p.themePopup()->currentText(); }, "Modern"},
        InitialCase{"Appearance", [](const auto& p) { return p.appearancePopup()->currentText(); },
                    "Match System"},
        InitialCase{"Border", [](const auto& p) { return p.borderPopup()->currentText(); }, "2 px"},
        InitialCase{"Emphasis", [](const auto& p) { return checked(p.emphasisCheckbox()); }, "on"},
        InitialCase{"Split", [](const auto& p) { return p.splitPopup()->currentText(); },
                    "Horizontal (side by side)"},
        InitialCase{"ListFont", [](const auto& p) { return p.fontPopup()->currentText(); }, "System Default"},
        InitialCase{"TerminalFont", [](const auto& p) { return p.terminal().fontPopup()->currentText(); },
                    "System Default"},
        InitialCase{"FontSize", [](const auto& p) { return QString::number(p.fontSizeSlider()->value()); },
                    "13"},
        InitialCase{"FontSizeLabel", [](const auto& p) { return p.valueLabel(1001)->text(); }, "13 pt"},
        InitialCase{"RowHeight", [](const auto& p) { return QString::number(p.rowHeightSlider()->value()); },
                    "22"},
        InitialCase{"RowHeightLabel", [](const auto& p) { return p.valueLabel(1002)->text(); }, "22 px"},
        InitialCase{"TerminalSize",
                    [](const auto& p) { return QString::number(p.terminal().fontSizeSlider()->value()); }, "12"},
        InitialCase{"TerminalSizeLabel", [](const auto& p) { return p.valueLabel(1003)->text(); }, "12 pt"},
        InitialCase{"Scheme", [](const auto& p) { return p.terminal().colorPopup()->currentText(); },
                    "Classic Green"},
        InitialCase{"Cursor", [](const auto& p) { return p.terminal().cursorPopup()->currentText(); }, "Block"},
        InitialCase{"Blink", [](const auto& p) { return checked(p.terminal().cursorBlinkCheckbox()); }, "on"}),
    [](const auto& info) { return std::string(info.param.label); });

// As InitialCase, with a value to store first. The QVariant's type matters as much as its content:
// 3.9, qint64(9) and a text take different paths when the page reads them.
struct StoredCase
{
    const char* label;
    const char* key;
    QVariant stored;
    std::function<QString(const AppearanceSettingsPage&)> shown;
    const char* expected;
};

class AppearanceStored : public AppearanceSettingsPageTest, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(AppearanceStored, StoredValuesShowAsTheTabReadsThem)
{
    // The value has to be in the store before build(), because the test expects the page to pick
    // it up as it is made.
    m_defaults.set(QString::fromLatin1(GetParam().key), GetParam().stored);
    auto page = build();
    EXPECT_EQ(GetParam().shown(*page), QString::fromUtf8(GetParam().expected));
}

// Border widths lose their fraction, so 3.9 shows as 3 px; 9 and a not-a-number value show Hidden,
// while a text falls back to the 2 px default. A terminal size of 0 or -4 counts as unset and
// gives 12, and 1e300 ends at 24 on the slider. Cursor names are case sensitive: "bar" selects the
// bar, "Bar" falls back to Block. A text such as "NO" is not a boolean, so emphasis stays at its
// default, on.
INSTANTIATE_TEST_SUITE_P(
    Values, AppearanceStored,
    ::testing::Values(
        StoredCase{"BorderTruncated", "activePaneBorderWidth", 3.9,
                   [](const auto& p) { return p.borderPopup()->currentText(); }, "3 px"},
        StoredCase{"BorderOutOfRange", "activePaneBorderWidth", qint64(9),
                   [](const auto& p) { return p.borderPopup()->currentText(); }, "Hidden"},
        StoredCase{"BorderNotFinite", "activePaneBorderWidth", std::nan(""),
                   [](const auto& p) { return p.borderPopup()->currentText(); }, "Hidden"},
        StoredCase{"BorderText", "activePaneBorderWidth", QStringLiteral("wide"),
                   [](const auto& p) { return p.borderPopup()->currentText(); }, "2 px"},
        StoredCase{"TerminalSizeZero", "terminalFontSize", 0.0,
                   [](const auto& p) { return p.valueLabel(1003)->text(); }, "12 pt"},
        StoredCase{"TerminalSizeNegative", "terminalFontSize", -4.0,
                   [](const auto& p) { return p.valueLabel(1003)->text(); }, "12 pt"},
        StoredCase{"TerminalSizeHuge", "terminalFontSize", 1e300,
                   [](const auto& p) { return QString::number(p.terminal().fontSizeSlider()->value()); }, "24"},
        StoredCase{"ListSizeBeyondTheSlider", "listFontSize", qint64(40),
                   [](const auto& p) {
                       // Joins both readings in one text: the slider stops at 18 while the label
                       // still reports the stored 40, which gives "18/40 pt".
                       return QString::number(p.fontSizeSlider()->value()) + QLatin1Char('/')
                           + p.valueLabel(1001)->text();
                   },
                   "18/40 pt"},
        StoredCase{"CursorCapitalised", "terminalCursorShape", QStringLiteral("Bar"),
                   [](const auto& p) { return p.terminal().cursorPopup()->currentText(); }, "Block"},
        StoredCase{"CursorBar", "terminalCursorShape", QStringLiteral("bar"),
                   [](const auto& p) { return p.terminal().cursorPopup()->currentText(); }, "Bar (I-beam)"},
        StoredCase{"SplitVertical", "splitOrientation", QStringLiteral("vertical"),
                   [](const auto& p) { return p.splitPopup()->currentText(); }, "Vertical (top and bottom)"},
        StoredCase{"EmphasisOff", "emphasizeActivePane", false,
                   [](const auto& p) { return checked(p.emphasisCheckbox()); }, "off"},
        StoredCase{"EmphasisNotABoolean", "emphasizeActivePane", QStringLiteral("NO"),
                   [](const auto& p) { return checked(p.emphasisCheckbox()); }, "on"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AppearanceSettingsPageTest, FontPopupsListOnlyInstalledFamiliesAndTheStoredOne)
{
    auto page = build();
    // Without a stored family there are five rows: the default, two families, the separator at row
    // 3 and the dialog entry at row 4.
    EXPECT_EQ(
        titles(page->fontPopup()),
        (QStringList{QStringLiteral("System Default"), QStringLiteral("Fira Code"),
                     QStringLiteral("Courier New"), QString(), QStringLiteral("Other Monospace Fonts...")}));
    // The dialog entry is told apart from font families by this marker in its item data, not by
    // its title.
    EXPECT_EQ(page->fontPopup()->itemData(4).toString(), QStringLiteral("showFontPanel"));

    // Neither family is in the list above, so each is added at row 3, ahead of the separator, and
    // the count goes from five to six.
    for (const char* family : {"JetBrains Mono", "Iosevka"}) {
        m_defaults.set(QStringLiteral("listFontFamily"), QString::fromUtf8(family));
        auto stored = build();
        EXPECT_EQ(stored->fontPopup()->itemText(3), QString::fromUtf8(family));
        EXPECT_EQ(stored->fontPopup()->currentIndex(), 3);
        EXPECT_EQ(stored->fontPopup()->count(), 6);
    }
}

// One user action with the key it must write, the exact value and the notification that must
// follow.
struct ActionCase
{
    const char* label;
    std::function<void(AppearanceSettingsPage&)> act;
    const char* key;
    // Both the value and its type are compared, so write qint64(15) or 15.0 according to the form
    // the key is stored in.
    QVariant expected;
    QString notification;
};

class AppearanceActions : public AppearanceSettingsPageTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(AppearanceActions, EachWritesItsKeyInItsStoredFormAndPostsOnce)
{
    auto page = build();
    // Counting starts after build(), so anything posted while the page is being made does not
    // disturb the totals.
    NotificationCounter posted(m_center, GetParam().notification, nullptr);
    // Collects posts of the three names this case does not expect, so a control that announces
    // itself under a second name fails.
    int others = 0;
    // Holds the observer tokens until the test body ends, past the action and the checks.
    std::vector<NotificationToken> tokens;
    for (const QString& name : {themeDidChange, listChanged, terminalChanged, splitChanged}) {
        if (name != GetParam().notification)
            tokens.push_back(m_center.addObserver(name, nullptr, [&others](const auto&) { ++others; }));
    }
    GetParam().act(*page);
    const QVariant stored = m_defaults.value(QString::fromLatin1(GetParam().key));
    EXPECT_EQ(stored, GetParam().expected);
    // QVariant treats numbers of different types as equal when their values match, so qint64(15)
    // would pass for 15.0. Comparing the type ids catches a key written in the wrong form.
    EXPECT_EQ(stored.typeId(), GetParam().expected.typeId());
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(others, 0);
}

// The chosen values differ from the defaults on purpose: a slider already at 13 emits no
// valueChanged() when set to 13, so nothing would be written. The checkboxes start on, hence the
// stored false. The two font sizes differ in form, the list's being the integer 15 and the
// terminal's the floating point 15.0. Popups may store an identifier instead of the title, as
// "Paper" is stored as "paper" and "Bar (I-beam)" as "bar".
INSTANTIATE_TEST_SUITE_P(
    Controls, AppearanceActions,
    ::testing::Values(
        ActionCase{"Border4", [](auto& p) { choose(p.borderPopup(), QStringLiteral("4 px")); },
                   "activePaneBorderWidth", qint64(4), themeDidChange},
        ActionCase{"BorderHidden", [](auto& p) { choose(p.borderPopup(), QStringLiteral("Hidden")); },
                   "activePaneBorderWidth", qint64(0), themeDidChange},
        ActionCase{"Emphasis", [](auto& p) { p.emphasisCheckbox()->click(); }, "emphasizeActivePane", false,
                   themeDidChange},
        ActionCase{"Split",
                   [](auto& p) { choose(p.splitPopup(), QStringLiteral("Vertical (top and bottom)")); },
                   "splitOrientation", QStringLiteral("vertical"), splitChanged},
        ActionCase{"ListFont", [](auto& p) { choose(p.fontPopup(), QStringLiteral("Fira Code")); },
                   "listFontFamily", QStringLiteral("Fira Code"), listChanged},
        ActionCase{"ListSize", [](auto& p) { p.fontSizeSlider()->setValue(15); }, "listFontSize", qint64(15),
                   listChanged},
        ActionCase{"RowHeight", [](auto& p) { p.rowHeightSlider()->setValue(30); }, "listRowHeight",
                   qint64(30), listChanged},
        ActionCase{"TerminalFont",
                   [](auto& p) { choose(p.terminal().fontPopup(), QStringLiteral("Courier New")); },
                   "terminalFontFamily", QStringLiteral("Courier New"), terminalChanged},
        ActionCase{"TerminalSize", [](auto& p) { p.terminal().fontSizeSlider()->setValue(15); },
                   "terminalFontSize", 15.0, terminalChanged},
        ActionCase{"Scheme", [](auto& p) { choose(p.terminal().colorPopup(), QStringLiteral("Nord")); },
                   "terminalColorScheme", QStringLiteral("Nord"), terminalChanged},
        ActionCase{"Cursor", [](auto& p) { choose(p.terminal().cursorPopup(), QStringLiteral("Bar (I-beam)")); },
                   "terminalCursorShape", QStringLiteral("bar"), terminalChanged},
        ActionCase{"Blink", [](auto& p) { p.terminal().cursorBlinkCheckbox()->click(); }, "terminalCursorBlink", false,
                   terminalChanged},
        ActionCase{"Appearance", [](auto& p) { choose(p.appearancePopup(), QStringLiteral("Dark")); },
                   "appearanceOverride", QStringLiteral("dark"), themeDidChange},
        ActionCase{"Theme", [](auto& p) { choose(p.themePopup(), QStringLiteral("Paper")); }, "selectedTheme",
                   QStringLiteral("paper"), themeDidChange}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AppearanceSettingsPageTest, SlidersShowTheirNumberInTheirLabel)
{
    auto page = build();
    // Setting a slider from code emits the same valueChanged() as moving it, so the labels must
    // follow without any simulated mouse input.
    page->fontSizeSlider()->setValue(15);
    page->rowHeightSlider()->setValue(24);
    page->terminal().fontSizeSlider()->setValue(15);
    EXPECT_EQ(page->valueLabel(1001)->text(), QStringLiteral("15 pt"));
    EXPECT_EQ(page->valueLabel(1002)->text(), QStringLiteral("24 px"));
    EXPECT_EQ(page->valueLabel(1003)->text(), QStringLiteral("15 pt"));
}

TEST_F(AppearanceSettingsPageTest, AColourDragPostsOnceAfterItSettles)
{
    auto page = build();
    NotificationCounter posted(m_center, themeDidChange, nullptr);
    // Imitates a drag as thirty colour changes in a row. Each one must reach the store at once;
    // the notification is the part that waits.
    for (int step = 0; step < 30; ++step) {
        page->paneBorderColorWell()->chooseColor(QColor(step, 2 * step, 255 - step));
        EXPECT_EQ(m_defaults.string(QStringLiteral("activePaneBorderColor")),
                  ColorCodes::hexString(QColor(step, 2 * step, 255 - step)));
    }
    EXPECT_EQ(posted.count(), 0);
    // Every step schedules a task of its own and none is withdrawn, so thirty are pending, each
    // with a delay of 150 ms.
    ASSERT_EQ(m_scheduled.size(), 30);
    for (const Scheduled& item : std::as_const(m_scheduled))
        EXPECT_EQ(item.delay, std::chrono::milliseconds(150));
    // All thirty tasks run here. A single post means that the tasks overtaken by a later step end
    // without posting.
    runScheduled();
    EXPECT_EQ(posted.count(), 1);
    // The last step is 29, so red is 29 (1D), green is 58 (3A) and blue is 255 - 29 = 226 (E2).
    EXPECT_EQ(m_defaults.string(QStringLiteral("activePaneBorderColor")), QStringLiteral("1D3AE2"));
}

TEST_F(AppearanceSettingsPageTest, ThemeColourClearsTheColourAndShowsTheThemeAccent)
{
    // Colours are stored as six hex digits without a leading number sign.
    m_defaults.set(QStringLiteral("activePaneBorderColor"), QStringLiteral("FF0000"));
    auto page = build();
    EXPECT_EQ(page->paneBorderColorWell()->color(), QColor(255, 0, 0));
    NotificationCounter posted(m_center, themeDidChange, nullptr);
    page->resetPaneBorderColor();
    // The reset must remove the key, not store the accent colour under it, since an absent key is
    // what stands for the theme's own colour.
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("activePaneBorderColor")));
    EXPECT_EQ(page->paneBorderColorWell()->color(), systemColor(SystemColor::controlAccent));
    // The reset posts straight away; unlike a colour drag, it needs no runScheduled() here.
    EXPECT_EQ(posted.count(), 1);

    // Under this theme the fallback is the theme's selection colour instead of the system accent,
    // so a second reset has to take the colour from the theme that is current at that moment.
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    page->resetPaneBorderColor();
    EXPECT_EQ(page->paneBorderColorWell()->color(), m_themes.currentTheme()->selectionColor());
}

TEST_F(AppearanceSettingsPageTest, TheFontDialogOpensOnTheStoredFamilyAndItsChoiceIsInsertedOnce)
{
    auto page = build();
    NotificationCounter listPosts(m_center, listChanged, nullptr);
    choose(page->fontPopup(), QStringLiteral("Other Monospace Fonts..."));
    // No real dialog opens. The fixture records the font it was asked to start with in
    // m_panelFonts, and the test plays the user's choice through m_fontChosen.
    ASSERT_EQ(m_panelFonts.size(), 1);
    // With no family stored, the dialog starts on the system's monospaced font at the list's
    // default size of 13.
    const QFont system = ThemeFonts::monospacedSystemFont(13, QFont::Normal);
    EXPECT_EQ(m_panelFonts.first().family(), system.family());
    EXPECT_EQ(ThemeFonts::size(m_panelFonts.first()), 13);
    // Picking the dialog entry is not yet a choice of font. The popup has to go back to the entry
    // it showed before, and nothing may be stored until the dialog answers.
    EXPECT_EQ(page->fontPopup()->currentData().toString(), QStringLiteral("System"));
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("listFontFamily")));

    // The second round picks the same family again. It posts again, but must reuse the row at
    // index 3, so the count stays at six.
    for (int time = 1; time <= 2; ++time) {
        m_fontChosen(QFont(QStringLiteral("Picked Family")));
        // Runs the event loop until the post arrives, for at most ten seconds, so the test does
        // not depend on the choice being handled inside the callback.
        ASSERT_TRUE(QTest::qWaitFor([&] { return listPosts.count() == time; }, 10000));
        EXPECT_EQ(m_defaults.string(QStringLiteral("listFontFamily")), QStringLiteral("Picked Family"));
        EXPECT_EQ(page->fontPopup()->count(), 6);
        EXPECT_EQ(page->fontPopup()->itemText(3), QStringLiteral("Picked Family"));
        EXPECT_EQ(page->fontPopup()->currentIndex(), 3);
    }
}

TEST_F(AppearanceSettingsPageTest,
       TheTerminalFontDialogWritesTheTerminalFamilyAndPostsTheTerminalNotification)
{
    auto page = build();
    NotificationCounter listPosts(m_center, listChanged, nullptr);
    NotificationCounter terminalPosts(m_center, terminalChanged, nullptr);
    choose(page->terminal().fontPopup(), QStringLiteral("Other Monospace Fonts..."));
    // The list and the terminal share one dialog callback, and the target names the settings key
    // that receives the answer.
    EXPECT_EQ(page->fontPanelTarget(), QStringLiteral("terminalFontFamily"));
    // The size is the terminal's default of 12, not the list's 13, which shows that the dialog
    // starts from the right setting.
    EXPECT_EQ(ThemeFonts::size(m_panelFonts.first()), 12);
    m_fontChosen(QFont(QStringLiteral("Picked Family")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminalPosts.count() == 1; }, 10000));
    EXPECT_EQ(m_defaults.string(QStringLiteral("terminalFontFamily")), QStringLiteral("Picked Family"));
    // A choice meant for the terminal must leave the list's key unwritten and the list's
    // notification unposted.
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("listFontFamily")));
    EXPECT_EQ(listPosts.count(), 0);
    EXPECT_EQ(page->terminal().fontPopup()->currentText(), QStringLiteral("Picked Family"));
}

TEST_F(AppearanceSettingsPageTest, ANewThemeIsTrimmedSavedMadeCurrentAndOpenedInTheEditor)
{
    auto page = build();
    // Button 0 is the first one, Create, and the text is what the user typed, with blanks around
    // it that the page has to trim. The answer is scripted beforehand because the next call does
    // not return until the whole flow is over.
    m_prompter.expect(QStringLiteral("New Custom Theme"),
                      AlertAnswer::button(0, false, QStringLiteral("  Night Owl\t")));
    QCoro::waitFor(page->createNewTheme());
    const Alert& alert = m_prompter.asked().first();
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("Enter a name for the new theme. It will be based on the current theme."));
    EXPECT_EQ(alert.buttonTitles(), (QStringList{QStringLiteral("Create"), QStringLiteral("Cancel")}));
    ASSERT_TRUE(alert.textField);
    EXPECT_EQ(alert.textField->initialText, QStringLiteral("My Theme"));
    EXPECT_EQ(alert.textField->placeholder, QStringLiteral("Theme name"));

    EXPECT_EQ(m_themes.currentTheme()->name(), QStringLiteral("Night Owl"));
    // The new theme must be marked as custom, since editThemeColors() and deleteCurrentTheme()
    // treat built-in themes differently.
    EXPECT_TRUE(m_themes.currentTheme()->record().isCustom);
    EXPECT_TRUE(m_defaults.contains(QStringLiteral("customThemes")));
    EXPECT_EQ(page->themePopup()->currentText(), QStringLiteral("Night Owl"));
    ASSERT_TRUE(page->themeEditor());
    EXPECT_EQ(page->themeEditor()->windowTitle(), QStringLiteral("Edit Theme: Night Owl"));
    page->themeEditor()->close();
}

TEST_F(AppearanceSettingsPageTest, AnEmptyNameOrCancelMakesNoTheme)
{
    auto page = build();
    // Taken before both attempts, so that a theme added by either one shows up as a different
    // count.
    const int themes = int(m_themes.availableThemes().size());
    // Create is pressed, but the name holds nothing except spaces and tabs. Trimming leaves it
    // empty, and that has to count as no name.
    m_prompter.expect(QStringLiteral("New Custom Theme"),
                      AlertAnswer::button(0, false, QStringLiteral(" \t ")));
    QCoro::waitFor(page->createNewTheme());
    // Button 1 is Cancel, which must win even though a usable name was typed.
    m_prompter.expect(QStringLiteral("New Custom Theme"),
                      AlertAnswer::button(1, false, QStringLiteral("Named")));
    QCoro::waitFor(page->createNewTheme());
    EXPECT_EQ(m_themes.availableThemes().size(), themes);
    EXPECT_FALSE(page->themeEditor());
    EXPECT_EQ(m_themes.currentTheme()->id(), QStringLiteral("modern"));
}

TEST_F(AppearanceSettingsPageTest, EditingABuiltInThemeMakesACustomCopy)
{
    // A built-in theme has to be current, because that is the case in which the page asks before
    // it edits.
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("paper")));
    auto page = build();
    m_prompter.expect(QStringLiteral("Edit Theme Colors"), AlertAnswer::button(0));
    QCoro::waitFor(page->editThemeColors());
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Built-in themes cannot be edited directly. Create a custom copy?"));
    // The copy takes the original's name with a suffix and becomes current, so the editor opens on
    // the copy and the built-in theme stays as it was.
    EXPECT_EQ(m_themes.currentTheme()->name(), QStringLiteral("Paper (Custom)"));
    ASSERT_TRUE(page->themeEditor());
    page->themeEditor()->close();

    // A custom theme opens at once, without asking.
    QCoro::waitFor(page->editThemeColors());
    EXPECT_EQ(m_prompter.asked().size(), 1);
    ASSERT_TRUE(page->themeEditor());
    // A single suffix shows that the second call edited the existing copy instead of copying it
    // again.
    EXPECT_EQ(page->themeEditor()->windowTitle(), QStringLiteral("Edit Theme: Paper (Custom)"));
    page->themeEditor()->close();
}

TEST_F(AppearanceSettingsPageTest, DeletingAsksForCustomThemesAndRefusesBuiltInOnes)
{
    auto page = build();
    // The page starts on a built-in theme, so the first attempt ends in a refusal with nothing to
    // confirm.
    m_prompter.expect(QStringLiteral("Cannot Delete"), AlertAnswer::button(0));
    QCoro::waitFor(page->deleteCurrentTheme());
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              QStringLiteral("Built-in themes cannot be deleted."));

    // Builds the custom theme from a built-in record. It needs an id of its own, since themes are
    // selected and looked up by id.
    m_themes.saveCustomTheme([] {
        ThemeRecord record = BuiltInThemes::make(BuiltInThemes::modernId)->record();
        record.id = QStringLiteral("custom-1");
        record.name = QStringLiteral("Mine");
        return record;
    }());
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("custom-1")));
    // Button 1 declines the deletion, so the theme must still be there and current afterwards.
    m_prompter.expect(QStringLiteral("Delete Theme"), AlertAnswer::button(1));
    QCoro::waitFor(page->deleteCurrentTheme());
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              QStringLiteral("Are you sure you want to delete \"Mine\"?"));
    EXPECT_EQ(m_themes.currentTheme()->id(), QStringLiteral("custom-1"));
    // The same question answered with button 0 goes through with the deletion.
    m_prompter.expect(QStringLiteral("Delete Theme"), AlertAnswer::button(0));
    QCoro::waitFor(page->deleteCurrentTheme());
    // A deleted theme cannot stay current, so another one has to take its place. findData() gives
    // -1 once the popup has lost the entry.
    EXPECT_NE(m_themes.currentTheme()->id(), QStringLiteral("custom-1"));
    EXPECT_EQ(page->themePopup()->findData(QStringLiteral("custom-1")), -1);
}

TEST_F(AppearanceSettingsPageTest, ThemesFolderOpensTheFolderItsTooltipNames)
{
    auto page = build();
    page->revealThemesFolder();
    // The fixture notes the paths the page asks to open, so no file manager starts during the
    // test.
    EXPECT_EQ(m_opened, QStringList{ThemeManager::themesDirectory()});
    // The button is found by its object name, which is the same as its caption and ends in a
    // single ellipsis character. Changing that name in the page makes this lookup return null.
    auto* button = page->findChild<QPushButton*>(QStringLiteral("Themes Folder…"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->toolTip().contains(ThemeManager::themesDirectory()));
}

TEST_F(AppearanceSettingsPageTest, ReloadListsThemesDroppedIntoTheFolder)
{
    auto page = build();
    // The file is written after build(), so the popup cannot know of it until Reload is clicked.
    QFile file(ThemeManager::themesDirectory() + QStringLiteral("/dusk.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        test::customThemeJson(QStringLiteral("dusk"), QStringLiteral("Dusk"), QStringLiteral("202020")));
    // Closing flushes the buffered bytes; otherwise the reload could read an incomplete file.
    file.close();
    EXPECT_EQ(page->themePopup()->findText(QStringLiteral("Dusk")), -1);
    page->findChild<QPushButton*>(QStringLiteral("Reload"))->click();
    EXPECT_GE(page->themePopup()->findText(QStringLiteral("Dusk")), 0);
    // Reloading adds entries but must leave the selected theme as it was.
    EXPECT_EQ(page->themePopup()->currentText(), QStringLiteral("Modern"));
}

TEST_F(AppearanceSettingsPageTest, SavingInTheEditorForgetsItAndRefreshesThePopup)
{
    auto page = build();
    m_prompter.expect(QStringLiteral("New Custom Theme"),
                      AlertAnswer::button(0, false, QStringLiteral("Mine")));
    QCoro::waitFor(page->createNewTheme());
    ASSERT_TRUE(page->themeEditor());
    page->themeEditor()->saveButton()->click();
    // The page must let go of the editor during the click itself, as no events are processed
    // between the click and this check.
    EXPECT_FALSE(page->themeEditor());
    EXPECT_EQ(page->themePopup()->currentText(), QStringLiteral("Mine"));
}

TEST_F(AppearanceSettingsPageTest, ImportedProfilesAreNumberedOnCollisionsAndSelected)
{
    // Writes the sample profiles into the temporary directory, from which m_dir() then gives the
    // full path of one.
    test::writeTerminalProfiles(m_dir.path());
    auto page = build();
    NotificationCounter posted(m_center, terminalChanged, nullptr);
    m_profileToChoose = m_dir(QStringLiteral("dracula.terminal"));
    // The plain name is already taken before the first import, so that one becomes "(2)". The
    // second import of the same file finds both names in use and becomes "(3)".
    for (const QString& expected : {QStringLiteral("Dracula (2)"), QStringLiteral("Dracula (3)")}) {
        QCoro::waitFor(page->terminal().importProfile(m_profileToChoose));
        EXPECT_EQ(m_defaults.string(QStringLiteral("terminalColorScheme")), expected);
        EXPECT_EQ(page->terminal().colorPopup()->currentText(), expected);
    }
    EXPECT_EQ(posted.count(), 2);
    // Importing a file again adds a second scheme and does not overwrite the first.
    EXPECT_EQ(TerminalConfig(m_defaults).importedSchemes().size(), 2);
}

TEST_F(AppearanceSettingsPageTest, TheImportButtonChoosesAFileAndImportsIt)
{
    test::writeTerminalProfiles(m_dir.path());
    auto page = build();
    m_profileToChoose = m_dir(QStringLiteral("Unnamed One.terminal"));
    auto* button = page->findChild<QPushButton*>(QStringLiteral("Import from Terminal…"));
    ASSERT_TRUE(button);
    button->click();
    // The click gives the test no task to await, so it watches the popup instead, for at most
    // thirty seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->terminal().colorPopup()->currentText() == "Unnamed One"; }, 30000));
}

class AppearanceBadProfile : public AppearanceSettingsPageTest,
                             public ::testing::WithParamInterface<const char*>
{
};

// Whatever is wrong with the file, the user gets the same warning with the file's name in it.
// Scheme list, selection and notifications must then be as they were before the attempt.
TEST_P(AppearanceBadProfile, GivesTheAlertAndChangesNothing)
{
    test::writeTerminalProfiles(m_dir.path());
    auto page = build();
    NotificationCounter posted(m_center, terminalChanged, nullptr);
    const QString name = QString::fromUtf8(GetParam());
    m_prompter.expect(QStringLiteral("Could Not Import Profile"), AlertAnswer::button(0));
    QCoro::waitFor(page->terminal().importProfile(m_dir(name)));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("“") + name + QStringLiteral("” isn’t a readable Terminal.app profile."));
    EXPECT_EQ(m_prompter.asked().first().style, AlertStyle::warning);
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("terminalImportedSchemes")));
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("terminalColorScheme")));
    EXPECT_EQ(posted.count(), 0);
    // The popup holds just the built-in schemes, so no half-imported entry was left behind.
    EXPECT_EQ(page->terminal().colorPopup()->count(), int(TerminalColorScheme::builtIns().size()));
}

// No name function is given, so the cases are numbered from 0 in this order. A failure at /1 is
// the cyclic profile.
INSTANTIATE_TEST_SUITE_P(Files, AppearanceBadProfile,
                         ::testing::Values("truncated.terminal", "cyclic.terminal", "oversized.terminal",
                                           "array.terminal", "missing.terminal"));

}  // namespace
