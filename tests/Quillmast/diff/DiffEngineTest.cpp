/*
 * Checks the line diff and the reading of the files it compares. Small inputs must give exact
 * rows, taken from a fixed table or from a plain reference algorithm run on random lists. Inputs
 * too large for the engine's table are held only to the rules in expectValid, which do not depend
 * on which common lines were picked. The remaining tests cover encodings, line endings, writing
 * back and files that cannot be compared. The random generators have fixed seeds, so a failure can
 * be repeated.
 */
#include "Quillmast/model/diff/DiffEngine.h"

#include "Quillmast/model/diff/LocalText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using T = DiffLineType;

// A row as "<type><left number>|<right number>", "-" for a placeholder.
QStringList rowsOf(const DiffResult& result)
{
    QStringList rows;
    for (qsizetype i = 0; i < result.leftLines.size(); ++i) {
        const DiffLine& left = result.leftLines.at(i);
        const DiffLine& right = result.rightLines.at(i);
        const char* type = left.type == T::unchanged ? "=" : left.type == T::removed ? "-" : "+";
        rows.append(QString::fromLatin1(type)
                    + (left.lineNumber ? QString::number(*left.lineNumber) : QStringLiteral("_"))
                    + QLatin1Char('|')
                    + (right.lineNumber ? QString::number(*right.lineNumber) : QStringLiteral("_")));
    }
    return rows;
}

// What every result holds: equal columns, each side's lines in order and
// numbered without gaps, placeholders empty, removed before added between
// unchanged rows.
void expectValid(const QStringList& left, const QStringList& right, const DiffResult& result)
{
    // Comes first because the loop indexes both columns by the length of the left one. A failed
    // ASSERT leaves only this function, which must return void for that, and the calling test goes
    // on.
    ASSERT_EQ(result.leftLines.size(), result.rightLines.size());
    QStringList leftBack;
    QStringList rightBack;
    // Set by an added row and cleared by an unchanged one. A removed row that finds it set is out
    // of order, as in the run removed, added, removed.
    bool addedSinceUnchanged = false;
    for (qsizetype i = 0; i < result.leftLines.size(); ++i) {
        const DiffLine& l = result.leftLines.at(i);
        const DiffLine& r = result.rightLines.at(i);
        ASSERT_EQ(l.type, r.type);
        // A changed line has to appear as a removed row and an added row, never as one modified
        // row.
        ASSERT_NE(l.type, T::modified);
        if (l.type == T::unchanged) {
            addedSinceUnchanged = false;
            // Lines match up to canonical equivalence, so a precomposed é may stand opposite an e
            // with a combining accent.
            ASSERT_EQ(l.content.normalized(QString::NormalizationForm_C),
                      r.content.normalized(QString::NormalizationForm_C));
        }
        if (l.type == T::added)
            addedSinceUnchanged = true;
        if (l.type == T::removed)
            ASSERT_FALSE(addedSinceUnchanged) << "row " << i;
        ASSERT_EQ(l.isPlaceholder(), l.type == T::added);
        ASSERT_EQ(r.isPlaceholder(), r.type == T::removed);
        if (l.lineNumber) {
            // Numbers start at 1, and the list holds the lines seen so far, so the next number is
            // its size plus one.
            ASSERT_EQ(*l.lineNumber, leftBack.size() + 1);
            leftBack.append(l.content);
        } else {
            ASSERT_TRUE(l.content.isEmpty());
        }
        if (r.lineNumber) {
            ASSERT_EQ(*r.lineNumber, rightBack.size() + 1);
            rightBack.append(r.content);
        } else {
            ASSERT_TRUE(r.content.isEmpty());
        }
    }
    // Putting each column back together must give the input exactly, which shows that no line was
    // lost, repeated or altered, not even by normalization.
    EXPECT_EQ(leftBack, left);
    EXPECT_EQ(rightBack, right);
}

struct EdgeCase
{
    const char* name;
    QString left;
    QString right;
    QStringList rows;
};

TEST(DiffEngineTest, RowsFollowTheTableAndItsTieBreak)
{
    const QString decomposed = QStringLiteral("cafe\u0301");
    // An empty text still has one empty line, hence the "-1|_" against two lines. In the tie case
    // either a or b could be the common line. The walk back from the ends steps back in the right
    // list first and meets b, which gives "-1|_", "=2|1", "+_|2".
    const QList<EdgeCase> cases{
        {"identical", "a\nb", "a\nb", {"=1|1", "=2|2"}},
        {"empty against two lines", "", "a\nb", {"-1|_", "+_|1", "+_|2"}},
        {"CR LF against LF", "a\r\nb\r\n", "a\nb\n", {"=1|1", "=2|2", "=3|3"}},
        {"tie steps back in the right list", "a\nb", "b\na", {"-1|_", "=2|1", "+_|2"}},
        {"one changed line", "x\nold\ny", "x\nnew\ny", {"=1|1", "-2|_", "+_|2", "=3|3"}},
        {"final line ending counts", "a\n", "a", {"=1|1", "-2|_"}},
        {"canonical equivalence", QStringLiteral("caf\u00e9"), decomposed, {"=1|1"}},
        {"case and spaces count", "A\n b", "a\nb", {"-1|_", "-2|_", "+_|1", "+_|2"}},
    };
    for (const EdgeCase& edge : cases) {
        const DiffResult result = DiffEngine::diff(edge.left, edge.right, "l", "r");
        EXPECT_EQ(rowsOf(result), edge.rows) << edge.name;
        expectValid(DiffEngine::splitLines(edge.left), DiffEngine::splitLines(edge.right), result);
        // diff() gets texts and not files, so its result carries the format that cannot be saved.
        EXPECT_EQ(result.leftFormat, DiffFileFormat::readOnly()) << edge.name;
    }
    EXPECT_FALSE(DiffFileFormat::readOnly().canSave());
    EXPECT_FALSE(DiffFileFormat::readOnly().note.has_value());
}

// The table and the walk back exactly as written, on lists of letters.
QStringList referenceRows(const QStringList& a, const QStringList& b)
{
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    // t[i][j] is the length of the longest common subsequence of the first i lines of a and the
    // first j lines of b. The extra row and column of zeros stand for empty beginnings and spare
    // the loops a special case.
    std::vector<std::vector<qint64>> t(m + 1, std::vector<qint64>(n + 1, 0));
    for (qsizetype i = 1; i <= m; ++i)
        for (qsizetype j = 1; j <= n; ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    QStringList common;
    qsizetype i = m;
    qsizetype j = n;
    while (i > 0 && j > 0) {
        if (a[i - 1] == b[j - 1]) {
            // The walk runs from the end to the start, so prepending puts the common lines in
            // forward order.
            common.prepend(a[i - 1]);
            --i;
            --j;
        } else if (t[i][j - 1] >= t[i - 1][j]) {
            // The >= sends a tie to the right list. A plain > would step back in the left list and
            // keep another common line: for a, b against b, a it would find a instead of b.
            --j;
        } else {
            --i;
        }
    }
    QStringList rows;
    qsizetype li = 0, rj = 0, k = 0;
    while (li < m || rj < n) {
        if (k < common.size()) {
            // Lines before the next common one are written as removed first and then as added, the
            // same order that expectValid demands.
            for (; li < m && a[li] != common[k]; ++li)
                rows.append(QStringLiteral("-%1|_").arg(li + 1));
            for (; rj < n && b[rj] != common[k]; ++rj)
                rows.append(QStringLiteral("+_|%1").arg(rj + 1));
            if (li < m && rj < n) {
                rows.append(QStringLiteral("=%1|%2").arg(li + 1).arg(rj + 1));
                ++li, ++rj, ++k;
            }
        } else {
            for (; li < m; ++li)
                rows.append(QStringLiteral("-%1|_").arg(li + 1));
            for (; rj < n; ++rj)
                rows.append(QStringLiteral("+_|%1").arg(rj + 1));
        }
    }
    return rows;
}

TEST(DiffEngineTest, RandomSmallInputsGiveExactlyTheTablesRows)
{
    QRandomGenerator random(73);
    for (int round = 0; round < 400; ++round) {
        QStringList left;
        QStringList right;
        for (int side = 0; side < 2; ++side) {
            QStringList& lines = side == 0 ? left : right;
            // Gives 1 to 12 lines. Zero must not occur: joining an empty list gives an empty text,
            // which the engine reads as one empty line, while the reference would see none.
            const int count = 1 + random.bounded(12);
            // Only the letters a to d are used, so lines repeat often and ties are common.
            for (int i = 0; i < count; ++i)
                lines.append(QString(QChar(u'a' + random.bounded(4))));
        }
        const DiffResult result = DiffEngine::diff(left.join('\n'), right.join('\n'), "l", "r");
        ASSERT_EQ(rowsOf(result), referenceRows(left, right)) << left.join(',').toStdString() << " / "
                                                              << right.join(',').toStdString();
    }
}

TEST(DiffEngineTest, InputsPastTheTableBoundGiveValidRows)
{
    QRandomGenerator random(7);
    QStringList left;
    // The running number makes each of these lines unique, which gives the engine anchors to match
    // on.
    for (int i = 0; i < 5000; ++i)
        left.append(QStringLiteral("line %1 %2").arg(i).arg(random.generate()));
    // Repeated lines have no anchor of their own.
    for (int i = 0; i < 200; ++i)
        left.insert(random.bounded(int(left.size())), QStringLiteral("}"));
    QStringList right = left;
    for (int i = 0; i < 60; ++i) {
        const int at = random.bounded(int(right.size()));
        // The 60 rounds make 20 changes, 20 insertions and 20 removals, so the right side ends
        // with as many lines as the left, 5200.
        switch (i % 3) {
        case 0: right[at] = QStringLiteral("changed %1").arg(i); break;
        case 1: right.insert(at, QStringLiteral("inserted %1").arg(i)); break;
        default: right.removeAt(at); break;
        }
    }
    // Makes sure that this input really exceeds the table: 5201 × 5201 is 27,050,401 cells.
    ASSERT_GT(qint64(left.size() + 1) * (right.size() + 1), DiffEngine::maxTableCells);
    const DiffResult result = DiffEngine::diff(left.join('\n'), right.join('\n'), "l", "r");
    expectValid(left, right, result);
    const auto changed = std::count_if(result.leftLines.begin(), result.leftLines.end(),
                                       [](const DiffLine& line) { return line.type != T::unchanged; });
    // Keeping every untouched line would cost at most 80 rows: two for each of 20 changes and one
    // for each of the 40 insertions and removals. The bound of 200 leaves room for repeated "}"
    // lines that pair up less well.
    EXPECT_LE(changed, 200) << "the anchors find nearly every common line";

    // Two long texts of one repeated line each: no anchors at all.
    const QString many = QStringLiteral("x\n").repeated(2100);
    // The only line the two texts share is the empty one after the final line ending.
    const QString others = QStringLiteral("y\n").repeated(2100);
    expectValid(DiffEngine::splitLines(many), DiffEngine::splitLines(others),
                DiffEngine::diff(many, others, "l", "r"));
}

struct ReadCase
{
    const char* name;
    // Bytes with zeros in them need an explicit length, as a C string ends at the first zero. The
    // literal "\xff\xfe" is kept apart from the "a" after it, which would otherwise be read as
    // another hex digit.
    QByteArray bytes;
    QString text;
    // Unset when the file cannot be written back, as with mixed line endings or binary content.
    std::optional<QByteArray> encoding;
    // Filled in even for files that cannot be saved: CR LF wins in the mixes that contain it, and
    // LF is the value when there is no line ending or no text.
    QString lineEnding;
    std::optional<QString> note;
};

TEST(DiffEngineTest, FilesReadWithTheEncodingAndLineEndingThatWriteThemBack)
{
    const QString mixed = QStringLiteral("has mixed line endings");
    const QList<ReadCase> cases{
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n", "UTF-8", "\r\n", {}},
        {"LF and CR LF mixed", "a\nb\r\nc", "a\nb\r\nc", {}, "\r\n", mixed},
        {"CR LF then a lone CR", "a\r\nb\rc", "a\r\nb\rc", {}, "\r\n", mixed},
        {"a lone LF before CR LF", "\na\r\n", "\na\r\n", {}, "\r\n", mixed},
        {"CR LF ending in a lone CR", "a\r\nb\r", "a\r\nb\r", {}, "\r\n", mixed},
        {"CR then LF apart", "a\rb\n", "a\rb\n", {}, "\r", mixed},
        {"no line ending", "one line", "one line", "UTF-8", "\n", {}},
        {"old Mac CR", "a\rb", "a\rb", "UTF-8", "\r", {}},
        {"UTF-8 first", "caf\xc3\xa9\n", QStringLiteral("caf\u00e9\n"), "UTF-8", "\n", {}},
        {"Windows-1252", "caf\xe9 \x80 \x93ok\x94\r\n", QStringLiteral("caf\u00e9 \u20ac \u201cok\u201d\r\n"),
         "windows-1252", "\r\n", {}},
        {"UTF-16LE with its mark", QByteArray("\xff\xfe" "a\0\n\0\xe9\0", 8), QStringLiteral("a\n\u00e9"),
         "UTF-16LE", "\n", {}},
        {"UTF-16BE with its mark", QByteArray("\xfe\xff\0a\0\r\0\n", 8), QStringLiteral("a\r\n"), "UTF-16BE",
         "\r\n", {}},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {}, {}, "\n",
         QStringLiteral("is not text in an encoding Quillmast recognises")},
    };
    test::TempDir dir;
    for (const ReadCase& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name), c.bytes);
        const DiffFile read = DiffEngine::readFile(path);
        EXPECT_EQ(read.text, c.text) << c.name;
        EXPECT_EQ(read.format.encoding, c.encoding) << c.name;
        EXPECT_EQ(read.format.lineEnding, c.lineEnding) << c.name;
        EXPECT_EQ(read.format.note, c.note) << c.name;
        // Mixed endings and binary content are told through the note alone; they do not count as a
        // problem.
        EXPECT_TRUE(read.problem.isEmpty()) << c.name;
        if (read.format.canSave()) {
            // Splitting and joining with one ending restores the bytes only if the file used that
            // ending throughout, which is why mixed files are left out. The text lacks the byte
            // order mark, so encode() has to put it back for UTF-16.
            const auto written = DiffEngine::encode(
                DiffEngine::splitLines(read.text).join(read.format.lineEnding), *read.format.encoding);
            EXPECT_EQ(written, c.bytes) << c.name << ": written back byte for byte";
        }
    }
}

TEST(DiffEngineTest, LinesEndAtCRLFOrCROrLF)
{
    // CR LF is one ending, but LF CR is two, so "\n\r" gives three empty lines. "\r\r\n" also
    // gives three: a lone CR, then a CR LF. The number of lines is the number of endings plus one,
    // so an empty text has one line.
    const QList<std::pair<QString, QStringList>> cases{
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"\r\r\n", {"", "", ""}},
        {"\n\r", {"", "", ""}},
        {"x\r", {"x", ""}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(DiffEngine::splitLines(text), lines) << text.toStdString();
}

TEST(DiffEngineTest, AMissingOrOversizedFileIsNotCompared)
{
    test::TempDir dir;
    const DiffFile missing = DiffEngine::readFile(dir("missing.txt"));
    EXPECT_TRUE(missing.text.isEmpty());
    EXPECT_EQ(missing.format.note, QStringLiteral("could not be read"));
    EXPECT_FALSE(missing.format.canSave());
    EXPECT_FALSE(missing.stamp.has_value());

    const QString large = dir.file("large.txt");
    // truncate() extends the empty file to one byte over the limit, so no large content has to be
    // written.
    ASSERT_EQ(::truncate(large.toLocal8Bit().constData(), LocalText::maxBytes + 1), 0);
    const DiffFile oversized = DiffEngine::readFile(large);
    // An oversized file is reported through problem, unlike the missing file above, which is told
    // by its format's note.
    EXPECT_TRUE(oversized.problem.endsWith("is too large to compare here.")) << oversized.problem.toStdString();
    EXPECT_FALSE(oversized.format.canSave());
}

}  // namespace
