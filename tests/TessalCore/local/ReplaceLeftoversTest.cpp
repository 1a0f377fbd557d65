/*
 * Checks how a local copy or move cleans up what interrupted replaces left in the destination's
 * folder, and how such leftovers are told by name. The main test plants hidden siblings of several
 * items, runs an unrelated copy or move into that folder, and then compares the names still there
 * and the log lines. Whether a leftover goes or stays depends on its tag, and for old copies also
 * on whether the item itself exists. The last test checks the name parser alone, including names
 * it must reject.
 */
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/local/LocalMover.h"
#include "TessalCore/local/LocalSiblings.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList hiddenIn(const QString& folder)
{
    // Hidden is needed for names that begin with a dot, and AllEntries for leftovers that are
    // folders. The names are sorted so that they compare with a literal list.
    QStringList names
        = QDir(folder).entryList({QStringLiteral(".qm-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

struct LaterOperation
{
    const char* name;
    const char* category;
    std::function<void(const LocalCopyEnvironment&, const QString& source, const QString& destination)> run;
};

class ReplaceLeftoversTest : public test::LocalCopyFixture,
                             public ::testing::WithParamInterface<LaterOperation>
{
protected:
    // What interrupted replaces leave, beside the items "a" (present) and "gone" (missing).
    void plantLeftovers()
    {
        // A leftover's name is .qm-, a tag, eight hex digits and the item's name. A replace
        // leftover was never put in place and is removed whether or not its item exists. An old
        // one is the replaced original: removed for a, which exists, but kept for gone, where it
        // may be the only copy. A moving one is kept even though a exists. The last two names
        // don't fit the form and aren't touched.
        m_dir.file(QStringLiteral("work/a"), "current");
        m_dir.file(QStringLiteral("work/.qm-replace-0123ABCD-a"), "half a copy");
        m_dir.file(QStringLiteral("work/.qm-replace-89ABCDEF-folder/inner/file"), "half a folder");
        m_dir.file(QStringLiteral("work/.qm-replace-00000000-gone"), "a copy never put in place");
        m_dir.file(QStringLiteral("work/.qm-old-11111111-a"), "replaced");
        m_dir.file(QStringLiteral("work/.qm-old-22222222-gone"), "the only copy of gone");
        m_dir.file(QStringLiteral("work/.qm-moving-33333333-a/inner"), "moved or replaced");
        m_dir.file(QStringLiteral("work/.qm-replace-notahex-a"), "someone else's");
        m_dir.file(QStringLiteral("work/.qm-write-44444444-a"), "someone else's");
    }

    void runLater()
    {
        // Writes a new name into work, so nothing is replaced: the clean-up has to come with a
        // plain copy or move too, and to cover siblings of other items.
        GetParam().run(environment(), m_dir.file(QStringLiteral("later"), "later"),
                       m_dir(QStringLiteral("work/later")));
    }

    QString line(const QString& message)
    {
        return QLatin1Char('[') + QLatin1String(GetParam().category) + QStringLiteral("] replace: ")
            + message;
    }
};

}  // namespace

TEST_P(ReplaceLeftoversTest, RemovesFinishedOrUnusedCopiesAndKeepsAndLogsTheOnlyCopies)
{
    plantLeftovers();

    runLater();

    EXPECT_EQ(hiddenIn(m_dir(QStringLiteral("work"))),
              QStringList({QStringLiteral(".qm-moving-33333333-a"), QStringLiteral(".qm-old-22222222-gone"),
                           QStringLiteral(".qm-replace-notahex-a"), QStringLiteral(".qm-write-44444444-a")}));
    EXPECT_EQ(contents(m_dir(QStringLiteral("work/a"))), "current");
    EXPECT_EQ(contents(m_dir(QStringLiteral("work/later"))), "later");
    const QString log = logText();
    const QString work = m_dir(QStringLiteral("work/"));
    for (const QString& removed :
         {QStringLiteral(".qm-replace-0123ABCD-a"), QStringLiteral(".qm-replace-89ABCDEF-folder"),
          QStringLiteral(".qm-replace-00000000-gone"), QStringLiteral(".qm-old-11111111-a")})
        EXPECT_TRUE(log.contains(line(QStringLiteral("removed ") + work + removed))) << removed.toStdString();
    // arg replaces both occurrences of %1, so one call fills in the folder twice.
    EXPECT_TRUE(log.contains(line(
        QStringLiteral("kept %1.qm-old-22222222-gone: an interrupted replace left it and %1gone is missing")
            .arg(work))));
    EXPECT_TRUE(log.contains(
        line(QStringLiteral("kept %1.qm-moving-33333333-a: an interrupted move left it").arg(work))));
    // Names that don't parse must not even be mentioned in the log.
    EXPECT_FALSE(log.contains(QStringLiteral("notahex")));
    EXPECT_FALSE(log.contains(QStringLiteral("qm-write")));
}

INSTANTIATE_TEST_SUITE_P(
    LocalReplace, ReplaceLeftoversTest,
    ::testing::Values(LaterOperation{"Copy", "copy",
                                     [](const LocalCopyEnvironment& environment, const QString& source,
                                        const QString& destination) {
                                         LocalCopier(environment).cp(source, destination, false, {});
                                     }},
                      LaterOperation{"Move", "move",
                                     [](const LocalCopyEnvironment& environment, const QString& source,
                                        const QString& destination) {
                                         LocalMover(environment).mv(source, destination, false, {});
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

struct SiblingNameCase
{
    const char* fileName;
    std::optional<std::pair<QString, QString>> parsed;
};

class SiblingName : public ::testing::TestWithParam<SiblingNameCase>
{
};

TEST_P(SiblingName, ParsesOnlyTheNamesOfOurOwnSiblings)
{
    const auto parsed = LocalSiblings::parse(QString::fromUtf8(GetParam().fileName));

    // ASSERT stops on a mismatch, so once parsed holds a value the expected pair can be read too.
    ASSERT_EQ(parsed.has_value(), GetParam().parsed.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->tag, GetParam().parsed->first);
        EXPECT_EQ(parsed->name, GetParam().parsed->second);
    }
}

// The name is all that follows the hyphen after the digits, so a-b-c stays whole and .hidden keeps
// its dot. Rejected are lower-case digits, an empty name, seven digits instead of eight, the tag
// write and a name without the leading dot.
INSTANTIATE_TEST_SUITE_P(
    LocalSiblings, SiblingName,
    ::testing::Values(SiblingNameCase{".qm-replace-3F2A9C1B-Report.pdf",
                                      std::pair(QStringLiteral("replace"), QStringLiteral("Report.pdf"))},
                      SiblingNameCase{".qm-old-3F2A9C1B-a-b-c",
                                      std::pair(QStringLiteral("old"), QStringLiteral("a-b-c"))},
                      SiblingNameCase{".qm-moving-3F2A9C1B-.hidden",
                                      std::pair(QStringLiteral("moving"), QStringLiteral(".hidden"))},
                      SiblingNameCase{".qm-replace-3f2a9c1b-Report.pdf", std::nullopt},
                      SiblingNameCase{".qm-replace-3F2A9C1B-", std::nullopt},
                      SiblingNameCase{".qm-replace-3F2A9C1-Report.pdf", std::nullopt},
                      SiblingNameCase{".qm-write-3F2A9C1B-Report.pdf", std::nullopt},
                      SiblingNameCase{"qm-old-3F2A9C1B-Report.pdf", std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });
