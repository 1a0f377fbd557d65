/*
 * Runs RARProvider against real archives: a RAR written by the test helpers, and a 7z file with an
 * encrypted member list made by the 7z program. The fixtures build an archive in a temporary
 * folder, and the tests then list, stat, read and extract through the provider, expecting a
 * TessalError for each refusal. connect() has to succeed before members are read. Where the
 * outcome depends on which command line tools are found, an ArchiveTools with its own search
 * folders replaces the default lookup.
 */
#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProviderResults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include <unistd.h>

namespace {

using test::ArchiveMember;
using test::TempDir;

// Hidden names are included, so a dot file left behind in the shared temporary root would also
// show up when two snapshots are compared.
QStringList tempEntries()
{
    return QDir(AppPaths::tempRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A folder holding links to the chosen tools of this system, as the
// provider's only search folder.
QString toolFolder(const TempDir& dir, const QStringList& tools)
{
    const QString folder = dir(QStringLiteral("tools"));
    QDir().mkpath(folder);
    // The links point into /usr/bin, so the tests using this folder expect the real tools to be
    // installed there.
    for (const QString& tool : tools)
        ::symlink(PathCodec::encode(QStringLiteral("/usr/bin/") + tool).constData(),
                  PathCodec::encode(folder + QLatin1Char('/') + tool).constData());
    return folder;
}

class RARProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<ArchiveMember> members;
        // The content of each member is its own name, so a read that picks the wrong member shows
        // up as the wrong bytes.
        for (const QByteArray& name : kNames)
            members.append({name, name});
        // The modes carry the file type bits: 040755 is a folder and 0120777 a symbolic link,
        // whose content is its target.
        members += {{"docs", "", 040755}, {"../../etc/hostname", "evil"}, {"ln", "/etc/hostname", 0120777}};
        test::writeArchive(m_archive, QStringLiteral("rar4"), members);
        m_provider.connect();
    }

    // Several names come in pairs where one, taken as a pattern, would match the other: "a*"
    // matches "ab", "a[1].txt" matches "a1.txt", and "[1]" matches "1". "-x" looks like an option,
    // and "a#b.txt" holds the character that separates an archive name from a member.
    const QList<QByteArray> kNames{"docs/a.txt", "readme", "a#b.txt", "b.txt", "a*",     "ab",     "a[1].txt",
                                   "a1.txt",     "-x",     "[1]",     "1",     "sp ace", ".hidden"};
    TempDir m_dir;
    // Must stay below m_dir and above m_provider, because members are initialised in declaration
    // order and each one uses the one before. The provider is constructed before SetUp() writes
    // the archive.
    const QString m_archive = m_dir(QStringLiteral("x.rar"));
    RARProvider m_provider{m_archive};
};

TEST_F(RARProviderTest, ListsTheTableAsTheZIPProviderDoes)
{
    EXPECT_EQ(m_provider.displayName(), QStringLiteral("RAR: x.rar"));
    QSet<QString> names;
    for (const FileItem& item : test::drain(m_provider.ls(QStringLiteral("/"), false)))
        names.insert(item.name());
    // ".hidden" is left out because ls() gets false, and the name that climbs out of the archive
    // is not listed at all. "docs/a.txt" appears only through its folder.
    EXPECT_EQ(names,
              (QSet<QString>{"docs", "readme", "a#b.txt", "b.txt", "a*", "ab", "a[1].txt", "a1.txt", "-x",
                             "[1]", "1", "sp ace", "ln"}));
    EXPECT_TRUE(m_provider.stat(QStringLiteral("/docs")).isDirectory());
    EXPECT_EQ(test::errorOf([&] { m_provider.read(QStringLiteral("/docs")); }).kind(),
              TessalError::Kind::notAFile);
    // A path may start with the archive's file name and "#"; what follows is the member.
    EXPECT_EQ(m_provider.read(QStringLiteral("x.rar#docs/a.txt")), QByteArray("docs/a.txt"));
    // A doubled slash is not collapsed into one, and the error gives the path back exactly as the
    // caller wrote it.
    const TessalError doubled = test::errorOf([&] { m_provider.read(QStringLiteral("//docs/a.txt")); });
    EXPECT_EQ(doubled.kind(), TessalError::Kind::notFound);
    EXPECT_EQ(doubled.path(), QStringLiteral("//docs/a.txt"));
}

TEST_F(RARProviderTest, EveryNameReadsItsOwnMemberAndNothingOutsideItsFolder)
{
    const QStringList before = tempEntries();
    for (const QByteArray& name : kNames)
        EXPECT_EQ(m_provider.read(QLatin1Char('/') + QString::fromUtf8(name)), name) << name.toStdString();
    for (const QString& outside : {QStringLiteral("/../../etc/hostname"), QStringLiteral("/ln")})
        EXPECT_EQ(test::errorOf([&] { m_provider.read(outside); }).kind(), TessalError::Kind::notFound)
            << outside.toStdString();
    // Compared before extractToTemporary() runs, since that call leaves its copy in the same
    // folder on purpose.
    EXPECT_EQ(tempEntries(), before);

    const QString copy = m_provider.extractToTemporary(QStringLiteral("docs/a.txt"));
    EXPECT_TRUE(copy.startsWith(AppPaths::tempRoot() + QStringLiteral("/rar_")));
    EXPECT_EQ(test::readBytes(copy), QByteArray("docs/a.txt"));
    EXPECT_EQ(test::errorOf([&] { m_provider.extractToTemporary(QStringLiteral("ln")); }).kind(),
              TessalError::Kind::notFound);
}

TEST(RARProvider, NamesTheMissingToolExactly)
{
    TempDir dir;
    test::writeArchive(dir("x.rar"), QStringLiteral("rar4"), {{"a", "a"}});
    // With no tool at all the complaint is about unar, so unar is reported ahead of lsar; the
    // second row reaches the lsar message because unar is present.
    const struct
    {
        QStringList tools;
        QString reason;
    } cases[] = {
        {{}, QStringLiteral("unar not installed. Install it with: sudo apt install unar")},
        {{QStringLiteral("unar")}, QStringLiteral("lsar not found")},
    };
    for (const auto& row : cases) {
        TempDir tools;
        ArchiveTools found;
        found.searchFolders = {toolFolder(tools, row.tools)};
        EXPECT_FALSE(RARProvider(dir("x.rar"), std::nullopt, found).isConnected());
        EXPECT_EQ(test::errorOf([&] { RARProvider(dir("x.rar"), std::nullopt, found).connect(); }).reason(),
                  row.reason);
    }
    // This file begins like a RAR but holds no archive, so connect() gets past the search for
    // tools and fails on reading.
    const QString broken = dir.file(QStringLiteral("broken.rar"), "Rar!\x1a\x07 not really");
    const TessalError unreadable = test::errorOf([&] { RARProvider(broken).connect(); });
    EXPECT_TRUE(unreadable.reason().startsWith(QStringLiteral("Failed to read RAR: ")))
        << unreadable.reason().toStdString();
}

// A 7z archive whose member list is encrypted too: 7z lists and reads it,
// the password on its standard input.
class EncryptedSevenZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.file(QStringLiteral("src/secret.txt"), "hidden words");
        ProcessRequest request;
        request.program = QStringLiteral("7z");
        // A bare -p makes 7z ask for the password, which request.input answers; -mhe=on encrypts
        // the member names too.
        request.arguments = {"a", "-p", "-mhe=on", "-bd", m_archive, "secret.txt"};
        request.workingDirectory = m_dir("src");
        request.input = QByteArray("right\n");
        ASSERT_EQ(ProcessRunner::run(request).exitCode, 0);
    }

    TempDir m_dir;
    const QString m_archive = m_dir(QStringLiteral("e.7z"));
};

TEST_F(EncryptedSevenZipTest, RefusesWithoutTheRightPasswordAndReadsWithIt)
{
    RARProvider locked(m_archive);
    EXPECT_EQ(test::errorOf([&] { locked.connect(); }).reason(),
              QStringLiteral("Archive is encrypted. Password required."));
    EXPECT_TRUE(locked.isEncrypted());

    // A wrong password gives the same reason as none.
    RARProvider wrong(m_archive, QStringLiteral("wrong"));
    EXPECT_EQ(test::errorOf([&] { wrong.connect(); }).reason(),
              QStringLiteral("Archive is encrypted. Password required."));

    RARProvider right(m_archive, QStringLiteral("right"));
    right.connect();
    EXPECT_EQ(right.read(QStringLiteral("/secret.txt")), QByteArray("hidden words"));
}

TEST_F(EncryptedSevenZipTest, ThePasswordNeverEntersSevenZipsArguments)
{
    TempDir tools;
    const test::RecordingTool sevenZip(QStringLiteral("7z"));
    ArchiveTools found;
    // The recording 7z comes first in the search order, while unar and lsar are the real ones,
    // since connect() refuses when those are absent.
    found.searchFolders
        = {sevenZip.folder(), toolFolder(tools, {QStringLiteral("unar"), QStringLiteral("lsar")})};
    RARProvider provider(m_archive, QStringLiteral("right"), found);
    EXPECT_EQ(test::errorOf([&] { provider.connect(); }).reason(),
              QStringLiteral("Failed to read RAR: recorded\n"));
    // Joining the arguments finds the password even inside a longer one, such as a -p option with
    // the password attached.
    EXPECT_FALSE(sevenZip.arguments().join(QLatin1Char(' ')).contains(QStringLiteral("right")));
    EXPECT_EQ(sevenZip.input(), QByteArray("right\n"));
}

}  // namespace
