/*
 * Runs the remote archive operations against a real server and checks the files they leave behind.
 * Since the server shares this machine, the tests prepare sources and archives locally through
 * m_account, pass them to the login account with handOver(), call the provider, and then read the
 * same folder directly. Extraction is tested for its formats, for name conflicts, for batches and
 * for cancelling; creation for odd names, missing folders and cancelling. Folder listings are
 * compared in full, so a leftover temporary file or folder fails a test as well.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/RemoteArchiveCreateFormat.h"
#include "TessalCore/sftp/RemoteArchiveFormat.h"
#include "TessalCore/sftp/RemoteExtractResult.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using test::PeerAccount;

// Looks on this machine, which is also the server. Only three fixed folders are tried, so a tool
// installed elsewhere counts as missing and its case is skipped.
bool haveTool(const QString& name)
{
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        if (::access(PathCodec::encode(QString::fromLatin1(folder) + name).constData(), X_OK) == 0)
            return true;
    }
    return false;
}

class SFTPServerArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rest of the fixture may use the provider only after this check, as there may be no
        // connection behind it.
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
    }

    SFTPProvider& sftp() { return m_account.provider(); }

    // A folder "src" whose names could pass for options or patterns.
    void makeSources()
    {
        // With -p this one call makes both "src" and the folder inside it.
        m_account.run(QStringLiteral("mkdir"), {QStringLiteral("-p"), QStringLiteral("src/sub dir")});
        m_account.write(QStringLiteral("src/a file.txt"), "alpha");
        m_account.write(QStringLiteral("src/[1]"), "one");
        m_account.write(QStringLiteral("src/-x"), "dash");
        m_account.write(QStringLiteral("src/sub dir/inner.txt"), "inner");
    }
    static QStringList sourceNames()
    {
        // Sorted by byte value, '-' before '[' before 'a', because the list is compared in order
        // with the one names() returns.
        return {QStringLiteral("-x"), QStringLiteral("[1]"), QStringLiteral("a file.txt"),
                QStringLiteral("sub dir")};
    }
    void expectSourcesIn(const QString& folder)
    {
        // The whole listing has to match, so an extra entry fails just as a missing one does.
        EXPECT_EQ(m_account.names(folder), sourceNames());
        EXPECT_EQ(m_account.read(folder + QStringLiteral("/a file.txt")), "alpha");
        EXPECT_EQ(m_account.read(folder + QStringLiteral("/[1]")), "one");
        EXPECT_EQ(m_account.read(folder + QStringLiteral("/-x")), "dash");
        EXPECT_EQ(m_account.read(folder + QStringLiteral("/sub dir/inner.txt")), "inner");
    }

    RemoteExtractResult extract(const QStringList& names, const QString& destination,
                                RemoteArchiveFormat format, QList<RemoteExtractProgress>* reports = nullptr,
                                std::shared_ptr<TransferCancellationToken> token = {})
    {
        // Tests name archives relative to the account's folder; the provider gets absolute paths.
        QStringList paths;
        for (const QString& name : names)
            paths << m_account.path(name);
        return sftp().extractArchivesRemoteBatch(paths, m_account.path(destination), format, 8,
                                                 std::move(token),
                                                 [&](const RemoteExtractProgress& progress) {
                                                     // Most callers want no progress and leave the
                                                     // pointer null.
                                                     if (reports)
                                                         *reports << progress;
                                                 });
    }

    // Made anew for each test, with a folder named after the test, so that files of one test do
    // not show up in the listings of another.
    PeerAccount m_account{QStringLiteral("qmpass"), test::currentTestFolderName(QStringLiteral("arch-"))};
};

struct ExtractCase
{
    const char* name;
    RemoteArchiveFormat format;
    // The program that has to be installed for this case; without it the test is skipped.
    const char* tool;
    QString archive;
    // Run in "src"; the archive lands in the account's folder.
    QString program;
    // The text "<archive>" stands for the archive's full path, which is known only once the
    // account's folder exists.
    QStringList arguments;
};

class SFTPServerExtractTest : public SFTPServerArchiveTest, public ::testing::WithParamInterface<ExtractCase>
{
};

TEST_P(SFTPServerExtractTest, UnpacksIntoTheDestination)
{
    const ExtractCase& c = GetParam();
    if (!haveTool(QString::fromLatin1(c.tool)))
        GTEST_SKIP() << c.tool << " is not installed on the server";
    makeSources();
    QStringList arguments = c.arguments;
    // For the first case this turns "<archive>" into the account's folder followed by "/Photos
    // 1.tar.gz". The path is absolute because the packing programs work from inside "src".
    arguments.replaceInStrings(QStringLiteral("<archive>"), m_account.path(c.archive));
    m_account.run(c.program, arguments);
    // The files so far were made by the test's own user. The account has to own them before the
    // server works on them.
    m_account.handOver();

    // "out" does not exist yet, so the extraction has to create it as well.
    const RemoteExtractResult result = extract({c.archive}, QStringLiteral("out"), c.format);
    EXPECT_EQ(result, (RemoteExtractResult{1, {}}));
    expectSourcesIn(QStringLiteral("out"));
    // Unpacking must leave the archive where it was.
    EXPECT_TRUE(m_account.exists(c.archive));
}

// "./-x" names the file "-x" in a form that cannot be read as an option. It still has to come out
// as plain "-x".
const QStringList kSources{QStringLiteral("a file.txt"), QStringLiteral("[1]"), QStringLiteral("./-x"),
                           QStringLiteral("sub dir")};

// The sh cases rely on how sh -c hands out its arguments: the first one after the script becomes
// $0, here the archive, and the sources become "$@". Quoting both keeps names with spaces and
// brackets whole. The archive names hold a space, brackets or a star, so a name that reaches a
// remote shell or tool unquoted would be split or matched as a pattern.
INSTANTIATE_TEST_SUITE_P(
    Formats, SFTPServerExtractTest,
    ::testing::Values(
        ExtractCase{"TarGz", RemoteArchiveFormat::tar, "tar", QStringLiteral("Photos 1.tar.gz"),
                    QStringLiteral("tar"),
                    QStringList{QStringLiteral("-C"), QStringLiteral("src"), QStringLiteral("-czf"),
                                QStringLiteral("<archive>"), QStringLiteral("--")}
                        + kSources},
        // unzip reads brackets in an archive's name as a pattern.
        ExtractCase{"Zip", RemoteArchiveFormat::zip, "unzip", QStringLiteral("backup[1].zip"),
                    QStringLiteral("sh"),
                    QStringList{QStringLiteral("-c"), QStringLiteral("cd src && zip -qry \"$0\" -- \"$@\""),
                                QStringLiteral("<archive>")}
                        + kSources},
        ExtractCase{"SevenZip", RemoteArchiveFormat::sevenZip, "7z", QStringLiteral("set *1.7z"),
                    QStringLiteral("sh"),
                    QStringList{QStringLiteral("-c"),
                                QStringLiteral("cd src && 7z a -bso0 -bsp0 \"$0\" -- \"$@\""),
                                QStringLiteral("<archive>")}
                        + kSources}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SFTPServerArchiveTest, NeverReplacesWhatIsInTheDestination)
{
    makeSources();
    m_account.run(QStringLiteral("tar"),
                  {QStringLiteral("-C"), QStringLiteral("src"), QStringLiteral("-cf"),
                   m_account.path(QStringLiteral("a.tar")), QStringLiteral("--"),
                   QStringLiteral("a file.txt"), QStringLiteral("[1]")});
    m_account.run(QStringLiteral("mkdir"), {QStringLiteral("out")});
    // Only one of the archive's two members collides with a file here. "[1]" has no rival, yet it
    // must stay out too, since an archive goes in whole or not at all.
    m_account.write(QStringLiteral("out/a file.txt"), "mine");
    m_account.handOver();

    const RemoteExtractResult result
        = extract({QStringLiteral("a.tar")}, QStringLiteral("out"), RemoteArchiveFormat::tar);
    ASSERT_EQ(result.succeeded, 0);
    ASSERT_EQ(result.failed.size(), 1);
    // The message has to name the file that was in the way.
    EXPECT_TRUE(result.failed[0].error.contains(QStringLiteral("a file.txt")))
        << result.failed[0].error.toStdString();
    // Nothing of that archive went in, and no private folder stayed behind.
    EXPECT_EQ(m_account.names(QStringLiteral("out")), QStringList{QStringLiteral("a file.txt")});
    EXPECT_EQ(m_account.read(QStringLiteral("out/a file.txt")), "mine");
}

// gunzip's output takes the archive's name without ".gz" into the
// archive's own folder: it must never land on the archive or on a file there.
TEST_F(SFTPServerArchiveTest, SingleFileOutputNeverReplacesAFile)
{
    m_account.run(QStringLiteral("mkdir"), {QStringLiteral("g")});
    for (const QString& name :
         {QStringLiteral("fresh 1.txt"), QStringLiteral("notes.txt"), QStringLiteral("DATA")}) {
        m_account.write(QStringLiteral("g/") + name, name.toUtf8() + " packed");
        // gzip replaces the file by its packed form, so the plain name is free again afterwards.
        m_account.run(QStringLiteral("gzip"),
                      {QStringLiteral("--"), m_account.path(QStringLiteral("g/") + name)});
    }
    // Here removing a lower-case ".gz" would change nothing, and the output name would be that of
    // the archive itself.
    m_account.run(QStringLiteral("mv"), {QStringLiteral("g/DATA.gz"), QStringLiteral("g/DATA.GZ")});
    // Puts a file of other content exactly where unpacking notes.txt.gz would write.
    m_account.write(QStringLiteral("g/notes.txt"), "mine");
    m_account.handOver();
    // Kept for a byte comparison, as a damaged archive would still have the right name.
    const QByteArray upper = m_account.read(QStringLiteral("g/DATA.GZ"));

    const RemoteExtractResult result = extract(
        {QStringLiteral("g/fresh 1.txt.gz"), QStringLiteral("g/notes.txt.gz"), QStringLiteral("g/DATA.GZ")},
        QStringLiteral("g"), RemoteArchiveFormat::gzip);
    EXPECT_EQ(result.succeeded, 1);
    // A set, because the order in which the failures are listed does not matter here.
    QSet<QString> failed;
    for (const RemoteExtractResult::Failure& failure : result.failed)
        failed << failure.archive;
    EXPECT_EQ(failed,
              (QSet<QString>{m_account.path(QStringLiteral("g/notes.txt.gz")),
                             m_account.path(QStringLiteral("g/DATA.GZ"))}));
    EXPECT_EQ(m_account.read(QStringLiteral("g/fresh 1.txt")), "fresh 1.txt packed");
    EXPECT_EQ(m_account.read(QStringLiteral("g/notes.txt")), "mine");
    EXPECT_EQ(m_account.read(QStringLiteral("g/DATA.GZ")), upper);
    // The one new name is "fresh 1.txt"; its archive stays, and no temporary file is left beside
    // it.
    EXPECT_EQ(m_account.names(QStringLiteral("g")),
              (QStringList{QStringLiteral("DATA.GZ"), QStringLiteral("fresh 1.txt"),
                           QStringLiteral("fresh 1.txt.gz"), QStringLiteral("notes.txt"),
                           QStringLiteral("notes.txt.gz")}));
}

TEST_F(SFTPServerArchiveTest, ReportsEachArchiveOfABatch)
{
    makeSources();
    m_account.run(QStringLiteral("tar"),
                  {QStringLiteral("-C"), QStringLiteral("src"), QStringLiteral("-cf"),
                   m_account.path(QStringLiteral("1.tar")), QStringLiteral("[1]")});
    // The broken archive sits in the middle, which shows that a failure does not stop the ones
    // after it.
    m_account.write(QStringLiteral("2.tar"), "not an archive");
    m_account.run(QStringLiteral("tar"),
                  {QStringLiteral("-C"), QStringLiteral("src"), QStringLiteral("-cf"),
                   m_account.path(QStringLiteral("3.tar")), QStringLiteral("a file.txt")});
    m_account.handOver();

    QList<RemoteExtractProgress> reports;
    const RemoteExtractResult result
        = extract({QStringLiteral("1.tar"), QStringLiteral("2.tar"), QStringLiteral("3.tar")},
                  QStringLiteral("out"), RemoteArchiveFormat::tar, &reports);
    EXPECT_EQ(result.succeeded, 2);
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_EQ(result.failed[0].archive, m_account.path(QStringLiteral("2.tar")));
    EXPECT_FALSE(result.failed[0].error.isEmpty());
    // A failed archive is reported like the others, so the count runs 1, 2, 3 and only the report
    // at index 1 says that it did not succeed.
    ASSERT_EQ(reports.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].processed, i + 1);
        EXPECT_EQ(reports[i].total, 3);
        EXPECT_EQ(reports[i].succeeded, i != 1);
    }
    EXPECT_EQ(m_account.names(QStringLiteral("out")),
              (QStringList{QStringLiteral("[1]"), QStringLiteral("a file.txt")}));
}

TEST_F(SFTPServerArchiveTest, PathsBelowTheLoginFolderAndTheSingleArchiveForm)
{
    makeSources();
    m_account.run(QStringLiteral("tar"),
                  {QStringLiteral("-C"), QStringLiteral("src"), QStringLiteral("-cf"),
                   m_account.path(QStringLiteral("a.tar")), QStringLiteral("[1]")});
    m_account.write(QStringLiteral("bad.tar"), "not an archive");
    m_account.handOver();
    // The last part of the account's folder is put behind "~/", which gives a path that only the
    // server side can resolve.
    const QString home = QStringLiteral("~/") + m_account.folder().section(QLatin1Char('/'), -1);

    sftp().extractArchiveRemote(home + QStringLiteral("/a.tar"), home + QStringLiteral("/out"),
                                RemoteArchiveFormat::tar);
    EXPECT_EQ(m_account.read(QStringLiteral("out/[1]")), "one");
    // The form for a single archive has no result to return, so a failure has to come as an
    // exception.
    try {
        sftp().extractArchiveRemote(home + QStringLiteral("/bad.tar"), home + QStringLiteral("/out"),
                                    RemoteArchiveFormat::tar);
        ADD_FAILURE() << "unpacked";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("tar")))
            << error.errorDescription().toStdString();
    }
    // The bad archive went to the same destination and must not have added anything to it.
    EXPECT_EQ(m_account.names(QStringLiteral("out")), QStringList{QStringLiteral("[1]")});
}

TEST_F(SFTPServerArchiveTest, ADestinationThatCannotBeMadeIsOneFailure)
{
    m_account.write(QStringLiteral("file"), "x");
    m_account.handOver();
    // "file" is a regular file, so no folder can be made below it. The archive "a.tar" does not
    // exist either, but the destination has to be the failure that is reported.
    const RemoteExtractResult result
        = extract({QStringLiteral("a.tar")}, QStringLiteral("file/out"), RemoteArchiveFormat::tar);
    ASSERT_EQ(result.failed.size(), 1);
    // No archive is at fault, so this fixed word fills the field in place of a path.
    EXPECT_EQ(result.failed[0].archive, QStringLiteral("MKDIR"));
    EXPECT_TRUE(result.failed[0].error.startsWith(QStringLiteral("cannot create ")))
        << result.failed[0].error.toStdString();
    EXPECT_EQ(m_account.names(), QStringList{QStringLiteral("file")});
}

// The archive in hand arrives through a named pipe that the test holds
// open: its tool on the server has started and waits for more, so the
// cancel surely comes while the extraction runs.
struct CancelCase
{
    const char* name;
    RemoteArchiveFormat format;
    QString pipe;
    // Packs "big.bin" into "packed" in "src"; its head is what the pipe gets.
    QString packing;
    // Queued after the pipe; unpacked one at a time, it must never start.
    QString later;
};

class SFTPServerExtractCancelTest : public SFTPServerArchiveTest,
                                    public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(SFTPServerExtractCancelTest, EndsTheToolAndLeavesTheDestinationAsItWas)
{
    const CancelCase& c = GetParam();
    makeSources();
    // Random bytes hardly shrink, so the packed form stays far longer than the 8192 bytes sent
    // below and the tool is bound to want more.
    m_account.write(QStringLiteral("src/big.bin"), test::randomBytes(1024 * 1024));
    m_account.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd src && ") + c.packing});
    const QByteArray head = m_account.read(QStringLiteral("src/packed")).left(8192);
    if (!c.later.isEmpty())
        m_account.run(QStringLiteral("tar"),
                      {QStringLiteral("-C"), QStringLiteral("src"), QStringLiteral("-cf"),
                       m_account.path(c.later), QStringLiteral("[1]")});
    const QByteArray pipe = PathCodec::encode(m_account.path(c.pipe));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    // This also covers the pipe, which the account must be able to open for reading.
    m_account.handOver();

    const auto token = std::make_shared<TransferCancellationToken>();
    QStringList archives{c.pipe};
    if (!c.later.isEmpty())
        archives << c.later;
    // Needs a thread of its own: the open for writing below blocks until a reader appears, and
    // that reader is started by this call. The outcome travels back as text, so an unexpected
    // error shows its own message in the comparison.
    auto extraction = std::async(std::launch::async, [&]() -> std::string {
        std::string outcome = "finished";
        try {
            extract(archives, QStringLiteral("out"), c.format, nullptr, token);
        } catch (const TessalError& error) {
            outcome = error.kind() == TessalError::Kind::operationCancelled
                ? "cancelled"
                : error.errorDescription().toStdString();
        }
        // Lets the open below return should the run never have read the pipe.
        ::close(::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        return outcome;
    });
    // Returns once the tool on the server opened the pipe.
    const int writer = ::open(pipe.constData(), O_WRONLY | O_CLOEXEC);
    // The descriptor stays open until the end, so the tool sees no end of input and cannot finish
    // by itself.
    ASSERT_GE(writer, 0);
    // 8192 bytes fit in an empty Linux pipe of the usual size, so this write does not wait for the
    // tool to read.
    ASSERT_EQ(::write(writer, head.constData(), size_t(head.size())), head.size());
    token->cancel();

    // get() waits until the extraction has returned. Only then is it certain that the reader the
    // thread opened for itself is closed and cannot distort the check below.
    EXPECT_EQ(extraction.get(), "cancelled");
    // Nothing reads the pipe any more: the tool has ended.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    EXPECT_EQ(::write(writer, "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    std::signal(SIGPIPE, previous);
    ::close(writer);
    // No member, whole or in part, and no private folder.
    EXPECT_EQ(m_account.names(QStringLiteral("out")), QStringList());
}

// The gzip case queues no second archive, so only the tar case checks that a waiting one is not
// started.
INSTANTIATE_TEST_SUITE_P(
    Formats, SFTPServerExtractCancelTest,
    ::testing::Values(CancelCase{"Tar", RemoteArchiveFormat::tar, QStringLiteral("slow.tar"),
                                 QStringLiteral("tar -cf packed big.bin"), QStringLiteral("later.tar")},
                      CancelCase{"Gzip", RemoteArchiveFormat::gzip, QStringLiteral("slow.gz"),
                                 QStringLiteral("gzip -c big.bin > packed"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct CreateCase
{
    const char* name;
    RemoteArchiveCreateFormat format;
    // Lists the archive's member names, one a line.
    QString program;
    // "<archive>" is replaced by the path of the archive that the first call made.
    QStringList arguments;
};

class SFTPServerCreateTest : public SFTPServerArchiveTest, public ::testing::WithParamInterface<CreateCase>
{
};

TEST_P(SFTPServerCreateTest, PacksNamesThatLookLikeOptionsAndTakesAFreeName)
{
    const CreateCase& c = GetParam();
    makeSources();
    m_account.handOver();
    const QString folder = m_account.path(QStringLiteral("src"));
    QStringList items = sourceNames();
    QString first;
    QString second;
    QList<qint64> sizes;
    // The wanted name starts with a dash, like one of the items, so both could be mistaken for
    // options of the archiver.
    first = sftp().createRemoteArchive(folder, items, QStringLiteral("-Photos"), c.format, {},
                                       [&](qint64 size) { sizes << size; });
    // The line break after the folder has to be dropped. Only then does this call find the first
    // archive in the same folder and move on to "-Photos 1".
    second
        = sftp().createRemoteArchive(folder + QLatin1Char('\n'), items, QStringLiteral("-Photos"), c.format);
    const QString suffix = QLatin1Char('.') + RemoteArchiveCreateFormats::rawValue(c.format);
    EXPECT_EQ(first, QStringLiteral("-Photos") + suffix);
    EXPECT_EQ(second, QStringLiteral("-Photos 1") + suffix);
    // Reported sizes may repeat but not go down. No report at all passes as well.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));

    QStringList arguments = c.arguments;
    // The "src/" in front also keeps the listing program from reading "-Photos" as an option.
    arguments.replaceInStrings(QStringLiteral("<archive>"), QStringLiteral("src/") + first);
    QStringList members
        = QString::fromUtf8(m_account.run(c.program, arguments)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& member : members) {
        // An archiver may store "./-x" for "-x"; both spellings count as the same member.
        if (member.startsWith(QStringLiteral("./")))
            member.remove(0, 2);
    }
    // The order inside the archive is left open, so the names are sorted before they are compared.
    members.sort();
    EXPECT_EQ(members,
              (QStringList{QStringLiteral("-x"), QStringLiteral("[1]"), QStringLiteral("a file.txt"),
                           QStringLiteral("sub dir/"), QStringLiteral("sub dir/inner.txt")}));
}

// Each command prints bare member names. For unzip that takes -Z1, since its usual listing adds
// sizes and dates.
INSTANTIATE_TEST_SUITE_P(Formats, SFTPServerCreateTest,
                         ::testing::Values(CreateCase{"TarGz",
                                                      RemoteArchiveCreateFormat::tarGz,
                                                      QStringLiteral("tar"),
                                                      {QStringLiteral("-tzf"), QStringLiteral("<archive>")}},
                                           CreateCase{"TarXz",
                                                      RemoteArchiveCreateFormat::tarXz,
                                                      QStringLiteral("tar"),
                                                      {QStringLiteral("-tJf"), QStringLiteral("<archive>")}},
                                           CreateCase{"Zip",
                                                      RemoteArchiveCreateFormat::zip,
                                                      QStringLiteral("unzip"),
                                                      {QStringLiteral("-Z1"), QStringLiteral("<archive>")}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SFTPServerArchiveTest, CreatingInAMissingFolderNamesIt)
{
    const QString missing = m_account.path(QStringLiteral("missing"));
    try {
        sftp().createRemoteArchive(missing, {QStringLiteral("x")}, QStringLiteral("x"),
                                   RemoteArchiveCreateFormat::tarGz);
        ADD_FAILURE() << "created";
    } catch (const TessalError& error) {
        // A missing folder must be told apart from a failed archiver, and the error has to carry
        // the path as the caller gave it.
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
        EXPECT_EQ(error.path(), missing);
    }
}

// The processes of the account whose working folder is folder.
QStringList processesIn(uid_t uid, const QString& folder)
{
    QStringList found;
    const QDir proc(QStringLiteral("/proc"));
    // Running processes appear in /proc as folders whose names are numbers; the other entries are
    // dropped by the toInt() check.
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        struct stat status;
        const QByteArray base = "/proc/" + entry.toLatin1();
        // A process may end between the listing and this call. Then stat fails and the entry is
        // passed over.
        if (!isPid || ::stat(base.constData(), &status) != 0 || status.st_uid != uid)
            continue;
        char cwd[4096];
        // readlink adds no closing NUL, so the text is cut by the returned length. A negative
        // length means that the link could not be read, and the process is left out.
        const ssize_t length = ::readlink((base + "/cwd").constData(), cwd, sizeof cwd);
        if (length > 0 && PathCodec::decode(QByteArray(cwd, int(length))) == folder)
            found << entry;
    }
    return found;
}

TEST_F(SFTPServerArchiveTest, CancelLeavesNoArchiveAndNoProcess)
{
    // Random bytes make xz slow enough to be cancelled while it runs.
    m_account.write(QStringLiteral("big.bin"), test::randomBytes(48 * 1024 * 1024));
    m_account.handOver();
    const auto token = std::make_shared<TransferCancellationToken>();
    try {
        // The first size report triggers the cancel, so it comes from inside the running call and
        // not before the work has begun.
        sftp().createRemoteArchive(m_account.folder(), {QStringLiteral("big.bin")}, QStringLiteral("big"),
                                   RemoteArchiveCreateFormat::tarXz, token, [&](qint64) { token->cancel(); });
        ADD_FAILURE() << "not cancelled";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    }
    // The unfinished archive has to be gone by the time the call returns, even if a process still
    // lingers.
    EXPECT_EQ(m_account.names(), QStringList{QStringLiteral("big.bin")});
    // The server's shell and the archiver's own helper may take a moment to
    // go after the kill: wait for each to end, bounded, without timing anything.
    QStringList left;
    for (const QString& pid : processesIn(m_account.uid(), m_account.folder())) {
        // A pidfd refers to this very process, even if its number is given to another one later.
        // If the process is already gone the call fails, and a negative descriptor is treated as
        // ended.
        const int fd = int(::syscall(SYS_pidfd_open, pid.toInt(), 0));
        pollfd ended{fd, POLLIN, 0};
        // The descriptor becomes readable when the process ends, which makes poll return 1. After
        // 30000 milliseconds without that, the process is listed as left over.
        if (fd >= 0 && ::poll(&ended, 1, 30000) != 1)
            left << pid;
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_EQ(left, QStringList());
    // Checked again now that the waiting is over, in case one of those processes wrote an archive
    // on its way out.
    EXPECT_EQ(m_account.names(), QStringList{QStringLiteral("big.bin")});
}

}  // namespace
