/*
 * Checks that file operation sounds reach the player only when the setting is on and Cobalt
 * Commander is the current theme. The settings and the theme manager are real, working on a
 * temporary directory, while the player just records the names it is given. Both conditions must
 * be looked up for each event, as the tests change them between calls on one CobaltSounds object.
 */
#include "Quillmast/ui/theme/CobaltSounds.h"

#include "Quillmast/model/platform/SoundPlayer.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// Stands in for audio output; the list keeps the order of the calls, which the tests compare.
class RecordingPlayer : public SoundPlayer
{
public:
    void playEvent(const QString& name) override { played.append(name); }

    QStringList played;
};

class CobaltSoundsTest : public ::testing::Test
{
protected:
    // Two events that map to different sounds, so the recorded list shows which were heard and in
    // what order.
    void playCopyAndDelete()
    {
        m_sounds.play(OperationSounds::Event::operationComplete);
        m_sounds.play(OperationSounds::Event::delete_);
    }

    // The order of these members matters: each is built from ones above it, and destruction runs
    // in reverse, so the directory goes last.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir.path() + QStringLiteral("/defaults.json")};
    NotificationCenter m_center;
    ThemeManager m_themes{m_defaults, m_center};
    RecordingPlayer m_player;
    CobaltSounds m_sounds{m_defaults, m_themes, m_player};
};

TEST_F(CobaltSoundsTest, WithTheSettingAbsentNothingIsHeardUnderAnyTheme)
{
    for (const QString& id : {QStringLiteral("modern"), QStringLiteral("cobalt-commander")}) {
        // If the theme didn't change, the silence checked below would prove nothing about it.
        ASSERT_TRUE(m_themes.setTheme(id));
        playCopyAndDelete();
    }
    EXPECT_TRUE(m_player.played.isEmpty()) << m_player.played.join(u',').toStdString();
}

TEST_F(CobaltSoundsTest, OnlyCobaltCommanderIsHeard)
{
    m_defaults.set(CobaltSounds::enabledKey, true);
    for (const QString& id : {QStringLiteral("nightjar-commander"), QStringLiteral("modern")}) {
        ASSERT_TRUE(m_themes.setTheme(id)) << id.toStdString();
        playCopyAndDelete();
    }
    EXPECT_TRUE(m_player.played.isEmpty());

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    playCopyAndDelete();
    EXPECT_EQ(m_player.played, QStringList({QStringLiteral("complete"), QStringLiteral("trash-empty")}));
}

TEST_F(CobaltSoundsTest, SwitchingTheSettingActsOnTheVeryNextEvent)
{
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    m_defaults.set(CobaltSounds::enabledKey, true);
    // The same event is sent with the setting on and then off, so a single dialog-warning in the
    // list proves that the second was silent.
    m_sounds.play(OperationSounds::Event::conflict);
    m_defaults.set(CobaltSounds::enabledKey, false);
    m_sounds.play(OperationSounds::Event::conflict);
    m_defaults.set(CobaltSounds::enabledKey, true);
    m_sounds.play(OperationSounds::Event::error);
    EXPECT_EQ(m_player.played,
              QStringList({QStringLiteral("dialog-warning"), QStringLiteral("dialog-error")}));
}

// Needs the freedesktop sound theme installed at this path; operationComplete, for instance, is
// looked up as complete.oga.
TEST(CobaltSoundNames, EveryEventHasASoundOfTheInstalledFreedesktopTheme)
{
    for (const OperationSounds::Event event :
         {OperationSounds::Event::operationComplete, OperationSounds::Event::delete_,
          OperationSounds::Event::conflict, OperationSounds::Event::error}) {
        const QString file = QStringLiteral("/usr/share/sounds/freedesktop/stereo/")
            + CobaltSounds::soundName(event) + QStringLiteral(".oga");
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    }
}

}  // namespace
