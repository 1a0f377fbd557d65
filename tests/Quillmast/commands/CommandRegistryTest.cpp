/*
 * Exercises a registry that ties a command id to a handler and a validator, alone and with a
 * second registry as its fallback. The window registry is the one under test; the application
 * registry stands behind it once setFallback was called. Handlers count their runs or keep their
 * argument, and signal spies show which calls were announced.
 */
#include "Quillmast/model/commands/CommandRegistry.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

class CommandRegistryTest : public ::testing::Test
{
protected:
    // Both lambdas keep references: the counter must outlive the registration, and m_allowed is
    // read at each validation, so a test can flip it after adding.
    void count(CommandRegistry& registry, CommandId command, int& counter)
    {
        registry.add(
            command, [&counter](const CommandContext&) { ++counter; },
            [this](const CommandContext&) { return m_allowed; });
    }

    CommandRegistry m_application;
    CommandRegistry m_window;
    bool m_allowed = true;
};

TEST_F(CommandRegistryTest, ACommandWithoutAHandlerIsNotBuiltAndDoesNotRun)
{
    EXPECT_FALSE(m_window.isBuilt(CommandId::copyToPane));
    EXPECT_FALSE(m_window.isAvailable(CommandId::copyToPane));
    EXPECT_FALSE(m_window.run(CommandId::copyToPane));
}

TEST_F(CommandRegistryTest, ValidationDecidesEachRunAndTheArgumentReachesTheHandler)
{
    QStringList arguments;
    m_window.add(
        CommandId::setSortKey,
        [&arguments](const CommandContext& context) { arguments.append(context.argument); },
        [this](const CommandContext&) { return m_allowed; });
    QSignalSpy ran(&m_window, &CommandRegistry::commandRan);

    EXPECT_TRUE(m_window.run(CommandId::setSortKey, {"Size"}));
    m_allowed = false;
    // Being built depends on the handler alone, being available on the validator's answer at that
    // moment.
    EXPECT_TRUE(m_window.isBuilt(CommandId::setSortKey));
    EXPECT_FALSE(m_window.isAvailable(CommandId::setSortKey));
    EXPECT_FALSE(m_window.run(CommandId::setSortKey, {"Name"}));

    EXPECT_EQ(arguments, QStringList{"Size"});
    // The refused run emits nothing, so one signal stands for two attempts.
    ASSERT_EQ(ran.size(), 1);
    EXPECT_EQ(ran[0][0].value<CommandId>(), CommandId::setSortKey);
}

TEST_F(CommandRegistryTest, AWindowFallsBackToTheApplicationForWhatItLacks)
{
    int applicationRuns = 0;
    int windowRuns = 0;
    count(m_application, CommandId::cycleTheme, applicationRuns);
    count(m_application, CommandId::newTab, applicationRuns);
    count(m_window, CommandId::newTab, windowRuns);
    EXPECT_FALSE(m_window.isBuilt(CommandId::cycleTheme));

    m_window.setFallback(&m_application);
    EXPECT_TRUE(m_window.run(CommandId::cycleTheme));
    // The window's own handler wins.
    EXPECT_TRUE(m_window.run(CommandId::newTab));
    // This 1 comes from cycleTheme; newTab was counted by the window's handler.
    EXPECT_EQ(applicationRuns, 1);
    EXPECT_EQ(windowRuns, 1);
}

TEST_F(CommandRegistryTest, ChangesOfHandlersAndOfTheFallbackAreAnnounced)
{
    QSignalSpy changed(&m_window, &CommandRegistry::availabilityChanged);
    int runs = 0;
    count(m_window, CommandId::refresh, runs);
    m_window.setFallback(&m_application);
    count(m_application, CommandId::about, runs);
    m_window.remove(CommandId::refresh);
    m_window.remove(CommandId::refresh);
    m_window.announceAvailabilityChange();
    // Six calls give five signals: the add, the fallback, the add in the fallback, the first
    // remove and the explicit announcement. The second remove finds no handler and stays silent.
    EXPECT_EQ(changed.size(), 5);
}

}  // namespace
