/*
 * Drives the Connections section through its menu entries: renaming and dissolving groups, filing
 * a connection under a group, editing its details and removing it. A test saves connections, may
 * store a set of collapsed groups, calls load() and waits for the rows, since they are read in the
 * background. It scripts the answers of prompts or the editor before performing an entry. It then
 * compares what the keychain and the defaults hold with the rows shown, because the two can differ
 * on purpose.
 */
#include "tests/Quillmast/sidebar/SidebarActionsFixture.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/sidebar/GroupNamePrompt.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecretServicePeer.h"

#include <QTest>

#include <future>

namespace sidebarGroupsTest {

namespace {

using S = SidebarSection;
// An upper limit in milliseconds, 20 seconds. Waiting ends as soon as the rows match, so only a
// failing test takes this long.
constexpr int kWaitMs = 20000;

// Keychain calls are refused on the GUI thread.
template <typename F> auto offGuiThread(F work)
{
    // Runs the work on a thread of its own and blocks until it is done, passing on its result or
    // exception. The calling thread handles no events meanwhile, so the work must not wait for the
    // GUI thread.
    return std::async(std::launch::async, std::move(work)).get();
}

// Groups and saved connections against the real keychain of a private
// Secret Service; the sidebar reads the connections on the I/O pool.
class SidebarGroupsTest : public test::SidebarActionsFixture
{
protected:
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        // The service is shared between tests, so connections left by an earlier one are cleared
        // before they can appear as rows here.
        peer.clearItems(KeychainConnectionStore::serviceName);
        m_store = &m_keychainStore;
        // These sources have to be in place before a test calls load(). The credentials are read
        // off the GUI thread, hence the background flag below.
        m_sources.connections = [this] { return m_keychainStore.loadAllCredentials(); };
        m_sources.readConnectionsInBackground = true;
    }

    // Each later save is the more recently used, so it lists first.
    StoredCredential save(const QString& name, const std::optional<QString>& group)
    {
        // Moves the manual clock on so that no two saves share a time. After saving a and then b,
        // b is the more recent and lists first.
        m_clock.advance(std::chrono::seconds(1));
        return offGuiThread([&] {
            StoredCredential saved = m_keychainStore.saveSFTPCredential(
                name, QStringLiteral("h.example"), 22, QStringLiteral("me"), QStringLiteral("secret"),
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt);
            // The group is set in a second step by id, so the returned credential doesn't carry
            // it. Tests read groups back with storedGroups().
            m_keychainStore.setGroup(group, saved.id);
            return saved;
        });
    }

    // Name -> group ("" for none) as stored.
    QMap<QString, QString> storedGroups() const
    {
        // Keyed by name, so connections in one test need different names. The map is sorted, so
        // its keys say nothing about row order.
        QMap<QString, QString> groups;
        for (const StoredCredential& connection :
             offGuiThread([this] { return m_keychainStore.loadAllCredentials(); }))
            groups.insert(connection.name, connection.group.value_or(QString()));
        return groups;
    }

    // The Connections rows' titles once they are as expected; waits for the
    // reading on the I/O pool.
    void expectRows(const QStringList& titles)
    {
        // qWaitFor() keeps handling events while it waits, which lets the result of the background
        // read reach the model. On a mismatch the message shows the rows as they are at the end.
        const bool shown = QTest::qWaitFor([&] { return rowTitles() == titles; }, kWaitMs);
        EXPECT_TRUE(shown) << rowTitles().join(u',').toStdString();
    }

    // Flattens the section into one list and marks group headers with "#". An open group Work
    // holding a reads "#Work", "a", and a collapsed one just "#Work".
    QStringList rowTitles() const
    {
        QStringList titles;
        const QModelIndex parent = sectionIndex(S::connections);
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            const bool header = index.data(SidebarModel::isGroupHeaderRole).toBool();
            titles.append((header ? QStringLiteral("#") : QString()) + index.data().toString());
        }
        return titles;
    }

    // Matches the plain title, without the "#" that rowTitles() adds, and takes the first hit, so
    // a group and a connection must not share a name. A missing row is reported as a failure and
    // gives an invalid index.
    QModelIndex rowTitled(const QString& title) const
    {
        const QModelIndex parent = sectionIndex(S::connections);
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            if (m_model->index(row, 0, parent).data().toString() == title)
                return m_model->index(row, 0, parent);
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return {};
    }

    // Reads the saved value, not the model's state, so a test can tell a lasting change from one
    // held in memory.
    QVariant storedCollapsed() const { return m_defaults.value(SidebarModel::collapsedGroupsKey); }

    // Must stay above m_keychainStore, which is constructed with it.
    ManualClock m_clock;
    KeychainConnectionStore m_keychainStore{Keychain::shared(), m_defaults, m_clock};
};

TEST_F(SidebarGroupsTest, RenamingACollapsedGroupKeepsItCollapsedUnderTheTrimmedNewName)
{
    save(QStringLiteral("a"), QStringLiteral("Work"));
    save(QStringLiteral("b"), QStringLiteral("Work"));
    save(QStringLiteral("c"), QStringLiteral("Home"));
    // Stored before load() so that the model starts with Work collapsed, which is why a and b are
    // missing from the rows below.
    m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"Work"});
    load();
    expectRows({"#Home", "c", "#Work"});
    // Button 0 is OK. The spaces and the line break around the name must be trimmed, leaving
    // "Office".
    m_prompter.expect(QStringLiteral("Rename Group"),
                      AlertAnswer::button(0, false, QStringLiteral("  Office \n")));
    perform(entry(rowTitled(QStringLiteral("Work")), QStringLiteral("Rename Group\u2026")));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    const Alert& asked = m_prompter.asked().first();
    EXPECT_EQ(asked.informativeText, QStringLiteral("Enter a new name for \u201cWork\u201d."));
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"OK", "Cancel"}));
    ASSERT_TRUE(asked.textField);
    EXPECT_EQ(asked.textField->initialText, QStringLiteral("Work"));
    // The list offers all existing groups, including the one being renamed.
    EXPECT_EQ(asked.textField->history, (QStringList{"Home", "Work"}));
    EXPECT_EQ(asked.textField->width, GroupNamePrompt::fieldWidth);
    EXPECT_TRUE(asked.textField->dropDown);

    expectRows({"#Home", "c", "#Office"});
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", "Office"}, {"b", "Office"}, {"c", "Home"}}));
    // The collapsed entry has to follow the rename. If "Work" stayed there, the renamed group
    // would spring open.
    EXPECT_EQ(storedCollapsed(), QVariant(QVariantList{"Office"}));
}

TEST_F(SidebarGroupsTest, RenamingToAnotherGroupsNameMergesAndLeavesTheCollapsedSetAlone)
{
    save(QStringLiteral("a"), QStringLiteral("Work"));
    save(QStringLiteral("c"), QStringLiteral("Home"));
    // "Zed" names no existing group, so it shows whether a merge touches entries that have nothing
    // to do with it.
    m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"Zed"});
    load();
    expectRows({"#Home", "c", "#Work", "a"});
    m_prompter.expect(QStringLiteral("Rename Group"), AlertAnswer::button(0, false, QStringLiteral("Home")));
    perform(entry(rowTitled(QStringLiteral("Work")), QStringLiteral("Rename Group\u2026")));
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", "Home"}, {"c", "Home"}}));
    // Both connections are now in Home, with c first because it was saved later.
    expectRows({"#Home", "c", "a"});
    EXPECT_EQ(storedCollapsed(), QVariant(QVariantList{"Zed"}));
}

TEST_F(SidebarGroupsTest, ACancelAnUnchangedNameOrOnlySpacesRenameNothing)
{
    save(QStringLiteral("a"), QStringLiteral("Work"));
    m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"Work"});
    load();
    expectRows({"#Work"});
    // One answer for each of the four attempts, used in order: Cancel despite a new name, only
    // spaces, the same name, and a dismissed prompt.
    m_prompter.expect(QStringLiteral("Rename Group"), AlertAnswer::button(1, false, QStringLiteral("Other")))
        .expect(QStringLiteral("Rename Group"), AlertAnswer::button(0, false, QStringLiteral("   ")))
        .expect(QStringLiteral("Rename Group"), AlertAnswer::button(0, false, QStringLiteral("Work")))
        .expect(QStringLiteral("Rename Group"), AlertAnswer::dismissed());
    for (int attempt = 0; attempt < 4; ++attempt)
        perform(entry(rowTitled(QStringLiteral("Work")), QStringLiteral("Rename Group\u2026")));
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", "Work"}}));
    EXPECT_EQ(storedCollapsed(), QVariant(QVariantList{"Work"}));
}

TEST_F(SidebarGroupsTest, UngroupingFreesEveryConnectionOfTheGroupOnly)
{
    save(QStringLiteral("a"), QStringLiteral("Work"));
    save(QStringLiteral("b"), QStringLiteral("Work"));
    save(QStringLiteral("c"), QStringLiteral("Home"));
    m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"Work"});
    load();
    expectRows({"#Home", "c", "#Work"});
    perform(entry(rowTitled(QStringLiteral("Work")), QStringLiteral("Ungroup")));
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", ""}, {"b", ""}, {"c", "Home"}}));
    // Connections without a group come before the headers, the latest saved first, so b is above
    // a.
    expectRows({"b", "a", "#Home", "c"});
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    // Ungrouping leaves the name in the collapsed set, although no group Work remains.
    EXPECT_EQ(storedCollapsed(), QVariant(QVariantList{"Work"}));
}

TEST_F(SidebarGroupsTest, MoveToGroupFilesAConnectionAndANewGroupShowsOpen)
{
    save(QStringLiteral("a"), std::nullopt);
    save(QStringLiteral("b"), QStringLiteral("Work"));
    // "Team" is listed as collapsed before any such group exists, which sets up the new group case
    // further down.
    m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"Team", "Work"});
    load();
    expectRows({"a", "#Work"});

    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("Work")));
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", "Work"}, {"b", "Work"}}));
    // Work is collapsed, so a vanishes from view once it is filed there.
    expectRows({"#Work"});

    // "Team" was collapsed once: the new group shows open, and only in memory.
    perform(entry(rowTitled(QStringLiteral("Work")), QStringLiteral("Show Connections")));
    expectRows({"#Work", "b", "a"});
    m_prompter.expect(QStringLiteral("New Group"), AlertAnswer::button(0, false, QStringLiteral(" Team")));
    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("New Group\u2026")));
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              QStringLiteral("Name the group to file this connection under."));
    EXPECT_EQ(m_prompter.asked().last().textField->initialText, QString());
    expectRows({"#Team", "a", "#Work", "b"});
    // Opening Work was saved and took it out of the set, while "Team" is still stored although its
    // group shows open.
    EXPECT_EQ(storedCollapsed(), QVariant(QVariantList{"Team"}));

    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("No Group")));
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", ""}, {"b", "Work"}}));
    expectRows({"a", "#Work", "b"});
}

TEST_F(SidebarGroupsTest, EditDetailsSavesTheExtrasOnSaveOnly)
{
    const StoredCredential a = save(QStringLiteral("a"), QStringLiteral("Work"));
    load();
    expectRows({"#Work", "a"});
    // An empty answer stands for a cancelled editor. It must be shown once and leave the stored
    // group as it was.
    m_editor.answers.enqueue(std::nullopt);
    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("Edit Details\u2026")));
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown.first().id, a.id);
    EXPECT_EQ(m_editor.offeredGroups, QStringList{"Work"});
    EXPECT_EQ(storedGroups(), (QMap<QString, QString>{{"a", "Work"}}));

    // Saving with another group moves the connection as well: a leaves Work, and with no
    // connection left there its header goes too.
    ConnectionExtras extras;
    extras.group = QStringLiteral("Team");
    extras.note = QStringLiteral("the web server");
    extras.baseURL = QStringLiteral("https://web.example/");
    m_editor.answers.enqueue(extras);
    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("Edit Details\u2026")));
    const QList<StoredCredential> stored
        = offGuiThread([this] { return m_keychainStore.loadAllCredentials(); });
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().group, QStringLiteral("Team"));
    EXPECT_EQ(stored.first().note, QStringLiteral("the web server"));
    EXPECT_EQ(stored.first().baseURL, QStringLiteral("https://web.example/"));
    expectRows({"#Team", "a"});
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(SidebarGroupsTest, RemoveAsksFirstAndDeletesTheConnectionWithItsPassword)
{
    // The credential is kept because its id is needed to ask for the password after the connection
    // itself is gone.
    const StoredCredential a = save(QStringLiteral("a"), std::nullopt);
    save(QStringLiteral("b"), std::nullopt);
    load();
    expectRows({"b", "a"});
    // The first answer is Cancel and the second Remove, so the same entry is tried both ways.
    m_prompter.expect(QStringLiteral("Remove Connection?"), AlertAnswer::button(1))
        .expect(QStringLiteral("Remove Connection?"), AlertAnswer::button(0));
    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("Remove")));
    EXPECT_EQ(storedGroups().keys(), (QStringList{"a", "b"}));
    const Alert& asked = m_prompter.asked().first();
    EXPECT_EQ(asked.style, AlertStyle::warning);
    EXPECT_EQ(asked.informativeText,
              QStringLiteral("This will remove the saved connection from your Keychain."));
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Remove", "Cancel"}));

    perform(entry(rowTitled(QStringLiteral("a")), QStringLiteral("Remove")));
    EXPECT_EQ(storedGroups().keys(), QStringList{"b"});
    // Checked separately, since a missing connection alone wouldn't prove that its password was
    // deleted.
    EXPECT_FALSE(offGuiThread([&] { return m_keychainStore.hasPassword(a.id); }));
    expectRows({"b"});
}

}  // namespace

}  // namespace sidebarGroupsTest
