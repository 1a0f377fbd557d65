/*
 * Packs a folder of awkward names in each format, unpacks it again and compares the two trees.
 * Every format is a RoundTrip parameter with a pair of functions, create and extract, and a single
 * test body runs them one after the other. Most pairs use ArchiveOperations both ways; the one
 * with a password unpacks with the 7z program itself.
 */
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <gtest/gtest.h>

namespace {

using test::itemsAt;
using test::TempDir;

struct RoundTrip
{
    const char* name;
    // The create functions get the path without an ending, and the archive is then looked for with
    // it: "made" becomes "made.tar.gz".
    const char* suffix;
    std::function<void(const ArchiveOperations&, const QList<FileItem>&, const QString&)> create;
    std::function<void(const ArchiveOperations&, const QString&, const QString&)> extract;
};

class ArchiveRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// Names with blanks, brackets, a star, a leading minus, non-ASCII and bytes
// that are not UTF-8 come back name for name and byte for byte.
TEST_P(ArchiveRoundTrip, GivesBackEveryNameAndByte)
{
    TempDir dir;
    const QStringList names{QStringLiteral("two  blanks.txt"),
                            QStringLiteral("[1].txt"),
                            QStringLiteral("a*"),
                            QStringLiteral("-h"),
                            QStringLiteral("caf\u00e9 \u6587.txt"),
                            PathCodec::decode("raw\xe9.bin"),
                            QStringLiteral("folder/inner [x].txt")};
    // Only top-level items are selected. The file in folder/ is left out and comes along with its
    // folder, so packing has to descend into it.
    QStringList selected;
    for (const QString& name : names) {
        // The content starts with the file's own name, so swapped files show. The bytes \x01 and
        // \xff at the end would not survive a conversion as text.
        dir.file(QStringLiteral("src/") + name, PathCodec::encode(name) + "\n\x01\xff");
        if (!name.startsWith(QStringLiteral("folder/")))
            selected.append(dir(QStringLiteral("src/") + name));
    }
    selected.append(dir(QStringLiteral("src/folder")));
    // Only "out" is made here; "out/new" is left for the extraction to create.
    dir.mkdir(QStringLiteral("out"));

    const ArchiveOperations operations;
    GetParam().create(operations, itemsAt(selected), dir(QStringLiteral("made")));
    GetParam().extract(operations, dir(QStringLiteral("made") + QString::fromLatin1(GetParam().suffix)),
                       dir(QStringLiteral("out/new")));
    // Paths are relative to each root, so the trees match only if no folder level was added or
    // lost.
    EXPECT_EQ(test::treeOf(dir(QStringLiteral("out/new"))), test::treeOf(dir(QStringLiteral("src"))));
}

// The non-ASCII letter and the blank check that the password reaches 7z whole and in the encoding
// that the command line uses later.
const std::optional<QString> kPassword = QStringLiteral("p\u00e4ss word");

INSTANTIATE_TEST_SUITE_P(
    Formats, ArchiveRoundTrip,
    testing::Values(
        RoundTrip{"zip", ".zip",
                  [](const ArchiveOperations& o, const QList<FileItem>& i, const QString& d) {
                      // Level 12 is above zip's highest, 9. Together with -3 for gzip and 0 for
                      // bzip2 below, it checks that a level out of range still gives a complete
                      // archive.
                      o.createZip(i, d, 12);
                  },
                  [](const ArchiveOperations& o, const QString& a, const QString& d) { o.extractZip(a, d); }},
        RoundTrip{"tar", ".tar",
                  [](const ArchiveOperations& o, const QList<FileItem>& i, const QString& d) {
                      // Without compression the level has nothing to act on, but it must not get
                      // in the way.
                      o.createTar(i, d, TarCompression::none, 5);
                  },
                  [](const ArchiveOperations& o, const QString& a, const QString& d) { o.extractTar(a, d); }},
        RoundTrip{"tarGz", ".tar.gz",
                  [](const ArchiveOperations& o, const QList<FileItem>& i, const QString& d) {
                      o.createTarGz(i, d, -3);
                  },
                  [](const ArchiveOperations& o, const QString& a, const QString& d) { o.extractTar(a, d); }},
        RoundTrip{"tarBz2", ".tar.bz2",
                  [](const ArchiveOperations& o, const QList<FileItem>& i, const QString& d) {
                      o.createTarBz2(i, d, 0);
                  },
                  [](const ArchiveOperations& o, const QString& a, const QString& d) { o.extractTar(a, d); }},
        RoundTrip{"sevenZip", ".7z",
                  [](const ArchiveOperations& o, const QList<FileItem>& i, const QString& d) {
                      o.create7z(i, d, 9, std::nullopt);
                  },
                  [](const ArchiveOperations& o, const QString& a, const QString& d) { o.extract7z(a, d); }},
        RoundTrip{
            "sevenZipWithPassword", ".7z",
            [](const ArchiveOperations& o, const QList<FileItem>& i, const QString& d) {
                o.create7z(i, d, std::nullopt, kPassword);
            },
            // The encrypted member list opens only with the password.
            [](const ArchiveOperations&, const QString& a, const QString& d) {
                // Listing alone has to fail with a wrong password, which shows that the names are
                // encrypted and not just the contents.
                ASSERT_NE(test::runTool(QStringLiteral("7z"), {"l", "-pwrong", a}), 0);
                // The values follow -p and -o directly within one argument each, so the blank in
                // the password does not split it.
                ASSERT_EQ(test::runTool(QStringLiteral("7z"), {"x", "-p" + *kPassword, "-o" + d, a}), 0);
            }}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

}  // namespace
