/*
 * Checks how a window's commands get into the registry in two steps: constructing the assembly
 * registers the file commands, and join() adds the view's actions, the tool entries and the
 * commands of the parts it is given. Fake actions and parts append to one shared list, so a test
 * reads from it what ran and in which order. Commands are run through the registry, and a test
 * calls join() before it runs any of them.
 */
#include "Quillmast/model/assembly/WindowAssembly.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QFile>

namespace {

// A part of the view as the window hands it over: one command of its own
// and the application remover's opener, each noting that it ran.
class FakePart : public WindowPart
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the part.
    FakePart(QString name, QStringList& ran)
        : m_name(std::move(name))
        , m_ran(ran)
    {
    }

    void registerOn(CommandRegistry& registry) override
    {
        // Both fakes in the order test register this same command, which shows whose registration
        // holds.
        registry.add(CommandId::sendDiagnosticLog, [this](const CommandContext&) { m_ran.append(m_name); });
    }
    void addOpenersTo(ToolEntryPoints& entries) override
    {
        // Notes one line for each item in the request and removes nothing, so a test can tell
        // which files would have been handed over.
        entries.setOpener(CommandId::deleteSelectedApp, [this](const ToolRequest& request, ToolReporter) {
            for (const FileItem& item : request.items)
                m_ran.append(m_name + QStringLiteral(" removes ") + item.name());
        });
    }

private:
    QString m_name;
    QStringList& m_ran;
};

// A window's whole command set built without a window, over two panes at a
// private home: the view's actions and parts are fakes that note what ran.
class WindowAssemblyTest : public test::PaneToolsFixture
{
protected:
    // Hands out pointers to the fixture's members, which therefore have to live as long as the
    // assembly.
    WindowContext context()
    {
        WindowContext context;
        context.prompter = &m_prompter;
        context.progress = &m_progress;
        context.defaults = &m_defaults;
        context.folderSizes = &m_sizes;
        context.activities = &m_activities;
        context.queue = &m_queue;
        context.undo = &m_undo;
        context.log = &m_log;
        context.transfer = &m_engine;
        return context;
    }
    WindowWidgets widgets()
    {
        WindowWidgets widgets;
        // Builds an action that appends its own label. The label is captured as a pointer, which
        // is fine for string literals since they last for the whole program.
        const auto note = [this](const char* action) { return [this, action] { m_ran.append(action); }; };
        widgets.takeTour = note("tour");
        widgets.toggleTerminal = note("terminal");
        widgets.togglePreview = note("preview");
        widgets.focusTerminal = note("terminal focus");
        widgets.increaseTerminalFont = note("larger font");
        widgets.decreaseTerminalFont = note("smaller font");
        return widgets;
    }

    test::RecordingProgress m_progress;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    QStringList m_ran;
    // Declared last: members are built in order of declaration, so the progress, activities,
    // sizes, queue and list above exist before the assembly receives them, and they are destroyed
    // after it.
    WindowAssembly m_assembly{*m_window, m_registry, context(), widgets()};
};

struct ViewActionCase
{
    CommandId command;
    const char* action;
};

class WindowAssemblyViewActionTest : public WindowAssemblyTest,
                                     public ::testing::WithParamInterface<ViewActionCase>
{
};

TEST_P(WindowAssemblyViewActionTest, RunsTheViewsActionThroughTheRegistryOnceJoined)
{
    // Building the fixture has already made the assembly, so this shows that construction alone
    // does not add the view's actions.
    EXPECT_FALSE(m_registry.isBuilt(GetParam().command));
    m_assembly.join({});
    ASSERT_TRUE(m_registry.run(GetParam().command));
    // The whole list is compared, so a second run or another action's label would fail the test as
    // well.
    EXPECT_EQ(m_ran, QStringList{GetParam().action});
}

INSTANTIATE_TEST_SUITE_P(EveryViewAction, WindowAssemblyViewActionTest,
                         ::testing::Values(ViewActionCase{CommandId::takeTour, "tour"},
                                           ViewActionCase{CommandId::toggleTerminal, "terminal"},
                                           ViewActionCase{CommandId::togglePreview, "preview"},
                                           ViewActionCase{CommandId::focusTerminal, "terminal focus"},
                                           ViewActionCase{CommandId::increaseTerminalFont, "larger font"},
                                           ViewActionCase{CommandId::decreaseTerminalFont, "smaller font"}));

TEST_F(WindowAssemblyTest, AViewActionLeftOutIsNotBuilt)
{
    // A registry of its own, because the fixture's assembly has already registered on m_registry.
    CommandRegistry registry;
    // The empty widgets hold no functions. Their commands must stay unbuilt even after join(),
    // while a file command such as copyToPane does not depend on them.
    WindowAssembly bare(*m_window, registry, context(), {});
    bare.join({});
    for (const CommandId command :
         {CommandId::takeTour, CommandId::toggleTerminal, CommandId::togglePreview, CommandId::focusTerminal,
          CommandId::increaseTerminalFont, CommandId::decreaseTerminalFont})
        EXPECT_FALSE(registry.isBuilt(command)) << ::testing::PrintToString(command);
    EXPECT_TRUE(registry.isBuilt(CommandId::copyToPane));
}

TEST_F(WindowAssemblyTest, TheFileCommandsAreRegisteredAtOnceAndTheToolEntriesOnceJoined)
{
    EXPECT_TRUE(m_registry.isBuilt(CommandId::copyToPane));
    EXPECT_FALSE(m_registry.isBuilt(CommandId::addBookmark));
    m_assembly.join({});
    EXPECT_TRUE(m_registry.isBuilt(CommandId::addBookmark));
    // With no parts joined, nobody has set an opener for this command, so no command is made for
    // it.
    EXPECT_FALSE(m_registry.isBuilt(CommandId::deleteSelectedApp));
    EXPECT_FALSE(m_registry.isBuilt(CommandId::runPluginCommand));
}

TEST_F(WindowAssemblyTest, APartsCommandsJoinInTheOrderGivenAndTheirOpenersBecomeCommands)
{
    FakePart first(QStringLiteral("first"), m_ran);
    FakePart second(QStringLiteral("second"), m_ran);
    // Both parts register the same command and set the same opener. The later one holds in both
    // cases, so "second" alone is noted.
    m_assembly.join({&first, &second});

    ASSERT_TRUE(m_registry.run(CommandId::sendDiagnosticLog));
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("second")});

    m_ran.clear();
    pane().setSelectedIndices({rowOf(pane(), "a.txt")});
    ASSERT_TRUE(m_registry.run(CommandId::deleteSelectedApp));
    // The opener may run after run() has returned, unlike the part's own command above, whose note
    // is checked without waiting.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_ran.isEmpty(); }));
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("second removes a.txt")});
}

TEST_F(WindowAssemblyTest, MovingOnlyApplicationsToTheTrashGoesToTheRemoverAPartOpens)
{
    QFile entry(home("org.x.Foo.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // A minimal desktop entry of type Application, which makes the file count as an application.
    entry.write("[Desktop Entry]\nType=Application\nName=Foo\nExec=foo\n");
    entry.close();
    QCoro::waitFor(pane().refresh());
    FakePart remover(QStringLiteral("remover"), m_ran);
    m_assembly.join({&remover});

    cursorOn(pane(), "org.x.Foo.desktop");
    // The ordinary delete command is run, not the remover's own; with an application as its target
    // it must end up at the opener set by the part.
    ASSERT_TRUE(m_registry.run(CommandId::deleteFiles));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_ran.isEmpty(); }));
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("remover removes org.x.Foo.desktop")});
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    // The fake opener deletes nothing, so the file still being there shows that it was not moved
    // to the trash as well.
    EXPECT_TRUE(QFile::exists(home("org.x.Foo.desktop")));
}

}  // namespace
