#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProviderResults.h"

#include <gtest/gtest.h>

#include <QSet>

namespace zipProviderTest {

namespace {

using test::ArchiveMember;
using test::TempDir;

// Sets make the comparisons independent of listing order, but they also hide repeats: two items of
// the same name count as one.
QSet<QString> namesOf(const QList<FileItem>& items)
{
    QSet<QString> names;
    for (const FileItem& item : items)
        names.insert(item.name());
    return names;
}

// Full paths keep members of different folders apart where their last components are equal.
QSet<QString> pathsOf(const QList<FileItem>& items)
{
    QSet<QString> paths;
    for (const FileItem& item : items)
        paths.insert(item.path());
    return paths;
}

// Names that a tool could read as a pattern, an option or another member's
// name, each beside the member it could be mistaken for; every member's
// content is its own name.
const QList<QByteArray> kHostileNames{"a#b.txt",
                                      "b.txt",
                                      "a*",
                                      "ab",
                                      "a[1].txt",
                                      "a1.txt",
                                      "-x",
                                      "[1]",
                                      "1",
                                      "sp ace.txt",
                                      "\xff"
                                      "z",
                                      "docs/a.txt",
                                      "readme"};

// A misread name shows up in the bytes: if "a[1].txt" were taken as a pattern it would match
// "a1.txt", and the read would return "a1.txt" instead of "a[1].txt".
QList<ArchiveMember> hostileMembers()
{
    QList<ArchiveMember> members;
    for (const QByteArray& name : kHostileNames)
        members.append({name, name});
    return members;
}

// Archive names are raw bytes, and "\xff" is not valid UTF-8, so expected names go through
// PathCodec to become the same string the provider reports.
QString decoded(const QByteArray& name)
{
    return PathCodec::decode(name);
}

class ZIPProviderTest : public ::testing::Test
{
protected:
    // The provider is constructed before its archive exists, so the file has to be written before
    // connect() is called.
    void SetUp() override
    {
        QList<ArchiveMember> members = hostileMembers();
        // The octal modes include the file type: 0120777 is a symbolic link, whose content is its
        // target, and 040755 is a directory. "folder/" is stored as a member, while "docs" and
        // "docs/b" exist only through the names below them; the tests rely on that difference.
        members += {{"docs/b/c.txt", "c"}, {".git/config", "g"},           {".profile", "p"},
                    {"/etc/x", "rooted"},  {"../../etc/hostname", "evil"}, {"ln", "/etc/hostname", 0120777},
                    {"nl\nx", "nl"},       {"folder/", "", 040755}};
        test::writeArchive(m_archive, QStringLiteral("zip"), members);
        m_provider.connect();
    }

    // Declaration order matters here: the archive path is made from the folder, and the provider
    // from the path.
    TempDir m_dir;
    const QString m_archive = m_dir(QStringLiteral("x.zip"));
    ZIPProvider m_provider{m_archive};
};

TEST_F(ZIPProviderTest, ListsMembersThenTheFoldersTheirNamesImply)
{
    EXPECT_TRUE(m_provider.isConnected());
    EXPECT_EQ(m_provider.displayName(), QStringLiteral("ZIP: x.zip"));
    // With false as second argument the dot names stay out, so .git and .profile are not expected.
    // "docs" is expected although no member has that name, and neither "etc" nor ".." appears for
    // the rooted and climbing members.
    const QList<FileItem> root = test::drain(m_provider.ls(QStringLiteral("/"), false));
    EXPECT_EQ(
        namesOf(root),
        (QSet<QString>{"a#b.txt", "b.txt", "a*", "ab", "a[1].txt", "a1.txt", "-x", "[1]", "1", "sp ace.txt",
                       decoded("\xff"
                               "z"),
                       "readme", "docs", "ln", "folder", "nl\nx"}));
    // The same folder must be found with or without its leading and trailing slash.
    for (const QString& folder :
         {QStringLiteral("/docs"), QStringLiteral("docs"), QStringLiteral("/docs/")}) {
        const QList<FileItem> items = test::drain(m_provider.ls(folder, false));
        EXPECT_EQ(pathsOf(items), (QSet<QString>{"/docs/a.txt", "/docs/b"})) << folder.toStdString();
        for (const FileItem& item : items) {
            // Only "docs/b/c.txt" implies this folder, so no stored size or mode exists for it and
            // the provider reports 0 and 0755.
            if (item.name() == QStringLiteral("b")) {
                EXPECT_TRUE(item.isDirectory());
                EXPECT_EQ(item.size(), 0);
                EXPECT_EQ(item.posixPermissions(), 0755);
            }
        }
    }
    // .git is itself an implied folder, known only from ".git/config".
    const QList<FileItem> hidden = test::drain(m_provider.ls(QStringLiteral("/"), true));
    EXPECT_TRUE(namesOf(hidden).contains(QStringLiteral(".git")));
    for (const FileItem& item : hidden) {
        if (item.name().startsWith(QLatin1Char('.')))
            EXPECT_TRUE(item.isHidden()) << item.name().toStdString();
    }
}

TEST_F(ZIPProviderTest, LooksUpOnlyTheMembersThemselves)
{
    // ls shows "docs", but stat and exists answer for stored members alone, so an implied folder
    // counts as not found.
    EXPECT_EQ(test::errorOf([&] { m_provider.stat(QStringLiteral("/docs")); }).kind(),
              TessalError::Kind::notFound);
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/docs")));
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/")));
    // The member is stored as "folder/" and is found without the trailing slash.
    EXPECT_TRUE(m_provider.stat(QStringLiteral("/folder")).isDirectory());
    // The hidden mark belongs to listings: ls sets it on dot names, stat does not.
    EXPECT_FALSE(m_provider.stat(QStringLiteral(".profile")).isHidden());
    EXPECT_EQ(test::errorOf([&] { m_provider.read(QStringLiteral("/folder")); }).kind(),
              TessalError::Kind::notAFile);
}

TEST_F(ZIPProviderTest, EveryNameReadsExactlyItsOwnMember)
{
    for (const QByteArray& name : kHostileNames)
        EXPECT_EQ(m_provider.read(QLatin1Char('/') + decoded(name)), name) << name.toStdString();
    // A link leads only to members: never to the file its target names here.
    EXPECT_EQ(test::errorOf([&] { m_provider.read(QStringLiteral("/ln")); }).reason(),
              QStringLiteral(
                  "\u201Cln\u201D is a link to \u201C/etc/hostname\u201D, which is no file of this archive"));
    // After the first slash the rest is compared literally with the stored name. Resolving the
    // ".." parts would turn the path into "/etc/hostname", which no member is called.
    EXPECT_EQ(m_provider.read(QStringLiteral("/../../etc/hostname")), QByteArray("evil"));
    EXPECT_EQ(m_provider.read(QStringLiteral("/nl\nx")), QByteArray("nl"));
}

TEST_F(ZIPProviderTest, AHashIsPartOfTheNameUnlessTheArchiveNameLeadsIt)
{
    // Text before a "#" is dropped only when it is this archive's file name or full path, so
    // "x.zip#docs/a.txt" works and "y.zip#docs/a.txt" does not. One leading slash is dropped as
    // well: "//etc/x" reaches the member "/etc/x", while "//docs/a.txt" would need a member
    // "/docs/a.txt".
    const struct
    {
        QString path;
        // No content means that the lookup has to fail as not found.
        std::optional<QByteArray> content;
    } cases[] = {
        {"/docs/a.txt", "docs/a.txt"},
        {"docs/a.txt", "docs/a.txt"},
        {"x.zip#docs/a.txt", "docs/a.txt"},
        {m_archive + "#docs/a.txt", "docs/a.txt"},
        {"/a#b.txt", "a#b.txt"},
        {"a#b.txt", "a#b.txt"},
        {"//etc/x", "rooted"},
        {"//docs/a.txt", std::nullopt},
        {"y.zip#docs/a.txt", std::nullopt},
    };
    for (const auto& row : cases) {
        if (row.content) {
            EXPECT_EQ(m_provider.read(row.path), *row.content) << row.path.toStdString();
            EXPECT_TRUE(m_provider.exists(row.path)) << row.path.toStdString();
        } else {
            const TessalError error = test::errorOf([&] { m_provider.stat(row.path); });
            EXPECT_EQ(error.kind(), TessalError::Kind::notFound) << row.path.toStdString();
            // The error carries the path as the caller wrote it, before any prefix or slash is
            // taken off.
            EXPECT_EQ(error.path(), row.path);
        }
    }
}

TEST_F(ZIPProviderTest, SearchMatchesNamesBelowAPlainPrefix)
{
    // Matching ignores case under the default options.
    EXPECT_EQ(pathsOf(test::drain(m_provider.search(QStringLiteral("READ"), QStringLiteral("/"), {}))),
              (QSet<QString>{"/readme"}));
    // The folder argument is a plain text prefix, not a whole component, so "/doc" takes in
    // everything below "/docs".
    EXPECT_EQ(pathsOf(test::drain(m_provider.search(QStringLiteral(".txt"), QStringLiteral("/doc"), {}))),
              (QSet<QString>{"/docs/a.txt", "/docs/b/c.txt"}));
    // A member stored with a leading "/" is found from the root only.
    EXPECT_TRUE(pathsOf(test::drain(m_provider.search(QStringLiteral("x"), QStringLiteral("/"), {})))
                    .contains(QStringLiteral("//etc/x")));
    // The member's path is "//etc/x", which does not start with "/etc".
    EXPECT_TRUE(test::drain(m_provider.search(QStringLiteral("x"), QStringLiteral("/etc"), {})).isEmpty());
    // Only stored members are searched, by last component: "docs/b" is merely implied, and "c.txt"
    // contains no "b".
    EXPECT_TRUE(test::drain(m_provider.search(QStringLiteral("b"), QStringLiteral("/docs"), {})).isEmpty());
}

TEST_F(ZIPProviderTest, ExtractsOneMemberOnlyInsideItsOwnFolder)
{
    const QString file = m_provider.extractToTemporary(QStringLiteral("a[1].txt"));
    EXPECT_TRUE(file.startsWith(AppPaths::tempRoot() + QLatin1Char('/')));
    EXPECT_EQ(test::readBytes(file), QByteArray("a[1].txt"));
    // Named after its last component alone, inside a folder of its own.
    const QString outside = m_provider.extractToTemporary(QStringLiteral("../../etc/hostname"));
    // What follows the temp root and its slash must be one folder name, a slash and "hostname".
    // For a folder name of 10 characters both sides are 10 + 1 + 8 = 19; a leftover ".." or "etc"
    // would make the right side longer.
    EXPECT_EQ(QFileInfo(outside).dir().dirName().size() + 1 + QStringLiteral("hostname").size(),
              outside.size() - AppPaths::tempRoot().size() - 1);
    EXPECT_EQ(test::readBytes(outside), QByteArray("evil"));
    // The link is a stored member, so its refusal must not claim that it is missing.
    EXPECT_NE(test::errorOf([&] { m_provider.extractToTemporary(QStringLiteral("ln")); }).kind(),
              TessalError::Kind::notFound);
}

// Traditional and AES encryption, each read in-process: the stand-ins of
// 7z and unzip in the tools' folders must never run.
class EncryptedZIPTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_dir.file(QStringLiteral("src/secret.txt"), "hidden words");
        m_dir.file(QStringLiteral("src/open.txt"), "plain");
        const bool aes = GetParam();
        // The switch "-pright" is -p joined to the password "right". Both tools run inside src, so
        // "../e.zip" lands beside it and the member is named without a folder.
        const QStringList arguments = aes
            ? QStringList{"a", "-tzip", "-mem=AES256", "-pright", "-bd", "../e.zip", "secret.txt"}
            : QStringList{"-q", "-P", "right", "../e.zip", "secret.txt"};
        // A failed assertion here ends SetUp and keeps the test body from running on a missing
        // archive.
        ASSERT_EQ(test::runTool(aes ? QStringLiteral("7z") : QStringLiteral("zip"), arguments, m_dir("src")),
                  0);
        // Adding this file without a password leaves one archive with an encrypted and a plain
        // member.
        ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "../e.zip", "open.txt"}, m_dir("src")), 0);
        m_tools.searchFolders = {m_sevenZip.folder()};
        m_tools.unzip = m_unzip.program();
        m_tools.zipinfo = m_unzip.program();
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_sevenZip.arguments().isEmpty());
        EXPECT_TRUE(m_unzip.arguments().isEmpty());
    }

    TempDir m_dir;
    test::RecordingTool m_sevenZip{QStringLiteral("7z")};
    test::RecordingTool m_unzip{QStringLiteral("unzip")};
    ArchiveTools m_tools;
};

TEST_P(EncryptedZIPTest, AsksForAPasswordAndReadsWithTheRightOne)
{
    ZIPProvider locked(m_dir("e.zip"), std::nullopt, m_tools);
    const TessalError refusal = test::errorOf([&] { locked.connect(); });
    EXPECT_EQ(refusal.reason(), QStringLiteral("Archive is encrypted. Password required."));
    EXPECT_TRUE(locked.isEncrypted());
    // The refused connect still leaves the names listable, since this encryption covers member
    // contents and not the directory.
    EXPECT_FALSE(test::drain(locked.ls(QStringLiteral("/"), false)).isEmpty());
    EXPECT_EQ(test::errorOf([&] { locked.read(QStringLiteral("/secret.txt")); }).reason(),
              QStringLiteral("File is encrypted. Password required."));

    ZIPProvider right(m_dir("e.zip"), QStringLiteral("right"), m_tools);
    right.connect();
    EXPECT_EQ(right.read(QStringLiteral("/secret.txt")), QByteArray("hidden words"));
    EXPECT_EQ(right.read(QStringLiteral("/open.txt")), QByteArray("plain"));
    // Reading the secret again after the plain member shows that the password outlasts a read that
    // needed none.
    EXPECT_EQ(right.read(QStringLiteral("/secret.txt")), QByteArray("hidden words"));

    // A wrong password passes connect() and is noticed only when an encrypted member is read.
    ZIPProvider wrong(m_dir("e.zip"), QStringLiteral("wrong"), m_tools);
    wrong.connect();
    EXPECT_EQ(test::errorOf([&] { wrong.read(QStringLiteral("/secret.txt")); }).reason(),
              QStringLiteral("Incorrect password"));
}

// The lambda supplies the last part of each test's name, so false runs as ZipCrypto and true as
// AES.
INSTANTIATE_TEST_SUITE_P(Kinds, EncryptedZIPTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AES" : "ZipCrypto"; });

TEST(ZIPProvider, AMissingOrBrokenArchiveRefusesToConnect)
{
    TempDir dir;
    const QString missing = dir("missing.zip");
    const TessalError notThere = test::errorOf([&] { ZIPProvider(missing).connect(); });
    EXPECT_EQ(notThere.kind(), TessalError::Kind::notFound);
    EXPECT_EQ(notThere.path(), missing);
    // The file exists but 300 times "x" contains no ZIP signature, so this is a failed connection
    // and not a missing file.
    const QString broken = dir.file(QStringLiteral("broken.zip"), QByteArray(300, 'x'));
    const TessalError unreadable = test::errorOf([&] { ZIPProvider(broken).connect(); });
    EXPECT_EQ(unreadable.kind(), TessalError::Kind::connectionFailed);
    EXPECT_TRUE(unreadable.reason().startsWith(QStringLiteral("Failed to read ZIP: ")));
}

TEST(ArchiveProviders, RefuseEveryChangeAtOnce)
{
    // The paths lead nowhere and nothing is connected, so a refusal has to come before the archive
    // is needed.
    ZIPProvider zip(QStringLiteral("/no/a.zip"));
    RARProvider rar(QStringLiteral("/no/a.rar"));
    TarArchiveProvider tar(QStringLiteral("/no/a.tar"));
    for (ArchiveProvider* provider :
         {static_cast<ArchiveProvider*>(&zip), static_cast<ArchiveProvider*>(&rar),
          static_cast<ArchiveProvider*>(&tar)}) {
        const std::function<void()> changes[] = {
            [&] { provider->mkdir(QStringLiteral("/p"), true); },
            [&] { provider->write(QStringLiteral("/p"), "x", true); },
            [&] { provider->rm(QStringLiteral("/p"), true); },
            [&] { provider->cp(QStringLiteral("/p"), QStringLiteral("/q"), true, {}); },
            [&] { provider->mv(QStringLiteral("/p"), QStringLiteral("/q"), true, {}); },
        };
        for (const auto& change : changes) {
            const TessalError error = test::errorOf(change);
            EXPECT_EQ(error.kind(), TessalError::Kind::permissionDenied)
                << provider->providerID().toStdString();
            // For cp and mv this pins the source as the reported path, not the target "/q".
            EXPECT_EQ(error.path(), QStringLiteral("/p"));
        }
        // Watching is no error: it gives a stream whose first next() is already empty.
        EXPECT_FALSE(provider->watch(QStringLiteral("/")).next());
    }
}

}  // namespace

}  // namespace zipProviderTest
