/*
 * Runs the create-archive command against a test window whose sheet is replaced by a callback that
 * records the items and destination it receives. Each test puts the active pane into a state
 * (cursor, marks, empty folder, server, archive), runs the command, then checks the recorded
 * sheets, the prompter's questions or the server's listing count. Rows are looked up by name, so a
 * test that sets the cursor or marks refreshes the pane first.
 */
#include "Quillmast/model/items/ArchiveCreationCommand.h"

#include "Quillmast/model/menu/MenuValidator.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

struct OpenedSheet
{
    QStringList names;
    QString destination;
};

class ArchiveCreationCommandTest : public test::PaneToolsFixture
{
protected:
    // Registering here lets the registry's availability and the menu validation answer for this
    // command in each test body.
    ArchiveCreationCommandTest() { m_command.registerOn(m_registry); }

    // Refreshes again before running, so a cursor or marks set by the test must survive a
    // relisting. A failed ASSERT returns from this helper alone; the test body goes on.
    void createArchive()
    {
        QCoro::waitFor(pane().refresh());
        ASSERT_TRUE(m_registry.isAvailable(CommandId::createArchive));
        QCoro::waitFor(m_command.createArchive());
    }
    bool menuItemEnabled() const
    {
        return MenuValidator(m_defaults)
            .validate(entry(QStringLiteral("Create Archive…")), m_window.get(), QStringLiteral("modern"),
                      m_registry)
            .enabled;
    }

    QList<OpenedSheet> m_sheets;
    ArchiveCreationCommand m_command{
        *m_window, {&m_context, [this](const QList<FileItem>& items, const QString& destination) {
                        OpenedSheet sheet{{}, destination};
                        for (const FileItem& item : items)
                            sheet.names << item.name();
                        m_sheets.append(sheet);
                    }}};
};

TEST_F(ArchiveCreationCommandTest, TheCursorItemGoesToTheSheetWhenNothingIsMarked)
{
    QCoro::waitFor(pane().refresh());
    cursorOn(pane(), QStringLiteral("b.txt"));

    createArchive();

    ASSERT_EQ(m_sheets.size(), 1);
    EXPECT_EQ(m_sheets.first().names, QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(m_sheets.first().destination, m_home.path());
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_TRUE(menuItemEnabled());
}

TEST_F(ArchiveCreationCommandTest, TheMarkedItemsGoToTheSheet)
{
    QCoro::waitFor(pane().refresh());
    select(pane(), {QStringLiteral("a.txt"), QStringLiteral("sub")});

    createArchive();

    ASSERT_EQ(m_sheets.size(), 1);
    // The order differs from the select call above: "sub" comes before "a.txt".
    EXPECT_EQ(m_sheets.first().names, (QStringList{QStringLiteral("sub"), QStringLiteral("a.txt")}));
}

TEST_F(ArchiveCreationCommandTest, AnEmptyFolderAsksForItems)
{
    QCoro::waitFor(pane().navigate(home(QStringLiteral("empty"))));
    m_prompter.expect(QStringLiteral("Create Archive"), AlertAnswer::button(0));

    // Called directly, because the helper would first refresh and insist that the command is
    // available.
    QCoro::waitFor(m_command.createArchive());

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked().first().style, AlertStyle::informational);
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Please select items to add to the archive."));
    EXPECT_TRUE(m_sheets.isEmpty());
}

TEST_F(ArchiveCreationCommandTest, AServerPaneOrAnArchiveIsToldTheCommandIsNotAvailableThere)
{
    for (const bool archive : {false, true}) {
        if (archive)
            showArchive(pane());
        else
            showServer(pane());
        m_prompter.expect(QStringLiteral("Create Archive Isn't Available Here"), AlertAnswer::button(0));

        QCoro::waitFor(m_command.createArchive());

        EXPECT_TRUE(m_prompter.isDone());
        EXPECT_FALSE(menuItemEnabled());
    }
    // The first question comes from the server round, since the loop starts with false.
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Create Archive works on files on this computer. It isn't available on servers, "
                             "cloud storage or inside archives."));
    EXPECT_TRUE(m_sheets.isEmpty());
}

TEST_F(ArchiveCreationCommandTest, EachCreatedArchiveRelistsThePaneActiveThenOnce)
{
    QCoro::waitFor(pane().refresh());
    cursorOn(pane(), QStringLiteral("a.txt"));
    // Two runs come first: if each run added its own listener, one post would list the pane more
    // than once.
    createArchive();
    createArchive();
    // The posted path lies at home while the pane shows a server, so a relisting here follows the
    // pane active at the time of the post.
    showServer(pane());
    const auto settled = [this](int listings) {
        return QTest::qWaitFor([&] { return m_server->listingCount() == listings && !pane().isLoading(); },
                               5000);
    };
    const int before = m_server->listingCount();

    for (int archive = 1; archive <= 2; ++archive) {
        m_center.post(ArchiveCreationCommand::archiveCreated, nullptr,
                      {{QStringLiteral("path"), home(QStringLiteral("a.zip"))}});
        // Waits for before + 1, then before + 2, so that the first listing is over before the
        // second post.
        ASSERT_TRUE(settled(before + archive));
    }
    // Gives a surplus listing a chance to show before the final count.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server->listingCount(), before + 2);
}

}  // namespace
