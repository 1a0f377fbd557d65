/*
 * Checks the retro effects page against a defaults store in a temporary directory, in both
 * directions: stored values must show in the controls, and using a control must store the value
 * and post the right notification. The fixture records the name of each theme or effect
 * notification, so tests can count announcements and also prove that there were none. Stored
 * values are set before the page is built, because the page and its theme manager are created
 * together on request.
 */
#include "Quillmast/ui/settings/RetroEffectsSettingsPage.h"

#include "Quillmast/ui/theme/CobaltSounds.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class RetroEffectsSettingsPageTest : public ::testing::Test
{
protected:
    RetroEffectsSettingsPageTest()
    {
        for (const QString& name :
             {ThemeManager::retroEffectsDidChangeNotification, ThemeManager::themeDidChangeNotification}) {
            // Keeps only the name, in order of arrival; posted() counts from this list.
            m_tokens.push_back(m_center.addObserver(
                name, nullptr, [this](const Notification& note) { m_posted.append(note.name); }));
        }
    }

    // Made after the stored values a test sets, as the settings window makes it.
    std::unique_ptr<RetroEffectsSettingsPage> build()
    {
        // Replaces the previous theme manager, to which an earlier page holds a reference. Tests
        // that build in a loop therefore let each page go at the end of its round.
        m_themes = std::make_unique<ThemeManager>(m_defaults, m_center);
        return std::make_unique<RetroEffectsSettingsPage>(*m_themes, m_defaults);
    }

    void storeRetroEffects(const RetroEffectSettings& settings)
    {
        // Writes the record straight to the store, past the theme manager, so nothing is
        // announced.
        m_defaults.set(ThemeManager::retroEffectsKey, *settings.toJson());
    }

    RetroEffectSettings storedRetroEffects() const
    {
        // A missing or unreadable record gives the defaults. A test that must tell "nothing
        // stored" from "defaults stored" asks typeOf instead.
        return RetroEffectSettings::fromJson(
                   m_defaults.data(ThemeManager::retroEffectsKey).value_or(QByteArray()))
            .value_or(RetroEffectSettings{});
    }

    int posted(const QString& name) const { return int(m_posted.count(name)); }

    test::TempDir m_dir;
    // Takes its file from m_dir, which must be declared before it.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    std::unique_ptr<ThemeManager> m_themes;
    std::vector<NotificationToken> m_tokens;
    QStringList m_posted;
};

TEST_F(RetroEffectsSettingsPageTest, FromNothingStoredEveryEffectShowsOffAndTheSliderAtItsDefault)
{
    const auto page = build();
    EXPECT_FALSE(page->scanlinesCheckbox()->isChecked());
    EXPECT_FALSE(page->glowCheckbox()->isChecked());
    EXPECT_FALSE(page->flickerCheckbox()->isChecked());
    EXPECT_FALSE(page->soundsCheckbox()->isChecked());
    EXPECT_FALSE(page->dosResolutionCheckbox()->isChecked());
    // The slider counts in thousandths: 300 stands for an intensity of 0.3, and the range from 100
    // to 800 for 0.1 to 0.8.
    EXPECT_EQ(page->intensitySlider()->value(), 300);
    EXPECT_EQ(page->intensitySlider()->minimum(), 100);
    EXPECT_EQ(page->intensitySlider()->maximum(), 800);
    EXPECT_EQ(page->intensitySlider()->width(), 150);
    // Qt reads a single & in a button's text as a shortcut mark, so the label stores it doubled;
    // this turns it back into what the user sees.
    EXPECT_EQ(page->soundsCheckbox()->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              "Bleeps & boops (system sounds on copy / delete / conflict)");
    EXPECT_TRUE(m_posted.isEmpty());
    // Showing the page must not write the defaults it displays.
    EXPECT_EQ(m_defaults.typeOf(ThemeManager::retroEffectsKey), UserDefaults::StoredType::absent);
    for (QWidget* control : page->findChildren<QWidget*>())
        EXPECT_TRUE(control->isEnabled());
}

TEST_F(RetroEffectsSettingsPageTest, TheControlsShowTheStoredSettings)
{
    RetroEffectSettings stored;
    stored.scanlines = true;
    stored.phosphorGlow = true;
    stored.screenFlicker = true;
    stored.scanlineIntensity = 0.55;
    storeRetroEffects(stored);
    m_defaults.set(CobaltSounds::enabledKey, true);
    m_defaults.set(ThemeManager::dosResolutionKey, true);
    const auto page = build();
    EXPECT_TRUE(page->scanlinesCheckbox()->isChecked());
    EXPECT_TRUE(page->glowCheckbox()->isChecked());
    EXPECT_TRUE(page->flickerCheckbox()->isChecked());
    EXPECT_TRUE(page->soundsCheckbox()->isChecked());
    EXPECT_TRUE(page->dosResolutionCheckbox()->isChecked());
    EXPECT_EQ(page->intensitySlider()->value(), 550);
}

TEST_F(RetroEffectsSettingsPageTest, AnIntensityOutOfRangeShowsAtTheNearestEndAndStaysStoredUntilMoved)
{
    const struct
    {
        double stored;
        // The stored value times 1000, held within the slider's range: 1.5 would be 1500 and shows
        // as 800, while 0.0 and -2.0 show as 100. 0.8 fits exactly.
        int shown;
    } cases[] = {{1.5, 800}, {0.0, 100}, {-2.0, 100}, {0.8, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RetroEffectSettings stored;
        stored.scanlineIntensity = c.stored;
        storeRetroEffects(stored);
        m_posted.clear();
        const auto page = build();
        EXPECT_EQ(page->intensitySlider()->value(), c.shown);
        // Moving the slider to the nearest end while building must not count as a user's change,
        // or the stored 1.5 would become 0.8 just by opening the page.
        EXPECT_EQ(storedRetroEffects().scanlineIntensity, c.stored);
        EXPECT_TRUE(m_posted.isEmpty());
    }
}

TEST_F(RetroEffectsSettingsPageTest, EachEffectCheckboxStoresItsFieldAndAnnouncesTheRecord)
{
    // Pairs each checkbox getter with the field it should change, as member pointers, so one loop
    // covers all three.
    const struct
    {
        const char* name;
        QCheckBox* (RetroEffectsSettingsPage::*box)() const;
        bool RetroEffectSettings::*field;
    } cases[] = {
        {"scanlines", &RetroEffectsSettingsPage::scanlinesCheckbox, &RetroEffectSettings::scanlines},
        {"glow", &RetroEffectsSettingsPage::glowCheckbox, &RetroEffectSettings::phosphorGlow},
        {"flicker", &RetroEffectsSettingsPage::flickerCheckbox, &RetroEffectSettings::screenFlicker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record of the round before; otherwise its effect would still be on and the
        // comparison with a single set field would fail.
        m_defaults.remove(ThemeManager::retroEffectsKey);
        m_posted.clear();
        const auto page = build();
        ((*page).*c.box)()->click();
        RetroEffectSettings expected;
        expected.*c.field = true;
        // Compares the whole record, so a checkbox that also changed another field would be
        // caught.
        EXPECT_EQ(storedRetroEffects(), expected);
        EXPECT_EQ(m_themes->retroEffects(), expected);
        EXPECT_EQ(posted(ThemeManager::retroEffectsDidChangeNotification), 1);
        EXPECT_EQ(posted(ThemeManager::themeDidChangeNotification), 0);
    }
}

TEST_F(RetroEffectsSettingsPageTest, FlickerOnAndOffAgainStoresTheSameRecordButAnnouncesTwice)
{
    const auto page = build();
    page->flickerCheckbox()->click();
    page->flickerCheckbox()->click();
    EXPECT_EQ(storedRetroEffects(), RetroEffectSettings::default_());
    // The record now equals the defaults but is still stored as data; switching back does not
    // remove the key.
    EXPECT_EQ(m_defaults.typeOf(ThemeManager::retroEffectsKey), UserDefaults::StoredType::data);
    EXPECT_EQ(posted(ThemeManager::retroEffectsDidChangeNotification), 2);
}

TEST_F(RetroEffectsSettingsPageTest, TheSliderStoresItsValueAtEachEnd)
{
    const auto page = build();
    // Moves the slider the way a key press or click would, through its own action handling.
    page->intensitySlider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(storedRetroEffects().scanlineIntensity, 0.8);
    page->intensitySlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(storedRetroEffects().scanlineIntensity, 0.1);
    page->intensitySlider()->setValue(437);
    // 437 thousandths are stored as 0.437, without snapping to a coarser step.
    EXPECT_EQ(storedRetroEffects().scanlineIntensity, 0.437);
    // One announcement for each of the three moves.
    EXPECT_EQ(posted(ThemeManager::retroEffectsDidChangeNotification), 3);
}

TEST_F(RetroEffectsSettingsPageTest, DOSResolutionIsStoredAndAnnouncedOnlyWhenItChanges)
{
    const auto page = build();
    page->dosResolutionCheckbox()->click();
    EXPECT_EQ(m_defaults.boolValue(ThemeManager::dosResolutionKey), true);
    EXPECT_TRUE(m_themes->dosResolution());
    EXPECT_EQ(posted(ThemeManager::themeDidChangeNotification), 1);
    EXPECT_EQ(posted(ThemeManager::retroEffectsDidChangeNotification), 0);

    // Switched off elsewhere, the box still shows it on; unticking it is no change.
    m_themes->setDosResolution(false);
    // Drops the announcement of the change made just above, so that only the click is judged.
    m_posted.clear();
    page->dosResolutionCheckbox()->click();
    EXPECT_EQ(m_defaults.boolValue(ThemeManager::dosResolutionKey), false);
    EXPECT_TRUE(m_posted.isEmpty());
}

TEST_F(RetroEffectsSettingsPageTest, TheSoundsCheckboxWritesItsKeyAndAnnouncesNothing)
{
    const auto page = build();
    page->soundsCheckbox()->click();
    EXPECT_EQ(m_defaults.boolValue(CobaltSounds::enabledKey), true);
    page->soundsCheckbox()->click();
    EXPECT_EQ(m_defaults.boolValue(CobaltSounds::enabledKey), false);
    EXPECT_TRUE(m_posted.isEmpty());
    // The sounds have a key of their own, so the effects record stays untouched.
    EXPECT_EQ(m_defaults.typeOf(ThemeManager::retroEffectsKey), UserDefaults::StoredType::absent);
}

TEST_F(RetroEffectsSettingsPageTest, AMixedCheckboxCountsAsOff)
{
    RetroEffectSettings stored;
    stored.scanlines = true;
    storeRetroEffects(stored);
    const auto page = build();
    page->scanlinesCheckbox()->setTristate(true);
    page->scanlinesCheckbox()->setCheckState(Qt::PartiallyChecked);
    // The signal is sent by hand with true, and isChecked is true for a partly checked box as
    // well. The page must therefore look for the fully checked state; trusting either of the two
    // would store the effect as on.
    Q_EMIT page->scanlinesCheckbox()->clicked(true);
    EXPECT_FALSE(storedRetroEffects().scanlines);
}

}  // namespace
