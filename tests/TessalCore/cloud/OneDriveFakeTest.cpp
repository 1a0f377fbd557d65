/*
 * Drives OneDriveProvider against a shared fake of Microsoft Graph and checks both the results and
 * the exact requests that were sent. The fixture connects a new provider for each test and clears
 * the fake, so a test first fills the drive, may then script odd answers, calls the provider, and
 * last reads the fake's request log. Requests to the addresses the fake hands out for copy
 * progress and downloads are kept in a separate list, which shows that no token went there. The
 * last test needs no peer and feeds JSON straight to OneDriveAnswers.
 */
#include "TessalCore/cloud/OneDriveAnswers.h"
#include "TessalCore/cloud/OneDriveInterface.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/oauth/LocalOAuthServer.h"
#include "TessalCore/oauth/OAuthManager.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include "tests/support/GraphFakePeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QThread>
#include <QUrlQuery>

#include <thread>

#include <gtest/gtest.h>

namespace oneDriveFakeTest {

namespace {

using test::GraphFakePeer;
using Kind = TessalError::Kind;

// Runs work and returns a copy of the TessalError it throws, so a caller can check kind, reason or
// path in one expression. When nothing is thrown it records a failure without stopping the test
// and returns an unknown error, which the caller's own comparison then sees. Exceptions of other
// types pass through.
template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no TessalError";
    return TessalError::unknown({});
}

// A provider connected to the reset Graph fake.
class OneDriveFake : public testing::Test
{
protected:
    // The token has to be allowed before connect(), which needs it. Access must outlast a reset,
    // because the tests go on using this provider after the reset below and after resets of their
    // own.
    void SetUp() override
    {
        if (!fake().isRunning())
            QM_PEER_DID_NOT_START(fake().failure());
        fake().reset();
        fake().allowToken(QStringLiteral("test-token"));
        m_provider = fake().provider();
        m_provider->connect();
        // Clears whatever connect() put in the log. Tests that count requests or read them by
        // position, such as requests()[2], rely on the log starting with their own first call.
        fake().reset();
    }

    // The peer outlives a single test, so whatever one test leaves in it stays until the next
    // reset. Being static, it can also be called from the static helpers and from lambdas that
    // capture nothing.
    static GraphFakePeer& fake() { return GraphFakePeer::shared(); }
    OneDriveProvider& provider() { return *m_provider; }

    // Drains the listing before returning, so all its pages have been fetched and an error on a
    // later page is thrown from here, where failureOf can catch it. Names keep the order in which
    // the listing gave them.
    QStringList namesIn(const QString& folder, bool includeHidden = true)
    {
        QStringList names;
        for (const FileItem& item : provider().ls(folder, includeHidden).drain())
            names.append(item.name());
        return names;
    }

    struct Logged
    {
        QString method;
        // As sent, percent-encoded.
        QString path;
        QString query;
        QJsonObject headers;
        QByteArray body;
    };
    // Builds a new list from the log on each call. A list or element kept from before a provider
    // call does not show the requests that call made, so tests ask again after each step.
    static QList<Logged> requests()
    {
        QList<Logged> all;
        for (const QJsonValue& value : fake().log()) {
            const QJsonObject entry = value.toObject();
            // The body is turned back into bytes one character at a time: the two characters
            // U+00C3 and U+00BC become C3 BC, which is ü in UTF-8, and the JSON parser can then
            // read the name.
            all.append({entry.value("method").toString(), entry.value("path").toString(),
                        entry.value("query").toString(), entry.value("headers").toObject(),
                        entry.value("body").toString().toLatin1()});
        }
        return all;
    }
    // A body that is not a JSON object gives an empty object, so a wrong body shows up as a failed
    // comparison and not as an exception.
    static QJsonObject bodyOf(const Logged& request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    std::unique_ptr<OneDriveProvider> m_provider;
};

// Each round lists, stats, reads, copies and moves the same file in that order, checking the
// logged path after each step. The move comes last because it takes the file away from the path
// that the earlier steps use.
TEST_F(OneDriveFake, PathsAreAddressedExactlyAndPlacedUnencoded)
{
    struct Case
    {
        QString name;
        QString encoded;
    };
    // Each name holds something a URL would read differently: a space, # for a fragment, ? for a
    // query, and %41, which would decode to A if its percent sign were not itself sent as %25. The
    // letter ü goes out as its two UTF-8 bytes, while - . _ ~ stay as they are.
    const Case cases[] = {
        {QStringLiteral("a b.txt"), QStringLiteral("a%20b.txt")},
        {QStringLiteral("no#1.txt"), QStringLiteral("no%231.txt")},
        {QStringLiteral("why?.txt"), QStringLiteral("why%3F.txt")},
        {QStringLiteral("%41.txt"), QStringLiteral("%2541.txt")},
        {QStringLiteral("ü-._~.txt"), QStringLiteral("%C3%BC-._~.txt")},
    };
    fake().add(QStringLiteral("/A.txt"), "not this one");
    for (const Case& c : cases) {
        fake().reset();
        fake().add(QStringLiteral("/Dir #1/") + c.name, c.name.toUtf8());
        fake().addFolder(QStringLiteral("/To?"));
        const QString path = QStringLiteral("/Dir #1/") + c.name;
        const QString sent = QStringLiteral("/v1.0/me/drive/root:/Dir%20%231/") + c.encoded;
        EXPECT_EQ(namesIn(QStringLiteral("/Dir #1")), QStringList{c.name});
        EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root:/Dir%20%231:/children"));
        // The path in the result is the plain one the caller gave. The encoding exists only in the
        // request.
        EXPECT_EQ(provider().stat(path).path(), path);
        EXPECT_EQ(requests().last().path, sent);
        EXPECT_EQ(provider().read(path), c.name.toUtf8());
        EXPECT_EQ(requests().last().path, sent + QStringLiteral(":/content"));
        provider().cp(path, QStringLiteral("/To?/") + c.name, false, {});
        // Polls of the copy's progress go to the fake's other list, so the copy request is still
        // the last one in this log when cp() returns.
        const Logged copy = requests()[requests().size() - 1];
        EXPECT_EQ(copy.path, sent + QStringLiteral(":/copy"));
        // The target folder travels in JSON and not in a URL, so its question mark stays
        // unencoded. An encoded path here would name a different folder.
        EXPECT_EQ(
            bodyOf(copy),
            (QJsonObject{{"parentReference", QJsonObject{{"path", "/drive/root:/To?"}}}, {"name", c.name}}));
        provider().mv(path, QStringLiteral("/") + c.name, false, {});
        const Logged move = requests().last();
        EXPECT_EQ(move.method, QStringLiteral("PATCH"));
        EXPECT_EQ(move.path, sent);
        // For a target in the root, the parent path keeps its trailing slash, /drive/root:/,
        // whereas a subfolder is written without one, as in /drive/root:/To?.
        EXPECT_EQ(
            bodyOf(move),
            (QJsonObject{{"parentReference", QJsonObject{{"path", "/drive/root:/"}}}, {"name", c.name}}));
        EXPECT_EQ(fake().content(QStringLiteral("/") + c.name), c.name.toUtf8());
        EXPECT_EQ(fake().content(QStringLiteral("/To?/") + c.name), c.name.toUtf8());
    }
    // The log was last cleared at the start of the final round, so its first entry is that round's
    // listing.
    EXPECT_EQ(requests().first().headers.value("authorization").toString(),
              QStringLiteral("Bearer test-token"));
}

// The root is listed and given children through root/children but read through root:/, while other
// folders use the root:/path:/children form. Listing, stat and mkdir are each checked for the
// address they pick.
TEST_F(OneDriveFake, TheRootHasAddressesOfItsOwnOnlyWhereTheInterfaceDoes)
{
    fake().add(QStringLiteral("/.profile"));
    fake().add(QStringLiteral("/b.txt"), "bb");
    fake().addFolder(QStringLiteral("/Docs"));
    // Without hidden items .profile is left out. The listing of the same folder with them, below,
    // gives three names.
    EXPECT_EQ(namesIn(QStringLiteral("/"), false),
              (QStringList{QStringLiteral("Docs"), QStringLiteral("b.txt")}));
    EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root/children"));
    EXPECT_EQ(namesIn(QStringLiteral("/")).size(), 3);
    const FileItem root = provider().stat(QStringLiteral("/"));
    EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root:/"));
    EXPECT_EQ(root.path(), QStringLiteral("/"));
    EXPECT_TRUE(root.isDirectory());
    // The folder's size is what the answer reports: two bytes from b.txt, with nothing added by
    // the empty .profile.
    EXPECT_EQ(root.size(), 2);
    const FileItem docs = provider().stat(QStringLiteral("/Docs"));
    EXPECT_TRUE(docs.isDirectory());
    // Folders get the same 0644 as a fixed value would give a file; there is no execute bit to
    // rely on for telling a directory, so use isDirectory().
    EXPECT_EQ(docs.posixPermissions(), 0644);
    provider().mkdir(QStringLiteral("/New"), true);
    EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root/children"));
    // The empty folder object marks the new item as a folder. The conflict setting makes the
    // service refuse a name already in use, where other settings would rename or replace.
    EXPECT_EQ(bodyOf(requests().last()),
              (QJsonObject{{"name", "New"},
                           {"folder", QJsonObject()},
                           {"@microsoft.graph.conflictBehavior", "fail"}}));
    provider().mkdir(QStringLiteral("/Docs/Inner"), false);
    EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root:/Docs:/children"));
    EXPECT_EQ(requests().last().headers.value("content-type").toString(), QStringLiteral("application/json"));
}

TEST_F(OneDriveFake, SearchTextIsQuotedAndHitsCarryTheirRealPaths)
{
    fake().add(QStringLiteral("/Projects/2024/it's a/b plan.txt"));
    provider().search(QStringLiteral("it's a/b"), QStringLiteral("/"), SearchOptions{}).drain();
    // A single quote ends the search text, so it is doubled first and then percent-encoded: the '
    // in it's becomes %27%27. The slash becomes %2F so that it does not split the path. The outer
    // quotes are part of the address and stay bare.
    EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root/search(q='it%27%27s%20a%2Fb')"));

    fake().reset();
    fake().add(QStringLiteral("/Projects/2024/report.txt"));
    fake().add(QStringLiteral("/Projects/2024/report.old"));
    fake().add(QStringLiteral("/report.txt"));
    fake().add(QStringLiteral("/.report"));
    // The same search runs once with hits that lack their parent's path and once with hits that
    // carry it, and must give the same paths. The folder /Elsewhere does not narrow the result,
    // since hits from the whole drive come back.
    for (const bool withPaths : {false, true}) {
        fake().searchPaths(withPaths);
        QStringList paths;
        for (const FileItem& hit :
             provider()
                 .search(QStringLiteral("REPORT"), QStringLiteral("/Elsewhere"), SearchOptions{})
                 .drain())
            paths.append(hit.path());
        // The order of hits is not part of what is checked, so both sides are compared sorted.
        paths.sort();
        EXPECT_EQ(paths,
                  (QStringList{QStringLiteral("/.report"), QStringLiteral("/Projects/2024/report.old"),
                               QStringLiteral("/Projects/2024/report.txt"), QStringLiteral("/report.txt")}))
            << "paths in hits " << withPaths;
    }
    // The log is not cleared between the two rounds, so this counts both. The four hits of the
    // first round have two distinct parents, /Projects/2024 and the root, which makes two lookups;
    // the second round adds none.
    int lookups = 0;
    for (const Logged& request : requests())
        lookups += request.path.startsWith(QStringLiteral("/v1.0/me/drive/items/"));
    EXPECT_EQ(lookups, 2) << "one lookup per distinct parent, none when hits carry paths";
}

TEST_F(OneDriveFake, AHitWhoseFolderCannotBeFoundIsLeftOut)
{
    fake().add(QStringLiteral("/Lost/x.txt"));
    fake().add(QStringLiteral("/x.txt"));
    // Adding /Lost/x.txt also created the folder /Lost. Its id is needed because the provider
    // looks up a hit's parent by id, and that lookup is the request to be answered with 404.
    const QString lostId = [] {
        for (const QJsonValue& file : fake().files()) {
            if (file.toObject().value("path").toString() == QLatin1String("/Lost"))
                return file.toObject().value("id").toString();
        }
        return QString();
    }();
    fake().route(QStringLiteral("GET"), QStringLiteral("/v1.0/me/drive/items/") + lostId, 404);
    const auto hits = provider().search(QStringLiteral("x"), QStringLiteral("/"), SearchOptions{}).drain();
    // The lost hit is dropped without failing the search. The count is asserted so that hits[0] is
    // not read from an empty result.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path(), QStringLiteral("/x.txt"));
}

// With 300 entries a page, 2500 entries take eight full pages, 2400 in all, and a ninth with the
// last 100. The set shows that no name came twice, which a bare count could not tell from a
// repeated page replacing a skipped one.
TEST_F(OneDriveFake, ALongFolderListsCompletelyAcrossPages)
{
    fake().addFolder(QStringLiteral("/Big"));
    fake().seed(QStringLiteral("/Big"), QStringLiteral("f"), 2500);
    fake().limitPages(300);
    const QStringList names = namesIn(QStringLiteral("/Big"));
    EXPECT_EQ(names.size(), 2500);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 2500);
    EXPECT_EQ(requests().size(), 9);
}

// The first page is a valid but empty answer whose next link names another host. The listing has
// to fail, because returning what it has so far would look like a complete, empty folder.
TEST_F(OneDriveFake, ANextPageElsewhereIsRefusedWithoutSendingTheToken)
{
    fake().route(QStringLiteral("GET"), QStringLiteral("/v1.0/me/drive/root/children"), 200, 1,
                 QByteArray(R"({"value": [], "@odata.nextLink": "https://127.0.0.2:1/v1.0/steal"})"));
    EXPECT_EQ(failureOf([&] { namesIn(QStringLiteral("/")); }).reason(),
              QStringLiteral("Failed to list folder (next page elsewhere)"));
}

TEST_F(OneDriveFake, ErrorAnswersAreErrorsNeverEmptyFolders)
{
    fake().add(QStringLiteral("/a.txt"), "a");
    EXPECT_EQ(failureOf([&] { namesIn(QStringLiteral("/Missing")); }).kind(), Kind::notFound);
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/Missing/x")); }).path(),
              QStringLiteral("/Missing/x"));
    // A not-found answer is a definite no. Compare the unknown result further down, once the token
    // has expired.
    EXPECT_TRUE(provider().existence(QStringLiteral("/Missing/x")).isNo());
    // The scripted answer serves one request, after which the fake answers by itself again.
    fake().route(QStringLiteral("GET"), QStringLiteral("/v1.0/me/drive/root/children"), 500, 1);
    EXPECT_EQ(failureOf([&] { namesIn(QStringLiteral("/")); }).reason(),
              QStringLiteral("Failed to list folder (HTTP 500)"));
    // A 203 counts as success in HTTP and the body here is well formed, yet stat() refuses it: the
    // status must be the expected one before the body is used.
    fake().route(QStringLiteral("GET"), QStringLiteral("/v1.0/me/drive/root:/a.txt"), 203, 1,
                 QByteArray(R"({"name": "a.txt"})"));
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/a.txt")); }).reason(),
              QStringLiteral("Failed to read item (HTTP 203)"));

    fake().expireTokens();
    EXPECT_EQ(failureOf([&] { namesIn(QStringLiteral("/")); }).kind(), Kind::authenticationRequired);
    EXPECT_EQ(failureOf([&] {
                  provider().search(QStringLiteral("a"), QStringLiteral("/"), SearchOptions{}).drain();
              }).kind(),
              Kind::authenticationRequired);
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/a.txt")); }).kind(),
              Kind::authenticationRequired);
    EXPECT_EQ(failureOf([&] { provider().rm(QStringLiteral("/a.txt"), false); }).kind(),
              Kind::authenticationRequired);
    // An expired token says nothing about the file, so existence() answers unknown. exists() turns
    // that into false, so its false does not prove that the item is missing.
    EXPECT_TRUE(provider().existence(QStringLiteral("/a.txt")).isUnknown());
    EXPECT_FALSE(provider().exists(QStringLiteral("/a.txt")));
}

TEST_F(OneDriveFake, FoldersAreMadeOnlyWhenTheInterfaceSaysCreated)
{
    provider().mkdir(QStringLiteral("/New"), false);
    EXPECT_EQ(failureOf([&] { provider().mkdir(QStringLiteral("/New"), false); }).reason(),
              QStringLiteral("Failed to create folder"));
    // Passing true does not create missing parents: the call fails and /Docs is still absent
    // afterwards.
    EXPECT_EQ(failureOf([&] { provider().mkdir(QStringLiteral("/Docs/New"), true); }).reason(),
              QStringLiteral("Failed to create folder"));
    EXPECT_FALSE(provider().exists(QStringLiteral("/Docs")));
    // The answer describes a folder, but with status 200 and not 201 Created, so mkdir() treats it
    // as a failure.
    fake().route(QStringLiteral("POST"), QStringLiteral("/v1.0/me/drive/root/children"), 200, 1,
                 QByteArray(R"({"name": "Other", "folder": {}})"));
    EXPECT_EQ(failureOf([&] { provider().mkdir(QStringLiteral("/Other"), false); }).reason(),
              QStringLiteral("Failed to create folder"));
    // The name .. is rejected as an invalid path, which is a different kind of error from a
    // refused creation.
    EXPECT_EQ(failureOf([&] { provider().mkdir(QStringLiteral("/.."), false); }).kind(), Kind::invalidPath);
}

// The service only accepts the copy at first; cp() then polls the progress address from the answer
// and returns once that reports an end state. So the copied file can be checked as soon as cp()
// returns.
TEST_F(OneDriveFake, ACopyIsDoneWhenItsMonitorSaysSo)
{
    fake().add(QStringLiteral("/Docs/a.txt"), "a");
    fake().addFolder(QStringLiteral("/Backup"));
    fake().scriptCopies(2, QStringLiteral("completed"));
    provider().cp(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Backup/b.txt"), false, {});
    EXPECT_EQ(fake().content(QStringLiteral("/Backup/b.txt")), QByteArray("a"));
    const QJsonArray seen = fake().elsewhere();
    ASSERT_EQ(seen.size(), 3) << "inProgress twice, then completed";
    // The progress address lies outside the API, so the polls must not carry the bearer token.
    for (const QJsonValue& request : seen)
        EXPECT_FALSE(request.toObject().value("headers").toObject().contains("authorization"));

    fake().scriptCopies(1, QStringLiteral("failed"));
    EXPECT_EQ(failureOf([&] {
                  provider().cp(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Backup/c.txt"), false, {});
              }).reason(),
              QStringLiteral("Failed to copy item"));
    EXPECT_FALSE(provider().exists(QStringLiteral("/Backup/c.txt")));
    EXPECT_EQ(failureOf([&] {
                  provider().cp(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Backup/b.txt"), false, {});
              }).reason(),
              QStringLiteral("Failed to copy item"));
    // An accepted copy whose answer has no progress address cannot be followed to its end, so it
    // is reported as a failure with a reason of its own.
    fake().route(QStringLiteral("POST"), QStringLiteral("/v1.0/me/drive/root:/Docs/a.txt:/copy"), 202, 1,
                 QByteArray());
    EXPECT_EQ(failureOf([&] {
                  provider().cp(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Backup/d.txt"), false, {});
              }).reason(),
              QStringLiteral("Failed to copy item (no progress address)"));
}

TEST_F(OneDriveFake, AWaitForACopyEndsOnCancel)
{
    fake().add(QStringLiteral("/a.txt"), "a");
    // So many polls that the copy does not finish by itself during the test; the cancel is what
    // ends it.
    fake().scriptCopies(1000000, QStringLiteral("completed"));
    const auto token = std::make_shared<TransferCancellationToken>();
    // Written by the copying thread and read here only after join(), so it needs no lock.
    std::optional<TessalError> failure;
    std::thread copying([&] {
        // cp() takes no token as an argument; it works under the scope, which is therefore opened
        // on the thread that makes the call.
        TransferScope scope(token, nullptr);
        failure = failureOf(
            [&] { provider().cp(QStringLiteral("/a.txt"), QStringLiteral("/b.txt"), false, {}); });
    });
    // Waits for the first progress poll, so that the cancel meets a copy already waiting and not
    // one still to start. The limit is 6000 rounds of 10 ms, about a minute, after which the test
    // cancels anyway and does not hang.
    for (int i = 0; i < 6000 && fake().elsewhere().isEmpty(); ++i)
        QThread::msleep(10);
    token->cancel();
    copying.join();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::operationCancelled);
    EXPECT_FALSE(provider().exists(QStringLiteral("/b.txt")));
}

TEST_F(OneDriveFake, MovesAndDeletesPassOnlyOnTheirOwnStatus)
{
    fake().add(QStringLiteral("/Docs/a.txt"), "a");
    fake().add(QStringLiteral("/Docs/sub/b.txt"), "b");
    const QString item = QStringLiteral("/v1.0/me/drive/root:/Docs/a.txt");
    // Both are success codes, but not the one a move is answered with. Each is served once and the
    // file stays where it is, so the real move below can use the same source.
    for (const int status : {201, 204}) {
        fake().route(QStringLiteral("PATCH"), item, status, 1, QByteArray("{}"));
        EXPECT_EQ(failureOf([&] {
                      provider().mv(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Docs/b.txt"), false, {});
                  }).reason(),
                  QStringLiteral("Failed to move item"));
    }
    provider().mv(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Docs/c.txt"), false, {});
    EXPECT_EQ(
        bodyOf(requests().last()),
        (QJsonObject{{"parentReference", QJsonObject{{"path", "/drive/root:/Docs"}}}, {"name", "c.txt"}}));
    EXPECT_EQ(fake().content(QStringLiteral("/Docs/c.txt")), QByteArray("a"));
    fake().route(QStringLiteral("DELETE"), QStringLiteral("/v1.0/me/drive/root:/Docs"), 200, 1,
                 QByteArray("{}"));
    EXPECT_EQ(failureOf([&] { provider().rm(QStringLiteral("/Docs"), false); }).reason(),
              QStringLiteral("Failed to delete item"));
    // Taken after the refused delete, so that the difference counts only the successful call. One
    // request for the whole folder means the provider does not walk its entries.
    const qsizetype before = requests().size();
    provider().rm(QStringLiteral("/Docs"), false);
    EXPECT_EQ(requests().size(), before + 1) << "one request for a folder with entries";
    // The moved c.txt and sub/b.txt were both inside /Docs, so the single delete leaves the drive
    // empty.
    EXPECT_TRUE(fake().files().isEmpty());
}

TEST_F(OneDriveFake, ARedirectedDownloadArrivesWholeWithoutTheToken)
{
    // Three MiB plus 11 bytes, so the length is no multiple of a round buffer size and a lost last
    // piece would show.
    QByteArray big(3 * 1024 * 1024 + 11, '\0');
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = big.data();
    // The values run 0, 138, 25 and so on, repeating every 251 bytes. As 251 is odd and prime,
    // blocks with a power-of-two length do not line up with the pattern, and swapped or repeated
    // blocks change the content.
    for (qsizetype i = 0; i < big.size(); ++i)
        out[i] = char((i * 7919) % 251);
    fake().add(QStringLiteral("/big.bin"), big);
    EXPECT_EQ(provider().read(QStringLiteral("/big.bin")), big);
    // The content came from the redirect target, which saw exactly one request, without the token
    // the API request carries.
    const QJsonArray seen = fake().elsewhere();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].toObject().value("headers").toObject().contains("authorization"));
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/missing.bin")); }).reason(),
              QStringLiteral("Failed to download item"));

    test::TempDir dir;
    provider().downloadToLocal(QStringLiteral("/big.bin"), dir(QStringLiteral("down.bin")),
                               FileTransferRequest{});
    QFile down(dir(QStringLiteral("down.bin")));
    ASSERT_TRUE(down.open(QIODevice::ReadOnly));
    EXPECT_EQ(down.readAll(), big);
    // Keeps the latest progress value. It starts at 0, so reaching 1.0 shows that the callback ran
    // and that its last report was for the whole file.
    double done = 0;
    provider().uploadFromLocal(dir(QStringLiteral("down.bin")), QStringLiteral("/up.bin"),
                               FileTransferRequest{[&](double f) { done = f; }, {}, {}, false, false});
    EXPECT_EQ(done, 1.0);
    EXPECT_EQ(fake().content(QStringLiteral("/up.bin")), big);
}

TEST_F(OneDriveFake, AWriteWithoutOverwriteNeverUploadsOverAFile)
{
    fake().add(QStringLiteral("/a.txt"), "old");
    EXPECT_EQ(failureOf([&] { provider().write(QStringLiteral("/a.txt"), "new", false); }).kind(),
              Kind::alreadyExists);
    // When the check for an existing file fails with 503, the provider cannot know whether the
    // name is free. It must give up here, as taking the error for a missing file would overwrite
    // the old content.
    fake().route(QStringLiteral("GET"), QStringLiteral("/v1.0/me/drive/root:/a.txt"), 503, 1);
    EXPECT_EQ(failureOf([&] { provider().write(QStringLiteral("/a.txt"), "new", false); }).kind(),
              Kind::connectionFailed);
    // This has to come before the write with overwrite below, which does send a PUT.
    for (const Logged& request : requests())
        EXPECT_NE(request.method, QStringLiteral("PUT"));
    EXPECT_EQ(fake().content(QStringLiteral("/a.txt")), QByteArray("old"));

    provider().write(QStringLiteral("/a.txt"), "new", true);
    EXPECT_EQ(fake().content(QStringLiteral("/a.txt")), QByteArray("new"));
    // Empty content still needs its PUT, since that request is what creates the file.
    provider().write(QStringLiteral("/empty.txt"), QByteArray(), false);
    const Logged put = requests().last();
    EXPECT_EQ(put.method, QStringLiteral("PUT"));
    EXPECT_EQ(put.path, QStringLiteral("/v1.0/me/drive/root:/empty.txt:/content"));
    EXPECT_EQ(put.headers.value("content-type").toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(fake().content(QStringLiteral("/empty.txt")), QByteArray());
    fake().route(QStringLiteral("PUT"), QStringLiteral("/v1.0/me/drive/root:/b.txt:/content"), 202, 1,
                 QByteArray("{}"));
    EXPECT_EQ(failureOf([&] { provider().write(QStringLiteral("/b.txt"), "b", true); }).reason(),
              QStringLiteral("Failed to upload item"));
}

TEST_F(OneDriveFake, ShareLinksAreAnonymousAndRevokedAll)
{
    fake().add(QStringLiteral("/Docs/a b.txt"), "a");
    // The viewer level is sent as the type view with anonymous scope, and the link has no expiry
    // unless the answer gives one.
    const ShareLink view
        = provider().createShareLink(QStringLiteral("/Docs/a b.txt"), ShareAccessLevel::viewer);
    EXPECT_TRUE(view.url.startsWith(QStringLiteral("https://1drv.ms/")));
    EXPECT_EQ(view.accessLevel, ShareAccessLevel::viewer);
    EXPECT_FALSE(view.expiresAt);
    EXPECT_EQ(requests().last().path, QStringLiteral("/v1.0/me/drive/root:/Docs/a%20b.txt:/createLink"));
    EXPECT_EQ(bodyOf(requests().last()), (QJsonObject{{"type", "view"}, {"scope", "anonymous"}}));
    EXPECT_EQ(provider().createShareLink(QStringLiteral("/Docs/a b.txt"), ShareAccessLevel::viewer).url,
              view.url)
        << "200 for the existing link";
    provider().createShareLink(QStringLiteral("/Docs/a b.txt"), ShareAccessLevel::editor);

    const QString createLink = QStringLiteral("/v1.0/me/drive/root:/Docs:/createLink");
    // The body holds a usable link, but the status is neither 200 nor 201, so it is not read.
    fake().route(QStringLiteral("POST"), createLink, 204, 1,
                 QByteArray(R"({"link": {"webUrl": "https://x"}})"));
    EXPECT_EQ(failureOf([&] {
                  provider().createShareLink(QStringLiteral("/Docs"), ShareAccessLevel::viewer);
              }).reason(),
              QStringLiteral("Failed to create share link"));
    fake().route(
        QStringLiteral("POST"), createLink, 201, 1,
        QByteArray(R"({"link": {"webUrl": "https://x"}, "expirationDateTime": "2030-01-02T03:04:05Z"})"));
    EXPECT_EQ(provider().createShareLink(QStringLiteral("/Docs"), ShareAccessLevel::editor).expiresAt,
              QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // Here the status is fine and the address is missing, which gives the invalid response error
    // and not the one for a refused request.
    fake().route(QStringLiteral("POST"), createLink, 200, 1, QByteArray(R"({"link": {}})"));
    EXPECT_EQ(failureOf([&] {
                  provider().createShareLink(QStringLiteral("/Docs"), ShareAccessLevel::viewer);
              }).reason(),
              QStringLiteral("Invalid response from OneDrive API"));

    // Starts the log afresh so that positions are known: entries 0 and 1 are the two link
    // creations, and entry 2 is the first request of the revocation, which asks for the item's id
    // alone.
    fake().reset();
    fake().add(QStringLiteral("/Docs/a b.txt"), "a");
    provider().createShareLink(QStringLiteral("/Docs/a b.txt"), ShareAccessLevel::viewer);
    provider().createShareLink(QStringLiteral("/Docs/a b.txt"), ShareAccessLevel::editor);
    provider().revokeShareLink(QStringLiteral("/Docs/a b.txt"));
    int deletes = 0;
    for (const Logged& request : requests())
        deletes += request.method == QLatin1String("DELETE");
    // A viewer and an editor link are two separate permissions, and one revoke call deletes both.
    EXPECT_EQ(deletes, 2);
    EXPECT_EQ(requests()[2].query, QStringLiteral("$select=id"));
    const TessalError missing = failureOf([&] { provider().revokeShareLink(QStringLiteral("/missing")); });
    EXPECT_EQ(missing.kind(), Kind::notFound);
    EXPECT_EQ(missing.path(), QStringLiteral("/missing"));
}

TEST_F(OneDriveFake, ASyncFolderDriveRefusesShareLinksWithoutAsking)
{
    fake().add(QStringLiteral("/a.txt"));
    // The last field marks the drive as a sync folder. This provider is not connected either, yet
    // it reports missing API access, so the kind of drive is checked before the connection.
    OneDriveProvider syncFolder({QStringLiteral("Personal"), QStringLiteral("test-token"), {}, {}, true},
                                fake().environment());
    EXPECT_EQ(failureOf([&] {
                  syncFolder.createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::viewer);
              }).reason(),
              QStringLiteral("Share links require API access. Please connect with OneDrive API."));
    EXPECT_EQ(failureOf([&] { syncFolder.revokeShareLink(QStringLiteral("/a.txt")); }).reason(),
              QStringLiteral("Share links require API access"));
    OneDriveProvider unconnected({QStringLiteral("Personal"), QStringLiteral("test-token"), {}, {}, false},
                                 fake().environment());
    EXPECT_EQ(failureOf([&] { unconnected.revokeShareLink(QStringLiteral("/a.txt")); }).reason(),
              QStringLiteral("Not connected"));
    // Covers all three refusals above: each was decided locally, before a request went out.
    EXPECT_TRUE(fake().log().isEmpty());
}

TEST_F(OneDriveFake, ANewTokenFromTheOAuthFlowConnects)
{
    // Listening on port 0 lets the system pick a free port. The number is read before the probe is
    // destroyed, because the settings, the environment and the callback address all need it ahead
    // of the flow.
    const quint16 port = [] {
        LocalOAuthServer probe(0);
        probe.listen();
        return probe.port();
    }();
    OAuthSettings settings;
    settings.oneDrive = {QStringLiteral("test-client"), fake().origin(), fake().origin()};
    // The clock and the clients are used through pointers and references by the flow, so they are
    // declared before flows and outlive it.
    ManualClock clock(QDateTime::currentDateTimeUtc());
    HttpClient browser;
    OAuthManager::Environment environment;
    environment.port = port;
    environment.clock = &clock;
    environment.http = &fake().client();
    // Plays the part of the browser and the consenting user: it takes the state from the sign-in
    // address and calls the local server back with a code. It runs during startOAuthFlow(), so
    // that server must already be listening by then.
    environment.openUrl = [&](const QUrl& url) {
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        HttpRequest callback;
        callback.url = QUrl(QStringLiteral("http://127.0.0.1:%1/oauth/callback").arg(port));
        // The state was fully decoded when read, and is encoded again here because QUrlQuery does
        // not escape characters such as + by itself. The flow has to get back the same state it
        // sent out.
        callback.url.setQuery(
            QUrlQuery{{QStringLiteral("code"), QStringLiteral("granted")},
                      {QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state))}});
        HttpBufferSink sink;
        browser.send(callback, sink);
    };
    OAuthManager flows(standardOAuthConfigs(settings, port), std::move(environment));
    const OAuthTokens tokens = flows.startOAuthFlow(OAuthProvider::oneDrive);
    OneDriveProvider connected(
        {QStringLiteral("Personal"), tokens.accessToken, tokens.refreshToken, tokens.expiresAt, false},
        fake().environment());
    connected.connect();
    EXPECT_TRUE(connected.isConnected());
    // Listing shows that the issued access token is accepted by the API; the drive is empty
    // because nothing was added after SetUp().
    EXPECT_TRUE(connected.ls(QStringLiteral("/"), true).drain().empty());
}

TEST(OneDriveAnswers, DriveItemsReadAsTheInterfaceMeansThem)
{
    // Parses one JSON item as a child of /Docs. The result is empty when the item is refused, so
    // each use checks it before reading it.
    const auto item = [](const char* json) {
        return OneDriveAnswers::fileItem(QJsonDocument::fromJson(json).object(), QStringLiteral("/Docs"));
    };
    const auto folder = item(R"({"name": "F", "folder": {}, "size": 12})");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory());
    EXPECT_EQ(folder->size(), 12);
    EXPECT_EQ(folder->path(), QStringLiteral("/Docs/F"));
    const auto dated = item(R"({"name": "a", "lastModifiedDateTime": "2015-05-12T15:50:38Z",
                                "createdDateTime": "2015-05-12T15:50:38.123Z"})");
    ASSERT_TRUE(dated);
    EXPECT_FALSE(dated->isDirectory());
    EXPECT_EQ(dated->size(), 0);
    EXPECT_EQ(dated->modificationDate(), QDateTime(QDate(2015, 5, 12), QTime(15, 50, 38), Qt::UTC));
    // The fraction in the creation time does not survive: the date equals the modification date
    // exactly, with no 123 ms between them.
    EXPECT_EQ(dated->creationDate(), dated->modificationDate());
    const auto fractional = item(R"({"name": ".a", "lastModifiedDateTime": "2015-05-12T15:50:38.5Z"})");
    ASSERT_TRUE(fractional);
    // A modification time with a fraction is not read as 2015 either; a date later than 2020 takes
    // its place.
    EXPECT_GT(fractional->modificationDate(), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    // The item itself does not count a leading dot as hidden, although ls() without hidden items
    // leaves such names out.
    EXPECT_FALSE(fractional->isHidden());
    // A name is joined to the parent's path, so one that is not a string, is missing, is .. or
    // holds a slash gives no item at all.
    for (const char* refused : {R"({"name": 3})", R"({"name": ".."})", R"({"name": "a/b"})", R"({})"})
        EXPECT_FALSE(item(refused)) << refused;
    EXPECT_EQ(OneDriveAnswers::parentPath(
                  QJsonDocument::fromJson(R"({"parentReference": {"path": "/drive/root:"}})").object()),
              QStringLiteral("/"));
    // A parent path with .. in it, or one on a drive addressed by id as below, gives no value, and
    // not a guess at a folder in this drive.
    EXPECT_FALSE(OneDriveAnswers::parentPath(
        QJsonDocument::fromJson(R"({"parentReference": {"path": "/drive/root:/a/../b"}})").object()));
    EXPECT_FALSE(OneDriveAnswers::parentPath(
        QJsonDocument::fromJson(R"({"parentReference": {"path": "/drives/x/root:/a"}})").object()));
}

}  // namespace

}  // namespace oneDriveFakeTest
