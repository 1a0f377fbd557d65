/*
 * Extracts single gzip and bzip2 files through ArchiveOperations and checks the names and bytes
 * that end up in the destination. compressed() makes the input with the real command line tool, a
 * test passes the resulting path to extractGzip() or extractBzip2(), and treeOf() or a direct read
 * compares the result. Failures are expected as ArchiveError.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using test::readBytes;
using test::TempDir;
using test::treeOf;

class SingleFileExtraction : public testing::Test
{
protected:
    // A gzip or bzip2 file named name holding content.
    QString compressed(const QString& name, const QString& tool, const QByteArray& content)
    {
        // The source is called "plain" every time, so an output name such as "notes.txt" can only
        // come from the compressed file's own name.
        const QString plain = m_dir.file(QStringLiteral("made/plain"), content);
        const QString path = m_dir(QStringLiteral("in/") + name);
        m_dir.mkdir(QStringLiteral("in"));
        // The two paths reach the shell as $1 and $2, with "sh" filling $0, so spaces or special
        // characters in them are not parsed as script. The redirection is needed because -c writes
        // to standard output.
        EXPECT_EQ(test::runTool(QStringLiteral("/bin/sh"),
                                {"-c", tool + QStringLiteral(" -c \"$1\" > \"$2\""), "sh", plain, path}),
                  0);
        return path;
    }

    TempDir m_dir;
    const ArchiveOperations m_operations;
};

TEST_F(SingleFileExtraction, NamesTheOutputAfterTheArchiveAndNeverReplaces)
{
    const QString notes = compressed(QStringLiteral("notes.txt.gz"), QStringLiteral("gzip"), "notes");
    // Three runs into one folder give "notes.txt", "notes 2.txt" and "notes 3.txt": counting
    // starts at 2 and the number goes before the extension.
    for (int run = 0; run < 3; ++run)
        m_operations.extractGzip(notes, m_dir("out/deep"));
    // The suffix is recognised in capitals too, so "data.GZ" becomes "data", and the second run
    // below becomes "data 2".
    m_operations.extractGzip(compressed(QStringLiteral("data.GZ"), QStringLiteral("gzip"), "data"),
                             m_dir("out/deep"));
    m_operations.extractGzip(m_dir("in/data.GZ"), m_dir("out/deep"));
    // ".gz" counts only at the end of the name. With no suffix to remove, ".out" is added, which
    // gives "file.gz.bak.out".
    m_operations.extractGzip(compressed(QStringLiteral("file.gz.bak"), QStringLiteral("gzip"), "bak"),
                             m_dir("out/deep"));
    const QString report = compressed(QStringLiteral("report.pdf.bz2"), QStringLiteral("bzip2"), "%PDF");
    m_operations.extractBzip2(report, m_dir("out/deep"));
    m_operations.extractBzip2(report, m_dir("out/deep"));
    const std::map<QByteArray, QByteArray> expected{{"/notes.txt", "notes"},   {"/notes 2.txt", "notes"},
                                                    {"/notes 3.txt", "notes"}, {"/data", "data"},
                                                    {"/data 2", "data"},       {"/file.gz.bak.out", "bak"},
                                                    {"/report.pdf", "%PDF"},   {"/report 2.pdf", "%PDF"}};
    EXPECT_EQ(treeOf(m_dir("out/deep")), expected);
}

TEST_F(SingleFileExtraction, ALinkAtTheOutputNameIsNeitherFollowedNorReplaced)
{
    const QString target = m_dir.file(QStringLiteral("outside/target"), "mine");
    // A link already occupies the name the extraction would choose. Writing through it would
    // change a file outside the destination, so the output has to move on to "a 2.txt".
    m_dir.symlink(target, QStringLiteral("out/a.txt"));
    m_operations.extractGzip(compressed(QStringLiteral("a.txt.gz"), QStringLiteral("gzip"), "new"),
                             m_dir("out"));
    EXPECT_EQ(readBytes(target), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(m_dir("out/a.txt")).isSymLink());
    EXPECT_EQ(readBytes(m_dir("out/a 2.txt")), QByteArray("new"));
}

TEST_F(SingleFileExtraction, ANameleftEmptyFailsAfterMakingTheDestination)
{
    // Removing the suffix from ".gz" leaves nothing to name the output with.
    const QString bare = compressed(QStringLiteral(".gz"), QStringLiteral("gzip"), "x");
    EXPECT_EQ(test::thrown<ArchiveError>([&] { m_operations.extractGzip(bare, m_dir("made/here")); }),
              ArchiveError::extractionFailed(QStringLiteral("Cannot determine output filename")));
    // The destination is created before the name is worked out, so it exists even though the
    // extraction failed.
    EXPECT_TRUE(QFileInfo(m_dir("made/here")).isDir());
    EXPECT_EQ(test::thrown<ArchiveError>([&] { m_operations.extractBzip2(m_dir("none.bz2"), m_dir("x")); }),
              ArchiveError::archiveNotFound());
}

TEST_F(SingleFileExtraction, ACorruptFileLeavesNoOutput)
{
    m_dir.file(QStringLiteral("bad.gz"), QByteArray("\x1f\x8b\x08\x00garbage that is no deflate stream"));
    const ArchiveError error
        = test::thrown<ArchiveError>([&] { m_operations.extractGzip(m_dir("bad.gz"), m_dir("out")); });
    EXPECT_EQ(error.kind(), ArchiveError::Kind::extractionFailed);
    EXPECT_TRUE(error.reason().contains(QStringLiteral("bad.gz"))) << error.what();
    // A failed extraction must not leave a partial file that could be taken for a good one.
    EXPECT_TRUE(treeOf(m_dir("out")).empty());
}

}  // namespace
