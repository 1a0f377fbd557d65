/*
 * Runs WebDAVProvider against a live Apache server and checks names, folders, logins, redirects,
 * transfers, search and disconnecting. The fixture starts a session with its own remote folder,
 * and tests reach into it through at(). Tests that need other credentials, another address or
 * another HTTP client build a second provider with other() and connect it themselves. Expected
 * errors are turned into values by failureOf, and the server's disk and request log serve as
 * independent witnesses. The last test needs no server.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Kind = TessalError::Kind;

// Returns the TessalError thrown by the work so that it can be compared. When nothing is thrown
// the test is marked failed, and the returned cancellation also differs from the errors expected
// here. Other exception types pass through to GoogleTest.
template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return TessalError::operationCancelled();
}

QStringList namesIn(TessalProvider& provider, const QString& folder, bool includeHidden = true)
{
    QStringList names;
    for (const FileItem& item : provider.ls(folder, includeHidden).drain())
        names << item.name();
    // Sorted because a listing promises no order; expected lists must be written in code unit
    // order, with ".hidden" before "plain".
    names.sort();
    return names;
}

class HttpPeerWebDAV : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
    }

    WebDAVProvider& provider() { return m_session.provider(); }
    // The name may itself hold slashes, as in "a/b/c", to reach deeper levels.
    QString at(const QString& name) const { return m_session.folder() + QLatin1Char('/') + name; }

    // A second provider of the same area with another record.
    std::unique_ptr<WebDAVProvider> other(WebDAVConnectionConfig config, HttpClient* http = nullptr)
    {
        // Without a client of its own the new provider borrows the session's. A client passed in
        // is held by pointer and must outlive the provider.
        return std::make_unique<WebDAVProvider>(std::move(config), QStringLiteral("/"),
                                                WebDAVProviderEnvironment{http ? http : &m_session.http()});
    }

    test::WebDAVPeerSession m_session{QStringLiteral("basic")};
};

// Names that need escaping on the way out and decoding on the way back.
class HttpPeerWebDAVNames : public HttpPeerWebDAV, public ::testing::WithParamInterface<QString>
{
};

// Takes one name through each operation, checking that it comes back unchanged from listings and
// stat, and that reads by it find the same bytes.
TEST_P(HttpPeerWebDAVNames, ListStatReadCopyAndMoveKeepTheName)
{
    const QString name = GetParam();
    // The name is part of the content, so a read that reached another file would show.
    const QByteArray content = PathCodec::encode(name) + " content";
    provider().write(at(name), content, false);
    EXPECT_EQ(namesIn(provider(), m_session.folder()), QStringList{name});
    const FileItem item = provider().stat(at(name));
    EXPECT_EQ(item.name(), name);
    EXPECT_EQ(item.path(), at(name));
    EXPECT_EQ(item.size(), content.size());
    EXPECT_EQ(provider().read(at(name)), content);
    provider().mkdir(at(QStringLiteral("to")), false);
    provider().mkdir(at(QStringLiteral("moved")), false);
    // The copy goes first because the move takes the source away. The folder must then list just
    // the two new folders.
    provider().cp(at(name), at(QStringLiteral("to/") + name), false, {});
    provider().mv(at(name), at(QStringLiteral("moved/") + name), false, {});
    EXPECT_EQ(namesIn(provider(), m_session.folder()), (QStringList{"moved", "to"}));
    EXPECT_EQ(namesIn(provider(), at(QStringLiteral("moved"))), QStringList{name});
    EXPECT_EQ(provider().read(at(QStringLiteral("to/") + name)), content);
    // The server stored the very bytes of the name.
    struct stat info = {};
    ASSERT_EQ(::stat(m_session.diskPath(at(QStringLiteral("to/") + name)).constData(), &info), 0);
    EXPECT_EQ(info.st_size, content.size());
}

// Each name trips a different mistake: "#" and "?" would cut an unescaped URL, "100%" would look
// like a broken escape, and "a+b" must not turn into a space. The 255 letters reach the usual
// limit of a file name, and the last name holds bytes that are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, HttpPeerWebDAVNames,
                         ::testing::Values(QStringLiteral("two  spaces"), QStringLiteral("hash#tag"),
                                           QStringLiteral("what?"), QStringLiteral("100%"),
                                           QStringLiteral("a+b"), QStringLiteral("semi;colon"),
                                           QStringLiteral("ünïcödé ✓"), QStringLiteral("-dash"),
                                           QString(255, QLatin1Char('n')),
                                           PathCodec::decode("caf\xE9 \xFF")));

TEST_F(HttpPeerWebDAV, DropsANameHoldingALineFeedWhole)
{
    // placeRaw gets the encoded bytes of the path, line feed included.
    m_session.placeRaw(PathCodec::encode(at(QStringLiteral("two\nlines"))), "x");
    m_session.place(at(QStringLiteral("plain")), "x");
    m_session.place(at(QStringLiteral(".hidden")), "x");
    EXPECT_EQ(namesIn(provider(), m_session.folder()), (QStringList{".hidden", "plain"}));
    EXPECT_EQ(namesIn(provider(), m_session.folder(), false), QStringList{"plain"});
    // The folder's one listed entry is not all it holds.
    provider().rm(at(QStringLiteral("plain")), false);
    provider().rm(at(QStringLiteral(".hidden")), false);
    // Only the file with the line feed in its name is left by now. The listing does not show it,
    // yet a plain rm of the folder must be refused and not take that file along.
    EXPECT_EQ(failureOf([&] { provider().rm(m_session.folder(), false); }),
              TessalError::notAFile(m_session.folder()));
}

TEST_F(HttpPeerWebDAV, APutWithoutParentFailsWithItsStatus)
{
    const TessalError failure
        = failureOf([&] { provider().write(at(QStringLiteral("no/such/file")), "x", true); });
    EXPECT_EQ(failure.reason(), QStringLiteral("PUT failed with status 409"));
    // The error names the first missing level, "no", and not the folder that was asked for.
    EXPECT_EQ(failureOf([&] { provider().mkdir(at(QStringLiteral("no/such")), false); }),
              TessalError::notFound(at(QStringLiteral("no"))));
}

TEST_F(HttpPeerWebDAV, MakesMissingLevelsOnlyAndCopiesAFolderWhole)
{
    provider().mkdir(at(QStringLiteral("a")), false);
    // Here "a" exists and "b" and "c" do not, so two levels have to be made.
    provider().mkdir(at(QStringLiteral("a/b/c")), true);
    // Apache logs a request before it reads the next one on the connection:
    // after this answer the MKCOL before it is in the log.
    provider().stat(at(QStringLiteral("a/b/c")));
    QStringList sent;
    for (const QString& line : m_session.requestsLogged()) {
        const QString target = line.section(QLatin1Char(' '), 1, 1);
        // Requests for "a" itself match neither ending and stay out of the list.
        if (target.endsWith(QStringLiteral("/a/b")) || target.endsWith(QStringLiteral("/a/b/c")))
            sent << line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ')
                    + target.section(QLatin1Char('/'), -1);
    }
    // Cut to four entries because the stat above adds a PROPFIND of its own for "c". Each missing
    // level is looked up and then made, parents first.
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"PROPFIND b", "MKCOL b", "PROPFIND c", "MKCOL c"}));

    provider().mkdir(at(QStringLiteral("a/b/c")), true);
    provider().write(at(QStringLiteral("a/b/c/f")), "f", false);
    // Repeating the call on a folder that holds a file must neither fail nor empty it; the copy
    // read below still finds "f".
    provider().mkdir(at(QStringLiteral("a/b/c")), true);
    provider().cp(at(QStringLiteral("a")), at(QStringLiteral("copy")), false, {});
    EXPECT_EQ(provider().read(at(QStringLiteral("copy/b/c/f"))), "f");
    EXPECT_TRUE(provider().stat(at(QStringLiteral("copy/b"))).isDirectory());
    EXPECT_EQ(
        failureOf([&] { provider().cp(at(QStringLiteral("a")), at(QStringLiteral("copy")), false, {}); }),
        TessalError::alreadyExists(at(QStringLiteral("copy"))));
}

struct LoginCase
{
    const char* name;
    QString area;
    QString user;
    // Empty when no password is given at all, which differs from an empty one.
    std::optional<QString> password;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in messages, where
// it would otherwise dump the struct's bytes.
void PrintTo(const LoginCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpPeerWebDAVLogin : public HttpPeerWebDAV, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(HttpPeerWebDAVLogin, RefusedLoginsFailToConnectAndLeaveNoSession)
{
    const LoginCase& c = GetParam();
    // The address is that of the area, for example "/basic/" or "/digest/", on the HTTPS side of
    // the server.
    auto refused
        = other({test::HttpPeer::shared().https(QLatin1Char('/') + c.area + QLatin1Char('/')).toString(),
                 c.user, c.password, false});
    const TessalError failure = failureOf([&] { refused->connect(); });
    EXPECT_EQ(failure.reason(), QStringLiteral("Failed to connect: Permission denied: /"));
    EXPECT_FALSE(refused->isConnected());
    // A refused connect must leave no half-open state: a read reports that there is no connection,
    // while exists answers false without throwing.
    EXPECT_EQ(failureOf([&] { refused->read(QStringLiteral("/secret.txt")); }).reason(),
              QStringLiteral("Not connected"));
    EXPECT_FALSE(refused->exists(QStringLiteral("/secret.txt")));
}

INSTANTIATE_TEST_SUITE_P(Table, HttpPeerWebDAVLogin,
                         ::testing::Values(LoginCase{"BasicWrongPassword", "basic", "tuser", "wrong"},
                                           LoginCase{"DigestWrongPassword", "digest", "tuser", "wrong"},
                                           LoginCase{"NoUser", "basic", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpPeerWebDAV, RefusesAServerOfAnUnknownAuthority)
{
    // The address and credentials are the session's own, so the client is the one difference that
    // can make connecting fail. It is declared before the provider that points to it and so
    // outlives it.
    HttpClient systemOnly;
    auto untrusted = other(m_session.provider().connectionConfig(), &systemOnly);
    const TessalError failure = failureOf([&] { untrusted->connect(); });
    EXPECT_TRUE(failure.reason().startsWith(QStringLiteral("Failed to connect: "))) << failure.what();
    EXPECT_FALSE(untrusted->isConnected());
}

TEST_F(HttpPeerWebDAV, FollowsNoRedirectSoNoCredentialLeavesTheOrigin)
{
    WebDAVConnectionConfig away = m_session.provider().connectionConfig();
    // The server answers this address with a redirect.
    away.url = test::HttpPeer::shared().http(QStringLiteral("/basic/away")).toString();
    auto redirected = other(away);
    // The 302 itself comes back as the failure, which shows the client stopped at the first
    // answer. Following it could have sent the login to another host.
    EXPECT_EQ(failureOf([&] { redirected->connect(); }).reason(),
              QStringLiteral("Failed to connect: Connection failed: PROPFIND failed with status 302"));
}

TEST_F(HttpPeerWebDAV, ConnectsOverPlainHttpWithBasicTheUserTyped)
{
    WebDAVConnectionConfig plain = m_session.provider().connectionConfig();
    // The same user and password as over HTTPS, now sent to a plain HTTP address because the
    // configuration names one.
    plain.url = test::HttpPeer::shared().http(QStringLiteral("/basic/")).toString();
    auto typed = other(plain);
    typed->connect();
    EXPECT_EQ(typed->read(QStringLiteral("/secret.txt")), "basic secret\n");
}

TEST_F(HttpPeerWebDAV, DigestAreaServesTheSameOperations)
{
    // A separate session, since the fixture's own is bound to the basic area.
    test::WebDAVPeerSession digest(QStringLiteral("digest"));
    ASSERT_TRUE(digest.failure().isEmpty()) << qPrintable(digest.failure());
    const QString file = digest.folder() + QStringLiteral("/d.txt");
    digest.provider().write(file, "digest", false);
    EXPECT_EQ(digest.provider().read(file), "digest");
    EXPECT_EQ(namesIn(digest.provider(), digest.folder()), QStringList{"d.txt"});
}

TEST_F(HttpPeerWebDAV, TwoPanesOfOneServerCopyOnTheServer)
{
    auto second = other(m_session.provider().connectionConfig());
    second->connect();
    EXPECT_TRUE(provider().sharesStorageWith(*second));
    WebDAVConnectionConfig elsewhere = m_session.provider().connectionConfig();
    // Another base address on the same server means other paths, so the two do not count as one
    // storage. This provider is compared without ever being connected.
    elsewhere.url += QStringLiteral("sub/");
    EXPECT_FALSE(provider().sharesStorageWith(*other(elsewhere)));

    provider().write(at(QStringLiteral("f")), "content", false);
    second->cp(at(QStringLiteral("f")), at(QStringLiteral("g")), false, {});
    // Asked on the COPY's own connection: its answer comes after the COPY is logged.
    second->stat(at(QStringLiteral("g")));
    const QStringList logged = m_session.requestsLogged();
    // One COPY and no GET: the server duplicated the file, and its bytes did not travel through
    // the client.
    EXPECT_TRUE(logged.filter(QStringLiteral("COPY ")).size() == 1)
        << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged.filter(QStringLiteral("GET ")).isEmpty());
}

TEST_F(HttpPeerWebDAV, TransfersAFileToTheLocalDiskAndBackUnchanged)
{
    test::TempDir local;
    // The 5 bytes beyond 3 MiB make the length, 3145733, no multiple of a power-of-two buffer, so
    // a last short piece is covered too.
    QByteArray content(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = content.data();
    for (qsizetype i = 0; i < content.size(); ++i)
        out[i] = char((i * 7919) >> 3);
    m_session.place(at(QStringLiteral("big")), content);
    std::vector<double> fractions;
    FileTransferRequest request;
    request.sizeHint = content.size();
    request.progress = [&](double fraction) { fractions.push_back(fraction); };
    // Both directions use the same request, so the list of fractions collects the progress of the
    // download and then of the upload.
    provider().downloadToLocal(at(QStringLiteral("big")), local.path() + QStringLiteral("/big"), request);
    provider().uploadFromLocal(local.path() + QStringLiteral("/big"), at(QStringLiteral("back")), request);
    // Read from the server's disk, not through the provider, so that an error made alike in both
    // directions cannot cancel itself out.
    QFile back(PathCodec::decode(m_session.diskPath(at(QStringLiteral("back")))));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    // The target exists from the upload above, so the same call must now be refused.
    request.overwrite = false;
    EXPECT_EQ(failureOf([&] {
                  provider().uploadFromLocal(local.path() + QStringLiteral("/big"),
                                             at(QStringLiteral("back")), request);
              }),
              TessalError::alreadyExists(at(QStringLiteral("back"))));
}

TEST_F(HttpPeerWebDAV, AFifoOrADeviceIsNotUploaded)
{
    test::TempDir local;
    for (const test::SpecialFile& special : test::specialFiles()) {
        const QString path = special.make(local);
        // The error has to carry the local path, since it is the source that cannot be sent.
        EXPECT_EQ(failureOf([&] { provider().uploadFromLocal(path, at(QStringLiteral("up")), {}); }),
                  TessalError::notAFile(path))
            << special.name;
    }
    struct stat info;
    // stat must fail: the refusal came without leaving an empty file on the server.
    EXPECT_NE(::stat(m_session.diskPath(at(QStringLiteral("up"))).constData(), &info), 0);
}

TEST_F(HttpPeerWebDAV, SearchStopsAtItsLimitAndComparesAsAsked)
{
    provider().mkdir(at(QStringLiteral("x/y")), true);
    for (const char* name : {"Report.PDF", "x/report.pdf", "x/y/report.pdf.bak", "x/y/other"})
        m_session.place(at(QString::fromLatin1(name)), "r");
    SearchOptions options;
    options.recursive = true;
    options.maxResults = 50;
    // Captures the options by reference, so changes made between the calls below take effect in
    // the next search.
    const auto hits = [&](const QString& query) {
        QStringList paths;
        for (const FileItem& item : provider().search(query, m_session.folder(), options).drain())
            paths << item.path();
        paths.sort();
        return paths;
    };
    // Ignoring case and matching anywhere in the name, the query finds "Report.PDF",
    // "x/report.pdf" and "x/y/report.pdf.bak", but not "x/y/other".
    EXPECT_EQ(hits(QStringLiteral("report.pdf")).size(), 3);
    options.caseSensitive = true;
    EXPECT_EQ(hits(QStringLiteral("Report")), QStringList{at(QStringLiteral("Report.PDF"))});
    options.caseSensitive = false;
    // A limit of 0 yields one hit here, neither none nor all three that match.
    options.maxResults = 0;
    EXPECT_EQ(hits(QStringLiteral("report")).size(), 1);
}

TEST_F(HttpPeerWebDAV, DisconnectEndsEveryOperation)
{
    provider().disconnect();
    EXPECT_FALSE(provider().isConnected());
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/")); }).reason(),
              QStringLiteral("Not connected"));
    // Drained inside the callable so that the failure is caught whether ls or the reading of its
    // result throws it.
    EXPECT_EQ(failureOf([&] { provider().ls(QStringLiteral("/"), true).drain(); }).reason(),
              QStringLiteral("Not connected"));
    // Existence and watching do not throw without a connection: the first answers unknown rather
    // than absent, the second ends with no events.
    EXPECT_TRUE(provider().existence(QStringLiteral("/")).isUnknown());
    EXPECT_TRUE(provider().watch(QStringLiteral("/")).drain().empty());
    // The same provider has to be able to connect again; a throw here fails the test.
    provider().connect();
}

TEST(WebDAVProvider, NamesItselfAndRefusesAnAddressThatDoesNotParse)
{
    WebDAVProvider unparsed({QStringLiteral("https://bad host/"), {}, {}, false});
    // With no host to show, the name falls back to the bare protocol. A parsed address adds the
    // host but not the port, as the last check shows.
    EXPECT_EQ(unparsed.displayName(), QStringLiteral("WebDAV"));
    EXPECT_EQ(unparsed.providerID(), QStringLiteral("webdav"));
    EXPECT_EQ(failureOf([&] { unparsed.connect(); }).reason(),
              QStringLiteral("Invalid URL: https://bad host/"));
    // Disconnecting a provider that was never connected must do no harm.
    unparsed.disconnect();
    EXPECT_FALSE(unparsed.isConnected());
    EXPECT_FALSE(unparsed.exists(QStringLiteral("/")));
    EXPECT_EQ(WebDAVProvider({QStringLiteral("https://dav.test:8443/x/"), {}, {}, false}).displayName(),
              QStringLiteral("WebDAV: dav.test"));
}

}  // namespace
