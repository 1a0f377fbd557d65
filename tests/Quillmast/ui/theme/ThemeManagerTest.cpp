/*
 * Checks which theme, appearance, DOS resolution and retro effects the manager takes as current,
 * what it stores and how often it announces a change. The fixture gives it private defaults and a
 * private notification center and counts the posts of two notifications. A restart reads the
 * defaults file again through a second object, which tells stored values from those only held in
 * memory. The later tests leave the manager out and check the retro effect record and its JSON
 * form directly.
 */
#include "Quillmast/ui/theme/ThemeManager.h"

#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <limits>

namespace themeManagerTest {

namespace {

// Private defaults and notifications; counts what the manager posts.
class ThemeManagerTest : public ::testing::Test
{
protected:
    ThemeManagerTest()
    {
        // The observers are registered before a test makes its manager, so a post sent while the
        // manager is being constructed would be counted as well.
        m_tokens.push_back(m_center.addObserver(ThemeManager::themeDidChangeNotification, nullptr,
                                                [this](const Notification&) { ++m_themePosts; }));
        m_tokens.push_back(m_center.addObserver(ThemeManager::retroEffectsDidChangeNotification, nullptr,
                                                [this](const Notification&) { ++m_retroPosts; }));
    }

    // The switch is static and outlives the manager, so a test that turned it on would pass it on
    // to the next test in the same process.
    ~ThemeManagerTest() override { ThemeManager::setDosResolutionActive(false); }

    std::unique_ptr<ThemeManager> makeManager()
    {
        return std::make_unique<ThemeManager>(m_defaults, m_center);
    }

    // The same defaults as a fresh start reads them from the file.
    std::unique_ptr<ThemeManager> restart()
    {
        // The fixture owns this second object so that it outlives the returned manager. Another
        // call replaces it, which is why the tests use the result of a restart within a single
        // statement.
        m_restarted = std::make_unique<UserDefaults>(m_defaults.filePath());
        return std::make_unique<ThemeManager>(*m_restarted, m_center);
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir.path() + QStringLiteral("/defaults.json")};
    std::unique_ptr<UserDefaults> m_restarted;
    NotificationCenter m_center;
    // Declared after the center, so the tokens are destroyed before the center they came from.
    std::vector<NotificationToken> m_tokens;
    int m_themePosts = 0;
    int m_retroPosts = 0;
};

// Keeps the order of the list, because the tests check the order of the themes as well as their
// ids.
QStringList idsOf(const QList<std::shared_ptr<const Theme>>& themes)
{
    QStringList ids;
    for (const std::shared_ptr<const Theme>& theme : themes)
        ids.append(theme->id());
    return ids;
}

TEST_F(ThemeManagerTest, FirstStartIsModernWithDefaultsAndWritesNothing)
{
    const auto themes = makeManager();
    EXPECT_EQ(themes->currentTheme()->id(), QStringLiteral("modern"));
    EXPECT_EQ(idsOf(themes->availableThemes()), BuiltInThemes::ids());
    EXPECT_EQ(themes->appearanceOverride(), AppearanceOverride::system);
    // No value means that neither the user nor the theme has settled on light or dark.
    EXPECT_EQ(themes->resolvedAppearance(), std::nullopt);
    EXPECT_EQ(themes->retroEffects(), RetroEffectSettings::default_());
    EXPECT_FALSE(themes->dosResolution());
    EXPECT_FALSE(themes->retroEffectsEnabled());
    // Falling back to a default must not write it: a key appears in the defaults only once
    // something has been chosen.
    for (const QString& key : {ThemeManager::selectedThemeKey, ThemeManager::appearanceOverrideKey,
                               ThemeManager::retroEffectsKey, ThemeManager::dosResolutionKey})
        EXPECT_FALSE(m_defaults.contains(key)) << key.toStdString();
    // Both counters only go up, so a sum of zero means that neither notification was posted.
    EXPECT_EQ(m_themePosts + m_retroPosts, 0);
}

TEST_F(ThemeManagerTest, SelectedThemeRoundTripsThroughTheDefaults)
{
    auto themes = makeManager();
    QSignalSpy changed(themes.get(), &ThemeManager::currentThemeChanged);
    QSignalSpy announced(themes.get(), &ThemeManager::themeDidChange);
    ASSERT_TRUE(themes->setTheme(QStringLiteral("cobalt-commander")));
    EXPECT_EQ(m_defaults.string(ThemeManager::selectedThemeKey), QStringLiteral("cobalt-commander"));
    // The two signals differ: this one tells of a different current theme, the other of each
    // successful choice. They agree here and part below, when the same theme is chosen again.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(m_themePosts, 1);
    // This theme turns the effects on, while they are off under modern, the theme of a first
    // start.
    EXPECT_TRUE(themes->retroEffectsEnabled());

    // Choosing the current theme again writes and announces again.
    m_defaults.remove(ThemeManager::selectedThemeKey);
    // The key was removed just before, so finding it again proves a second write. The first signal
    // stays at 1 while the second and the posts go to 2.
    ASSERT_TRUE(themes->setTheme(QStringLiteral("cobalt-commander")));
    EXPECT_EQ(m_defaults.string(ThemeManager::selectedThemeKey), QStringLiteral("cobalt-commander"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(announced.count(), 2);
    EXPECT_EQ(m_themePosts, 2);

    EXPECT_EQ(restart()->currentTheme()->id(), QStringLiteral("cobalt-commander"));
}

TEST_F(ThemeManagerTest, AnIdNoThemeHasChangesNothing)
{
    auto themes = makeManager();
    ASSERT_TRUE(themes->setTheme(QStringLiteral("paper")));
    // Choosing paper has already posted once, so the count is compared with this value and not
    // with zero.
    const int posts = m_themePosts;
    // A refused id is reported by the return value alone: the current theme, the stored id and the
    // number of posts stay as they were.
    EXPECT_FALSE(themes->setTheme(QStringLiteral("custom-0badf00d")));
    EXPECT_EQ(themes->currentTheme()->id(), QStringLiteral("paper"));
    EXPECT_EQ(m_defaults.string(ThemeManager::selectedThemeKey), QStringLiteral("paper"));
    EXPECT_EQ(m_themePosts, posts);
}

// The parameter is the raw value found under the key, which need not be text.
class UnknownStoredTheme : public ThemeManagerTest, public ::testing::WithParamInterface<QVariant>
{
};

TEST_P(UnknownStoredTheme, FallsBackToModernAndKeepsTheStoredValue)
{
    m_defaults.set(ThemeManager::selectedThemeKey, GetParam());
    const auto themes = makeManager();
    EXPECT_EQ(themes->currentTheme()->id(), QStringLiteral("modern"));
    EXPECT_EQ(m_defaults.value(ThemeManager::selectedThemeKey), GetParam()) << "rewritten only by a choice";
    EXPECT_EQ(m_themePosts, 0);
}

// The second value differs from a listed id only in its capital letter, so ids are matched with
// case. The last one is a number where text is expected.
INSTANTIATE_TEST_SUITE_P(Values, UnknownStoredTheme,
                         ::testing::Values(QVariant(QStringLiteral("custom-deadbeef")),
                                           QVariant(QStringLiteral("Bridge")), QVariant(QString()),
                                           QVariant(qint64(3))));

TEST_F(ThemeManagerTest, CyclesThroughTheListAndBackToTheFirst)
{
    auto themes = makeManager();
    QStringList visited;
    // Five themes and six steps: the fifth step comes back to modern, where the cycle began, and
    // the sixth goes on to paper again.
    for (int step = 0; step < 6; ++step) {
        themes->cycleTheme();
        visited.append(themes->currentTheme()->id());
    }
    EXPECT_EQ(visited,
              (QStringList{"paper", "bridge", "cobalt-commander", "nightjar-commander", "modern", "paper"}));

    // A current theme that is no longer listed is followed by the first.
    themes->setAvailableThemes(
        {BuiltInThemes::make(QStringLiteral("bridge")), BuiltInThemes::make(QStringLiteral("modern"))});
    // The six steps ended on paper, which the new list lacks, so the cycle starts over at bridge.
    themes->cycleTheme();
    EXPECT_EQ(themes->currentTheme()->id(), QStringLiteral("bridge"));

    // With an empty list the manager still holds its current theme. Cycling then has nowhere to go
    // and neither changes the theme nor posts.
    themes->setAvailableThemes({});
    const int posts = m_themePosts;
    themes->cycleTheme();
    EXPECT_EQ(themes->currentTheme()->id(), QStringLiteral("bridge"));
    EXPECT_EQ(m_themePosts, posts);
}

TEST_F(ThemeManagerTest, RegisteringReplacesTheThemeOfTheSameIdAtTheEnd)
{
    auto themes = makeManager();
    const std::shared_ptr<const Theme> paper = BuiltInThemes::make(QStringLiteral("paper"));
    // Paper was second in the list. Registering it again takes the old entry out and appends the
    // new one, so there are still five themes and no id occurs twice.
    themes->registerTheme(paper);
    EXPECT_EQ(idsOf(themes->availableThemes()),
              (QStringList{"modern", "bridge", "cobalt-commander", "nightjar-commander", "paper"}));
    // Compares the pointers, so the list has to hold the very object that was registered and not
    // merely a theme of the same id.
    EXPECT_EQ(themes->availableThemes().last(), paper);
    EXPECT_EQ(m_themePosts, 0);
    EXPECT_FALSE(m_defaults.contains(ThemeManager::selectedThemeKey));
}

struct AppearanceCase
{
    const char* themeId;
    AppearanceOverride choice;
    // Empty when the look is left to the system.
    std::optional<Appearance> resolved;
};

class ResolvedAppearance : public ThemeManagerTest, public ::testing::WithParamInterface<AppearanceCase>
{
};

TEST_P(ResolvedAppearance, TheThemesOwnLookWinsOverTheUsersChoice)
{
    auto themes = makeManager();
    ASSERT_TRUE(themes->setTheme(QString::fromUtf8(GetParam().themeId)));
    // Taken after the theme was set, because that has posted already; what follows counts the
    // change of appearance alone.
    const int posts = m_themePosts;
    themes->setAppearanceOverride(GetParam().choice);
    EXPECT_EQ(themes->resolvedAppearance(), GetParam().resolved);
    EXPECT_EQ(m_themePosts, posts + 1) << "announced even when the theme decides";
    // The user's own choice is stored even where the theme overrules it, so it can take effect
    // again under a theme without a look of its own.
    EXPECT_EQ(m_defaults.string(ThemeManager::appearanceOverrideKey), toRaw(GetParam().choice));
    EXPECT_EQ(restart()->appearanceOverride(), GetParam().choice);
}

// Modern has no look of its own and follows the choice. Paper is light and bridge is dark whatever
// was chosen, so dark on paper resolves to light. The first case sets the value already in force
// and still counts one post.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvedAppearance,
    ::testing::Values(AppearanceCase{"modern", AppearanceOverride::system, std::nullopt},
                      AppearanceCase{"modern", AppearanceOverride::light, Appearance::light},
                      AppearanceCase{"modern", AppearanceOverride::dark, Appearance::dark},
                      AppearanceCase{"paper", AppearanceOverride::dark, Appearance::light},
                      AppearanceCase{"bridge", AppearanceOverride::light, Appearance::dark}));

TEST_F(ThemeManagerTest, AnUnknownStoredChoiceFollowsTheSystem)
{
    // The stored text is matched with case, so the capital letter makes this an unknown choice.
    m_defaults.set(ThemeManager::appearanceOverrideKey, QStringLiteral("Dark"));
    EXPECT_EQ(makeManager()->appearanceOverride(), AppearanceOverride::system);
    EXPECT_EQ(appearanceOverrideFromRaw(QStringLiteral("light")), AppearanceOverride::light);
    EXPECT_EQ(appearanceOverrideFromRaw(QStringLiteral("")), std::nullopt);
}

TEST_F(ThemeManagerTest, DosResolutionIsStoredAndAnnouncedOnlyWhenItChanges)
{
    auto themes = makeManager();
    // The switch is off already, so this call neither writes the key nor posts.
    themes->setDosResolution(false);
    EXPECT_FALSE(m_defaults.contains(ThemeManager::dosResolutionKey));
    EXPECT_EQ(m_themePosts, 0);

    // Turning the switch on sets the static flag, stores the value and is announced as a change of
    // theme. There is no notification of its own for it.
    themes->setDosResolution(true);
    EXPECT_TRUE(ThemeManager::dosResolutionActive());
    EXPECT_EQ(m_defaults.boolValue(ThemeManager::dosResolutionKey), true);
    EXPECT_EQ(m_themePosts, 1);
    themes->setDosResolution(true);
    EXPECT_EQ(m_themePosts, 1);

    // Clears the static flag first, so that the value found after the restart can only come from
    // the defaults file.
    ThemeManager::setDosResolutionActive(false);
    EXPECT_TRUE(restart()->dosResolution()) << "a start loads the stored switch";
}

TEST_F(ThemeManagerTest, RetroEffectsAreStoredAndAnnouncedOnEveryAssignment)
{
    auto themes = makeManager();
    QSignalSpy changed(themes.get(), &ThemeManager::retroEffectsChanged);
    RetroEffectSettings settings = themes->retroEffects();
    settings.scanlines = true;
    settings.dosFontName = QStringLiteral("IBM Plex Mono");
    themes->setRetroEffects(settings);
    // The same record again: the notification is posted for both calls, the signal is sent for the
    // first one only.
    themes->setRetroEffects(settings);
    EXPECT_EQ(m_retroPosts, 2);
    EXPECT_EQ(changed.count(), 1) << "observers hear of a different record only";
    EXPECT_EQ(m_themePosts, 0);
    // The record is kept as encoded bytes and not as text. A text value under this key is not
    // accepted when loading.
    EXPECT_EQ(m_defaults.typeOf(ThemeManager::retroEffectsKey), UserDefaults::StoredType::data);
    EXPECT_EQ(restart()->retroEffects(), settings);

    // A record JSON cannot express keeps the stored one.
    RetroEffectSettings infinite = settings;
    infinite.glowIntensity = std::numeric_limits<double>::infinity();
    // Memory and file part here: the manager uses the infinite glow and posts a third time, while
    // a restart brings back the last finite record.
    themes->setRetroEffects(infinite);
    EXPECT_EQ(m_retroPosts, 3);
    EXPECT_EQ(themes->retroEffects().glowIntensity, std::numeric_limits<double>::infinity());
    EXPECT_EQ(restart()->retroEffects(), settings);
}

TEST_F(ThemeManagerTest, UndecodableStoredEffectsLoadAsTheDefaultRecord)
{
    // One valid member is not enough. The record is taken whole or not at all, so scanlines stays
    // off as in the default record and is not merged in.
    m_defaults.set(ThemeManager::retroEffectsKey, QByteArray(R"({"scanlines": true})"));
    EXPECT_EQ(makeManager()->retroEffects(), RetroEffectSettings::default_());
    // Here the stored kind is already wrong, text instead of data, and the result is the same.
    m_defaults.set(ThemeManager::retroEffectsKey, QStringLiteral("not data"));
    EXPECT_EQ(makeManager()->retroEffects(), RetroEffectSettings::default_());
}

TEST(RetroEffectSettings, PresetsAndEquality)
{
    const RetroEffectSettings standard = RetroEffectSettings::default_();
    EXPECT_FALSE(standard.scanlines);
    EXPECT_EQ(standard.scanlineIntensity, 0.3);
    EXPECT_EQ(standard.flickerIntensity, 0.05);
    const RetroEffectSettings full = RetroEffectSettings::fullRetro();
    EXPECT_TRUE(full.scanlines && full.crtCurvature && full.phosphorGlow && full.colorBleeding
                && full.screenFlicker);
    // Full retro turns the flicker on but makes it weaker than the value the default record
    // carries while its flicker is off.
    EXPECT_EQ(full.flickerIntensity, 0.03);
    EXPECT_EQ(full.dosFontName, standard.dosFontName);
    RetroEffectSettings renamed = standard;
    renamed.dosFontName = QStringLiteral("Other");
    // The font name alone makes two records unequal, so changing it is enough for the manager to
    // signal a different record.
    EXPECT_FALSE(renamed == standard);
}

TEST(RetroEffectSettings, EncodingAndDecodingGiveTheSameRecord)
{
    for (const RetroEffectSettings& settings :
         {RetroEffectSettings::default_(), RetroEffectSettings::fullRetro()}) {
        const std::optional<QByteArray> json = settings.toJson();
        // Encoding can fail, as it does for an infinite number, so the result is checked before it
        // is read.
        ASSERT_TRUE(json);
        EXPECT_EQ(RetroEffectSettings::fromJson(*json), settings);
    }
}

struct DecodeCase
{
    // Becomes the suffix of the test name. GoogleTest accepts only letters, digits and underscores
    // there, and the names must differ.
    const char* name;
    // Replaces or adds one member of the encoded default record; null removes it.
    const char* member;
    // JSON text and not a plain value, so a string brings its own quotes.
    const char* value;
    bool decodes;
};

class RetroEffectsDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(RetroEffectsDecoding, NeedsEveryMemberOfItsKind)
{
    // Starts from a valid record and changes one member, so the outcome depends on that member
    // alone.
    QByteArray json = *RetroEffectSettings::default_().toJson();
    const QString member = QString::fromUtf8(GetParam().member);
    QJsonObject object = QJsonDocument::fromJson(json).object();
    // The JSON parser takes an object or an array at the top level but no bare value. The text is
    // therefore wrapped and the first element taken out: 437 becomes [437], and its element 0 is
    // the number.
    if (GetParam().value)
        object.insert(member,
                      QJsonDocument::fromJson(QByteArray("[") + GetParam().value + "]").array().at(0));
    else
        object.remove(member);
    const std::optional<RetroEffectSettings> decoded
        = RetroEffectSettings::fromJson(QJsonDocument(object).toJson());
    EXPECT_EQ(decoded.has_value(), GetParam().decodes);
}

// Kinds are not converted: 1 is no truth value and a quoted 0.2 is no number. A whole number is
// still a number, so 2 passes where a fraction is usual. Unknown members do not stop the decoding.
INSTANTIATE_TEST_SUITE_P(Cases, RetroEffectsDecoding,
                         ::testing::Values(DecodeCase{"missingMember", "colorBleeding", nullptr, false},
                                           DecodeCase{"nullMember", "scanlines", "null", false},
                                           DecodeCase{"numberForBool", "scanlines", "1", false},
                                           DecodeCase{"textForNumber", "glowIntensity", "\"0.2\"", false},
                                           DecodeCase{"numberForText", "dosFontName", "437", false},
                                           DecodeCase{"integerForNumber", "cursorBlinkRate", "2", true},
                                           DecodeCase{"extraMember", "tint", "\"amber\"", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RetroEffectSettings, AnExtraMemberIsDroppedOnTheNextWrite)
{
    // A complete record with one member more, so that decoding succeeds and only the extra member
    // is in question.
    const std::optional<RetroEffectSettings> decoded = RetroEffectSettings::fromJson(
        R"({"scanlines":true,"scanlineIntensity":0.5,"useDOSFont":true,"dosFontName":"X","blinkingCursor":false,)"
        R"("cursorBlinkRate":2,"boxDrawingBorders":true,"crtCurvature":false,"curvatureIntensity":0.1,)"
        R"("phosphorGlow":false,"glowIntensity":0.2,"colorBleeding":false,"screenFlicker":false,)"
        R"("flickerIntensity":0.05,"tint":"amber"})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->cursorBlinkRate, 2.0);
    EXPECT_EQ(decoded->dosFontName, QStringLiteral("X"));
    // Encoding writes only the members the record knows, so a load followed by a store loses the
    // rest.
    EXPECT_FALSE(decoded->toJson()->contains("tint"));
    EXPECT_EQ(RetroEffectSettings::fromJson("[]"), std::nullopt);
}

}  // namespace

}  // namespace themeManagerTest
