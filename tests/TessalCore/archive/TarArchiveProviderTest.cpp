/*
 * Exercises TarArchiveProvider on tar files with various compressions and on 7z files, from
 * listing and reading to downloads. Archives come from bsdtar, 7z or writeArchive(), the last of
 * which can store names and modes that ordinary tools would refuse or change. Each test connects a
 * provider first, then asks for members by path and compares bytes, or catches a TessalError and
 * checks its kind, path or reason. Downloads go through the FileTransferAbility obtained from the
 * provider and are judged by the files left in an output folder.
 */
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/core/ByteStream.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProviderResults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

using test::ArchiveMember;
using test::TempDir;

// Returning a set makes the comparisons independent of the order in which a listing arrives.
QSet<QString> pathsOf(const QList<FileItem>& items)
{
    QSet<QString> paths;
    for (const FileItem& item : items)
        paths.insert(item.path());
    return paths;
}

// Every archive kind bsdtar reads, made by bsdtar itself from one folder.
class TarFormatsTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(TarFormatsTest, ListsAndReadsEveryKind)
{
    TempDir dir;
    dir.file(QStringLiteral("src/a/b/c"), "deep");
    dir.file(QStringLiteral("src/top.txt"), "top");
    const QString archive = dir(QString::fromLatin1(GetParam()));
    // With -a bsdtar picks the format and compression from the suffix of the output name, so the
    // test parameter alone decides the kind. -C keeps "src" out of the member names.
    ASSERT_EQ(test::runTool(QStringLiteral("bsdtar"), {"-acf", archive, "-C", dir("src"), "a", "top.txt"}),
              0);
    ASSERT_TRUE(TarArchiveProvider::canBrowse(archive));
    TarArchiveProvider provider(archive);
    provider.connect();
    // ls() returns only the direct children: "a/b/c" is seen as its topmost folder "/a".
    EXPECT_EQ(pathsOf(test::drain(provider.ls(QStringLiteral("/"), false))),
              (QSet<QString>{"/a", "/top.txt"}));
    EXPECT_EQ(provider.read(QStringLiteral("/a/b/c")), QByteArray("deep"));
    EXPECT_EQ(provider.read(QStringLiteral("top.txt")), QByteArray("top"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TarFormatsTest,
                         ::testing::Values("x.tar", "x.tar.gz", "x.tgz", "x.tar.bz2", "x.tar.xz", "x.tar.zst",
                                           "x.7z"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "x.tar.gz" loses its first two characters and becomes
                             // "tar_gz".
                             QString name = QString::fromLatin1(info.param).mid(2);
                             return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
                         });

TEST(TarArchiveProvider, KnowsTheNamesItBrowsesAndTitlesThem)
{
    // Only the name is judged, as none of these files exist, and capitals make no difference.
    for (const char* name : {"Backup.TAR.GZ", "x.tar.zst", "a.tbz2", "b.7z", "c.txz", "d.tar"})
        EXPECT_TRUE(TarArchiveProvider::canBrowse(QString::fromLatin1(name))) << name;
    // A lone ".gz" is no tar archive, and "tar" without a dot before it is not a suffix.
    for (const char* name : {"notes.gz", "x.tzst", "a.zip", "tar"})
        EXPECT_FALSE(TarArchiveProvider::canBrowse(QString::fromLatin1(name))) << name;
    // The title uses the last path component, and its prefix depends on the suffix.
    EXPECT_EQ(TarArchiveProvider(QStringLiteral("/x/photos.7z")).displayName(),
              QStringLiteral("7z: photos.7z"));
    EXPECT_EQ(TarArchiveProvider(QStringLiteral("a.tgz")).displayName(), QStringLiteral("TAR: a.tgz"));
}

TEST(TarArchiveProvider, MakesUpTheFoldersThatLongerNamesImply)
{
    TempDir dir;
    // Nothing in this archive declares "a" or "a/b"; they exist only as parts of "a/b/c". "dir/"
    // is stored as a folder with mode 0750, so both ways of getting a folder are covered.
    test::writeArchive(dir("x.tar"), QStringLiteral("w"),
                       {{"a/b/c", "c"}, {"dir/", "", 040750}, {"dir/f", "f"}});
    TarArchiveProvider provider(dir("x.tar"));
    provider.connect();
    const QList<FileItem> root = test::drain(provider.ls(QStringLiteral("/"), false));
    EXPECT_EQ(pathsOf(root), (QSet<QString>{"/a", "/dir"}));
    for (const FileItem& item : root) {
        EXPECT_TRUE(item.isDirectory());
        // A stored folder keeps its own mode, while an implied one is given 0755.
        EXPECT_EQ(item.posixPermissions(), item.name() == QStringLiteral("dir") ? 0750 : 0755);
    }
    EXPECT_TRUE(provider.stat(QStringLiteral("/a")).isDirectory());
    EXPECT_TRUE(provider.exists(QStringLiteral("/a/b")));
    EXPECT_TRUE(provider.exists(QStringLiteral("/")));
    EXPECT_FALSE(provider.exists(QStringLiteral("/a/x")));
    // The root exists according to exists(), yet it has no item of its own, so stat() throws with
    // "/" as the path.
    EXPECT_EQ(test::errorOf([&] { provider.stat(QStringLiteral("/")); }).path(), QStringLiteral("/"));
    EXPECT_EQ(pathsOf(test::drain(provider.search(QStringLiteral("c"), QStringLiteral("/"), {}))),
              (QSet<QString>{"/a/b/c"}));
    // "b" is the name of the implied folder "/a/b", yet the search yields nothing for it. Nor does
    // the "b" in the path of "/a/b/c" count as a match for that file.
    EXPECT_TRUE(test::drain(provider.search(QStringLiteral("b"), QStringLiteral("/"), {})).isEmpty());
    // Listing a file gives an empty result and not an error.
    EXPECT_TRUE(test::drain(provider.ls(QStringLiteral("/a/b/c"), false)).isEmpty());
    const TessalError folder = test::errorOf([&] { provider.read(QStringLiteral("/dir")); });
    EXPECT_EQ(folder.kind(), TessalError::Kind::notAFile);
    EXPECT_EQ(folder.path(), QStringLiteral("/dir"));
    // The leading slash is optional and a trailing one is ignored.
    EXPECT_EQ(provider.read(QStringLiteral("dir/f/")), QByteArray("f"));
}

// Names bsdtar could read as patterns or options, names its plain list
// escapes, and names that point outside: each reads its own bytes (a link
// has none) or nothing at all.
TEST(TarArchiveProvider, EveryNameReadsExactlyItsOwnMember)
{
    // As in a glob, "a?" and "a*" would also match "ab", and "[1]" would match "1". The line feed,
    // tab, backslash and the byte 0xff test that a name survives the way from the listing to the
    // read.
    const QList<QByteArray> names{"a#b.txt",
                                  "b.txt",
                                  "a*",
                                  "ab",
                                  "a[1].txt",
                                  "a1.txt",
                                  "-x",
                                  "[1]",
                                  "1",
                                  "a?",
                                  "a\\b",
                                  "sp ace",
                                  "nl\nx",
                                  "tab\tx",
                                  "\xff"
                                  "z",
                                  "./dir/file",
                                  "/abs"};
    QList<ArchiveMember> members;
    // Content equal to the name makes any mix-up between members visible.
    for (const QByteArray& name : names)
        members.append({name, name});
    members.append(ArchiveMember{"ln", "/etc/hostname", 0120777});
    // bsdtar's description lists it as "etc/hostname", a name it does not have.
    members.append(ArchiveMember{"../../etc/hostname", "evil"});
    TempDir dir;
    test::writeArchive(dir("x.tar.gz"), QStringLiteral("w:gz"), members);
    TarArchiveProvider provider(dir("x.tar.gz"));
    provider.connect();
    // PathCodec turns the raw bytes into the path, because a name holding 0xff is not valid UTF-8
    // and would not survive a plain conversion.
    for (const QByteArray& name : names)
        EXPECT_EQ(provider.read(PathCodec::decode(name)), name) << name.toStdString();
    // A link is not followed out of the archive; the error names both the link and its target.
    EXPECT_EQ(test::errorOf([&] { provider.read(QStringLiteral("/ln")); }).reason(),
              QStringLiteral(
                  "\u201Cln\u201D is a link to \u201C/etc/hostname\u201D, which is no file of this archive"));
    // The shortened name that the description shows must not lead to the member.
    EXPECT_EQ(test::errorOf([&] { provider.read(QStringLiteral("/etc/hostname")); }).kind(),
              TessalError::Kind::notFound);
    // Read by its position, the member is its own bytes whatever its name says.
    EXPECT_EQ(provider.read(QStringLiteral("../../etc/hostname")), QByteArray("evil"));
    // Only the "#" right after the archive's name separates, so the remainder "a#b.txt" keeps its
    // own. Splitting at the last one would read "b.txt" instead.
    EXPECT_EQ(provider.read(QStringLiteral("x.tar.gz#a#b.txt")), QByteArray("a#b.txt"));
    // The member stored as "./dir/file" is found without its leading dot.
    EXPECT_TRUE(provider.exists(QStringLiteral("/dir/file")));

    // Extraction has to be as exact as reading: taken as a pattern, "a*" would also cover "ab".
    const QString copy = provider.extractToTemporary(QStringLiteral("a*"));
    EXPECT_TRUE(copy.startsWith(AppPaths::tempRoot() + QStringLiteral("/member_")));
    EXPECT_EQ(test::readBytes(copy), QByteArray("a*"));
}

TEST(TarArchiveProvider, RefusesEncryptedMissingAndBrokenArchives)
{
    TempDir dir;
    dir.file(QStringLiteral("src/secret.txt"), "hidden");
    ProcessRequest request;
    request.program = QStringLiteral("7z");
    // Since -mhe=on encrypts the list of members as well, connect() cannot even list the archive.
    // The bare -p makes 7z ask for the password, which comes from request.input.
    request.arguments = {"a", "-p", "-mhe=on", "-bd", dir("e.7z"), "secret.txt"};
    request.workingDirectory = dir("src");
    request.input = QByteArray("pw\n");
    ASSERT_EQ(ProcessRunner::run(request).exitCode, 0);
    EXPECT_EQ(test::errorOf([&] { TarArchiveProvider(dir("e.7z")).connect(); }).reason(),
              QStringLiteral("Archive is encrypted. Password required."));

    // A file that does not exist is reported as notFound with its path, unlike a file that exists
    // but cannot be read, which is connectionFailed below.
    const TessalError missing = test::errorOf([&] { TarArchiveProvider(dir("none.tar")).connect(); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::notFound);
    EXPECT_EQ(missing.path(), dir("none.tar"));

    // The two bytes that mark a gzip file are followed by plain text, so the content fails
    // although the name and start look right.
    const QString broken = dir.file(QStringLiteral("broken.tar.gz"), QByteArray("\x1f\x8b broken", 9));
    const TessalError unreadable = test::errorOf([&] { TarArchiveProvider(broken).connect(); });
    EXPECT_EQ(unreadable.kind(), TessalError::Kind::connectionFailed);
    EXPECT_FALSE(unreadable.reason().isEmpty());
}

// Members copied to the local disk through the provider's transfer ability.
class TarMemberDownloadTest : public ::testing::Test
{
protected:
    // The provider member is already constructed when this body runs, but it reads the archive
    // only in connect(), so the archive has to be written before that call.
    TarMemberDownloadTest()
    {
        test::writeArchive(m_dir(QStringLiteral("x.tar.gz")), QStringLiteral("w:gz"),
                           {{"a*", "star"},
                            {"ab", "plain"},
                            {"-x", "dash"},
                            {"dir/f", "deep"},
                            {"empty/", "", 040755},
                            {"big.bin", big()}});
        m_provider.connect();
        m_dir.mkdir(QStringLiteral("out"));
    }
    // Counting numbers, "0 1 2 " and so on, until at least three stream chunks are filled. The
    // text does not repeat from chunk to chunk, so a lost, doubled or swapped chunk changes the
    // result.
    static QByteArray big()
    {
        QByteArray content;
        for (int i = 0; content.size() < 3 * ByteStream::chunkBytes; ++i)
            content += QByteArray::number(i) + ' ';
        return content;
    }
    FileTransferAbility& transfers()
    {
        FileTransferAbility* ability = transferAbility(m_provider);
        EXPECT_NE(ability, nullptr);
        return *ability;
    }
    // Hidden files are included so that a leftover partial file with a dot name would be noticed.
    // QDir sorts by name, which the expected lists rely on.
    QStringList outNames() const
    {
        return QDir(m_dir(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    }

    TempDir m_dir;
    TarArchiveProvider m_provider{m_dir(QStringLiteral("x.tar.gz"))};
};

TEST_F(TarMemberDownloadTest, EachMemberArrivesWholeUnderItsName)
{
    struct Case
    {
        const char* member;
        const char* file;
        QByteArray content;
    };
    // The local names differ from the member names, which shows that the caller's target path
    // decides. "star" and "plain" tell "a*" and "ab" apart.
    const Case cases[] = {{"/a*", "star", "star"},
                          {"ab", "plain", "plain"},
                          {"/-x", "dash", "dash"},
                          {"/dir/f", "deep", "deep"},
                          {"/big.bin", "big", big()}};
    for (const Case& c : cases) {
        QList<double> progress;
        FileTransferRequest request;
        request.progress = [&](double fraction) { progress.append(fraction); };
        // The hint is the exact size of the member, which gives the reported fractions a known
        // total.
        request.sizeHint = c.content.size();
        transfers().downloadToLocal(QString::fromUtf8(c.member), m_dir("out/" + QString::fromUtf8(c.file)),
                                    request);
        EXPECT_EQ(test::readBytes(m_dir("out/" + QString::fromUtf8(c.file))), c.content) << c.member;
        // Stops the test here when nothing was reported, since last() must not be called on an
        // empty list.
        ASSERT_FALSE(progress.isEmpty());
        // The progress has to end at exactly 1.0, and below it may stand still but never go back.
        EXPECT_EQ(progress.last(), 1.0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
    // Exactly the five targets remain, so no temporary file is left beside them.
    EXPECT_EQ(outNames(), (QStringList{"big", "dash", "deep", "plain", "star"}));
}

TEST_F(TarMemberDownloadTest, AnExistingFileIsReplacedOnlyWhenAskedAndFailuresLeaveNothing)
{
    const QString target = m_dir.file(QStringLiteral("out/kept"), "old");
    FileTransferRequest keep;
    keep.overwrite = false;
    EXPECT_EQ(test::errorOf([&] { transfers().downloadToLocal(QStringLiteral("/ab"), target, keep); }).kind(),
              TessalError::Kind::alreadyExists);
    EXPECT_EQ(test::readBytes(target), QByteArray("old"));
    // Resuming onto an existing file is refused in the same way as overwrite being off, even
    // though overwrite keeps its default here.
    FileTransferRequest resume;
    resume.resume = true;
    EXPECT_EQ(
        test::errorOf([&] { transfers().downloadToLocal(QStringLiteral("/ab"), target, resume); }).kind(),
        TessalError::Kind::alreadyExists);
    // A request left at its defaults replaces the file, so a caller who wants to keep it has to
    // set overwrite to false.
    transfers().downloadToLocal(QStringLiteral("/ab"), target, FileTransferRequest());
    EXPECT_EQ(test::readBytes(target), QByteArray("plain"));

    struct Case
    {
        const char* member;
        TessalError::Kind kind;
    };
    // "/empty" is a stored folder and so not a file. "/a" is only the beginning of "a*" and "ab"
    // and must not match either.
    for (const Case& c :
         {Case{"/missing", TessalError::Kind::notFound}, Case{"/empty", TessalError::Kind::notAFile},
          Case{"/a", TessalError::Kind::notFound}}) {
        const TessalError error = test::errorOf(
            [&] { transfers().downloadToLocal(QString::fromUtf8(c.member), m_dir("out/new"), {}); });
        EXPECT_EQ(error.kind(), c.kind) << c.member;
    }
    // None of the failed downloads created "out/new" or left anything else behind.
    EXPECT_EQ(outNames(), QStringList{"kept"});
    // The ability also has an upload call, but the archive is read-only through this provider.
    EXPECT_EQ(test::errorOf([&] { transfers().uploadFromLocal(target, QStringLiteral("/up"), {}); }).kind(),
              TessalError::Kind::permissionDenied);
}

}  // namespace
