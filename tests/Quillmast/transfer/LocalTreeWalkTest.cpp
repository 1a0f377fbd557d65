/*
 * Checks the order and content of the calls a tree walk makes on its visitor, by turning them into
 * lines of text and comparing whole lists. Recorder is that visitor: the walk calls it on entering
 * a folder, on leaving it and on meeting a file, and the fixture's visitsBelow hands back the
 * lines once the walk has returned. A second, parameterised fixture tests the sorting of names
 * alone, without touching the disk.
 */
#include "Quillmast/model/transfer/LocalTreeWalk.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace localTreeWalkTest {

namespace {

using Kind = LocalTreeWalk::Entry::Kind;

// Writes each visit as a line: "+a/b" entering a folder, "-" leaving one,
// "a/f regular 3" a file with its kind and size, paths below the top.
class Recorder : public LocalTreeWalk::Visitor
{
public:
    // The slash is added so that relative cuts it off too: with the top /x/top, the path
    // /x/top/sub/inner becomes sub/inner.
    explicit Recorder(QString top)
        : m_top(std::move(top) + QLatin1Char('/'))
    {
    }

    void enterFolder(const LocalTreeWalk::Entry& folder) override
    {
        visits << QLatin1Char('+') + relative(folder);
    }
    // The call brings no folder along, so a "-" belongs to the latest "+" still open.
    void leaveFolder() override { visits << QStringLiteral("-"); }
    void visitFile(const LocalTreeWalk::Entry& file) override
    {
        visits << relative(file) + QLatin1Char(' ') + kindName(file.kind) + QLatin1Char(' ')
                + QString::number(file.size);
    }

    QStringList visits;

private:
    QString relative(const LocalTreeWalk::Entry& entry) const
    {
        EXPECT_TRUE(entry.path.endsWith(QLatin1Char('/') + entry.name)) << entry.path.toStdString();
        return entry.path.mid(m_top.size());
    }
    static QString kindName(Kind kind)
    {
        switch (kind) {
        case Kind::folder: return QStringLiteral("folder");
        case Kind::regularFile: return QStringLiteral("regular");
        case Kind::specialFile: return QStringLiteral("special");
        case Kind::unreadable: return QStringLiteral("unreadable");
        }
        return {};
    }

    QString m_top;
};

class LocalTreeWalkTest : public ::testing::Test
{
protected:
    QStringList visitsBelow(const QString& relative)
    {
        Recorder recorder(m_dir(relative));
        LocalTreeWalk::walk(m_dir(relative), recorder);
        return recorder.visits;
    }

    test::TempDir m_dir;
};

TEST_F(LocalTreeWalkTest, VisitsEveryEntryDepthFirstInCodePointOrderWithItsKind)
{
    m_dir.file(QStringLiteral("top/b"), "bee");
    m_dir.file(QStringLiteral("top/A"), "a");
    m_dir.file(QStringLiteral("top/.hidden"), "");
    m_dir.file(QStringLiteral("top/sub/inner"), "12345");
    m_dir.mkdir(QStringLiteral("top/sub/empty"));
    m_dir.fifo(QStringLiteral("top/pipe"));
    // The target does not exist, so the link comes out as unreadable with size 0, and the walk
    // goes on to the entries after it.
    m_dir.symlink(m_dir(QStringLiteral("nowhere")), QStringLiteral("top/dangling"));
    // The byte E9 alone is not valid UTF-8; the name must still come through the walk exactly as
    // PathCodec decodes it.
    m_dir.file(QStringLiteral("top/") + PathCodec::decode("latin \xe9"), "x");

    // Folders take their place among the files by name: sub comes after pipe, yet within it the
    // folder empty comes before the file inner. The top itself gets no line.
    EXPECT_EQ(
        visitsBelow(QStringLiteral("top")),
        (QStringList{QStringLiteral(".hidden regular 0"), QStringLiteral("A regular 1"),
                     QStringLiteral("b regular 3"), QStringLiteral("dangling unreadable 0"),
                     QStringLiteral("latin ") + PathCodec::decode("\xe9") + QStringLiteral(" regular 1"),
                     QStringLiteral("pipe special 0"), QStringLiteral("+sub"), QStringLiteral("+sub/empty"),
                     QStringLiteral("-"), QStringLiteral("sub/inner regular 5"), QStringLiteral("-")}));
}

// The names alias and real lead to one folder, yet both are walked, so a folder may come up again
// as long as the walk is not still inside it. The link loop leads to such a folder and leaves no
// line at all.
TEST_F(LocalTreeWalkTest, ALinkedFolderIsWalkedWholeButALinkBackUpIsNotEntered)
{
    m_dir.file(QStringLiteral("top/real/f"), "f");
    m_dir.symlink(m_dir(QStringLiteral("top/real")), QStringLiteral("top/alias"));
    m_dir.symlink(m_dir(QStringLiteral("top")), QStringLiteral("top/real/loop"));

    // The link back up to the top is passed over on both ways into the folder.
    EXPECT_EQ(
        visitsBelow(QStringLiteral("top")),
        (QStringList{QStringLiteral("+alias"), QStringLiteral("alias/f regular 1"), QStringLiteral("-"),
                     QStringLiteral("+real"), QStringLiteral("real/f regular 1"), QStringLiteral("-")}));
}

TEST_F(LocalTreeWalkTest, AFolderThatCannotBeListedEndsTheWalkNamingIt)
{
    Recorder recorder(m_dir(QStringLiteral("missing")));
    try {
        LocalTreeWalk::walk(m_dir(QStringLiteral("missing")), recorder);
        // Without this line a walk that silently finds nothing would pass, since the checks in the
        // handler would not run.
        ADD_FAILURE() << "the walk ended without a failure";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
        EXPECT_EQ(error.path(), m_dir(QStringLiteral("missing")));
    }
    EXPECT_TRUE(recorder.visits.isEmpty());
}

struct OrderCase
{
    const char* label;
    QStringList names;
    QStringList expected;
};

class LocalTreeWalkOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(LocalTreeWalkOrderTest, SortsByTheCodePointsOfTheComposedNames)
{
    std::vector<QString> names(GetParam().names.begin(), GetParam().names.end());

    LocalTreeWalk::sortByName(names, [](const QString& name) { return name; });

    EXPECT_EQ(QStringList(names.begin(), names.end()), GetParam().expected);
}

// The composed e-acute is U+00E9, above f at U+0066, while its decomposed spelling starts with e
// at U+0065 and would sort before f if compared as it stands. In UTF-16, U+1F600 begins with D83D,
// which is below FF21. The sorted list keeps the decomposed spelling, so composing serves the
// comparison only.
INSTANTIATE_TEST_SUITE_P(
    Names, LocalTreeWalkOrderTest,
    ::testing::Values(OrderCase{"UpperCaseFirst", {"b", "a", "B", "A"}, {"A", "B", "a", "b"}},
                      // A decomposed e-acute sorts as the composed one, after "f".
                      OrderCase{"DecomposedAsComposed",
                                {QStringLiteral("e\u0301"), QStringLiteral("f"), QStringLiteral("e")},
                                {QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("e\u0301")}},
                      // Code points, not UTF-16 units: U+1F600 comes after U+FF21.
                      OrderCase{
                          "BeyondTheBasicPlane",
                          {QString::fromUcs4(U"\U0001F600"), QStringLiteral("\uFF21"), QStringLiteral("z")},
                          {QStringLiteral("z"), QStringLiteral("\uFF21"), QString::fromUcs4(U"\U0001F600")}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace localTreeWalkTest
