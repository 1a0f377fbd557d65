/*
 * Checks GoogleDriveProvider against a shared fake Drive, by results and by the logged requests.
 * Drive knows items by id, so a path is first resolved with one name lookup per component, and the
 * request counts in the tests include those lookups. The ids returned by add() and addFolder() go
 * into the expected queries. The fixture connects and then clears the fake. The two tests at the
 * end do without it because they look at connecting itself, for OneDriveProvider and
 * DropboxProvider as well.
 */
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/Clock.h"

#include "tests/support/GoogleDriveFakePeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace googleDriveFakeTest {

namespace {

using test::GoogleDriveFakePeer;

// Turns an expected throw into a value that can be inspected. When work returns normally the
// failure is recorded and the test goes on with an unknown error, so further checks on that value
// may fail as well.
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

// A provider connected to the reset Drive fake.
class GoogleDriveFake : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!fake().isRunning())
            QM_PEER_DID_NOT_START(fake().failure());
        fake().reset();
        // connect() checks this token with the fake, so it has to be allowed first.
        fake().allowToken(QStringLiteral("test-token"));
        m_provider = fake().provider();
        m_provider->connect();
        // Removes the request made by connect() from the log. Files, routes and counts start from
        // nothing in each test.
        fake().reset();
    }

    static GoogleDriveFakePeer& fake() { return GoogleDriveFakePeer::shared(); }
    GoogleDriveProvider& provider() { return *m_provider; }

    // Keeps the order in which the fake lists the items; some tests compare it.
    QStringList namesIn(const QString& folder, bool includeHidden = true)
    {
        QStringList names;
        for (const FileItem& item : provider().ls(folder, includeHidden).drain())
            names.append(item.name());
        return names;
    }

    // The logged requests as "METHOD path", with the decoded query items.
    struct Logged
    {
        QString method;
        QString path;
        // Parsed from the raw query string, so values may still be encoded until they are read
        // with FullyDecoded.
        QUrlQuery query;
        QJsonObject headers;
        QByteArray body;
    };
    static QList<Logged> requests()
    {
        QList<Logged> all;
        for (const QJsonValue& value : fake().log()) {
            const QJsonObject entry = value.toObject();
            // The fields are filled by position, so this list and the order of the members must
            // change together.
            all.append({entry.value("method").toString(), entry.value("path").toString(),
                        QUrlQuery(entry.value("query").toString()), entry.value("headers").toObject(),
                        entry.value("body").toString().toLatin1()});
        }
        return all;
    }
    // The expression holds spaces and quotes, so it is decoded fully before it is compared with
    // plain text.
    static QString q(const Logged& request)
    {
        return request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    }
    // The items of the drive named name, with their content.
    static QList<QByteArray> contentsNamed(const QString& name)
    {
        // A list, because Drive lets several items in one folder share a name. Two entries here
        // mean that an operation left a duplicate.
        QList<QByteArray> found;
        for (const QJsonValue& value : fake().files()) {
            if (value.toObject().value("name").toString() == name)
                found.append(value.toObject().value("data").toString().toLatin1());
        }
        return found;
    }

    std::unique_ptr<GoogleDriveProvider> m_provider;
};

TEST_F(GoogleDriveFake, ListingResolvesOneLookupPerComponent)
{
    const QString projectsAgain = fake().addFolder(QStringLiteral("root"), QStringLiteral("Projects"));
    const QString yearAgain = fake().addFolder(projectsAgain, QStringLiteral("2024"));
    fake().add(yearAgain, QStringLiteral("plan.txt"), "plan");
    fake().add(yearAgain, QStringLiteral(".hidden"));

    // The doubled and the trailing slash give empty components, which are dropped. Two names
    // remain, so two lookups and one listing make three requests, and the item's path comes out
    // without the extra slashes.
    const auto items = provider().ls(QStringLiteral("/Projects//2024/"), false).drain();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path(), QStringLiteral("/Projects/2024/plan.txt"));
    EXPECT_EQ(items[0].size(), 4);
    EXPECT_EQ(items[0].posixPermissions(), 0644);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(q(sent[0]), QStringLiteral("'root' in parents and name = 'Projects' and trashed = false"));
    EXPECT_EQ(q(sent[1]),
              QStringLiteral("'%1' in parents and name = '2024' and trashed = false").arg(projectsAgain));
    // Hidden names are left out by the query itself. In Drive, contains matches the start of a
    // name, so "plan.txt" passes in spite of its dot and ".hidden" does not.
    EXPECT_EQ(q(sent[2]),
              QStringLiteral("'%1' in parents and trashed = false and not name contains '.'").arg(yearAgain));
    EXPECT_EQ(sent[2].query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("1000"));
    EXPECT_EQ(sent[0].headers.value("authorization").toString(), QStringLiteral("Bearer test-token"));
    EXPECT_EQ(namesIn(QStringLiteral("/Projects/2024")),
              (QStringList{QStringLiteral("plan.txt"), QStringLiteral(".hidden")}));
}

TEST_F(GoogleDriveFake, NamesWithQuotesAndBackslashesAreFound)
{
    fake().add(QStringLiteral("root"), QStringLiteral("it's a\\b.txt"), "q");
    EXPECT_EQ(provider().read(QStringLiteral("/it's a\\b.txt")), "q");
    // Quotes and backslashes get a backslash in front, so it's a\b.txt is sent as it\'s a\\b.txt.
    // A bare quote would end the string inside the query.
    EXPECT_EQ(q(requests().first()),
              QStringLiteral("'root' in parents and name = 'it\\'s a\\\\b.txt' and trashed = false"));
}

TEST_F(GoogleDriveFake, ALongFolderInShortPagesListsCompletely)
{
    const QString big = fake().addFolder(QStringLiteral("root"), QStringLiteral("Big"));
    fake().seed(big, QStringLiteral("f"), 2500);
    // The fake now returns fewer items than the 1000 asked for, so a short page must not be taken
    // for the last one.
    fake().limitPages(300);
    const QStringList names = namesIn(QStringLiteral("/Big"));
    EXPECT_EQ(names.size(), 2500);
    // Distinct names rule out a page read twice in place of another.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 2500);
}

TEST_F(GoogleDriveFake, ErrorAnswersAreErrorsNeverEmptyFolders)
{
    fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
    // From here on the fake refuses the token. A listing or search that swallowed this would look
    // like an empty folder.
    fake().expireTokens();
    EXPECT_EQ(failureOf([&] { provider().ls(QStringLiteral("/"), true).drain(); }).kind(),
              TessalError::Kind::authenticationRequired);
    EXPECT_EQ(failureOf([&] {
                  provider()
                      .search(QStringLiteral("a"), QStringLiteral("/"), SearchOptions{true, false, true, 10})
                      .drain();
              }).kind(),
              TessalError::Kind::authenticationRequired);
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/a.txt")); }).kind(),
              TessalError::Kind::authenticationRequired);
    // A refused request says nothing about the file, so the answer is unknown. exists() folds that
    // into false, so code that must tell the two apart needs existence().
    EXPECT_TRUE(provider().existence(QStringLiteral("/a.txt")).isUnknown());
    EXPECT_FALSE(provider().exists(QStringLiteral("/a.txt")));
    fake().allowToken(QStringLiteral("test-token"));
    // Set without a count, this route also answers the lookup made by the stat below.
    fake().route(QStringLiteral("GET"), QStringLiteral("/drive/v3/files"), 500);
    const TessalError failed = failureOf([&] { provider().ls(QStringLiteral("/"), true).drain(); });
    EXPECT_EQ(failed.reason(), QStringLiteral("Failed to list folder (HTTP 500)"));
    // No such file was added, but the lookup itself failed, so the error is about the connection
    // and not notFound.
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/missing")); }).kind(),
              TessalError::Kind::connectionFailed);
}

TEST_F(GoogleDriveFake, MissingItemsAreNotFoundWithTheirPath)
{
    const TessalError missing = failureOf([&] { provider().stat(QStringLiteral("/Missing/file.txt")); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::notFound);
    EXPECT_EQ(missing.path(), QStringLiteral("/Missing/file.txt"));
    // Resolving stops at the first missing component: "Missing" is looked up and "file.txt" is
    // not.
    EXPECT_EQ(requests().size(), 1);
    EXPECT_TRUE(provider().existence(QStringLiteral("/Missing")).isNo());
    // The error names the missing parent, not the folder to be made, and the parent is not created
    // on the way.
    const TessalError parent = failureOf([&] { provider().mkdir(QStringLiteral("/Missing/New"), true); });
    EXPECT_EQ(parent.path(), QStringLiteral("/Missing"));
}

TEST_F(GoogleDriveFake, NamesThatAreNoPathComponentAreNeverListed)
{
    // Drive accepts such names, but in a path they would be split, point upwards or break a line.
    // The items are skipped, and the rest of the folder is still listed.
    fake().add(QStringLiteral("root"), QStringLiteral("a/b"));
    fake().add(QStringLiteral("root"), QStringLiteral(".."));
    fake().add(QStringLiteral("root"), QStringLiteral("line\nfeed"));
    fake().add(QStringLiteral("root"), QStringLiteral("fine"));
    EXPECT_EQ(namesIn(QStringLiteral("/")), QStringList{QStringLiteral("fine")});
    // An item of that name does exist in the root, yet it cannot be reached by path.
    EXPECT_FALSE(provider().exists(QStringLiteral("/..")));
    // The name "a/b" would match, but no valid path can be made for it, so the hit is dropped.
    EXPECT_TRUE(provider()
                    .search(QStringLiteral("b"), QStringLiteral("/"), SearchOptions{true, false, true, 100})
                    .drain()
                    .empty());
}

TEST_F(GoogleDriveFake, SearchHitsCarryTheirRealPaths)
{
    const QString archive = fake().addFolder(QStringLiteral("root"), QStringLiteral("Archive"));
    const QString old = fake().addFolder(archive, QStringLiteral("Old"));
    fake().add(old, QStringLiteral("report.txt"), "x");
    fake().add(QStringLiteral("root"), QStringLiteral("report.txt"), "top");
    const auto hits
        = provider()
              .search(QStringLiteral("report"), QStringLiteral("/"), SearchOptions{true, false, true, 25})
              .drain();
    QStringList paths;
    for (const FileItem& hit : hits)
        paths.append(hit.path());
    // Sorted because the order of the hits is not what is being tested.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/Archive/Old/report.txt"), QStringLiteral("/report.txt")}));
    // The query names no folder, so the path of a hit has to be built from its parents, here "Old"
    // and "Archive".
    EXPECT_EQ(q(requests().first()), QStringLiteral("fullText contains 'report' and trashed = false"));
}

TEST_F(GoogleDriveFake, ALargeSearchPagesWithinTheLimit)
{
    const QString many = fake().addFolder(QStringLiteral("root"), QStringLiteral("Many"));
    fake().seed(many, QStringLiteral("hit"), 2200);
    // The limit of 10000 is above what one page may hold, so each request asks for 1000, and 2200
    // hits need three pages.
    const auto hits
        = provider()
              .search(QStringLiteral("hit"), QStringLiteral("/"), SearchOptions{true, false, true, 10000})
              .drain();
    EXPECT_EQ(hits.size(), 2200u);
    EXPECT_EQ(hits.front().path(), QStringLiteral("/Many/hit00000"));
    for (const auto& request : requests()) {
        // Requests to other paths, such as those for single items, are not held to a page size.
        if (request.path == QLatin1String("/drive/v3/files"))
            EXPECT_EQ(request.query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("1000"));
    }
    // The last option is the limit on hits: 25 of the 2200 are returned. This search comes after
    // the loop above, so its own page size is not checked there.
    const auto few
        = provider()
              .search(QStringLiteral("hit"), QStringLiteral("/"), SearchOptions{true, false, true, 25})
              .drain();
    EXPECT_EQ(few.size(), 25u);
}

TEST_F(GoogleDriveFake, TakenNamesLeaveOneItem)
{
    // One operation whose target name is already taken: run gets the provider and the overwrite
    // flag, and expected is the content once overwriting has worked.
    struct Case
    {
        const char* what;
        std::function<void(GoogleDriveProvider&, bool)> run;
        QByteArray expected;
    };
    const Case cases[] = {
        {"write",
         [](GoogleDriveProvider& p, bool o) { p.write(QStringLiteral("/Notes/list.txt"), "new", o); }, "new"},
        {"cp",
         [](GoogleDriveProvider& p, bool o) {
             p.cp(QStringLiteral("/src.txt"), QStringLiteral("/Notes/list.txt"), o, {});
         },
         "source"},
        {"mv",
         [](GoogleDriveProvider& p, bool o) {
             p.mv(QStringLiteral("/src.txt"), QStringLiteral("/Notes/list.txt"), o, {});
         },
         "source"},
    };
    // Each operation runs twice on a fresh drive. Without overwrite it must report alreadyExists
    // and leave "old" in place; with overwrite the new content must be there.
    for (const Case& c : cases) {
        for (const bool overwrite : {false, true}) {
            fake().reset();
            const QString notes = fake().addFolder(QStringLiteral("root"), QStringLiteral("Notes"));
            fake().add(notes, QStringLiteral("list.txt"), "old");
            fake().add(QStringLiteral("root"), QStringLiteral("src.txt"), "source");
            if (overwrite) {
                c.run(provider(), true);
            } else {
                EXPECT_EQ(failureOf([&] { c.run(provider(), false); }).kind(),
                          TessalError::Kind::alreadyExists)
                    << c.what;
            }
            // Comparing the whole list also catches a second "list.txt" beside the first, which
            // Drive itself would accept.
            EXPECT_EQ(contentsNamed(QStringLiteral("list.txt")),
                      QList<QByteArray>{overwrite ? c.expected : QByteArray("old")})
                << c.what << " overwrite " << overwrite;
        }
    }
    fake().reset();
    fake().addFolder(QStringLiteral("root"), QStringLiteral("Taken"));
    // mkdir refuses a taken name with its flag false, and the count below shows that no twin
    // folder was made.
    EXPECT_EQ(failureOf([&] { provider().mkdir(QStringLiteral("/Taken"), false); }).kind(),
              TessalError::Kind::alreadyExists);
    EXPECT_EQ(contentsNamed(QStringLiteral("Taken")).size(), 1);
}

TEST_F(GoogleDriveFake, RenameAndMoveSendOneUpdate)
{
    const QString docs = fake().addFolder(QStringLiteral("root"), QStringLiteral("Docs"));
    fake().add(docs, QStringLiteral("a.txt"), "a");
    provider().mv(QStringLiteral("/Docs/a.txt"), QStringLiteral("/Docs/b.txt"), false, {});
    // A copy of the log, so the reference taken from it stays valid while later calls add
    // requests.
    const auto sent = requests();
    const Logged& update = sent.last();
    EXPECT_EQ(update.method, QStringLiteral("PATCH"));
    // A plain rename goes through the same request as a move, so the old and the new parent are
    // sent even though both are "Docs".
    EXPECT_EQ(update.query.queryItemValue(QStringLiteral("addParents")), docs);
    EXPECT_EQ(update.query.queryItemValue(QStringLiteral("removeParents")), docs);
    EXPECT_EQ(update.body, R"({"name":"b.txt"})");
    EXPECT_EQ(namesIn(QStringLiteral("/Docs")), QStringList{QStringLiteral("b.txt")});
    // Now the name stays and the parent changes, from "Docs" to the root.
    provider().mv(QStringLiteral("/Docs/b.txt"), QStringLiteral("/b.txt"), false, {});
    EXPECT_EQ(provider().read(QStringLiteral("/b.txt")), "a");
    // The file was moved out before, so deleting the folder must not take it along.
    provider().rm(QStringLiteral("/Docs"), false);
    EXPECT_EQ(namesIn(QStringLiteral("/")), QStringList{QStringLiteral("b.txt")});
}

TEST_F(GoogleDriveFake, FileOperationsSendTheirRequestForms)
{
    const QString projects = fake().addFolder(QStringLiteral("root"), QStringLiteral("Projects"));
    provider().mkdir(QStringLiteral("/Projects/New"), false);
    auto sent = requests();
    // The lookup of "Projects", the check whether "New" is taken, and the creation.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(q(sent[1]),
              QStringLiteral("'%1' in parents and name = 'New' and trashed = false").arg(projects));
    EXPECT_EQ(sent[2].method, QStringLiteral("POST"));
    EXPECT_EQ(sent[2].path, QStringLiteral("/drive/v3/files"));
    EXPECT_EQ(sent[2].headers.value("content-type").toString(), QStringLiteral("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(sent[2].body).object(),
              (QJsonObject{{"name", "New"},
                           {"mimeType", "application/vnd.google-apps.folder"},
                           {"parents", QJsonArray{projects}}}));

    fake().reset();
    provider().mkdir(QStringLiteral("/Top"), false);
    sent = requests();
    // The root goes by the fixed id "root", so the check for "Top" and the creation are enough.
    ASSERT_EQ(sent.size(), 2) << "no lookup of the root";
    EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object().value("parents").toArray(), QJsonArray{"root"});

    fake().reset();
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/missing.txt")); }).kind(),
              TessalError::Kind::notFound);
    // The log was cleared before the read, so this one request is the name lookup.
    EXPECT_EQ(requests().size(), 1) << "no download of a missing file";
    const QString file = fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
    // The route covers the item's own address and not the search for its name, so the path still
    // resolves and the download is what fails.
    fake().route(QStringLiteral("GET"), QStringLiteral("/drive/v3/files/") + file, 403);
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/a.txt")); }).reason(),
              QStringLiteral("Failed to download file"));
    // A delete answered with 200 and a body counts as failed, although 200 is a success status.
    // The route answers once, so the next rm reaches the fake itself and works.
    fake().route(QStringLiteral("DELETE"), QStringLiteral("/drive/v3/files/") + file, 200, 1,
                 QByteArray("{}"));
    EXPECT_EQ(failureOf([&] { provider().rm(QStringLiteral("/a.txt"), false); }).reason(),
              QStringLiteral("Failed to delete file"));
    provider().rm(QStringLiteral("/a.txt"), false);
    EXPECT_EQ(requests().last().method, QStringLiteral("DELETE"));
    EXPECT_FALSE(provider().exists(QStringLiteral("/a.txt")));
}

TEST_F(GoogleDriveFake, AFolderCopyIsOneRefusedRequest)
{
    const QString again = fake().addFolder(QStringLiteral("root"), QStringLiteral("Folder"));
    fake().add(again, QStringLiteral("inside.txt"));
    // The folder is not copied item by item: the provider sends one copy request and passes on the
    // refusal.
    const TessalError refused
        = failureOf([&] { provider().cp(QStringLiteral("/Folder"), QStringLiteral("/Copy"), false, {}); });
    EXPECT_EQ(refused.reason(), QStringLiteral("Failed to copy file"));
    int copies = 0;
    for (const auto& request : requests())
        copies += request.path == QStringLiteral("/drive/v3/files/%1/copy").arg(again);
    EXPECT_EQ(copies, 1);
}

TEST_F(GoogleDriveFake, UploadsAreMultipartByteForByte)
{
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    provider().write(QStringLiteral("/a.bin"), QByteArray("\x00\x01\r\n", 4), false);
    provider().write(QStringLiteral("/empty.bin"), QByteArray(), false);
    const auto sent = requests();
    QList<QByteArray> boundaries;
    QList<QByteArray> bodies;
    for (const auto& request : sent) {
        // The log also holds the lookups that come before each upload.
        if (request.path != QLatin1String("/upload/drive/v3/files"))
            continue;
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("uploadType")), QStringLiteral("multipart"));
        const QString type = request.headers.value("content-type").toString();
        // The boundary is an upper-case UUID without braces, and the anchors rule out anything
        // after it.
        const QRegularExpression form(QStringLiteral(
            "^multipart/related; boundary=([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
        const auto match = form.match(type);
        // ASSERT rather than EXPECT, since the capture below means nothing without a match.
        ASSERT_TRUE(match.hasMatch()) << type.toStdString();
        boundaries.append(match.captured(1).toLatin1());
        bodies.append(request.body);
    }
    ASSERT_EQ(boundaries.size(), 2);
    // Each upload makes its own boundary, so one value is not reused.
    EXPECT_NE(boundaries[0], boundaries[1]);
    // Builds the whole body: a JSON part with name and parent, a part with the data, and the
    // closing boundary with no line break after it. Lines end in CRLF, as multipart bodies
    // require.
    const auto expected = [](const QByteArray& b, const QByteArray& name, const QByteArray& data) {
        return "--" + b + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{\"name\":\"" + name
            + "\",\"parents\":[\"root\"]}\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n\r\n"
            + data + "\r\n--" + b + "--";
    };
    // The data ends in CRLF itself, so the body has two in a row before the closing boundary;
    // neither may be trimmed.
    EXPECT_EQ(bodies[0], expected(boundaries[0], "a.bin", QByteArray("\x00\x01\r\n", 4)));
    EXPECT_EQ(bodies[1], expected(boundaries[1], "empty.bin", {}));
    EXPECT_EQ(provider().read(QStringLiteral("/a.bin")), QByteArray("\x00\x01\r\n", 4));
}

TEST_F(GoogleDriveFake, StreamsGoBothWays)
{
    // Seven bytes more than two chunks, so the last piece is a short one.
    const QByteArray big(ByteStream::chunkBytes * 2 + 7, 'z');
    qsizetype offered = 0;
    // The source is asked again and again until it returns an empty piece. mid() gives that once
    // offered has reached the end.
    const ByteStream::Source source = [&]() -> QByteArray {
        const QByteArray piece = big.mid(offered, 100000);
        offered += piece.size();
        return piece;
    };
    provider().writeStream(QStringLiteral("/big.bin"), source, false);
    QByteArray read;
    provider().readStream(QStringLiteral("/big.bin"), [&](const QByteArray& piece) {
        // However the bytes arrive, the receiver is never handed more than one chunk at a time.
        EXPECT_LE(piece.size(), ByteStream::chunkBytes);
        read += piece;
    });
    EXPECT_EQ(read, big);

    test::TempDir dir;
    const QString local = dir.file(QStringLiteral("up.txt"), "from disk");
    double done = 0;
    // "big.bin" exists from the stream above, so this upload replaces it, and a single item with
    // the new content must remain.
    provider().uploadFromLocal(local, QStringLiteral("/big.bin"),
                               FileTransferRequest{[&](double f) { done = f; }, {}, {}, true, false});
    // The last progress value reported must be exactly 1, so that a caller can take it as
    // finished.
    EXPECT_EQ(done, 1.0);
    EXPECT_EQ(contentsNamed(QStringLiteral("big.bin")), QList<QByteArray>{"from disk"});
    provider().downloadToLocal(QStringLiteral("/big.bin"), dir(QStringLiteral("down.txt")),
                               FileTransferRequest{});
    QFile down(dir(QStringLiteral("down.txt")));
    ASSERT_TRUE(down.open(QIODevice::ReadOnly));
    EXPECT_EQ(down.readAll(), "from disk");
}

TEST_F(GoogleDriveFake, ARedirectedDownloadKeepsTheTokenHome)
{
    // The fake answers the download of this file with a redirect, so the bytes read come from the
    // other address and not from the "here" stored in it.
    fake().add(QStringLiteral("root"), QStringLiteral("redirected"), "here");
    EXPECT_EQ(provider().read(QStringLiteral("/redirected")), "elsewhere");
    const QJsonArray seen = fake().elsewhere();
    ASSERT_EQ(seen.size(), 1);
    // The access token belongs to the API's host and must not go along to the place redirected to.
    EXPECT_FALSE(seen[0].toObject().value("headers").toObject().contains("authorization"));
}

TEST_F(GoogleDriveFake, StatNamesTheRootSlash)
{
    const FileItem root = provider().stat(QStringLiteral("/"));
    // The root keeps the bare slash as its path, with no name added to it.
    EXPECT_EQ(root.path(), QStringLiteral("/"));
    EXPECT_TRUE(root.isDirectory());
}

TEST_F(GoogleDriveFake, EveryShareLinkAddsAnAnyonePermissionWithTheAskedRole)
{
    // A viewer is sent as "reader" and an editor as "writer".
    const struct
    {
        ShareAccessLevel level;
        const char* role;
    } rows[] = {{ShareAccessLevel::viewer, "reader"}, {ShareAccessLevel::editor, "writer"},
                {ShareAccessLevel::viewer, "reader"}};
    for (const auto& row : rows) {
        // Starts each row with an empty log and an unshared file, so the request indexes hold in
        // each round.
        fake().reset();
        const QString file = fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
        const ShareLink link = provider().createShareLink(QStringLiteral("/a.txt"), row.level);
        EXPECT_EQ(link, (ShareLink{QStringLiteral("https://drive.google.com/file/d/%1/view?usp=drivesdk").arg(file),
                                   row.level, std::nullopt}));
        const auto sent = requests();
        // The name lookup, the new permission, and then the read of the link. The permission comes
        // first, so the link already works for others when it is returned.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[1].method + QLatin1Char(' ') + sent[1].path,
                  QStringLiteral("POST /drive/v3/files/%1/permissions").arg(file));
        EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object(),
                  (QJsonObject{{"role", row.role}, {"type", "anyone"}}));
        EXPECT_EQ(sent[1].headers.value("content-type").toString(), QStringLiteral("application/json"));
        EXPECT_EQ(sent[2].method + QLatin1Char(' ') + sent[2].path, QStringLiteral("GET /drive/v3/files/%1").arg(file));
        EXPECT_EQ(sent[2].query.toString(), QStringLiteral("fields=webViewLink"));
        EXPECT_FALSE(sent[2].headers.contains("content-type"));
        EXPECT_EQ(sent[2].headers.value("authorization").toString(), QStringLiteral("Bearer test-token"));
    }
}

TEST_F(GoogleDriveFake, AShareLinkIsAskedForAgainWhenTheFileIsAlreadyShared)
{
    const QString file = fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
    // The file is already open to anyone with the same role. The provider does not look for that
    // and posts a permission all the same.
    fake().permit(file, QStringLiteral("anyone"), QStringLiteral("reader"));
    provider().createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::viewer);
    int posts = 0;
    for (const Logged& request : requests())
        posts += request.method == QLatin1String("POST");
    EXPECT_EQ(posts, 1);
}

TEST_F(GoogleDriveFake, ShareLinkFailuresNameTheirStep)
{
    const QString file = fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
    const QString permissions = QStringLiteral("/drive/v3/files/%1/permissions").arg(file);
    fake().route(QStringLiteral("POST"), permissions, 403, 1);
    EXPECT_EQ(failureOf([&] { provider().createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::viewer); })
                  .reason(),
              QStringLiteral("Failed to create share permission"));
    // The lookup and the refused POST.
    EXPECT_EQ(requests().size(), 2) << "no link is read after a refused permission";
    // A new file starts with one permission, of type "user", so nothing was added.
    EXPECT_EQ(fake().permissions(file).size(), 1);

    // Four ways of getting no link: an error status, an answer without the field, a field that is
    // no string, and a body that is not JSON.
    for (const auto& [status, body] : {std::pair{500, std::optional<QByteArray>()},
                                       std::pair{200, std::optional<QByteArray>(R"({"id":"x"})")},
                                       std::pair{200, std::optional<QByteArray>(R"({"webViewLink":7})")},
                                       std::pair{200, std::optional<QByteArray>("not json")}}) {
        // This is the address of the file itself. The name lookup goes to the list address and
        // still works.
        fake().route(QStringLiteral("GET"), QStringLiteral("/drive/v3/files/%1").arg(file), status, 1, body);
        EXPECT_EQ(failureOf([&] { provider().createShareLink(QStringLiteral("/a.txt"), ShareAccessLevel::editor); })
                      .reason(),
                  QStringLiteral("Failed to get share link"));
        // The permission was granted before the link was read and is not taken back on failure, so
        // the file stays shared although the call threw.
        const QJsonArray kept = fake().permissions(file);
        EXPECT_EQ(kept.last().toObject().value("type").toString(), QStringLiteral("anyone"))
            << "the permission stays";
        EXPECT_EQ(kept.last().toObject().value("role").toString(), QStringLiteral("writer"));
    }

    const TessalError missing
        = failureOf([&] { provider().createShareLink(QStringLiteral("/none.txt"), ShareAccessLevel::viewer); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::notFound);
    EXPECT_EQ(missing.path(), QStringLiteral("/none.txt"));
}

TEST_F(GoogleDriveFake, RevokingDeletesEveryAnyonePermissionInListOrder)
{
    const QString file = fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
    // The ids are collected in the order the permissions are made, which is the order the deletes
    // are expected in.
    const QStringList anyone{fake().permit(file, QStringLiteral("anyone"), QStringLiteral("reader")),
                             fake().permit(file, QStringLiteral("anyone"), QStringLiteral("writer")),
                             fake().permit(file, QStringLiteral("anyone"), QStringLiteral("commenter"))};
    fake().permit(file, QStringLiteral("domain"), QStringLiteral("reader"));
    provider().revokeShareLink(QStringLiteral("/a.txt"));
    const auto sent = requests();
    // The lookup, the list of permissions and three deletes, so the deletes begin at index 2.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[1].method + QLatin1Char(' ') + sent[1].path,
              QStringLiteral("GET /drive/v3/files/%1/permissions").arg(file));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[2 + i].method + QLatin1Char(' ') + sent[2 + i].path,
                  QStringLiteral("DELETE /drive/v3/files/%1/permissions/%2").arg(file, anyone[i]));
        EXPECT_FALSE(sent[2 + i].headers.contains("content-type"));
    }
    QStringList left;
    for (const QJsonValue& permission : fake().permissions(file))
        left.append(permission.toObject().value("type").toString());
    // Access given to a user or a domain is not part of the link and stays.
    EXPECT_EQ(left, (QStringList{QStringLiteral("user"), QStringLiteral("domain")}));
}

TEST_F(GoogleDriveFake, RevokingWithNothingToDeleteSucceedsWithoutDeleting)
{
    // The list's answer: the fake's own, then routed ones (status, body or
    // Drive's error body when absent).
    const struct
    {
        std::optional<int> status;
        // The routed answers hide the permission in different ways: two error statuses, an object
        // in place of the array, elements with a number as id, with no id or that are no object,
        // and a body that is not JSON.
        std::optional<QByteArray> body;
    } answers[] = {{std::nullopt, std::nullopt},
                   {500, std::nullopt},
                   {404, std::nullopt},
                   {200, QByteArray(R"({"permissions":{"id":"p","type":"anyone"}})")},
                   {200, QByteArray(R"({"permissions":[{"id":7,"type":"anyone"},{"type":"anyone"},"anyone"]})")},
                   {200, QByteArray("not json")}};
    for (const auto& answer : answers) {
        fake().reset();
        const QString file = fake().add(QStringLiteral("root"), QStringLiteral("a.txt"), "a");
        fake().permit(file, QStringLiteral("domain"), QStringLiteral("reader"));
        if (answer.status) {
            // Here a permission for anyone does exist, but the provider cannot read it from the
            // answer, so it stays.
            fake().permit(file, QStringLiteral("anyone"), QStringLiteral("reader"));
            fake().route(QStringLiteral("GET"), QStringLiteral("/drive/v3/files/%1/permissions").arg(file),
                         *answer.status, 1, answer.body);
        }
        EXPECT_NO_THROW(provider().revokeShareLink(QStringLiteral("/a.txt")));
        const auto sent = requests();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[1].method, QStringLiteral("GET"));
        // The file has its "user" and "domain" permissions, and in the routed rows the "anyone"
        // one as well: 3 against 2.
        EXPECT_EQ(fake().permissions(file).size(), answer.status ? 3 : 2);
    }
}

TEST_F(GoogleDriveFake, ShareLinksAreRefusedWithNoRequestInSyncFolderModeOrBeforeConnect)
{
    // The true at the end puts the provider in sync folder mode.
    GoogleDriveProvider synced({QStringLiteral("a"), QStringLiteral("test-token"), {}, {}, true},
                               fake().environment());
    // connect() was not called on this provider either, yet the reason names the mode, so the mode
    // is checked before the connection.
    EXPECT_EQ(failureOf([&] { synced.createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer); }).reason(),
              QStringLiteral("Share links require API access. Please connect with Google Drive API."));
    EXPECT_EQ(failureOf([&] { synced.revokeShareLink(QStringLiteral("/a")); }).reason(),
              QStringLiteral("Share links require API access"));
    std::unique_ptr<GoogleDriveProvider> idle = fake().provider();
    EXPECT_EQ(failureOf([&] { idle->createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer); }).reason(),
              QStringLiteral("Not connected"));
    EXPECT_EQ(failureOf([&] { idle->revokeShareLink(QStringLiteral("/a")); }).reason(),
              QStringLiteral("Not connected"));
    EXPECT_TRUE(requests().isEmpty());
}

TEST(GoogleDriveFakeConnect, VerifiesTheTokenOnce)
{
    auto& fake = GoogleDriveFakePeer::shared();
    if (!fake.isRunning())
        QM_PEER_DID_NOT_START(fake.failure());
    fake.reset();
    fake.allowToken(QStringLiteral("test-token"));
    auto good = fake.provider();
    good->connect();
    EXPECT_TRUE(good->isConnected());
    // Connecting costs a single request, to the about address.
    EXPECT_EQ(fake.log().size(), 1);
    EXPECT_EQ(fake.log()[0].toObject().value("path").toString(), QStringLiteral("/drive/v3/about"));
    auto bad = fake.provider(QString());
    EXPECT_EQ(failureOf([&] { bad->connect(); }).reason(), QStringLiteral("Failed to verify connection"));
    EXPECT_FALSE(bad->isConnected());

    // A fixed time lets the loop test the expiry to the second.
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    CloudDriveEnvironment environment = fake.environment();
    environment.clock = &clock;
    // A token that expires at this very second counts as expired, as does one a second past. One
    // more second of life is enough to connect.
    for (const int offset : {0, -1, 1}) {
        GoogleDriveProvider timed(
            {QStringLiteral("a"), QStringLiteral("test-token"), {}, clock.wallNow().addSecs(offset), false},
            environment);
        if (offset > 0)
            EXPECT_NO_THROW(timed.connect());
        else
            EXPECT_EQ(failureOf([&] { timed.connect(); }).kind(), TessalError::Kind::authenticationRequired);
    }
}

TEST(GoogleDriveFakeConnect, EachVendorVerifiesItsOwnWay)
{
    auto& fake = GoogleDriveFakePeer::shared();
    if (!fake.isRunning())
        QM_PEER_DID_NOT_START(fake.failure());
    fake.reset();
    fake.allowToken(QStringLiteral("test-token"));
    CloudDriveEnvironment graph = fake.environment();
    // The same fake also answers the connection checks of the other two providers, each under its
    // own base path.
    graph.apiBase = fake.origin() + QStringLiteral("/v1.0");
    CloudDriveEnvironment dropboxApi = fake.environment();
    dropboxApi.apiBase = fake.origin() + QStringLiteral("/2");
    const auto oneDrive = [&](const QString& token) {
        // The expiry is set to 1970, so connecting works here only because these two providers do
        // not compare it with the clock.
        return OneDriveProvider({QStringLiteral("me"), token, {}, QDateTime::fromSecsSinceEpoch(0), false},
                                graph);
    };
    const auto dropbox = [&](const QString& token) {
        return DropboxProvider({QStringLiteral("me"), token, {}, QDateTime::fromSecsSinceEpoch(0), false},
                               dropboxApi);
    };

    OneDriveProvider goodOneDrive = oneDrive(QStringLiteral("test-token"));
    goodOneDrive.connect();
    EXPECT_TRUE(goodOneDrive.isConnected()) << "a past expiry is not checked";
    // The provider is connected, so this failure comes from the listing request and not from a
    // missing connection.
    EXPECT_EQ(failureOf([&] { goodOneDrive.ls(QStringLiteral("/"), true).drain(); }).kind(),
              TessalError::Kind::notFound)
        << "the Drive fake serves no Graph listing";
    DropboxProvider goodDropbox = dropbox(QStringLiteral("test-token"));
    goodDropbox.connect();
    EXPECT_TRUE(goodDropbox.isConnected());
    // The last request logged is the Dropbox check: a POST with an empty JSON object as its body.
    const QJsonObject call = fake.log().last().toObject();
    EXPECT_EQ(call.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(call.value("body").toString(), QStringLiteral("{}"));
    EXPECT_EQ(call.value("headers").toObject().value("content-type").toString(),
              QStringLiteral("application/json"));

    OneDriveProvider badOneDrive = oneDrive(QString());
    EXPECT_EQ(failureOf([&] { badOneDrive.connect(); }).reason(),
              QStringLiteral("Failed to verify connection"));
    DropboxProvider badDropbox = dropbox(QStringLiteral("wrong"));
    // The Dropbox check fails with the general reason for API calls, while the other two providers
    // have a text of their own for it.
    EXPECT_EQ(failureOf([&] { badDropbox.connect(); }).reason(), QStringLiteral("API request failed"));

    // For OneDrive the status alone decides, so an empty body is accepted. The Google check below
    // also reads the answer and refuses an empty one.
    fake.route(QStringLiteral("GET"), QStringLiteral("/v1.0/me/drive"), 200, 1, QByteArray());
    OneDriveProvider emptyAnswer = oneDrive(QStringLiteral("test-token"));
    EXPECT_NO_THROW(emptyAnswer.connect());
    fake.route(QStringLiteral("GET"), QStringLiteral("/drive/v3/about"), 200, 1, QByteArray());
    auto google = fake.provider();
    EXPECT_EQ(failureOf([&] { google->connect(); }).reason(), QStringLiteral("Invalid response"));
}

}  // namespace

}  // namespace googleDriveFakeTest
