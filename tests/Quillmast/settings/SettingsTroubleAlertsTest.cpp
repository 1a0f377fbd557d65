/*
 * Checks when trouble with the settings file reaches the user as an alert. UserDefaults meets a
 * damaged file or a failing write, SettingsTroubleAlerts turns that into an alert once start() was
 * called, and the scripted prompter answers it and keeps what was asked. Expected alerts are
 * scripted before they can come up. Alerts of failed saves wait in the event queue, so those tests
 * run processEvents() before they count.
 */
#include "Quillmast/model/settings/SettingsTroubleAlerts.h"

#include "TessalCore/platform/CoalescingFileWriter.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {

const QString kNoSpace = QStringLiteral(
    "Settings can't be saved: No space left on device. Changes are kept while Quillmast runs and saved when "
    "possible.");

// Only a flush or the end writes.
constexpr auto kNever = std::chrono::hours(24);

TEST(SettingsTroubleAlerts, TellsOfADamagedFileByTheNameItWasSetAsideAs)
{
    test::TempDir dir;
    // JSON cut off in the middle of a string, so it cannot be parsed.
    const QString path = dir.file(QStringLiteral("defaults.json"), "{\"theme\": {\"type\": \"str");
    UserDefaults defaults(path, kNever);
    QObject window;
    test::ScriptedPrompter prompter;
    const QString told = QStringLiteral("The settings file was damaged and is set aside as ") + path
        + QStringLiteral(".corrupt. Settings start from their defaults.");
    prompter.expect(told, AlertAnswer::button(0));
    SettingsTroubleAlerts alerts(defaults, prompter, &window);
    alerts.start();
    // Damage to the file is told within start(), with no event processing. The ASSERT keeps
    // front() from running on an empty list.
    ASSERT_EQ(prompter.asked().size(), 1);
    const Alert& alert = prompter.asked().front();
    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_EQ(alert.buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(alert.parentWindow, &window);
}

TEST(SettingsTroubleAlerts, TellsNothingOfASoundFile)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")), kNever);
    defaults.set(QStringLiteral("theme"), QStringLiteral("dark"));
    defaults.flush();
    test::ScriptedPrompter prompter;
    SettingsTroubleAlerts alerts(defaults, prompter, nullptr);
    alerts.start();
    // Gives an alert that was queued by mistake the chance to show up.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST(SettingsTroubleAlerts, TellsOfFailingSavesOncePerRunOfFailures)
{
    test::TempDir dir;
    // Declared before the defaults, whose write function refers to it, so it outlives them; atomic
    // so that a write may read it from another thread.
    std::atomic<bool> full{true};
    UserDefaults defaults(dir(QStringLiteral("defaults.json")), kNever,
                          [&full](const QString& path, const QByteArray& contents) {
                              if (full)
                                  throw PlatformException(PlatformError::fromErrno(ENOSPC, path));
                              CoalescingFileWriter::replaceAtomically(path, contents);
                          });
    test::ScriptedPrompter prompter;
    // One answer for each of the two runs of failures below.
    prompter.expect(kNoSpace, AlertAnswer::button(0)).expect(kNoSpace, AlertAnswer::button(0));
    SettingsTroubleAlerts alerts(defaults, prompter, nullptr);
    alerts.start();

    defaults.set(QStringLiteral("theme"), QStringLiteral("dark"));
    defaults.flush();
    defaults.set(QStringLiteral("theme"), QStringLiteral("light"));
    defaults.flush();
    // The failures were told before each flush returned; their alerts wait in the event queue.
    QCoreApplication::processEvents();
    // Both saves failed with no successful one between them, so they count as one run.
    EXPECT_EQ(prompter.asked().size(), 1);

    // A save that succeeds ends the run, so the failure after it is news.
    full = false;
    defaults.set(QStringLiteral("theme"), QStringLiteral("retro"));
    defaults.flush();
    full = true;
    defaults.set(QStringLiteral("theme"), QStringLiteral("dark"));
    defaults.flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.asked().size(), 2) << "a new run of failures is told again";
    // Lets the write at the end of the defaults succeed.
    full = false;
}

TEST(SettingsTroubleAlerts, AlertsGoneWithTheirWindowTellNoMore)
{
    test::TempDir dir;
    std::atomic<bool> full{true};
    UserDefaults defaults(dir(QStringLiteral("defaults.json")), kNever,
                          [&full](const QString& path, const QByteArray& contents) {
                              if (full)
                                  throw PlatformException(PlatformError::fromErrno(ENOSPC, path));
                              CoalescingFileWriter::replaceAtomically(path, contents);
                          });
    test::ScriptedPrompter prompter;
    {
        auto* window = new QObject;
        // The window is passed both as the parent of the alerts shown and as the owner of this
        // object, so deleting it takes the object along.
        auto* alerts = new SettingsTroubleAlerts(defaults, prompter, window, window);
        alerts->start();
        delete window;
    }
    // This save fails too, but nothing is left to tell of it.
    defaults.set(QStringLiteral("theme"), QStringLiteral("dark"));
    defaults.flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.asked().isEmpty());
    full = false;
}

}  // namespace
