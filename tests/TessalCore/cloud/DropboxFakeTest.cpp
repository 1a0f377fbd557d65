/*
 * Calls DropboxProvider against one shared fake server and judges each call twice: by what it
 * returns or throws, and by the requests the fake logged. The fixture connects a provider and then
 * clears the fake, so the log holds the test's own calls. A test seeds files or links, may route
 * an endpoint to a fixed answer, runs the provider, and then reads requests() or contentAt().
 * Indexes into the log follow the order of the calls in the test body, so inserting a call shifts
 * them.
 */
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/core/TessalError.h"

#include "tests/support/DropboxFakePeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace dropboxFakeTest {

// A Dropbox provider in interface mode against the fake of
// tests/peers/dropbox-fake.py: the requests it sends, the pages it follows
// and the errors it reports.

namespace {

using test::DropboxFakePeer;

// Runs work and returns the TessalError it throws, so that kind, reason and path can be checked as
// values. If nothing is thrown the test is marked as failed, and an unknown error is returned so
// the caller still has an object to look at. Exceptions of other types pass through.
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

class DropboxFake : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!fake().isRunning())
            QM_PEER_DID_NOT_START(fake().failure());
        fake().reset();
        // The token has to be allowed before connect(), which sends it to the fake for checking.
        fake().allowToken(QStringLiteral("test-token"));
        m_provider = fake().provider();
        m_provider->connect();
        // Drops the request that connect() made, so that sent[0] is the first call of the test.
        // The connection stays usable after this.
        fake().reset();
    }

    static DropboxFakePeer& fake() { return DropboxFakePeer::shared(); }
    DropboxProvider& provider() { return *m_provider; }

    // Draining follows the listing to its last page, so an error on a later page is thrown from
    // here too.
    QStringList namesIn(const QString& folder, bool includeHidden = true)
    {
        QStringList names;
        for (const FileItem& item : provider().ls(folder, includeHidden).drain())
            names.append(item.name());
        return names;
    }

    // The body and the header argument are kept as bytes, so a test can compare the exact text,
    // including key order and escapes.
    struct Logged
    {
        QString path;
        QJsonObject headers;
        QByteArray body;
        // The "Dropbox-API-Arg" header's bytes.
        QByteArray argument;
    };
    static QList<Logged> requests()
    {
        QList<Logged> all;
        for (const QJsonValue& value : fake().log()) {
            const QJsonObject entry = value.toObject();
            const QJsonObject headers = entry.value("headers").toObject();
            // The log is JSON and holds bytes as text; toLatin1 turns each character up to U+00FF
            // back into one byte. The initialisers go by position and must follow the order of the
            // fields in Logged.
            all.append({entry.value("path").toString(), headers, entry.value("body").toString().toLatin1(),
                        headers.value("dropbox-api-arg").toString().toLatin1()});
        }
        return all;
    }
    // Comparing the parsed object ignores key order. A body that is not a JSON object gives an
    // empty one.
    static QJsonObject bodyOf(const Logged& request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }
    // The fake's content of the file at path (which compares without case).
    static std::optional<QByteArray> contentAt(const QString& path)
    {
        for (const QJsonValue& value : fake().files()) {
            const QJsonObject file = value.toObject();
            if (file.value("path").toString().compare(path, Qt::CaseInsensitive) == 0)
                return file.value("data").toString().toLatin1();
        }
        // An absent file gives no value while an empty file gives an empty array, so tests can
        // tell the two apart.
        return std::nullopt;
    }

    // Built and connected anew for each test by SetUp.
    std::unique_ptr<DropboxProvider> m_provider;
};

TEST_F(DropboxFake, RemoteCallsNameTheRootAsEachEndpointExpects)
{
    // Adding a file also makes the folders above it, which is why the root lists "Docs" below.
    fake().add(QStringLiteral("/Docs/Report.pdf"), "12345");
    fake().add(QStringLiteral("/Docs/.profile"));

    EXPECT_EQ(namesIn(QStringLiteral("/")), QStringList{QStringLiteral("Docs")});
    const auto docs = provider().ls(QStringLiteral("/Docs"), false).drain();
    const auto hits = provider().search(QStringLiteral("report"), QStringLiteral("/"), SearchOptions{}).drain();
    const FileItem folder = provider().stat(QStringLiteral("/docs"));
    // The metadata endpoint refuses the root, and stat passes that on as an error instead of
    // making up a folder item.
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/")); }).reason(), QStringLiteral("API request failed"));

    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].path(), QStringLiteral("/Docs/Report.pdf"));
    EXPECT_EQ(docs[0].size(), 5);
    EXPECT_FALSE(docs[0].isDirectory());
    EXPECT_EQ(docs[0].posixPermissions(), 0644);
    EXPECT_EQ(docs[0].modificationDate(), docs[0].creationDate());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path(), QStringLiteral("/Docs/Report.pdf"));
    EXPECT_TRUE(folder.isDirectory());
    // Asked for as "/docs", the item has the path of the answer, not the one the caller typed.
    EXPECT_EQ(folder.path(), QStringLiteral("/Docs"));

    const auto sent = requests();
    // In order: two listings, the search, stat of "/docs" and stat of "/".
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].path, QStringLiteral("/2/files/list_folder"));
    // Listing and search name the root with an empty path, while get_metadata below is sent "/" as
    // it stands.
    EXPECT_EQ(sent[0].body, QByteArray(R"({"path":""})"));
    EXPECT_EQ(sent[1].body, QByteArray(R"({"path":"/Docs"})"));
    EXPECT_EQ(sent[2].path, QStringLiteral("/2/files/search_v2"));
    EXPECT_EQ(bodyOf(sent[2]), QJsonObject({{"query", "report"}, {"options", QJsonObject{{"path", ""}}}}));
    EXPECT_EQ(sent[4].path, QStringLiteral("/2/files/get_metadata"));
    EXPECT_EQ(sent[4].body, QByteArray(R"({"path":"/"})"));
    EXPECT_EQ(sent[0].headers.value("authorization").toString(), QStringLiteral("Bearer test-token"));
    EXPECT_EQ(sent[0].headers.value("content-type").toString(), QStringLiteral("application/json"));
}

TEST_F(DropboxFake, HiddenNamesAreLeftOutOfListingsButFoundBySearch)
{
    fake().add(QStringLiteral("/Home/.profile"));
    EXPECT_TRUE(namesIn(QStringLiteral("/Home"), false).isEmpty());
    EXPECT_EQ(namesIn(QStringLiteral("/Home"), true), QStringList{QStringLiteral(".profile")});
    const auto hits = provider().search(QStringLiteral("profile"), QStringLiteral("/Home"), SearchOptions{}).drain();
    ASSERT_EQ(hits.size(), 1u);
    // A leading dot does not set the hidden flag on these items, so search hits cannot be filtered
    // by isHidden().
    EXPECT_FALSE(hits[0].isHidden());
    EXPECT_EQ(bodyOf(requests().last()).value("options").toObject().value("path").toString(),
              QStringLiteral("/Home"));
}

TEST_F(DropboxFake, SearchYieldsTheWholeFirstPageWhateverTheOptions)
{
    // Either option, if honoured, would change the result: the limit would cut 25 hits to 10, and
    // matching by case would find no "HIT" among names starting with "hit".
    fake().seed(QStringLiteral("/Many"), QStringLiteral("hit"), 25);
    SearchOptions options;
    options.maxResults = 10;
    options.caseSensitive = true;
    EXPECT_EQ(provider().search(QStringLiteral("HIT"), QStringLiteral("/"), options).drain().size(), 25u);
    EXPECT_EQ(requests().size(), 1);
    // watch() has nothing to report here, so its first next() already comes back empty.
    EXPECT_FALSE(provider().watch(QStringLiteral("/Many")).next());
}

TEST_F(DropboxFake, ALongFolderListsCompletelyAcrossContinuePages)
{
    fake().seed(QStringLiteral("/Big"), QStringLiteral("f"), 2500);
    // At 300 names a page, 2500 names take eight full pages and one of 100: one list_folder call
    // and eight continue calls, nine requests in all.
    fake().limitPages(300);
    const QStringList names = namesIn(QStringLiteral("/Big"));
    EXPECT_EQ(names.size(), 2500);
    // The set shows up a page read twice, which the count alone would miss if another page were
    // lost.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 2500);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 9);
    EXPECT_EQ(sent[1].path, QStringLiteral("/2/files/list_folder/continue"));
    EXPECT_TRUE(bodyOf(sent[1]).value("cursor").isString());
}

TEST_F(DropboxFake, AFailedContinuePageFailsTheListing)
{
    fake().seed(QStringLiteral("/Big"), QStringLiteral("f"), 20);
    fake().limitPages(10);
    // The first page of ten succeeds and the second request gets the 500. The ten names already
    // received must not pass for a complete listing.
    fake().route(QStringLiteral("/2/files/list_folder/continue"), 500, 1, "{}");
    EXPECT_EQ(failureOf([&] { namesIn(QStringLiteral("/Big")); }).reason(), QStringLiteral("API request failed"));
}

TEST_F(DropboxFake, HeaderArgumentsEscapeQuotesBackslashesAndEveryNonAsciiCharacter)
{
    struct Case
    {
        QString path;
        QByteArray argument;
    };
    // The argument travels in an HTTP header, so it has to stay ASCII. Characters beyond U+FFFF
    // are written as two escapes: U+1D11E becomes d834 and dd1e.
    const QList<Case> cases{
        {QStringLiteral("/say \"hi\".txt"), R"({"path":"/say \"hi\".txt","mode":"add"})"},
        {QStringLiteral("/back\\slash.txt"), R"({"path":"/back\\slash.txt","mode":"add"})"},
        {QStringLiteral("/Caf\u00e9 \u65e5\u672c.txt"), R"({"path":"/Caf\u00e9 \u65e5\u672c.txt","mode":"add"})"},
        {QStringLiteral("/clef \U0001D11E.txt"), R"({"path":"/clef \ud834\udd1e.txt","mode":"add"})"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        // Clears the log and the previous row's file, so that sent[0] is this row's upload.
        fake().reset();
        provider().write(row.path, "content", false);
        EXPECT_EQ(provider().read(row.path), QByteArray("content"));
        const auto sent = requests();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[0].path, QStringLiteral("/2/files/upload"));
        EXPECT_EQ(sent[0].argument, row.argument);
        EXPECT_EQ(sent[0].headers.value("content-type").toString(), QStringLiteral("application/octet-stream"));
        EXPECT_EQ(sent[1].path, QStringLiteral("/2/files/download"));
        // The download argument is the upload's without the mode: the text is cut at the comma
        // before "mode" and closed again, giving for example {"path":"/back\\slash.txt"}.
        EXPECT_EQ(sent[1].argument, row.argument.left(row.argument.indexOf(",\"mode\"")) + '}');
        EXPECT_FALSE(sent[1].headers.contains("content-type"));
        // Finding the file under the original path shows that the fake decoded the escapes to the
        // same name.
        EXPECT_EQ(contentAt(row.path), QByteArray("content"));
    }
}

TEST_F(DropboxFake, UploadModesAddNeverOverwrites)
{
    fake().add(QStringLiteral("/a.txt"), "old");
    EXPECT_EQ(failureOf([&] { provider().write(QStringLiteral("/a.txt"), "new", false); }).reason(),
              QStringLiteral("Upload failed"));
    // The refused upload must leave the old content alone, not just report an error.
    EXPECT_EQ(contentAt(QStringLiteral("/a.txt")), QByteArray("old"));
    provider().write(QStringLiteral("/a.txt"), "new", true);
    EXPECT_EQ(contentAt(QStringLiteral("/a.txt")), QByteArray("new"));
    // Empty content is still sent as an upload and makes a file of no bytes.
    provider().write(QStringLiteral("/empty.txt"), {}, false);
    EXPECT_EQ(contentAt(QStringLiteral("/empty.txt")), QByteArray(""));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].argument.endsWith(R"("mode":"add"})"));
    EXPECT_TRUE(sent[1].argument.endsWith(R"("mode":"overwrite"})"));
}

TEST_F(DropboxFake, MissingPathsAreNotFoundAndOtherRefusalsStayRefusals)
{
    const TessalError missing = failureOf([&] { provider().stat(QStringLiteral("/Missing/file.txt")); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::notFound);
    // The error names the path the caller asked for.
    EXPECT_EQ(missing.path(), QStringLiteral("/Missing/file.txt"));
    // existence() has three outcomes. A not-found answer is a definite no, while the server error
    // further down leaves it unknown.
    EXPECT_TRUE(provider().existence(QStringLiteral("/Missing")).isNo());
    EXPECT_FALSE(provider().exists(QStringLiteral("/Missing")));
    EXPECT_EQ(failureOf([&] { provider().ls(QStringLiteral("/Missing"), true).drain(); }).kind(),
              TessalError::Kind::notFound);
    // Unlike stat and ls, rm and read do not turn a missing path into notFound: they report the
    // general failure of their step.
    EXPECT_EQ(failureOf([&] { provider().rm(QStringLiteral("/Missing"), true); }).reason(),
              QStringLiteral("API request failed"));
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/Missing")); }).reason(),
              QStringLiteral("Download failed"));

    // Two calls below meet this route, hence -1 where other routes here use 1.
    fake().route(QStringLiteral("/2/files/get_metadata"), 500, -1, "{}");
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/x")); }).reason(), QStringLiteral("API request failed"));
    EXPECT_TRUE(provider().existence(QStringLiteral("/x")).isUnknown());
    // Takes the route away first, so that the next failure comes from the expired token alone.
    fake().reset();
    fake().expireTokens();
    EXPECT_EQ(failureOf([&] { provider().ls(QStringLiteral("/"), true).drain(); }).reason(),
              QStringLiteral("API request failed"));
    // The fake outlives this test, so the token is put back.
    fake().allowToken(QStringLiteral("test-token"));
}

TEST_F(DropboxFake, UnreadableAnswersReadAsEmptyButNeverAsAnItem)
{
    // The status is 200 but the body cannot be read. Listing and search then yield nothing, while
    // stat, which must return an item, throws.
    fake().route(QStringLiteral("/2/files/list_folder"), 200, 1, "not json");
    fake().route(QStringLiteral("/2/files/search_v2"), 200, 1, "not json");
    // The entry has no path_display, so no item can be made of it.
    fake().route(QStringLiteral("/2/files/get_metadata"), 200, 1, R"({".tag":"file","name":"a"})");
    EXPECT_TRUE(namesIn(QStringLiteral("/")).isEmpty());
    EXPECT_TRUE(provider().search(QStringLiteral("a"), QStringLiteral("/"), SearchOptions{}).drain().empty());
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/a")); }).kind(), TessalError::Kind::notFound);
}

TEST_F(DropboxFake, FileOperationsAreOneRemoteCallEach)
{
    fake().add(QStringLiteral("/src/a.txt"), "a");
    provider().mkdir(QStringLiteral("/New"), false);
    // The whole folder is copied in one call. After the move that follows, "/New/copy" is left
    // empty and the text is at "/New/b.txt".
    provider().cp(QStringLiteral("/src"), QStringLiteral("/New/copy"), false, {});
    provider().mv(QStringLiteral("/New/copy/a.txt"), QStringLiteral("/New/b.txt"), true, {});
    // One delete call takes the folder with the file in it, even with the flag false.
    provider().rm(QStringLiteral("/src"), false);

    const auto sent = requests();
    // Four operations give four requests, so none of them looks up its paths first.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].path, QStringLiteral("/2/files/create_folder_v2"));
    EXPECT_EQ(sent[0].body, QByteArray(R"({"path":"/New"})"));
    EXPECT_EQ(sent[1].path, QStringLiteral("/2/files/copy_v2"));
    EXPECT_EQ(bodyOf(sent[1]), QJsonObject({{"from_path", "/src"}, {"to_path", "/New/copy"}}));
    EXPECT_EQ(sent[2].path, QStringLiteral("/2/files/move_v2"));
    // The overwrite flag given to mv adds nothing to the body; it holds the two paths alone.
    EXPECT_EQ(bodyOf(sent[2]), QJsonObject({{"from_path", "/New/copy/a.txt"}, {"to_path", "/New/b.txt"}}));
    EXPECT_EQ(sent[3].path, QStringLiteral("/2/files/delete_v2"));
    EXPECT_EQ(contentAt(QStringLiteral("/New/b.txt")), QByteArray("a"));
    EXPECT_FALSE(contentAt(QStringLiteral("/src/a.txt")));

    EXPECT_EQ(failureOf([&] { provider().mkdir(QStringLiteral("/New"), true); }).reason(),
              QStringLiteral("API request failed"));
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/New")); }).reason(), QStringLiteral("Download failed"));
    // The folder still holds "b.txt" and "copy". The next check makes sure that the refusal
    // deleted nothing.
    EXPECT_THROW(provider().removeEmptyDirectory(QStringLiteral("/New")), TessalError);
    EXPECT_TRUE(contentAt(QStringLiteral("/New/b.txt")));
    provider().rm(QStringLiteral("/New/b.txt"), false);
    provider().rm(QStringLiteral("/New/copy"), false);
    // Works now because the two calls before it emptied the folder.
    provider().removeEmptyDirectory(QStringLiteral("/New"));
    EXPECT_TRUE(fake().files().isEmpty());
}

TEST_F(DropboxFake, ADownloadAnsweredOtherThan200Fails)
{
    fake().add(QStringLiteral("/a.txt"), "a");
    // A 206 answer is in the success range but may stand for part of a file, so read accepts it no
    // more than an error.
    fake().route(QStringLiteral("/2/files/download"), 206, 1, "a");
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/a.txt")); }).reason(), QStringLiteral("Download failed"));
    // Deleting is less strict: 204 counts as done.
    fake().route(QStringLiteral("/2/files/delete_v2"), 204, 1);
    provider().rm(QStringLiteral("/a.txt"), true);
}

TEST_F(DropboxFake, NothingIsSentBeforeConnect)
{
    // A second provider that never had connect() called; the fixture's own is already connected.
    std::unique_ptr<DropboxProvider> idle = fake().provider();
    EXPECT_EQ(failureOf([&] { idle->ls(QStringLiteral("/"), true).drain(); }).reason(), QStringLiteral("Not connected"));
    EXPECT_EQ(failureOf([&] { idle->write(QStringLiteral("/a"), "a", true); }).reason(),
              QStringLiteral("Not connected"));
    EXPECT_EQ(failureOf([&] { idle->read(QStringLiteral("/a")); }).reason(), QStringLiteral("Not connected"));
    EXPECT_EQ(failureOf([&] { idle->createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer); }).reason(),
              QStringLiteral("Not connected"));
    // exists() answers false where the other calls throw.
    EXPECT_FALSE(idle->exists(QStringLiteral("/a")));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(DropboxFake, ANewShareLinkIsPublicWithTheAskedAccess)
{
    fake().add(QStringLiteral("/a.txt"), "a");
    const ShareLink link = provider().createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::viewer);
    const QJsonArray links = fake().links();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(link.url, links[0].toObject().value("url").toString());
    EXPECT_EQ(link.accessLevel, ShareAccessLevel::viewer);
    EXPECT_FALSE(link.expiresAt);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, QStringLiteral("/2/sharing/create_shared_link_with_settings"));
    // The settings ask for no expiry, which matches the empty expiresAt above.
    EXPECT_EQ(bodyOf(sent[0]),
              QJsonObject({{"path", "/a.txt"},
                           {"settings", QJsonObject{{"requested_visibility", "public"}, {"access", "viewer"}}}}));
}

TEST_F(DropboxFake, AnExistingLinkIsHandedOutOnlyWhenItGrantsWhatWasAsked)
{
    struct Case
    {
        QString access;
        QString audience;
        ShareAccessLevel asked;
        bool handedOut;
    };
    // A link is handed out when its access equals the asked one and its audience is public. More
    // access than asked is refused as well: an editor link does not serve a viewer request.
    const QList<Case> cases{
        {"viewer", "public", ShareAccessLevel::viewer, true},
        {"editor", "public", ShareAccessLevel::editor, true},
        {"editor", "public", ShareAccessLevel::viewer, false},
        {"viewer", "team", ShareAccessLevel::viewer, false},
        {"viewer", "public", ShareAccessLevel::editor, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE((row.access + QLatin1Char(' ') + row.audience).toStdString());
        fake().reset();
        fake().add(QStringLiteral("/a.txt"), "a");
        // The link already there makes the create call fail, which sends the provider on to list
        // the existing ones. That is why two requests are expected in each row.
        fake().addLink(QStringLiteral("/a.txt"), row.access, row.audience);
        const QString url = fake().links()[0].toObject().value("url").toString();
        if (row.handedOut) {
            const ShareLink link = provider().createShareLink(QStringLiteral("/a.txt"), row.asked);
            EXPECT_EQ(link.url, url);
            EXPECT_EQ(link.accessLevel, row.asked);
        } else {
            const TessalError refused
                = failureOf([&] { provider().createShareLink(QStringLiteral("/a.txt"), row.asked); });
            EXPECT_EQ(refused.kind(), TessalError::Kind::connectionFailed);
            EXPECT_EQ(refused.reason(), QStringLiteral("Existing share link has different access"));
        }
        const auto sent = requests();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[1].path, QStringLiteral("/2/sharing/list_shared_links"));
        // With direct_only set, links inherited from a folder above the file are left out of the
        // answer.
        EXPECT_EQ(bodyOf(sent[1]), QJsonObject({{"path", "/a.txt"}, {"direct_only", true}}));
    }
    fake().reset();
    // Creation is refused as if a link existed, but the list that follows is empty.
    fake().route(QStringLiteral("/2/sharing/create_shared_link_with_settings"), 409, 1, "{}");
    EXPECT_EQ(failureOf([&] { provider().createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::viewer); })
                  .reason(),
              QStringLiteral("No existing share link found"));
    // The call succeeds but its answer has no url, so there is no link to return.
    fake().route(QStringLiteral("/2/sharing/create_shared_link_with_settings"), 200, 1, R"({"id":"x"})");
    EXPECT_EQ(failureOf([&] { provider().createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::viewer); })
                  .reason(),
              QStringLiteral("Invalid response from Dropbox API"));
}

TEST_F(DropboxFake, RevokeWithdrawsTheFirstListedLinkWhateverItsAccess)
{
    fake().add(QStringLiteral("/a.txt"), "a");
    fake().addLink(QStringLiteral("/a.txt"), QStringLiteral("editor"), QStringLiteral("public"));
    fake().addLink(QStringLiteral("/a.txt"), QStringLiteral("viewer"), QStringLiteral("public"));
    // Noted before the first link goes, since the indexes shift afterwards.
    const QString second = fake().links()[1].toObject().value("url").toString();
    provider().revokeShareLink(QStringLiteral("/a.txt"));
    const QJsonArray left = fake().links();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].toObject().value("url").toString(), second);
    // One call withdraws one link, so a second call is needed for the link that is left.
    provider().revokeShareLink(QStringLiteral("/a.txt"));
    // Removes the file and clears the log, so the single request counted below is the lookup; with
    // no link found, no revoke is sent.
    fake().reset();
    EXPECT_EQ(failureOf([&] { provider().revokeShareLink(QStringLiteral("/a.txt")); }).reason(),
              QStringLiteral("No existing share link found"));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, QStringLiteral("/2/sharing/list_shared_links"));
}

TEST_F(DropboxFake, SyncFolderShareLinksAreRefusedWithNoRequest)
{
    test::TempDir home;
    home.mkdir(QStringLiteral("Dropbox"));
    CloudDriveEnvironment environment = fake().environment();
    // Points the search for a sync folder at the temporary directory, so the result does not
    // depend on the real home of whoever runs the test.
    environment.home = home.path();
    const std::shared_ptr<DropboxProvider> synced = DropboxProvider::fromCloudStorage(environment);
    ASSERT_TRUE(synced);
    // The two refusals have different texts: the one for creating also tells the user to connect.
    EXPECT_EQ(failureOf([&] { synced->createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer); }).reason(),
              QStringLiteral("Share links require API access. Please connect with Dropbox API."));
    EXPECT_EQ(failureOf([&] { synced->revokeShareLink(QStringLiteral("/a")); }).reason(),
              QStringLiteral("Share links require API access"));
    EXPECT_TRUE(requests().isEmpty());
}

}  // namespace

}  // namespace dropboxFakeTest
