/*
 * Runs the FTP provider with a fake curl program that records the arguments of each run and
 * answers chosen patterns with an exit status and output. Tests set the answers, call the
 * provider, then check the result or error and the recorded runs: listing URLs, commands given
 * with -Q, downloads with -o and uploads with -T. Connecting costs a run of its own, so counts of
 * all runs include it. The later tests follow how an existing remote file is replaced: the bytes
 * go to a temporary sibling, which is then renamed, with other routes for links, for folders that
 * cannot be listed and for servers that refuse the rename.
 */
#include "TessalCore/ftp/FTPProvider.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/TessalCore/ftp/FakeCurl.h"
#include "tests/support/ProviderResults.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using test::FakeCurl;
using Kind = TessalError::Kind;

using test::drain;
using test::errorOf;

// Keeps the order of the items, so comparisons with the result also check the order in which
// entries arrive.
QStringList namesOf(const QList<FileItem>& items)
{
    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    return names;
}

// The provider against a curl stand-in: what it sends and how it reads
// curl's exit statuses, without a server.
class FTPProviderTest : public ::testing::Test
{
protected:
    // The last config value, false, makes this a plain connection. The test of credential uploads
    // builds a second provider with true.
    FTPProviderTest()
        : m_provider(
            FTPConnectionConfig{QStringLiteral("h"), 21, QStringLiteral("u"), QStringLiteral("pw"), false},
            QStringLiteral("/"), FTPCurlTools{m_curl.program(), {}}, &m_defaults)
    {
    }

    // Leaves one run in the record of m_curl. An ASSERT here ends this helper and not the calling
    // test.
    void connect()
    {
        m_provider.connect();
        ASSERT_TRUE(m_provider.isConnected());
    }

    // The order of these members matters: m_defaults needs m_dir, and m_provider takes the program
    // of m_curl and a pointer to m_defaults. Being last, the provider is also destroyed before the
    // things it refers to.
    FakeCurl m_curl;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    FTPProvider m_provider;
};

TEST_F(FTPProviderTest, NothingRunsBeforeConnect)
{
    EXPECT_EQ(m_provider.displayName(), QStringLiteral("FTP: h"));
    // The question whether a path exists is answered with false while unconnected, whereas the
    // operations below throw.
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/a")));
    const TessalError error = errorOf([&] { m_provider.mkdir(QStringLiteral("/a"), false); });
    EXPECT_EQ(error, TessalError::connectionFailed(QStringLiteral("Not connected")));
    // Drained because a listing is read piece by piece: the error counts whether it comes from the
    // call or from the reading.
    EXPECT_THROW(drain(m_provider.ls(QStringLiteral("/"), false)), TessalError);
    EXPECT_THROW(m_provider.download(QStringLiteral("/a"), m_dir(QStringLiteral("a"))), TessalError);
    EXPECT_TRUE(m_curl.runs().isEmpty());
    EXPECT_FALSE(m_provider.watch(QStringLiteral("/")).next());
}

TEST_F(FTPProviderTest, AFailedConnectChangesNothingAndDisconnectStopsWork)
{
    // The run made by connect carries -l. Status 67 is a refused login, which connect reports as
    // connectionFailed, while a listing reports it as authenticationRequired.
    m_curl.answer(QStringLiteral("-l"), 67);
    EXPECT_EQ(errorOf([&] { m_provider.connect(); }).kind(), Kind::connectionFailed);
    EXPECT_FALSE(m_provider.isConnected());
    FakeCurl fine;
    FTPProvider provider(m_provider.connectionConfig(), QStringLiteral("/"), FTPCurlTools{fine.program(), {}},
                         &m_defaults);
    provider.connect();
    provider.disconnect();
    EXPECT_THROW(drain(provider.ls(QStringLiteral("/"), false)), TessalError);
    // The same object can be connected again after a disconnect and then lists as before.
    provider.connect();
    EXPECT_NO_THROW(drain(provider.ls(QStringLiteral("/"), false)));
}

// Such a host would send the login to another server than the one shown.
TEST_F(FTPProviderTest, HostsThatAUrlWouldReadAsMoreAreRefusedBeforeCurlRuns)
{
    // In a URL an @ starts the host anew, while a slash, # or ? ends it; a leading hyphen would
    // look like an option. Blanks, line breaks and the empty name are refused too.
    for (const char* host : {"evil.example/x@h", "u@h", "h h", "h#x", "h?x", "-h", "", "h\nx"}) {
        FTPProvider provider(FTPConnectionConfig{QString::fromUtf8(host), 21, QStringLiteral("u"), {}, false},
                             QStringLiteral("/"), FTPCurlTools{m_curl.program(), {}}, &m_defaults);
        EXPECT_EQ(errorOf([&] { provider.connect(); }).kind(), Kind::connectionFailed) << host;
    }
    EXPECT_TRUE(m_curl.runs().isEmpty());
    // The colons of an IPv6 address are accepted inside its brackets.
    FTPProvider literal(FTPConnectionConfig{QStringLiteral("[::1]"), 21, QStringLiteral("u"), {}, false},
                        QStringLiteral("/"), FTPCurlTools{m_curl.program(), {}}, &m_defaults);
    EXPECT_NO_THROW(literal.connect());
}

struct StatusCase
{
    int status;
    Kind kind;
};

// FTPProviderTest is already a test fixture, so the parameter comes from the plain interface;
// TestWithParam would bring in a second Test base.
class FTPListingStatus : public FTPProviderTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(FTPListingStatus, CurlsExitStatusNamesTheFailure)
{
    connect();
    // The pattern names the URL of the folder and no command, so the status answers MLSD and LIST
    // alike.
    m_curl.answer(QStringLiteral("ftp://h:21/d/"), GetParam().status);
    // The parent lists the folder, so a refused entry is a refusal.
    m_curl.answer(QStringLiteral("ftp://h:21//"), 0, "type=dir; d\r\n");
    const TessalError error = errorOf([&] { drain(m_provider.ls(QStringLiteral("/d"), false)); });
    EXPECT_EQ(error.kind(), GetParam().kind);
    // Which detail an error carries depends on its kind: a lost connection has a reason, while a
    // refusal or a missing folder names the path asked for.
    if (GetParam().kind == Kind::connectionFailed)
        EXPECT_EQ(error.reason(), QStringLiteral("The connection to the server was lost."));
    if (GetParam().kind == Kind::permissionDenied || GetParam().kind == Kind::notFound)
        EXPECT_EQ(error.path(), QStringLiteral("/d"));
}

// Status 9 means permissionDenied here because the parent's listing contains "d"; the next test
// gets notFound from the same status. Statuses 7 and 28 both end in the same message about a lost
// connection.
INSTANTIATE_TEST_SUITE_P(Statuses, FTPListingStatus,
                         ::testing::Values(StatusCase{9, Kind::permissionDenied},
                                           StatusCase{67, Kind::authenticationRequired},
                                           StatusCase{28, Kind::connectionFailed},
                                           StatusCase{7, Kind::connectionFailed},
                                           StatusCase{19, Kind::notFound}));

TEST_F(FTPProviderTest, AFolderCurlCannotEnterAndTheParentLacksIsNotFound)
{
    connect();
    // Curl reports 9 here as well. The parent's listing does not name "gone", and that alone turns
    // the refusal into notFound.
    m_curl.answer(QStringLiteral("ftp://h:21/gone/"), 9);
    EXPECT_EQ(errorOf([&] { drain(m_provider.ls(QStringLiteral("/gone"), false)); }),
              TessalError::notFound(QStringLiteral("/gone")));
}

TEST_F(FTPProviderTest, MlsdFallsBackToListOnceAndRemembers)
{
    connect();
    // An MLSD run for /d also fits the URL pattern of the next answer; the test relies on that run
    // getting 19.
    m_curl.answer(QStringLiteral("-X MLSD"), 19);
    m_curl.answer(QStringLiteral("ftp://h:21/"), 0,
                  "-rw-r--r-- 1 0 0 3 Jan 1 2020 a\r\n-rw-r--r-- 1 0 0 3 Jan 1 2020 .b\r\n");
    EXPECT_EQ(namesOf(drain(m_provider.ls(QStringLiteral("/d"), false))), QStringList{"a"});
    // The second listing goes straight to LIST, which is why MLSD is counted once. It also shows
    // that ".b" was in the output before and was left out because hidden entries were not asked
    // for.
    EXPECT_EQ(namesOf(drain(m_provider.ls(QStringLiteral("/d"), true))), (QStringList{"a", ".b"}));
    EXPECT_EQ(m_curl.count(QStringLiteral("-X MLSD")), 1);
}

TEST_F(FTPProviderTest, LoginRefusalIsNotRetriedWithList)
{
    connect();
    m_curl.answer(QStringLiteral("-X MLSD"), 67);
    EXPECT_EQ(errorOf([&] { drain(m_provider.ls(QStringLiteral("/"), false)); }).kind(),
              Kind::authenticationRequired);
    // The run of connect and the one MLSD attempt. A third would be a LIST sent after the login
    // was refused.
    EXPECT_EQ(m_curl.runs().size(), 2);
}

// Times of day in LIST are moved by the server's offset from MDTM; years
// and MLSD times are not.
TEST_F(FTPProviderTest, ListTimesOfDayFollowTheServersClock)
{
    connect();
    // The provider reads the real clock here, so the row is dated from it: two days back is recent
    // enough for a time of day and does not lie ahead.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime listed = now.addDays(-2);
    // Month names must be English on any machine, hence the C locale.
    const QString time = QLocale::c().toString(listed, QStringLiteral("MMM d HH:mm"));
    m_curl.answer(QStringLiteral("-X MLSD"), 19);
    // For the same file the server reports a time two hours before the listed one. The listing has
    // no seconds, so the measured difference is up to 59 seconds off -7200; rounding to quarter
    // hours brings it back to exactly two hours.
    m_curl.answer(QStringLiteral("-I"), 0,
                  QLocale::c()
                      .toString(listed.toUTC().addSecs(-2 * 3600),
                                QStringLiteral("'Last-Modified: 'ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                      .toUtf8());
    m_curl.answer(
        QStringLiteral("ftp://h:21/"), 0,
        ("-rw-r--r-- 1 0 0 3 " + time + " recent\r\n-rw-r--r-- 1 0 0 3 Jan 1 2020 old\r\n").toUtf8());
    const QList<FileItem> items = drain(m_provider.ls(QStringLiteral("/d"), false));
    ASSERT_EQ(items.size(), 2);
    // The listed time without its seconds, which is what the row can tell.
    const QDateTime minute(listed.date(), QTime(listed.time().hour(), listed.time().minute()));
    EXPECT_EQ(items[0].modificationDate(), minute.addSecs(-2 * 3600));
    // The row with a year stays at local midnight: the offset applies to times of day.
    EXPECT_EQ(items[1].modificationDate(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    // Measured once for the provider's life.
    drain(m_provider.ls(QStringLiteral("/d"), false));
    EXPECT_EQ(m_curl.count(QStringLiteral("-I")), 1);
}

TEST_F(FTPProviderTest, CommandsCarryPathsUnescapedAndRefuseLineBreaks)
{
    connect();
    // The relative path is resolved against the root, and the blank and the umlaut go out as they
    // are. The blank at the end of the pattern marks the end of the argument, so a longer path
    // would not match.
    m_provider.mkdir(QStringLiteral("a b/ü"), false);
    EXPECT_EQ(m_curl.count(QStringLiteral("-Q MKD /a b/ü ")), 1);
    // A line break ends an FTP command, so what follows it in the path would be sent as a command
    // of its own.
    for (const QString& path : {QStringLiteral("/a\nDELE /x"), QStringLiteral("/a\rb")}) {
        EXPECT_EQ(errorOf([&] { m_provider.mkdir(path, false); }), TessalError::invalidPath(path));
        EXPECT_EQ(errorOf([&] { m_provider.rm(path, false); }), TessalError::invalidPath(path));
        EXPECT_EQ(errorOf([&] { m_provider.mv(path, QStringLiteral("/b"), true, {}); }),
                  TessalError::invalidPath(path));
    }
    // The run of connect and that of the first mkdir; the refused paths started none.
    EXPECT_EQ(m_curl.runs().size(), 2);
}

TEST_F(FTPProviderTest, RecursiveMkdirMakesParentsWhoseRefusalDoesNotCount)
{
    connect();
    m_provider.mkdir(QStringLiteral("/a/b/c"), true);
    const FakeCurl::Run run = m_curl.runs().last();
    // Curl goes on after a failed command marked with *, so parents that exist already do no harm.
    // The last one has no mark, and its failure is the one reported. One run carries all three.
    EXPECT_EQ(run.arguments.filter(QStringLiteral("MKD")),
              (QStringList{"*MKD /a", "*MKD /a/b", "MKD /a/b/c"}));
}

TEST_F(FTPProviderTest, RefusalsOfChangesArePermissionDenied)
{
    connect();
    // Status 21 answers refused commands and 25 a refused upload; both must end as
    // permissionDenied.
    m_curl.answer(QStringLiteral("-Q"), 21);
    m_curl.answer(QStringLiteral("-T"), 25);
    EXPECT_EQ(errorOf([&] { m_provider.mkdir(QStringLiteral("/n"), false); }),
              TessalError::permissionDenied("/n"));
    // Missing: DELE is still tried, and refused.
    EXPECT_EQ(errorOf([&] { m_provider.rm(QStringLiteral("/gone"), false); }),
              TessalError::permissionDenied("/gone"));
    EXPECT_EQ(m_curl.count(QStringLiteral("DELE /gone")), 1);
    // The error of a refused move names the source and not the target.
    EXPECT_EQ(errorOf([&] { m_provider.mv(QStringLiteral("/a"), QStringLiteral("/b"), true, {}); }),
              TessalError::permissionDenied("/a"));
    EXPECT_EQ(errorOf([&] { m_provider.write(QStringLiteral("/w"), "x", true); }),
              TessalError::permissionDenied("/w"));
}

TEST_F(FTPProviderTest, NoOverwriteChecksBeforeSendingAnything)
{
    connect();
    // Every MLSD run gets this listing, so /b exists for both calls.
    m_curl.answer(QStringLiteral("-X MLSD"), 0, "type=file;size=1; b\r\n");
    EXPECT_EQ(errorOf([&] { m_provider.mv(QStringLiteral("/a"), QStringLiteral("/b"), false, {}); }),
              TessalError::alreadyExists("/b"));
    EXPECT_EQ(errorOf([&] { m_provider.write(QStringLiteral("/b"), "x", false); }),
              TessalError::alreadyExists("/b"));
    // Neither the rename nor the upload was begun: the check reads the listing before anything is
    // changed.
    EXPECT_EQ(m_curl.count(QStringLiteral("RNFR")) + m_curl.count(QStringLiteral("-T")), 0);
}

TEST_F(FTPProviderTest, StatOfTheRootIsNotFoundAndHiddenEntriesAreFound)
{
    connect();
    m_curl.answer(QStringLiteral("-X MLSD"), 0, "type=dir; d\r\ntype=file;size=4; .h\r\n");
    // An entry is looked up in the listing of its parent. The root has none, so stat finds nothing
    // and exists says false, although the root can be listed.
    EXPECT_EQ(errorOf([&] { m_provider.stat(QStringLiteral("/")); }), TessalError::notFound("/"));
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/")));
    // Hidden entries are searched too, unlike in a listing that leaves them out.
    EXPECT_EQ(m_provider.stat(QStringLiteral("/.h")).size(), 4);
    EXPECT_TRUE(m_provider.exists(QStringLiteral("/d")));
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/e")));
}

TEST_F(FTPProviderTest, RecursiveRemovalGoesDepthFirstAndStopsAtTheFirstRefusal)
{
    connect();
    // The root's listing, whose URL ends in two slashes, tells that /t is a folder; the next
    // answer gives its contents.
    m_curl.answer(QStringLiteral("ftp://h:21//"), 0, "type=dir; t\r\n");
    m_curl.answer(QStringLiteral("ftp://h:21/t/"), 0,
                  "type=file; a\r\ntype=file; .b\r\ntype=file; c\r\ntype=file; d\r\n");
    m_curl.answer(QStringLiteral("DELE /t/c"), 21);
    EXPECT_EQ(errorOf([&] { m_provider.rm(QStringLiteral("/t"), true); }),
              TessalError::permissionDenied("/t/c"));
    EXPECT_EQ(m_curl.count(QStringLiteral("DELE /t/a")), 1);
    // The hidden entry must go as well, since a server normally removes a folder only once it is
    // empty.
    EXPECT_EQ(m_curl.count(QStringLiteral("DELE /t/.b")), 1);
    EXPECT_EQ(m_curl.count(QStringLiteral("DELE /t/d")), 0);
    // After the refusal at "c", neither "d" nor the folder itself is touched.
    EXPECT_EQ(m_curl.count(QStringLiteral("RMD")), 0);
}

TEST_F(FTPProviderTest, SearchStopsAtTheLimitAndSkipsFoldersItCannotList)
{
    connect();
    m_curl.answer(QStringLiteral("ftp://h:21//"), 0, "type=dir; closed\r\ntype=dir; x1\r\ntype=file; x2\r\n");
    m_curl.answer(QStringLiteral("ftp://h:21/closed/"), 9);
    m_curl.answer(QStringLiteral("ftp://h:21/x1/"), 0, "type=file; X3\r\n");
    SearchOptions options;
    options.recursive = true;
    options.maxResults = 10;
    // "closed" does not match and cannot be listed, and the search goes on. "X3" comes before "x2"
    // because a folder's contents follow it directly. It matches since case is ignored at first.
    EXPECT_EQ(namesOf(drain(m_provider.search(QStringLiteral("x"), QStringLiteral("/"), options))),
              (QStringList{"x1", "X3", "x2"}));
    options.caseSensitive = true;
    options.maxResults = 2;
    // With case respected "X3" drops out, and the limit of 2 is filled by "x1" and "x2".
    EXPECT_EQ(namesOf(drain(m_provider.search(QStringLiteral("x"), QStringLiteral("/"), options))),
              (QStringList{"x1", "x2"}));
    // Zero means no results, not no limit, and is answered without starting curl.
    options.maxResults = 0;
    const int before = m_curl.runs().size();
    EXPECT_TRUE(drain(m_provider.search(QStringLiteral("x"), QStringLiteral("/"), options)).isEmpty());
    EXPECT_EQ(m_curl.runs().size(), before);
}

// A refused transfer leaves the old file whole and no partial file behind.
TEST_F(FTPProviderTest, AFailedDownloadKeepsTheExistingFile)
{
    connect();
    const QString local = m_dir.file(QStringLiteral("kept"), "old content");
    // The download is the run with -o, so this status hits the transfer and not the connect before
    // it.
    m_curl.answer(QStringLiteral("-o"), 78);
    EXPECT_EQ(errorOf([&] { m_provider.download(QStringLiteral("/f"), local); }),
              TessalError::connectionFailed(QStringLiteral("Download failed")));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old content"));
    // The bytes arrive under this name beside the target, which is why the old content survives a
    // failed run.
    EXPECT_FALSE(QFile::exists(local + QStringLiteral(".qmpart")));
}

TEST_F(FTPProviderTest, CredentialLikeUploadsOverPlainFtpAreRefusedUnlessAllowed)
{
    connect();
    const QString key = m_dir.file(QStringLiteral(".ssh/id_ed25519"), "secret");
    const TessalError refusal = errorOf([&] { m_provider.upload(key, QStringLiteral("/k")); });
    EXPECT_EQ(refusal.kind(), Kind::permissionDenied);
    // The path field carries a whole phrase here: it starts with the local file and ends with the
    // host in quotes.
    EXPECT_TRUE(refusal.path().startsWith(key));
    EXPECT_TRUE(refusal.path().endsWith(QStringLiteral("'h'")));
    EXPECT_TRUE(m_curl.runs().size() == 1);

    // The list of allowed hosts is compared by exact case: "H" does not release "h".
    m_defaults.set(QStringLiteral("ftpAllowCredentialUploads"), QVariantList{QStringLiteral("H")});
    EXPECT_THROW(m_provider.upload(key, QStringLiteral("/k")), TessalError);
    m_defaults.set(QStringLiteral("ftpAllowCredentialUploads"), QVariantList{QStringLiteral("h")});
    EXPECT_NO_THROW(m_provider.upload(key, QStringLiteral("/k")));

    // Taken away so that the next upload passes because the connection is secured and not because
    // the host is listed.
    m_defaults.remove(QStringLiteral("ftpAllowCredentialUploads"));
    FTPProvider secured(FTPConnectionConfig{QStringLiteral("h"), 21, QStringLiteral("u"), {}, true},
                        QStringLiteral("/"), FTPCurlTools{m_curl.program(), {}}, &m_defaults);
    secured.connect();
    EXPECT_NO_THROW(secured.upload(key, QStringLiteral("/k")));
    // One upload from the allowed host and one over the secured connection; the two refused ones
    // sent nothing.
    EXPECT_EQ(m_curl.count(QStringLiteral("-T")), 2);
}

// The commands of the run that sent the bytes (its "-T"), and where it sent them.
struct SentRun
{
    QString url;
    QStringList commands;
};

// Takes the first run with -T, so a later upload would not be seen. The URL is expected as the
// last argument, and the commands are the arguments right after each -Q. Without an upload the
// result is empty, and callers then fail on its URL.
SentRun sentRun(const FakeCurl& curl)
{
    for (const FakeCurl::Run& run : curl.runs()) {
        if (!run.arguments.contains(QStringLiteral("-T")))
            continue;
        SentRun sent{run.arguments.last(), {}};
        // Stops one short of the end, because the argument after i is read.
        for (qsizetype i = 0; i + 1 < run.arguments.size(); ++i) {
            if (run.arguments.at(i) == QStringLiteral("-Q"))
                sent.commands.append(run.arguments.at(i + 1));
        }
        return sent;
    }
    return {};
}

// The listing line of /f, whether SITE CHMOD of /f to its own mode works,
// whether the bytes then go straight to /f and whether the new file is
// given the old one's mode.
struct RouteCase
{
    const char* label;
    // Served for every MLSD run, so it describes the folder /d in which f is looked up.
    QByteArray listing;
    int chmodStatus;
    bool inPlace;
    bool keepsMode;
};

class FTPProviderRouteTest : public FTPProviderTest, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(FTPProviderRouteTest, ReplacesAPlainFileThroughASiblingOnlyLinksInPlace)
{
    connect();
    m_curl.answer(QStringLiteral("-X MLSD"), 0, GetParam().listing);
    // This is the probe on the old file itself, setting the mode it already has. The blank at the
    // end closes the path.
    m_curl.answer(QStringLiteral("CHMOD 640 /d/f "), GetParam().chmodStatus);
    m_provider.write(QStringLiteral("/d/f"), "new", true);
    const SentRun sent = sentRun(m_curl);
    // Renaming a new file onto a link would replace the link, so its bytes go through it to the
    // target.
    if (GetParam().inPlace) {
        EXPECT_EQ(sent.url, QStringLiteral("ftp://h:21/d/f"));
        EXPECT_EQ(sent.commands, QStringList());
        return;
    }
    ASSERT_TRUE(sent.url.startsWith(QStringLiteral("ftp://h:21/d/.qm-upload-"))) << qPrintable(sent.url);
    // The path as the commands name it: the URL without scheme, host and port.
    const QString temporary = sent.url.mid(QStringLiteral("ftp://h:21").size());
    QStringList expected;
    // A leading hyphen makes curl send the command after the transfer. The mode is set before the
    // rename, so the file has it by the time it takes the name f.
    if (GetParam().keepsMode)
        expected << QStringLiteral("-SITE CHMOD 640 ") + temporary;
    expected << QStringLiteral("-RNFR ") + temporary << QStringLiteral("-RNTO /d/f");
    EXPECT_EQ(sent.commands, expected);
}

// A mode is passed on if it is listed and the probe succeeds: 0640 and 0o640 both end as CHMOD
// 640. With the probe refused by 21, or no mode listed, the file still goes through the sibling
// but without a CHMOD. A link is written in place even though its row gives a mode.
INSTANTIATE_TEST_SUITE_P(
    Listings, FTPProviderRouteTest,
    ::testing::Values(RouteCase{"NewFile", "type=file;size=1; other\r\n", 0, false, false},
                      RouteCase{"FileWithMode", "type=file;size=3;unix.mode=0640; f\r\n", 0, false, true},
                      RouteCase{"PythonOctal", "type=file;size=3;unix.mode=0o640; f\r\n", 0, false, true},
                      RouteCase{"ModeNotSettable", "type=file;size=3;unix.mode=0640; f\r\n", 21, false,
                                false},
                      RouteCase{"ModeNotListed", "type=file;size=3; f\r\n", 0, false, false},
                      RouteCase{"Link", "type=OS.unix=slink:/x;unix.mode=0640; f\r\n", 0, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

// An unlistable folder (an upload folder) is written in place: such folders
// often refuse renames.
TEST_F(FTPProviderTest, AFolderThatCannotBeListedIsWrittenInPlace)
{
    connect();
    // Both listings of /drop, MLSD and LIST, and nothing else.
    m_curl.answer(QStringLiteral(" ftp://h:21/drop/ "), 9);
    // The blank after the folder's slash keeps the status 9 away from the upload, whose URL goes
    // on with "f".
    m_provider.write(QStringLiteral("/drop/f"), "new", true);
    const SentRun sent = sentRun(m_curl);
    EXPECT_EQ(sent.url, QStringLiteral("ftp://h:21/drop/f"));
    EXPECT_EQ(sent.commands, QStringList());
}

// The server refuses SITE CHMOD, and also the rename onto the old name: the
// old file goes only once the new one has arrived, and no chmod is tried.
TEST_F(FTPProviderTest, ARefusedRenameWithoutChmodStillReplacesOnlyAfterTheNewFileArrived)
{
    connect();
    m_curl.answer(QStringLiteral("-X MLSD"), 0, "type=file;size=3;unix.mode=0640; f\r\n");
    m_curl.answer(QStringLiteral("CHMOD 640 /f "), 21);
    // Status 21 tells that a command failed and not the transfer. The provider can therefore go on
    // with the file that arrived, unlike with the 55 of the last test.
    m_curl.answer(QStringLiteral("-T"), 21);
    m_provider.write(QStringLiteral("/f"), "new", true);
    const QString temporary = sentRun(m_curl).url.mid(QStringLiteral("ftp://h:21").size());
    const FakeCurl::Run last = m_curl.runs().last();
    // Picks the commands out of the arguments: they start with a capital here, while options start
    // with a hyphen and the URL with a small letter. They have no leading hyphen because this run
    // uploads nothing.
    EXPECT_EQ(last.arguments.filter(QRegularExpression(QStringLiteral("^[A-Z]"))),
              (QStringList{QStringLiteral("DELE /f"), QStringLiteral("RNFR ") + temporary,
                           QStringLiteral("RNTO /f")}));
}

// A server that will not rename onto an existing name: the old file goes
// only once the new one has arrived whole, and the mode comes with it.
TEST_F(FTPProviderTest, ARefusedRenameOntoTheOldFileRemovesItOnlyAfterTheNewOneArrived)
{
    connect();
    m_curl.answer(QStringLiteral("-X MLSD"), 0, "type=file;size=3;unix.mode=0640; f\r\n");
    // The probe of the mode gets no refusal this time, so the repeated commands include the CHMOD
    // that the test before must not show.
    m_curl.answer(QStringLiteral("-T"), 21);
    m_provider.write(QStringLiteral("/f"), "new", true);
    const QString temporary = sentRun(m_curl).url.mid(QStringLiteral("ftp://h:21").size());
    const FakeCurl::Run last = m_curl.runs().last();
    // The order protects the file: the mode is set on the temporary one first, and /f is deleted
    // just before the rename that replaces it.
    EXPECT_EQ(last.arguments.filter(QRegularExpression(QStringLiteral("^[A-Z]"))),
              (QStringList{QStringLiteral("SITE CHMOD 640 ") + temporary, QStringLiteral("DELE /f"),
                           QStringLiteral("RNFR ") + temporary, QStringLiteral("RNTO /f")}));
}

// A lost upload takes its temporary file with it and leaves the old one.
TEST_F(FTPProviderTest, AFailedUploadRemovesItsTemporaryFileOnly)
{
    connect();
    m_curl.answer(QStringLiteral("-X MLSD"), 0, "type=file;size=3;unix.mode=0640; f\r\n");
    // Here the transfer itself fails, so the temporary file may be incomplete and must not take
    // the place of /f.
    m_curl.answer(QStringLiteral("-T"), 55);
    const QString source = m_dir.file(QStringLiteral("source"), "new");
    EXPECT_EQ(errorOf([&] { m_provider.upload(source, QStringLiteral("/f")); }),
              TessalError::connectionFailed(QStringLiteral("Upload failed")));
    const QString temporary = sentRun(m_curl).url.mid(QStringLiteral("ftp://h:21").size());
    // Found by the name taken from the upload's URL, since the temporary name is not known
    // beforehand. The pattern for /f below cannot match it, as that name begins with a dot.
    EXPECT_EQ(m_curl.count(QStringLiteral("DELE ") + temporary), 1);
    EXPECT_EQ(m_curl.count(QStringLiteral("DELE /f")), 0);
}

}  // namespace
