#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using test::ArchiveMember;
using test::TempDir;

// Names a locale or a tool's display would fold, drop or rewrite, each with
// its own content: "café" composed and decomposed, control characters, and
// a caret that zipinfo would show for one.
const QList<ArchiveMember> kTwinsAndControls{
    {"caf\xc3\xa9.txt", "composed"},
    {"cafe\xcc\x81.txt", "decomposed"},
    {"line\nbreak.txt", "lf"},
    {"carriage\rreturn.txt", "cr"},
    {"tab\tx", "tab"},
    {"Q1^Budget.txt", "caret"},
    {"folder/inner\n.txt", "nested"},
};

struct NamesCase
{
    const char* name;
    const char* kind;
    const char* file;
    std::function<void(const ArchiveOperations&, const QString& archive, const QString& into)> extract;
};

class ExtractedNames : public testing::TestWithParam<NamesCase>
{
};

TEST_P(ExtractedNames, AreTheBytesTheArchivesMakerWrote)
{
    TempDir dir;
    const QString archive = dir(QString::fromLatin1(GetParam().file));
    test::writeArchive(archive, QString::fromLatin1(GetParam().kind), kTwinsAndControls);

    GetParam().extract(ArchiveOperations(), archive, dir("out"));

    std::map<QByteArray, QByteArray> expected{{"/folder", "<folder>"}};
    for (const ArchiveMember& member : kTwinsAndControls)
        expected['/' + member.name] = member.data;
    EXPECT_EQ(test::treeOf(dir("out")), expected);
}

INSTANTIATE_TEST_SUITE_P(Makers, ExtractedNames,
                         testing::Values(NamesCase{"zip", "zip", "names.zip",
                                                   [](const ArchiveOperations& o, const QString& a,
                                                      const QString& d) { o.extractZip(a, d); }},
                                         NamesCase{"paxTar", "w", "names.tar",
                                                   [](const ArchiveOperations& o, const QString& a,
                                                      const QString& d) { o.extractTar(a, d); }},
                                         NamesCase{"gzippedPaxTar", "w:gz", "names.tar.gz",
                                                   [](const ArchiveOperations& o, const QString& a,
                                                      const QString& d) { o.extractTar(a, d); }}),
                         [](const testing::TestParamInfo<NamesCase>& info) {
                             return std::string(info.param.name);
                         });

// The lines bsdtar writes for names outside ASCII under a C locale are no
// failure; any other line is, and the destination stays as it was.
TEST(ExtractedNames, ATarThatIsDamagedStillFailsAndLeavesNothing)
{
    TempDir dir;
    test::writeArchive(dir("names.tar"), "w", kTwinsAndControls);
    QByteArray bytes = test::readBytes(dir("names.tar"));
    dir.file(QStringLiteral("cut.tar"), bytes.left(bytes.size() / 2 + 100));

    EXPECT_THROW(ArchiveOperations().extractTar(dir("cut.tar"), dir("out")), ArchiveError);

    EXPECT_TRUE(test::treeOf(dir("out")).empty());
}

}  // namespace
