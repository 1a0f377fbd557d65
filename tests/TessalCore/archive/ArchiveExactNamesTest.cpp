// Archives made at test time by the tools people make them with, holding
// names that a text listing mangles, folds or merges: every member is
// listed, sized and read through its provider exactly as its maker wrote it.
// Links and repeated names come out as the files they stand for.

#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProviderResults.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

using test::ArchiveMember;
using test::TempDir;

struct Member
{
    QByteArray name;
    QByteArray content;
};

// With withInvalidUtf8 false the result has 15 of the 16 names, without "bad\xff.txt". No name
// occurs twice, so the test can compare the names as a set.
QList<Member> hostileMembers(bool withInvalidUtf8)
{
    // The first two names look alike on screen but differ in bytes: one holds a composed é, the
    // other an e followed by a combining accent. A reader that normalizes Unicode would merge
    // them. "lit^J.txt" holds a real caret and J, next to "line\nbreak.txt" whose line break some
    // listings print in that very form. "-r", "*" and "a[1].txt" can pass for an option or a
    // pattern on a command line. The long name has 196 + 4 = 200 bytes, more than the 100 bytes of
    // a plain tar name field.
    const QList<QByteArray> names{"caf\xc3\xa9.txt",
                                  "cafe\xcc\x81.txt",
                                  "line\nbreak.txt",
                                  "cr\rx.txt",
                                  "tab\tx.txt",
                                  "Q1^Budget.txt",
                                  "lit^J.txt",
                                  "two  blanks.txt",
                                  " lead.txt",
                                  "-r",
                                  "*",
                                  "a[1].txt",
                                  "back\\slash.txt",
                                  "a#b",
                                  QByteArray(196, 'n') + ".txt",
                                  "bad\xff.txt"};
    QList<Member> members;
    for (const QByteArray& name : names) {
        // The content carries the name in hex, so it differs from member to member and reading the
        // wrong one shows. For "a#b" it is "bytes of 612362\n", 16 bytes.
        if (withInvalidUtf8 || name != "bad\xff.txt")
            members.append({name, "bytes of " + name.toHex() + '\n'});
    }
    return members;
}

// The third field of ArchiveMember keeps its default here; the link makers below set it to turn a
// member into a link.
QList<ArchiveMember> written(const QList<Member>& members)
{
    QList<ArchiveMember> archived;
    for (const Member& member : members)
        archived.append({member.name, member.content});
    return archived;
}

// The members as files of a folder, for the makers that read them from disk.
QString folderOf(TempDir& dir, const QList<Member>& members)
{
    // Names pass through PathCodec::decode because TempDir takes a QString, and "bad\xff.txt" has
    // no plain UTF-8 decoding.
    for (const Member& member : members)
        dir.file(QStringLiteral("src/") + PathCodec::decode(member.name), member.content);
    return dir("src");
}

// One parameter of ArchiveExactNames: how to make an archive, and what to call it. The order of
// the fields matters, as kMakers fills them by position.
struct Maker
{
    // Becomes the last part of the test's name, so it may hold letters and digits but no blanks or
    // dashes, and must differ from the other labels of the suite.
    const char* label;
    // The ending does real work: providerFor picks the provider by it, and bsdtar picks the
    // compression by it.
    const char* archive;
    // 7z keeps names as UTF-16: a byte that is no UTF-8 has no place there.
    bool storesInvalidUtf8;
    // Returns void because ASSERT_EQ, used in the makers that run a tool, expands to a plain
    // return. A failed assertion ends the maker, not the test that called it.
    std::function<void(TempDir&, const QString&, const QList<Member>&)> make;
};

// The Python makers write the raw name bytes straight into the archive. The others pack a real
// folder, so they also show what a tool does to names it reads from disk.
const Maker kMakers[] = {
    {"PythonZipfile", "a.zip", true,
     [](TempDir&, const QString& archive, const QList<Member>& members) {
         test::writeArchive(archive, QStringLiteral("zip"), written(members));
     }},
    {"PythonTarfilePAX", "a.tar", true,
     [](TempDir&, const QString& archive, const QList<Member>& members) {
         test::writeArchive(archive, QStringLiteral("w"), written(members));
     }},
    {"PythonTarfileGNU", "a.tar.gz", true,
     [](TempDir&, const QString& archive, const QList<Member>& members) {
         test::writeArchive(archive, QStringLiteral("gnu:w:gz"), written(members));
     }},
    {"InfoZip", "a.zip", true,
     [](TempDir& dir, const QString& archive, const QList<Member>& members) {
         // The tool runs inside the folder and packs ".", which keeps names such as "-r" and "*"
         // off its command line. The archive lies beside src, not in it, so it can't pack itself.
         ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-r", archive, "."}, folderOf(dir, members)),
                   0);
     }},
    {"Bsdtar", "a.tar.xz", true,
     [](TempDir& dir, const QString& archive, const QList<Member>& members) {
         // The option -a chooses the compression from the ending, here xz. Packing "." stores
         // names such as "./a#b" and the folder itself, while the test expects plain "a#b" and no
         // entry for the folder.
         ASSERT_EQ(test::runTool(QStringLiteral("bsdtar"), {"-acf", archive, "."}, folderOf(dir, members)),
                   0);
     }},
    {"SevenZip", "a.7z", false,
     [](TempDir& dir, const QString& archive, const QList<Member>& members) {
         ASSERT_EQ(
             test::runTool(QStringLiteral("7z"), {"a", "-bd", "-r", archive, "."}, folderOf(dir, members)),
             0);
     }},
};

// Whatever does not end in ".zip" goes to TarArchiveProvider, so "a.7z" is read through it as well
// as "a.tar.xz".
std::unique_ptr<ArchiveProvider> providerFor(const QString& archive)
{
    if (archive.endsWith(QStringLiteral(".zip")))
        return std::make_unique<ZIPProvider>(archive);
    return std::make_unique<TarArchiveProvider>(archive);
}

class ArchiveExactNames : public ::testing::TestWithParam<Maker>
{
};

// The archive has to be complete before the provider connects to it. Names are compared as sets,
// because a tool that walks a folder chooses its own order.
TEST_P(ArchiveExactNames, EveryMemberIsListedSizedAndReadAsItsMakerWroteIt)
{
    TempDir dir;
    const QList<Member> members = hostileMembers(GetParam().storesInvalidUtf8);
    const QString archive = dir(QString::fromLatin1(GetParam().archive));
    GetParam().make(dir, archive, members);
    const std::unique_ptr<ArchiveProvider> provider = providerFor(archive);
    provider->connect();

    QSet<QString> expected;
    for (const Member& member : members)
        expected.insert(PathCodec::decode(member.name));
    QSet<QString> listed;
    for (const FileItem& item : test::drain(provider->ls(QStringLiteral("/"), true)))
        listed.insert(item.name());
    // Equality catches extra names as well as missing ones: an entry for "." fails it, and so do
    // two accented names merged into one.
    EXPECT_EQ(listed, expected);
    for (const Member& member : members) {
        // Provider paths start at the archive's root, so "a#b" is asked for as "/a#b". The name is
        // decoded as for the expected set, so one spelling serves ls, stat and read.
        const QString path = QLatin1Char('/') + PathCodec::decode(member.name);
        EXPECT_EQ(provider->stat(path).size(), member.content.size()) << member.name.toStdString();
        EXPECT_EQ(provider->read(path), member.content) << member.name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Makers, ArchiveExactNames, ::testing::ValuesIn(kMakers),
                         [](const auto& info) { return std::string(info.param.label); });

// What reading each link or repeated name gives: the content, or the
// reason it cannot be read.
struct Outcome
{
    QString path;
    // No value means that reading must fail; an empty value would instead mean a readable file of
    // zero bytes.
    std::optional<QByteArray> content;
    // Compared only when content has no value, so rows with content leave it out.
    QString reason = {};
};

// The target is quoted as the link stores it, not resolved: "/etc/hostname" keeps its leading
// slash, and "dir" is not turned into "/dir".
QString noFile(const char* link, const char* target)
{
    return QStringLiteral("\u201C%1\u201D is a link to \u201C%2\u201D, which is no file of this archive")
        .arg(QString::fromUtf8(link), QString::fromUtf8(target));
}

// One table serves all the link makers, so each of them has to produce the same tree. A relative
// target counts from the link's own folder: "../a.txt" in dir/ leads to "/a.txt". "/ln-chain"
// takes two steps to get there. "/ln-dir" names something that is in the archive, yet is no file,
// and "/ln-self" must end in a refusal instead of being followed for ever.
const QList<Outcome> kLinkOutcomes{
    {"/hl.txt", "target bytes"},
    {"/ln-file", "target bytes"},
    {"/dir/ln-up", "target bytes"},
    {"/ln-chain", "target bytes"},
    {"/ln-dir", std::nullopt, noFile("ln-dir", "dir")},
    {"/ln-abs", std::nullopt, noFile("ln-abs", "/etc/hostname")},
    {"/ln-none", std::nullopt, noFile("ln-none", "missing")},
    {"/ln-self", std::nullopt, noFile("ln-self", "ln-self")},
};

// Carries no members, unlike Maker, because the tree is fixed by kLinkOutcomes.
struct LinkMaker
{
    const char* label;
    const char* archive;
    std::function<void(TempDir&, const QString&)> make;
};

// Builds on disk the tree that the PythonTarfile maker below writes member by member. A change to
// one has to be made to the other and to kLinkOutcomes.
void linkFolder(TempDir& dir)
{
    dir.file(QStringLiteral("src/a.txt"), "target bytes");
    dir.file(QStringLiteral("src/dir/inner.txt"), "inner");
    // Needs a.txt to exist already. Both names then share one inode, and bsdtar stores the one it
    // meets second as the link, so in that archive a.txt itself may be the link.
    ASSERT_EQ(::link(PathCodec::encode(dir("src/a.txt")).constData(),
                     PathCodec::encode(dir("src/hl.txt")).constData()),
              0);
    // The first argument is the link's text and the second its place. The text needs no existing
    // target, which is how "missing" and "ln-self" can be made.
    dir.symlink(QStringLiteral("a.txt"), QStringLiteral("src/ln-file"));
    dir.symlink(QStringLiteral("../a.txt"), QStringLiteral("src/dir/ln-up"));
    dir.symlink(QStringLiteral("ln-file"), QStringLiteral("src/ln-chain"));
    dir.symlink(QStringLiteral("dir"), QStringLiteral("src/ln-dir"));
    dir.symlink(QStringLiteral("/etc/hostname"), QStringLiteral("src/ln-abs"));
    dir.symlink(QStringLiteral("missing"), QStringLiteral("src/ln-none"));
    dir.symlink(QStringLiteral("ln-self"), QStringLiteral("src/ln-self"));
}

const LinkMaker kLinkMakers[] = {
    {"PythonTarfile", "l.tar",
     [](TempDir&, const QString& archive) {
         // For a link, the second field holds the target instead of the content. The mode 0120777
         // is the symbolic link type 0120000 plus the rights 0777. The file a.txt comes before
         // hl.txt because a tar hard link refers back to an earlier member.
         test::writeArchive(archive, QStringLiteral("w"),
                            {{"a.txt", "target bytes"},
                             {"dir/inner.txt", "inner"},
                             {"hl.txt", "a.txt", ArchiveMember::kHardLink},
                             {"ln-file", "a.txt", 0120777},
                             {"dir/ln-up", "../a.txt", 0120777},
                             {"ln-chain", "ln-file", 0120777},
                             {"ln-dir", "dir", 0120777},
                             {"ln-abs", "/etc/hostname", 0120777},
                             {"ln-none", "missing", 0120777},
                             {"ln-self", "ln-self", 0120777}});
     }},
    {"Bsdtar", "l.tar.gz",
     [](TempDir& dir, const QString& archive) {
         linkFolder(dir);
         ASSERT_EQ(test::runTool(QStringLiteral("bsdtar"), {"-czf", archive, "."}, dir("src")), 0);
     }},
    // zip stores a hard link as a second copy, which reads the same.
    {"InfoZipKeepingLinks", "l.zip",
     [](TempDir& dir, const QString& archive) {
         linkFolder(dir);
         // Without -y, zip would follow the symbolic links and store what they lead to, leaving no
         // link for the provider to resolve or refuse.
         ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-y", "-r", archive, "."}, dir("src")), 0);
     }},
};

class ArchiveLinksAndRepeats : public ::testing::TestWithParam<LinkMaker>
{
};

TEST_P(ArchiveLinksAndRepeats, ALinkIsTheFileItNamesOrSaysWhyNot)
{
    TempDir dir;
    const QString archive = dir(QString::fromLatin1(GetParam().archive));
    GetParam().make(dir, archive);
    const std::unique_ptr<ArchiveProvider> provider = providerFor(archive);
    provider->connect();
    for (const Outcome& outcome : kLinkOutcomes) {
        // Even a link that cannot be read must have a stat result, and "/ln-dir" must not pass for
        // a folder.
        const FileItem item = provider->stat(outcome.path);
        EXPECT_FALSE(item.isDirectory()) << outcome.path.toStdString();
        if (outcome.content) {
            // The size is that of the file reached, not of the link's text: 12 for "target bytes",
            // where the link text "a.txt" would give 5.
            EXPECT_EQ(item.size(), outcome.content->size()) << outcome.path.toStdString();
            EXPECT_EQ(provider->read(outcome.path), *outcome.content) << outcome.path.toStdString();
        } else {
            EXPECT_EQ(test::errorOf([&] { provider->read(outcome.path); }).reason(), outcome.reason);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Makers, ArchiveLinksAndRepeats, ::testing::ValuesIn(kLinkMakers),
                         [](const auto& info) { return std::string(info.param.label); });

struct RepeatMaker
{
    const char* label;
    const char* archive;
    std::function<void(TempDir&, const QString&)> make;
};

// Each maker stores three members under two names, with "other" between the two copies of
// "dup.txt", so the copies are not neighbours.
const RepeatMaker kRepeatMakers[] = {
    {"PythonZipfile", "r.zip",
     [](TempDir&, const QString& archive) {
         test::writeArchive(archive, QStringLiteral("zip"),
                            {{"dup.txt", "first"}, {"other", "o"}, {"dup.txt", "the later one"}});
     }},
    {"PythonTarfile", "r.tar",
     [](TempDir&, const QString& archive) {
         test::writeArchive(archive, QStringLiteral("w"),
                            {{"dup.txt", "first"}, {"other", "o"}, {"dup.txt", "the later one"}});
     }},
    // GNU tar appending the same name twice, as people update an archive.
    {"TarAppendTwice", "r.tar",
     [](TempDir& dir, const QString& archive) {
         // The steps depend on their order: the first version must be packed before the file is
         // rewritten. The option -r then adds the new version at the end and leaves the old one in
         // place. GNU tar can append only to an uncompressed archive, hence the plain ".tar".
         dir.file(QStringLiteral("src/dup.txt"), "first");
         dir.file(QStringLiteral("src/other"), "o");
         ASSERT_EQ(test::runTool(QStringLiteral("tar"), {"-cf", archive, "dup.txt", "other"}, dir("src")), 0);
         dir.file(QStringLiteral("src/dup.txt"), "the later one");
         ASSERT_EQ(test::runTool(QStringLiteral("tar"), {"-rf", archive, "dup.txt"}, dir("src")), 0);
     }},
};

class ArchiveRepeats : public ::testing::TestWithParam<RepeatMaker>
{
};

TEST_P(ArchiveRepeats, ANameStoredTwiceIsTheLaterMemberAlone)
{
    TempDir dir;
    const QString archive = dir(QString::fromLatin1(GetParam().archive));
    GetParam().make(dir, archive);
    const std::unique_ptr<ArchiveProvider> provider = providerFor(archive);
    provider->connect();
    // Two items for three stored members: the earlier "dup.txt" must not be listed beside the
    // later one.
    EXPECT_EQ(test::drain(provider->ls(QStringLiteral("/"), false)).size(), 2);
    // "the later one" has 13 bytes and "first" has 5, so a size taken from the earlier member
    // would show.
    EXPECT_EQ(provider->stat(QStringLiteral("/dup.txt")).size(), 13);
    EXPECT_EQ(provider->read(QStringLiteral("/dup.txt")), QByteArray("the later one"));
    EXPECT_EQ(provider->read(QStringLiteral("/other")), QByteArray("o"));
}

INSTANTIATE_TEST_SUITE_P(Makers, ArchiveRepeats, ::testing::ValuesIn(kRepeatMakers),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
