/*
 * Checks that a list of workspaces survives the trip from memory to a JSON value in the user
 * defaults and back, and what happens when that value is old, damaged or absent. The tests put
 * bytes under the storage key or change a manager, then build a fresh manager on the same defaults
 * to see what was really saved. Assertions therefore look at three places: the manager that made
 * the change, the raw stored bytes and the reloaded manager. A value has to be stored before the
 * manager that should read it is made.
 */
#include "Quillmast/model/window/WorkspaceManager.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both ids are upper case, the form in which the manager writes ids, so a written id can be
// compared with the constant directly. Tests of lower-case input call toLower() on them.
const QString kIdA = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const QString kIdB = QStringLiteral("1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9");

// A workspace object of the older form: two local paths.
QJsonObject olderForm(const QString& id, const QString& name)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"leftPath", "/srv/a"},
                       {"rightPath", "/srv/b"},
                       {"createdAt", 787654321.25}};
}

// A pane without a "connection" key is a local one. The same object serves as input and as the
// exact expected output, so a local pane must be written with "path" and nothing else.
QJsonObject pane(const QString& path)
{
    return QJsonObject{{"path", path}};
}

QByteArray arrayOf(const QList<QJsonObject>& objects)
{
    QJsonArray array;
    for (const QJsonObject& object : objects)
        array.append(object);
    // Compact matches the layout the manager writes. A byte difference after a save then comes
    // from the content and not from white space.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The record carries a password on purpose: the tests that use it check that the password is gone
// after the workspace is added or updated.
StoredCredential serverRecord()
{
    StoredCredential record(StoredCredential::CredentialType::sftp, QStringLiteral("box"),
                            QStringLiteral("example.org"), 2222, QStringLiteral("ann"));
    record.password = QStringLiteral("s3cret");
    record.initialPath = QStringLiteral("/home/ann");
    return record;
}

class WorkspaceManagerTest : public ::testing::Test
{
protected:
    // Each call gives an independent manager on the same defaults. Calling it again after a change
    // is how the tests tell saved state from state held only in memory.
    std::unique_ptr<WorkspaceManager> make() { return std::make_unique<WorkspaceManager>(m_defaults); }

    void store(const QVariant& value) { m_defaults.set(WorkspaceManager::storageKey, value); }

    // An absent key, or a value that is not a byte array, gives empty bytes here, and stored()
    // then gives an empty array. Where absence matters, the tests ask contains() instead.
    QByteArray storedBytes() const
    {
        return m_defaults.data(WorkspaceManager::storageKey).value_or(QByteArray());
    }

    QJsonArray stored() const { return QJsonDocument::fromJson(storedBytes()).array(); }

    static QStringList names(const WorkspaceManager& manager)
    {
        QStringList all;
        for (const Workspace& workspace : manager.workspaces())
            all.append(workspace.name);
        return all;
    }

    // A workspace without a shortcut shows as "-", so one list comparison covers both who has a
    // shortcut and who has none.
    static QStringList shortcuts(const WorkspaceManager& manager)
    {
        QStringList all;
        for (const Workspace& workspace : manager.workspaces())
            all.append(workspace.shortcut.value_or(QStringLiteral("-")));
        return all;
    }

    // Three local workspaces A, B and C, stored and loaded.
    std::unique_ptr<WorkspaceManager> abc()
    {
        auto manager = make();
        for (const char* name : {"A", "B", "C"}) {
            manager->addWorkspace(QString::fromLatin1(name), WorkspacePane::make(QStringLiteral("/l")),
                                  WorkspacePane::make(QStringLiteral("/r")));
        }
        // The manager that added the workspaces is dropped and a second one is returned, so the
        // tests start from workspaces that have been through the stored form, ids included.
        return make();
    }

    // The folder is declared before the defaults because m_defaults takes its file path from m_dir
    // in its initialiser. Members are built in declaration order and destroyed in reverse, so the
    // folder also outlives the defaults.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
};

TEST_F(WorkspaceManagerTest, TheStoredListLoadsOnlyWhenEveryWorkspaceDecodes)
{
    // The current form is built from the older one by swapping the two path keys for two pane
    // objects; id, name and createdAt are common to both forms.
    QJsonObject current = olderForm(kIdA, QStringLiteral("Both"));
    current.remove(QStringLiteral("leftPath"));
    current.remove(QStringLiteral("rightPath"));
    current.insert(QStringLiteral("left"), pane(QStringLiteral("/x")));
    current.insert(QStringLiteral("right"), pane(QStringLiteral("/y")));
    QJsonObject leftOnly = current;
    leftOnly.remove(QStringLiteral("right"));
    // Has the older paths and a new "left" but no "right". One pane object alone does not make the
    // current form, so the loader takes /srv/a and the path /ignored must not appear.
    QJsonObject leftOnlyWithOlderPaths = olderForm(kIdA, QStringLiteral("Mixed"));
    leftOnlyWithOlderPaths.insert(QStringLiteral("left"), pane(QStringLiteral("/ignored")));
    QJsonObject noDate = olderForm(kIdA, QStringLiteral("Old"));
    noDate.remove(QStringLiteral("createdAt"));
    QJsonObject nullShortcut = current;
    nullShortcut.insert(QStringLiteral("shortcut"), QJsonValue::Null);
    QJsonObject numberShortcut = current;
    numberShortcut.insert(QStringLiteral("shortcut"), 1);
    QJsonObject badConnection = current;
    badConnection.insert(QStringLiteral("left"), QJsonObject{{"path", "/x"}, {"connection", 3}});
    QJsonObject lowerCaseId = olderForm(kIdB.toLower(), QStringLiteral("Lower"));

    // An absent value means that the key is not set at all, which differs from a key holding bytes
    // that do not decode. Both give an empty list, but only the second must still be there after
    // loading.
    struct Case
    {
        const char* label;
        std::optional<QVariant> value;
        QStringList names;
        QStringList leftPaths;
    };
    // Decoding is all or nothing. In the row with a good older workspace followed by one that has
    // only "left", the expected list is empty and not {"Good"}. A null shortcut counts as no
    // shortcut, while a number in its place fails the whole list.
    const QList<Case> cases{
        {"no key", std::nullopt, {}, {}},
        {"older form", arrayOf({olderForm(kIdA, QStringLiteral("Old"))}), {"Old"}, {"/srv/a"}},
        {"current form", arrayOf({current}), {"Both"}, {"/x"}},
        {"left without right uses the older paths", arrayOf({leftOnlyWithOlderPaths}), {"Mixed"}, {"/srv/a"}},
        {"null shortcut", arrayOf({nullShortcut}), {"Both"}, {"/x"}},
        {"lower-case id", arrayOf({lowerCaseId}), {"Lower"}, {"/srv/a"}},
        {"left without right nor older paths",
         arrayOf({olderForm(kIdB, QStringLiteral("Good")), leftOnly}),
         {},
         {}},
        {"older form without createdAt", arrayOf({noDate}), {}, {}},
        {"shortcut not a text", arrayOf({numberShortcut}), {}, {}},
        {"connection not an object", arrayOf({badConnection}), {}, {}},
        {"malformed JSON", QByteArray("[{\"id\":"), {}, {}},
        {"an object, not an array", QByteArray("{}"), {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // The rows share one defaults object, so the value of the previous row has to go first;
        // otherwise the row without a key would load it.
        m_defaults.remove(WorkspaceManager::storageKey);
        if (row.value)
            store(*row.value);
        const auto manager = make();
        EXPECT_EQ(names(*manager), row.names);
        QStringList leftPaths;
        for (const Workspace& workspace : manager->workspaces()) {
            leftPaths.append(workspace.leftPath());
            EXPECT_FALSE(workspace.left.connection);
            // Holds for the row with an explicit null as well: it reads as an absent shortcut and
            // not as an empty text.
            EXPECT_EQ(workspace.shortcut, std::nullopt);
        }
        EXPECT_EQ(leftPaths, row.leftPaths);
        // Loading writes nothing back.
        EXPECT_EQ(m_defaults.contains(WorkspaceManager::storageKey), row.value.has_value());
        // The stored value must be equal to what was put in, so even a list in the older form
        // stays untouched until something is saved.
        if (row.value)
            EXPECT_EQ(m_defaults.value(WorkspaceManager::storageKey), *row.value);
    }
}

TEST_F(WorkspaceManagerTest, AnUnreadableListIsKeptAsideBeforeTheFirstSaveReplacesIt)
{
    struct Case
    {
        const char* label;
        QVariant value;
    };
    // The three rows fail at different stages: an element without its required fields, bytes that
    // are no JSON, and a value of the wrong type. The last one holds the text of a valid empty
    // array, yet it is a string and not a byte array, so it counts as unreadable too.
    const QList<Case> cases{
        {"one bad element", arrayOf({olderForm(kIdA, QStringLiteral("Good")), QJsonObject{{"id", kIdB}}})},
        {"not JSON", QByteArray("nonsense")},
        {"a string, not data", QStringLiteral("[]")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // The previous row left its copy under this key. Without the removal, the check below that
        // loading alone sets nothing aside would fail from the second row on.
        m_defaults.remove(WorkspaceManager::unreadableKey);
        store(row.value);
        const auto manager = make();
        EXPECT_FALSE(m_defaults.contains(WorkspaceManager::unreadableKey));

        manager->addWorkspace(QStringLiteral("New"), WorkspacePane::make(QStringLiteral("/l")),
                              WorkspacePane::make(QStringLiteral("/r")));

        // The copy is the whole original value with its type, so the string row must come back as
        // a string.
        EXPECT_EQ(m_defaults.value(WorkspaceManager::unreadableKey), row.value);
        // Only the new workspace is in the list. The readable element of the first row is not
        // merged in; it survives only in the copy kept aside.
        EXPECT_EQ(stored().size(), 1);
        EXPECT_EQ(names(*make()), QStringList{"New"});
    }
}

TEST_F(WorkspaceManagerTest, AnOlderWorkspaceIsWrittenBackInTheCurrentForm)
{
    store(arrayOf({olderForm(kIdB.toLower(), QStringLiteral("Old"))}));
    const auto manager = make();
    // Removing an id that no workspace has leaves the list as it is but still saves it, which
    // makes this the simplest way to force a rewrite.
    manager->removeWorkspace(QUuid::createUuid());

    const QJsonObject written = stored().at(0).toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. It also proves
    // that leftPath and rightPath are gone and that a workspace without a shortcut gets no
    // "shortcut" key, not even a null one.
    EXPECT_EQ(written.keys(), (QStringList{"createdAt", "id", "left", "name", "right"}));
    // The id went in as lower case and comes out as upper case: it is parsed and formatted again,
    // not copied as text.
    EXPECT_EQ(written.value(QStringLiteral("id")).toString(), kIdB);
    EXPECT_EQ(written.value(QStringLiteral("left")).toObject(), pane(QStringLiteral("/srv/a")));
    EXPECT_EQ(written.value(QStringLiteral("right")).toObject(), pane(QStringLiteral("/srv/b")));
    // The quarter second has an exact binary value, so a save that rounded to whole seconds would
    // show here.
    EXPECT_DOUBLE_EQ(written.value(QStringLiteral("createdAt")).toDouble(), 787654321.25);
    EXPECT_FALSE(storedBytes().contains('\n'));
}

TEST_F(WorkspaceManagerTest, AServerPaneIsStoredWithoutItsPasswordAndReadsBack)
{
    const StoredCredential record = serverRecord();
    auto manager = make();
    manager->addWorkspace(QStringLiteral("Server"), WorkspacePane{QStringLiteral("/srv/www"), record},
                          WorkspacePane::make(QStringLiteral("/tmp")));

    const QJsonObject written = stored().at(0).toObject();
    const QJsonObject left = written.value(QStringLiteral("left")).toObject();
    const QJsonObject connection = left.value(QStringLiteral("connection")).toObject();
    EXPECT_FALSE(connection.contains(QStringLiteral("password")));
    // Searches all the bytes, so the password is found even if it were written under another key
    // or in another object.
    EXPECT_FALSE(storedBytes().contains("s3cret"));
    EXPECT_EQ(connection.value(QStringLiteral("host")).toString(), QStringLiteral("example.org"));
    EXPECT_TRUE(connection.value(QStringLiteral("createdAt")).isDouble());
    EXPECT_FALSE(written.value(QStringLiteral("right")).toObject().contains(QStringLiteral("connection")));
    // QUuid formats in lower case, so the expected text is raised to upper case to match the
    // stored form.
    EXPECT_EQ(written.value(QStringLiteral("id")).toString(),
              manager->workspaces()[0].id.toString(QUuid::WithoutBraces).toUpper());
    // The password is dropped from the workspace in memory as well, so the manager that added it
    // and one that loads it later hold the same record.
    EXPECT_FALSE(manager->workspaces()[0].left.connection->password);

    const auto reloaded = make();
    ASSERT_EQ(reloaded->workspaces().size(), 1);
    // This reference points into the list of the reloaded manager, which is why that manager is
    // kept in a variable for the rest of the test.
    const Workspace& read = reloaded->workspaces()[0];
    ASSERT_TRUE(read.left.connection);
    EXPECT_EQ(read.left.connection->id, record.id);
    EXPECT_EQ(read.left.connection->password, std::nullopt);
    // A server pane shows the display text of its connection, a colon and the path; a local pane
    // shows the bare path.
    EXPECT_EQ(read.left.locationText(), record.displayString() + QStringLiteral(":/srv/www"));
    EXPECT_EQ(read.right.locationText(), QStringLiteral("/tmp"));
    EXPECT_EQ(read.createdAt, manager->workspaces()[0].createdAt);
}

TEST_F(WorkspaceManagerTest, ShortcutsStayOnOneWorkspaceEach)
{
    const auto manager = abc();
    // The ids are copied out first because they stay valid while the shortcuts move between the
    // workspaces.
    const QUuid a = manager->workspaces()[0].id;
    const QUuid b = manager->workspaces()[1].id;
    const QUuid c = manager->workspaces()[2].id;

    manager->assignShortcut(QStringLiteral("1"), a);
    manager->assignShortcut(QStringLiteral("2"), c);
    EXPECT_EQ(shortcuts(*manager), (QStringList{"1", "-", "2"}));
    EXPECT_EQ(manager->workspace(QStringLiteral("2"))->id, c);

    // Shortcut "1" belongs to A at this point. Giving it to B takes it from A in the same call, so
    // the list goes from 1, -, 2 to -, 1, 2.
    manager->assignShortcut(QStringLiteral("1"), b);
    EXPECT_EQ(shortcuts(*manager), (QStringList{"-", "1", "2"}));
    EXPECT_EQ(manager->workspace(QStringLiteral("1"))->id, b);

    // No shortcut means clearing the one that the given workspace has; the others keep theirs.
    manager->assignShortcut(std::nullopt, b);
    EXPECT_EQ(shortcuts(*manager), (QStringList{"-", "-", "2"}));

    // The shortcut is taken from its holder before the target is looked up, so an unknown id still
    // strips "2" from C and nobody receives it. The reload shows that this was saved.
    manager->assignShortcut(QStringLiteral("2"), QUuid::createUuid());
    EXPECT_EQ(shortcuts(*manager), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(manager->workspace(QStringLiteral("2")), std::nullopt);
    EXPECT_EQ(shortcuts(*make()), (QStringList{"-", "-", "-"}));

    // Lookup is case sensitive and the text is stored as given: "x" is not found as "X".
    manager->assignShortcut(QStringLiteral("x"), a);
    EXPECT_EQ(manager->workspace(QStringLiteral("X")), std::nullopt);
    EXPECT_EQ(stored().at(0).toObject().value(QStringLiteral("shortcut")).toString(), QStringLiteral("x"));
}

TEST_F(WorkspaceManagerTest, TheFirstWorkspaceWithTheShortcutIsFound)
{
    QJsonObject first = olderForm(kIdA, QStringLiteral("First"));
    first.insert(QStringLiteral("shortcut"), QStringLiteral("1"));
    QJsonObject second = olderForm(kIdB, QStringLiteral("Second"));
    second.insert(QStringLiteral("shortcut"), QStringLiteral("1"));
    // Loading does not repair duplicates, so both workspaces keep "1" and list order decides. The
    // one without a shortcut comes first so that a lookup with a null string would hit it if a
    // missing shortcut were treated as a match.
    store(arrayOf({olderForm(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("None")),
                   first, second}));
    const auto manager = make();

    ASSERT_TRUE(manager->workspace(QStringLiteral("1")));
    EXPECT_EQ(manager->workspace(QStringLiteral("1"))->name, QStringLiteral("First"));
    EXPECT_EQ(manager->workspace(QString()), std::nullopt);
}

TEST_F(WorkspaceManagerTest, ChangesWithoutATargetWriteAsThePartsSay)
{
    // The older form makes a save visible: any write turns it into the current form, so the bytes
    // differ even when the list itself has not changed.
    const QByteArray older = arrayOf({olderForm(kIdA, QStringLiteral("Old"))});
    struct Case
    {
        const char* label;
        std::function<void(WorkspaceManager&)> change;
        bool rewritten;
    };
    // With one workspace in the list, index 1 equals the count and is the first index out of
    // range. Bad indexes and updates of unknown ids return without a write, whereas removing an
    // unknown id and assigning a shortcut save in any case.
    const QList<Case> cases{
        {"update of an unknown id",
         [](WorkspaceManager& m) { m.updateWorkspace(QUuid::createUuid(), QStringLiteral("n"), {}, {}); },
         false},
        {"remove at -1", [](WorkspaceManager& m) { m.removeWorkspace(-1); }, false},
        {"remove at the count", [](WorkspaceManager& m) { m.removeWorkspace(1); }, false},
        {"remove of an unknown id", [](WorkspaceManager& m) { m.removeWorkspace(QUuid::createUuid()); },
         true},
        {"shortcut for an unknown id",
         [](WorkspaceManager& m) { m.assignShortcut(QStringLiteral("1"), QUuid::createUuid()); }, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Puts the older bytes back for each row, since a row that saves has replaced them.
        store(older);
        const auto manager = make();
        row.change(*manager);
        EXPECT_EQ(names(*manager), QStringList{"Old"});
        EXPECT_EQ(storedBytes() != older, row.rewritten);
        EXPECT_EQ(names(*make()), QStringList{"Old"});
    }
}

TEST_F(WorkspaceManagerTest, UpdatingReplacesOnlyTheGivenParts)
{
    const auto manager = abc();
    // A copy and not a reference, so the update below cannot change the values that are compared
    // later.
    const Workspace before = manager->workspaces()[1];

    // An absent argument leaves that part alone. Only the left pane is given here, so name, right
    // pane and creation time must stay.
    manager->updateWorkspace(before.id, std::nullopt, WorkspacePane{QStringLiteral("/new"), serverRecord()},
                             std::nullopt);

    // The workspace is copied because the manager made in this expression is destroyed at the end
    // of the statement.
    const Workspace after = make()->workspaces()[1];
    EXPECT_EQ(after.name, QStringLiteral("B"));
    EXPECT_EQ(after.leftPath(), QStringLiteral("/new"));
    ASSERT_TRUE(after.left.connection);
    EXPECT_FALSE(after.left.connection->password);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.createdAt, before.createdAt);

    manager->updateWorkspace(before.id, QStringLiteral("Renamed"), std::nullopt, std::nullopt);
    EXPECT_EQ(names(*make()), (QStringList{"A", "Renamed", "C"}));
}

TEST_F(WorkspaceManagerTest, RemovingByIndexOrIdKeepsTheRestInOrder)
{
    const auto manager = abc();
    // A second workspace named A shows that names need not be unique and that removal goes by id
    // and not by name.
    manager->addWorkspace(QStringLiteral("A"), WorkspacePane::make(QStringLiteral("/l")),
                          WorkspacePane::make(QStringLiteral("/r")));
    EXPECT_EQ(names(*make()), (QStringList{"A", "B", "C", "A"}));

    manager->removeWorkspace(1);
    EXPECT_EQ(names(*make()), (QStringList{"A", "C", "A"}));
    // Index 1 took B away, so the first entry is the older A. Removing it by id leaves the later
    // A, which has an id of its own.
    manager->removeWorkspace(manager->workspaces()[0].id);
    EXPECT_EQ(names(*make()), (QStringList{"C", "A"}));
}

TEST_F(WorkspaceManagerTest, APathThatIsNotUtf8IsNeverStored)
{
    const auto manager = abc();
    // The byte E9 at the end is no complete UTF-8 sequence. JSON text is UTF-8, so such a path
    // could not be read back as the same bytes.
    const QString odd = PathCodec::decode(QByteArrayView("/srv/caf\xe9"));
    ASSERT_FALSE(WorkspaceManager::canStore(WorkspacePane::make(odd)));
    const QByteArray before = storedBytes();

    // The path is tried as the right pane of a new workspace and then as the left pane of an
    // existing one. Either refuses the whole change, so no half-updated workspace remains.
    manager->addWorkspace(QStringLiteral("Odd"), WorkspacePane::make(QStringLiteral("/l")),
                          WorkspacePane::make(odd));
    manager->updateWorkspace(manager->workspaces()[0].id, std::nullopt, WorkspacePane::make(odd),
                             std::nullopt);

    EXPECT_EQ(names(*manager), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(manager->workspaces()[0].leftPath(), QStringLiteral("/l"));
    // Equal bytes mean that neither refused call altered the stored list.
    EXPECT_EQ(storedBytes(), before);
}

}  // namespace
