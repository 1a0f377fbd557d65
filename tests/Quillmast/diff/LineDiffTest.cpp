/*
 * Compares two lists of lines and checks the resulting rows, each of which holds an optional index
 * into the left list and another into the right. Small texts are checked against exact rows.
 * Random and very long texts are checked by expectFaithful, which rebuilds both inputs from the
 * indexes. The last test covers the splitting of raw text into such lines.
 */
#include "Quillmast/model/diff/LineDiff.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using Kind = LineDiff::Kind;
using Row = LineDiff::Row;

// Every row keeps each side's lines in order, and equal rows face equal lines.
void expectFaithful(const QStringList& left, const QStringList& right, const QList<Row>& rows)
{
    QStringList leftBack;
    QStringList rightBack;
    for (const Row& row : rows) {
        if (row.left)
            leftBack.append(left.at(*row.left));
        if (row.right)
            rightBack.append(right.at(*row.right));
        if (row.kind == Kind::same)
            EXPECT_EQ(left.at(*row.left), right.at(*row.right));
    }
    // Equal lists rule out lines that were dropped, repeated or swapped, whatever kinds the rows
    // carry.
    EXPECT_EQ(leftBack, left);
    EXPECT_EQ(rightBack, right);
}

TEST(LineDiffTest, ChangesFaceEachOtherAndInsertionsLeaveTheOtherSideEmpty)
{
    const QStringList left{"a", "b", "c", "d"};
    const QStringList right{"a", "B", "c", "new", "d", "end"};
    const QList<Row> rows = LineDiff::compare(left, right);
    // "B" stands in for "b" and shares its row. "new" has no partner, so from there the indexes
    // drift apart and "d" is 3 on the left but 4 on the right.
    EXPECT_EQ(rows,
              (QList<Row>{{Kind::same, 0, 0},
                          {Kind::changed, 1, 1},
                          {Kind::same, 2, 2},
                          {Kind::added, std::nullopt, 3},
                          {Kind::same, 3, 4},
                          {Kind::added, std::nullopt, 5}}));
    const QList<Row> removed = LineDiff::compare({"x", "y", "z"}, {"x"});
    EXPECT_EQ(
        removed,
        (QList<Row>{{Kind::same, 0, 0}, {Kind::removed, 1, std::nullopt}, {Kind::removed, 2, std::nullopt}}));
    EXPECT_TRUE(LineDiff::compare({}, {}).isEmpty());
}

TEST(LineDiffTest, RandomEditsAlwaysGiveBothTextsBackInOrder)
{
    // The fixed seed repeats the same texts and edits on each run, so a failing round can be
    // reproduced.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QStringList left;
        // With just six different values, repeated lines are common, which gives the comparison
        // many possible matches to choose from.
        for (int i = 0; i < int(random.bounded(40)); ++i)
            left.append(QString::number(random.bounded(6)));
        QStringList right = left;
        for (int edit = 0; edit < int(random.bounded(8)); ++edit) {
            // An empty list leaves no position to draw, so 0 is used and the next condition forces
            // an insertion.
            const int at = right.isEmpty() ? 0 : int(random.bounded(int(right.size())));
            if (random.bounded(2) == 0 || right.isEmpty())
                right.insert(at, QString::number(random.bounded(6)));
            else
                right.removeAt(at);
        }
        expectFaithful(left, right, LineDiff::compare(left, right));
    }
}

TEST(LineDiffTest, UnrelatedLongTextsStayQuickAsOneChangedBlock)
{
    QStringList left;
    QStringList right;
    for (int i = 0; i < 5000; ++i) {
        left.append(QStringLiteral("left %1").arg(i));
        right.append(QStringLiteral("right %1").arg(i));
    }
    const QList<Row> rows = LineDiff::compare(left, right);
    // Pairing the unlike lines gives 5000 rows; listing them as removals and then additions would
    // give 10000.
    ASSERT_EQ(rows.size(), 5000);
    EXPECT_EQ(rows.first().kind, Kind::changed);
    expectFaithful(left, right, rows);
}

TEST(LineDiffTest, LinesEndAtLineBreaksWithoutALastEmptyLine)
{
    // "\r\n" counts as one break, and a break at the very end opens no further line, while an
    // empty line in the middle is kept.
    EXPECT_EQ(LineDiff::lines("a\r\nb\n"), (QStringList{"a", "b"}));
    EXPECT_EQ(LineDiff::lines("a\n\nb"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(LineDiff::lines("").isEmpty());
}

}  // namespace
