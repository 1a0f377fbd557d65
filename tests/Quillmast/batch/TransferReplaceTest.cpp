// What a Replace may touch: undo and redo of what it replaced, never the
// source itself nor a folder carried into itself.

#include "tests/Quillmast/batch/TransferBatchFixture.h"

namespace {

using namespace std::chrono_literals;
using test::TransferBatchTest;

// A Replace sends the replaced item to the Trash; undo brings it back and
// takes the new one away, redo does it again. So does an Overwrite of a
// file inside a merged folder. States: the source, the destination and what
// the Trash holds.
struct ReplaceUndoCase
{
    const char* name;
    bool move;
    QString item;
    // Below home, read at each step.
    QStringList watched;
    QStringList afterBatch;
    QStringList afterUndo;
    QStringList afterRedo;
    // "sub" is merged, and its "inner.txt" overwrites one there.
    bool merge = false;
};

void PrintTo(const ReplaceUndoCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceUndoTest : public TransferBatchTest, public ::testing::WithParamInterface<ReplaceUndoCase>
{
protected:
    QStringList look() const
    {
        QStringList states;
        for (const QString& name : GetParam().watched)
            states.append(test::fileState(m_home.path(), name));
        return states << "trash=" + test::trashContents(m_home.path()).join(',');
    }
};

TEST_P(ReplaceUndoTest, undoPutsTheReplacedItemBackAndRedoReplacesItAgain)
{
    const ReplaceUndoCase& c = GetParam();
    write(dest("a.txt"), "old");
    QDir(home("dest")).mkpath("sub");
    write(dest("sub/old.txt"), "old");
    if (c.merge) {
        write(dest("sub/inner.txt"), "old");
        m_prompter.expect("Folder Already Exists", AlertAnswer::button(3))
            .expect("File Already Exists", AlertAnswer::button(0));
    } else {
        m_prompter.expect(c.item == "sub" ? "Folder Already Exists" : "File Already Exists",
                          AlertAnswer::button(0));
    }
    if (c.move)
        move({c.item});
    else
        copy({c.item});
    EXPECT_EQ(look(), c.afterBatch);
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_EQ(m_undo.undoDescription(),
              c.move ? QStringLiteral("Move 1 Item") : QStringLiteral("Copy 1 Item"));

    QCoro::waitFor(m_undo.undo());
    EXPECT_EQ(look(), c.afterUndo);
    QCoro::waitFor(m_undo.redo());
    EXPECT_EQ(look(), c.afterRedo);
}

INSTANTIATE_TEST_SUITE_P(
    Replaces, ReplaceUndoTest,
    ::testing::Values(
        ReplaceUndoCase{"copyFile",
                        false,
                        "a.txt",
                        {"a.txt", "dest/a.txt"},
                        {"a.txt=text", "dest/a.txt=text", "trash=old"},
                        // Undoing a copy sends the copy to the Trash.
                        {"a.txt=text", "dest/a.txt=old", "trash=text"},
                        {"a.txt=text", "dest/a.txt=text", "trash=old,text"}},
        ReplaceUndoCase{"moveFile",
                        true,
                        "a.txt",
                        {"a.txt", "dest/a.txt"},
                        {"a.txt=<missing>", "dest/a.txt=text", "trash=old"},
                        {"a.txt=text", "dest/a.txt=old", "trash="},
                        {"a.txt=<missing>", "dest/a.txt=text", "trash=old"}},
        ReplaceUndoCase{
            "moveFolder",
            true,
            "sub",
            {"sub/inner.txt", "dest/sub/inner.txt", "dest/sub/old.txt"},
            {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text", "dest/sub/old.txt=<missing>", "trash=old"},
            {"sub/inner.txt=text", "dest/sub/inner.txt=<missing>", "dest/sub/old.txt=old", "trash="},
            {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text", "dest/sub/old.txt=<missing>",
             "trash=old"}},
        ReplaceUndoCase{
            "copyIntoMergedFolder",
            false,
            "sub",
            {"sub/inner.txt", "dest/sub/inner.txt", "dest/sub/old.txt"},
            {"sub/inner.txt=text", "dest/sub/inner.txt=text", "dest/sub/old.txt=old", "trash=old"},
            {"sub/inner.txt=text", "dest/sub/inner.txt=old", "dest/sub/old.txt=old", "trash=text"},
            {"sub/inner.txt=text", "dest/sub/inner.txt=text", "dest/sub/old.txt=old", "trash=old,text"},
            true},
        ReplaceUndoCase{
            "moveIntoMergedFolder",
            true,
            "sub",
            {"sub/inner.txt", "dest/sub/inner.txt", "dest/sub/old.txt"},
            {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text", "dest/sub/old.txt=old", "trash=old"},
            {"sub/inner.txt=text", "dest/sub/inner.txt=old", "dest/sub/old.txt=old", "trash="},
            {"sub/inner.txt=<missing>", "dest/sub/inner.txt=text", "dest/sub/old.txt=old", "trash=old"},
            true}),
    [](const auto& info) { return std::string(info.param.name); });

// Replacing the item with itself, or a folder that holds it, would send the
// source to the Trash with what it was to replace: nothing moves. The
// source pane shows "sub", which holds a folder "sub" of its own.
struct OwnSourceCase
{
    const char* name;
    bool move;
    // The item, in the source pane at home/sub.
    QString item;
    // The target pane's folder below home; home itself when empty.
    QString target;
    // "" asks; else the stored policy for files and folders.
    QString policy;
    QStringList asked;
    ActivityStatus status;
};

void PrintTo(const OwnSourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class OwnSourceTest : public TransferBatchTest, public ::testing::WithParamInterface<OwnSourceCase>
{
};

TEST_P(OwnSourceTest, isNeverReplaced)
{
    const OwnSourceCase& c = GetParam();
    QDir(home("sub")).mkpath("sub");
    write(home("sub/sub/deep.txt"), "deep");
    ASSERT_EQ(
        ::symlink(PathCodec::encode(home("sub")).constData(), PathCodec::encode(home("link")).constData()),
        0);
    if (!c.policy.isEmpty()) {
        m_defaults.set(TransferSettings::fileConflictPolicyKey, c.policy);
        m_defaults.set(TransferSettings::folderConflictPolicyKey, c.policy);
    }
    QCoro::waitFor(source().navigate(home("sub")));
    QCoro::waitFor(target().navigate(c.target.isEmpty() ? m_home.path() : home(c.target)));
    for (const QString& title : c.asked)
        m_prompter.expect(title, AlertAnswer::button(0));
    const QStringList before = test::treeState(m_home.path());

    if (c.move)
        move({c.item});
    else
        copy({c.item});

    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_EQ(test::treeState(m_home.path()), before);
    EXPECT_EQ(test::trashContents(m_home.path()), QStringList{});
    EXPECT_EQ(lastActivity().status, c.status);
    EXPECT_FALSE(m_undo.canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Items, OwnSourceTest,
    ::testing::Values(
        OwnSourceCase{"moveOntoTheFolderThatHoldsIt",
                      true,
                      "sub",
                      "",
                      "",
                      {"Folder Already Exists", "Cannot Replace \"sub\""},
                      ActivityStatus::failed},
        OwnSourceCase{"copyOntoTheFolderThatHoldsIt",
                      false,
                      "sub",
                      "",
                      "",
                      {"Folder Already Exists", "Cannot Replace \"sub\""},
                      ActivityStatus::failed},
        OwnSourceCase{"moveOntoItsHolderByPolicy",
                      true,
                      "sub",
                      "",
                      "replace",
                      {"Cannot Replace \"sub\""},
                      ActivityStatus::failed},
        OwnSourceCase{"moveOntoItselfThroughALink",
                      true,
                      "inner.txt",
                      "link",
                      "",
                      {"File Already Exists"},
                      ActivityStatus::completed},
        OwnSourceCase{
            "copyOntoItselfByPolicy", false, "inner.txt", "sub", "replace", {}, ActivityStatus::completed}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder is never carried into itself: with the target pane showing a
// folder inside it, F5 and F6 leave it out before the batch and say so for
// 4 s; the rest of the selection goes. Local, links resolved, and on one
// SFTP server, by path.
struct InsideItselfCase
{
    const char* name;
    bool move;
    bool server;
    QStringList items;
    // Below the folder the source pane shows.
    QString target;
    // Below the target folder afterwards.
    QStringList arrived;
    QStringList statusLines;
};

void PrintTo(const InsideItselfCase& c, std::ostream* os)
{
    *os << c.name;
}

class InsideItselfTest : public TransferBatchTest, public ::testing::WithParamInterface<InsideItselfCase>
{
protected:
    void SetUp() override
    {
        QDir(home("sub")).mkpath("deep");
        QDir(m_home.path()).mkpath("subway");
        ASSERT_EQ(::symlink(PathCodec::encode(home("sub")).constData(),
                            PathCodec::encode(home("link")).constData()),
                  0);
        if (!GetParam().server) {
            m_base = m_home.path();
            QCoro::waitFor(source().refresh());
            return;
        }
        m_account = std::make_unique<test::PeerAccount>(
            QStringLiteral("qmpass"), test::currentTestFolderName(QStringLiteral("inside-")));
        if (!m_account->failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account->failure());
        m_account->run("cp", {"-a", home("a.txt"), home("sub"), home("subway"), m_account->folder()});
        m_account->handOver();
        m_base = m_account->folder();
        // Both panes share the one connection, as a pane's second tab would.
        const std::shared_ptr<TessalProvider> server(&m_account->provider(), [](TessalProvider*) {});
        QCoro::waitFor(source().switchProvider(server, m_base, std::nullopt, false));
    }

    QStringList tree(const QString& below) const
    {
        return m_account
            ? m_account->names(below)
            : QDir(m_base + "/" + below).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    void carryAndCheck()
    {
        const InsideItselfCase& c = GetParam();
        QCoro::waitFor(
            target().switchProvider(source().provider(), m_base + "/" + c.target, std::nullopt, false));
        const QStringList subBefore = tree("sub");

        if (c.move)
            move(c.items);
        else
            copy(c.items);

        EXPECT_EQ(m_statusLines, c.statusLines);
        EXPECT_EQ(tree(c.target), c.arrived);
        if (!c.arrived.contains("sub"))
            EXPECT_EQ(tree("sub"), subBefore);
        EXPECT_TRUE(m_prompter.asked().isEmpty());
        const bool anyCarried = c.items.size() > c.statusLines.size();
        EXPECT_EQ(m_activities.activities().size(), anyCarried ? 1 : 0);
    }

    std::unique_ptr<test::PeerAccount> m_account;
    QString m_base;
};

TEST_P(InsideItselfTest, leavesTheFolderOutBeforeTheBatch)
{
    carryAndCheck();
}

// The same on the private sshd, whose tests share its fixture.
class SFTPServerInsideItselfTest : public InsideItselfTest
{
};

TEST_P(SFTPServerInsideItselfTest, leavesTheFolderOutBeforeTheBatch)
{
    carryAndCheck();
}

const QString kSubInsideItself = QStringLiteral("Can't put \u201Csub\u201D inside itself");

INSTANTIATE_TEST_SUITE_P(
    Panes, InsideItselfTest,
    ::testing::Values(
        InsideItselfCase{"copyIntoItsSubfolder", false, false, {"sub"}, "sub/deep", {}, {kSubInsideItself}},
        InsideItselfCase{
            "moveIntoItself", true, false, {"sub"}, "sub", {"deep", "inner.txt"}, {kSubInsideItself}},
        InsideItselfCase{"copyThroughALink", false, false, {"sub"}, "link/deep", {}, {kSubInsideItself}},
        InsideItselfCase{
            "theRestGoes", true, false, {"a.txt", "sub"}, "sub/deep", {"a.txt"}, {kSubInsideItself}},
        InsideItselfCase{"aSiblingOfALikeName", false, false, {"sub"}, "subway", {"sub"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Panes, SFTPServerInsideItselfTest,
    ::testing::Values(
        InsideItselfCase{"copyIntoItsSubfolder", false, true, {"sub"}, "sub/deep", {}, {kSubInsideItself}},
        InsideItselfCase{
            "moveIntoItself", true, true, {"sub"}, "sub", {"deep", "inner.txt"}, {kSubInsideItself}},
        InsideItselfCase{
            "theRestGoes", false, true, {"a.txt", "sub"}, "sub/deep", {"a.txt"}, {kSubInsideItself}},
        InsideItselfCase{"aSiblingOfALikeName", true, true, {"sub"}, "subway", {"sub"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
