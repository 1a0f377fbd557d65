/*
 * Checks what an active plug-in contributes to the application: commands, context menu items, and
 * listeners for application and script events. The fixture installs, approves and activates one
 * scripted plug-in, whose handlers append what they were called with to a log in plug-in storage.
 * A test acts through the manager and then reads that log back from the defaults, so it sees which
 * handlers ran, in what order and with which arguments. Calls that must do nothing are mixed in
 * with the others and show up as entries that are absent.
 */
#include "Quillmast/model/plugins/PluginManager.h"
#include "TessalCore/core/FileItem.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pluginContributionsTest {

namespace {

using test::PluginTestBed;

// It has to match the id in the fixture's manifest; the storage key read by log() contains it too.
const QString kId = QStringLiteral("test.commands");

// Describes an entry in memory only; nothing is created under /tmp. The tests count on the fixed
// size, mode and date: 0644, for one, must reach the script as "-rw-r--r--".
FileItem item(const QString& name, bool folder = false)
{
    FileItem made;
    made.setNameInFolder(QStringLiteral("/tmp"), name);
    made.setDirectory(folder);
    made.setSize(folder ? 0 : 12);
    made.setPosixPermissions(folder ? 0755 : 0644);
    // The odd 123 milliseconds would be lost if the date were rounded to seconds on its way to the
    // script.
    made.setModificationDate(QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc()));
    return made;
}

class PluginContributionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: a plug-in must be found before it is approved, and approved before it
        // is activated.
        bed.installFixture(QStringLiteral("commands"));
        bed.discover();
        bed.approve(kId, {"contextMenu"});
        bed.activate(kId);
        ASSERT_EQ(bed.state(kId), PluginState::active);
    }

    // What the fixture's handlers were called with, in order.
    QJsonArray log() const
    {
        // Plug-in storage lies in the defaults under "plugin.", the id and the key. With no value
        // stored, the empty text parses to no document and the result is an empty array, so a size
        // of 0 means that no handler has logged.
        return QJsonDocument::fromJson(bed.defaults->string(QStringLiteral("plugin.test.commands.log"))
                                           .value_or(QString())
                                           .toUtf8())
            .array();
    }

    QStringList logged() const
    {
        QStringList names;
        for (const QJsonValue& entry : log())
            names.append(entry.toObject().value("what").toString());
        return names;
    }

    PluginTestBed bed;
};

TEST_F(PluginContributionsTest, OffersDeclaredCommandsWithHandlersByCategoryThenTitle)
{
    QStringList offered;
    for (const PluginCommandItem& command : bed.manager->availableCommands()) {
        EXPECT_EQ(command.pluginId, kId);
        offered.append(command.category + QStringLiteral(": ") + command.title + QStringLiteral(" = ")
                       + command.id);
    }
    // Upper case sorts before lower case, as 'Z' has a smaller code than 'a': "Zip" comes ahead of
    // "archive", which an order that ignores case would turn round.
    EXPECT_EQ(offered,
              (QStringList{"Commands: Alpha = test.commands.named", "Zip: Later = test.commands.later",
                           "Zip: Pack = test.commands.zip", "archive: beta = test.commands.lower"}));

    bed.deactivate(kId);
    EXPECT_TRUE(bed.manager->availableCommands().isEmpty());
}

TEST_F(PluginContributionsTest, RunsACommandWithOneArrayOfFileObjects)
{
    bed.manager->executeCommand(QStringLiteral("test.commands.zip"), kId,
                                {item("a.txt"), item("Photos", true)});
    bed.manager->executeCommand(QStringLiteral("test.commands.later"), kId, {});
    // The command id exists but the plug-in id does not, so this call must add no third entry.
    bed.manager->executeCommand(QStringLiteral("test.commands.zip"), QStringLiteral("test.none"), {});

    const QJsonArray calls = log();
    ASSERT_EQ(calls.size(), 2);
    const QJsonObject first = calls.at(0).toObject();
    // The handler received one argument holding both files, not one argument per file.
    EXPECT_EQ(first.value("count").toInt(), 1);
    const QJsonArray files = first.value("first").toArray();
    ASSERT_EQ(files.size(), 2);
    const QJsonObject file = files.at(0).toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical and a field added to the
    // file objects must be put in its place.
    EXPECT_EQ(file.keys(),
              (QStringList{"isDirectory", "isHidden", "isSymlink", "modificationDate", "name", "path",
                           "permissions", "size"}));
    EXPECT_EQ(file.value("name").toString(), "a.txt");
    EXPECT_EQ(file.value("path").toString(), "/tmp/a.txt");
    EXPECT_EQ(file.value("size").toInt(), 12);
    // Milliseconds since 1970 do not fit in an int, and toInt() would give its default of 0 here.
    EXPECT_EQ(file.value("modificationDate").toDouble(), 1700000000123.0);
    EXPECT_EQ(file.value("permissions").toString(), "-rw-r--r--");
    const QJsonObject folder = files.at(1).toObject();
    EXPECT_TRUE(folder.value("isDirectory").toBool());
    EXPECT_TRUE(folder.value("permissions").toString().startsWith('d'));
    // The later registration replaced the first; no files is one empty array.
    EXPECT_EQ(calls.at(1).toObject().value("what").toString(), "test.commands.later");
    EXPECT_EQ(calls.at(1).toObject().value("first").toArray(), QJsonArray());

    bed.deactivate(kId);
    bed.manager->executeCommand(QStringLiteral("test.commands.zip"), kId, {});
    // The log lives in the defaults and can still be read after deactivation; its unchanged size
    // shows that the call reached no handler.
    EXPECT_EQ(log().size(), 2);
}

TEST_F(PluginContributionsTest, OffersContextMenuItemsWhoseConditionsHold)
{
    // Lists the ids in the order offered; the second argument narrows the answer to one plug-in,
    // and nullopt asks for those of all.
    const auto ids = [this](const QList<FileItem>& files, std::optional<QString> only = std::nullopt) {
        QStringList found;
        for (const ContextMenuItem& each : bed.manager->getContextMenuItems(files, only))
            found.append(each.id);
        return found;
    };
    // These are offered for every selection tried here, even an empty one. An item needs no
    // handler to be offered, unlike a command: "unregistered" is here although running it does
    // nothing.
    const QStringList always{"test.commands.any", "test.commands.unregistered", "convert"};
    EXPECT_EQ(ids({}), always);
    // The extension is in capitals and the Markdown item still appears, so the match ignores case.
    EXPECT_EQ(ids({item("README.MD")}),
              (QStringList{"test.commands.any", "test.commands.md", "test.commands.files",
                           "test.commands.one", "test.commands.unregistered", "convert"}));
    // Two entries rule out the item for one, and the folder among them rules out the item for
    // files. A lone folder, next, brings back only the item for one.
    EXPECT_EQ(ids({item("a.txt"), item("Photos", true)}), always);
    EXPECT_EQ(
        ids({item("Photos", true)}),
        (QStringList{"test.commands.any", "test.commands.one", "test.commands.unregistered", "convert"}));
    EXPECT_EQ(ids({}, QStringLiteral("test.other")), QStringList());
    EXPECT_EQ(ids({}, kId), always);

    const QList<ContextMenuItem> md = bed.manager->getContextMenuItems({item("x.md")});
    // For a single .md file the Markdown item comes second, after "test.commands.any", hence index
    // 1.
    EXPECT_EQ(md.at(1),
              (ContextMenuItem{"test.commands.md", "Markdown Only", kId, QStringLiteral("g"),
                               QStringLiteral("i")}));
}

TEST_F(PluginContributionsTest, RunsContextMenuItemsOfTheOwningPlugin)
{
    // Of these seven calls two leave a log entry. The ids "test.commands." and ".test" lack a part
    // on one side of the dot, "unregistered" has no handler, and "other.plugin.item" belongs to no
    // installed plug-in. The undeclared item does run, since its id leads to the plug-in that
    // registered it.
    bed.manager->executeContextMenuAction(QStringLiteral("test.commands.md"), {item("x.md")});
    bed.manager->executeContextMenuAction(QStringLiteral("convert"), {item("x.md")});
    bed.manager->executeContextMenuAction(QStringLiteral("test.commands."), {});
    bed.manager->executeContextMenuAction(QStringLiteral(".test"), {});
    bed.manager->executeContextMenuAction(QStringLiteral("test.commands.unregistered"), {});
    bed.manager->executeContextMenuAction(QStringLiteral("test.commands.undeclared"), {});
    bed.manager->executeContextMenuAction(QStringLiteral("other.plugin.item"), {});

    EXPECT_EQ(logged(), (QStringList{"test.commands.md", "undeclared"}));
    EXPECT_EQ(log().at(0).toObject().value("first").toArray().at(0).toObject().value("name").toString(),
              "x.md");
    EXPECT_EQ(log().at(1).toObject().value("first").toArray(), QJsonArray());
}

TEST_F(PluginContributionsTest, ADeclaredItemGoesToItsDeclarerAndAnUndeclaredOneToTheLongestPrefix)
{
    // Both plug-ins run this same script and register both ids, so the choice made by the manager
    // alone decides whose "seen" is written. Joining the ids would also reveal a second call.
    const char* recorder = R"(
        const seen = [];
        for (const id of ["test.cpq.run", "test.cpq.other"])
            quill.contextMenu.register(id, function () { seen.push(id); quill.storage.set("seen", seen.join(",")); });
    )";
    // The shorter id declares an item that by its prefix would belong to test.cpq; the declaration
    // must win. Nobody declares "test.cpq.other", which therefore falls to test.cpq.
    QJsonObject declaring = PluginTestBed::manifest(QStringLiteral("test.c"), {"contextMenu"});
    declaring.insert(
        "contributes",
        QJsonObject{{"contextMenus", QJsonArray{QJsonObject{{"id", "test.cpq.run"}, {"title", "Run"}}}}});
    bed.install(QStringLiteral("c"), declaring, QString::fromUtf8(recorder));
    bed.install(QStringLiteral("cpq"), PluginTestBed::manifest(QStringLiteral("test.cpq"), {"contextMenu"}),
                QString::fromUtf8(recorder));
    bed.discover();
    for (const char* id : {"test.c", "test.cpq"}) {
        bed.approve(QString::fromLatin1(id), {"contextMenu"});
        bed.activate(QString::fromLatin1(id));
    }

    bed.manager->executeContextMenuAction(QStringLiteral("test.cpq.run"), {});
    bed.manager->executeContextMenuAction(QStringLiteral("test.cpq.other"), {});

    // Comparing the whole text shows both that the right plug-in ran its item and that it did not
    // run the other one.
    EXPECT_EQ(bed.defaults->string(QStringLiteral("plugin.test.c.seen")).value_or(QString()),
              QStringLiteral("test.cpq.run"));
    EXPECT_EQ(bed.defaults->string(QStringLiteral("plugin.test.cpq.seen")).value_or(QString()),
              QStringLiteral("test.cpq.other"));
}

TEST_F(PluginContributionsTest, EventsReachMatchingActivePluginsOnceAndListenersGoOnAfterAThrow)
{
    bed.manager->dispatchEvent(PluginEvent::fileOpen(QStringLiteral("/tmp/a.md")));
    // The startup event leaves no entry, so the log goes straight from "fileOpen" to "ping".
    bed.manager->dispatchEvent(PluginEvent::startup());
    bed.manager->dispatchEvent(PluginEvent::command(QStringLiteral("test.commands.ping")));

    EXPECT_EQ(logged(), (QStringList{"fileOpen", "ping"}));
    EXPECT_EQ(log().at(0).toObject().value("first").toString(), "/tmp/a.md");
    EXPECT_EQ(log().at(1).toObject().value("count").toInt(), 0);
    // The throw is reported as an error of the plug-in, which stays active and keeps its other
    // listeners.
    EXPECT_FALSE(bed.waitForError(kId, QStringLiteral("Error: listener failed")).isEmpty());
    EXPECT_EQ(bed.state(kId), PluginState::active);

    bed.deactivate(kId);
    bed.manager->dispatchEvent(PluginEvent::fileOpen(QStringLiteral("/tmp/a.md")));
    EXPECT_EQ(log().size(), 2);
}

TEST_F(PluginContributionsTest, ScriptsEmitToTheirListenersAndExecuteTheirCommands)
{
    bed.manager->executeCommand(QStringLiteral("test.commands.emit"), kId, {});
    // A function added twice runs twice; one off removed both entries; an
    // emit without data hands each listener one undefined.
    EXPECT_EQ(logged(), (QStringList{"twice", "twice", "bare"}));
    EXPECT_EQ(log().at(2).toObject().value("count").toInt(), 1);
    EXPECT_TRUE(log().at(2).toObject().value("undefinedFirst").toBool());

    // Undeclared commands run through the bridge, not the palette.
    bed.manager->executeCommand(QStringLiteral("test.commands.throws"), kId, {});
    EXPECT_FALSE(bed.waitForError(kId, QStringLiteral("Error: handler failed")).isEmpty());
    // A handler that throws costs only its own call; the plug-in is not switched off for it.
    EXPECT_EQ(bed.state(kId), PluginState::active);
}

}  // namespace

}  // namespace pluginContributionsTest
