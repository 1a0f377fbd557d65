/*
 * Runs the S3 provider through its file operations on a real HTTP server: listing, reading,
 * writing, copying, moving, deleting, searching and sharing. Each test writes its objects under a
 * prefix of its own, acts through the connected provider and then looks at the result with further
 * provider calls. S3 has no folders, so many tests pin down how keys with slashes are shown as
 * folders, with or without a marker object. The last ones cover refused credentials, altered links
 * and a provider that is not connected.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/s3/S3Error.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include "tests/support/S3Peer.h"

#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

// The S3 provider against s3rver behind the tests' own Signature V4 check
// (tests/peers/s3.sh): a request the check refuses never reaches s3rver.

namespace {

using Kind = TessalError::Kind;

// Tests that need a dotted or a missing bucket pass its name; the address and the credentials stay
// the same.
S3ConnectionConfig peerConfig(const QString& bucket = test::S3Peer::bucket())
{
    const test::S3Peer& peer = test::S3Peer::shared();
    return S3ConnectionConfig::minio(peer.endpoint(), peer.accessKeyId(), peer.secretAccessKey(), bucket);
}

// Runs the work and hands back the error it threw, so that a test can check kind and reason in one
// expression. Exceptions of other types pass through. If nothing is thrown, the test is already
// marked as failed, and the cancelled error is returned only because a value is needed; a caller
// that expects a cancel therefore still fails.
template <typename Work> TessalError tessalFailureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return TessalError::operationCancelled();
}

class S3ServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL returns from SetUp, so no connection is tried without a server, and googletest then
        // skips the test body.
        if (!test::S3Peer::shared().isRunning())
            FAIL() << test::S3Peer::shared().failure().toStdString();
        m_provider.connect();
    }

    // The path of name in this test's own folder.
    QString at(const QString& name) const { return QLatin1Char('/') + m_prefix + name; }
    // Nothing is put between prefix and name in at(), so the prefix itself has to end in a slash
    // for those paths to lie in this folder.
    QString folder() const { return QLatin1Char('/') + m_prefix; }

    std::vector<FileItem> list(const QString& path, bool includeHidden = false)
    {
        return m_provider.ls(path, includeHidden).drain();
    }
    // Folders get a slash at the end, so one comparison checks both the name and the type of an
    // entry.
    QStringList names(const QString& path, bool includeHidden = false)
    {
        QStringList out;
        for (const FileItem& item : list(path, includeHidden))
            out.append(item.name() + (item.isDirectory() ? QStringLiteral("/") : QString()));
        return out;
    }

    const QString m_prefix = test::S3Peer::uniquePrefix(
        QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Built together with the fixture but of no use until SetUp has connected it.
    S3Provider m_provider{peerConfig()};
};

TEST_F(S3ServerTest, ListsMoreThanAThousandKeysAcrossPages)
{
    // S3 returns at most 1000 keys per answer, so 1205 keys need a second page with the remaining
    // 205. The numbering runs from k00000 to k01204.
    ASSERT_TRUE(test::S3Peer::shared().seed(test::S3Peer::bucket(), m_prefix + QStringLiteral("k"), 1205))
        << test::S3Peer::shared().failure().toStdString();

    const QStringList listed = names(folder());

    EXPECT_EQ(listed.size(), 1205);
    // The count alone could hide a key listed twice and another one missing; as a set the names
    // must still number 1205.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), 1205);
    EXPECT_TRUE(listed.contains(QStringLiteral("k00000")));
    EXPECT_TRUE(listed.contains(QStringLiteral("k01204")));

    SearchOptions options;
    // Well above the number of keys, so the limit does not cut the search short. The capital K in
    // the query also shows that case is ignored unless asked for.
    options.maxResults = 10000;
    EXPECT_EQ(m_provider.search(QStringLiteral("K0"), folder(), options).drain().size(), 1205u);
}

TEST_F(S3ServerTest, ListsFolderLevelsByDelimiter)
{
    // Writes a marker for the listed folder itself, which must not turn up among its own entries
    // below.
    m_provider.mkdir(folder(), false);
    for (const char* key : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", ".hidden", ".dot/x", "other/y"})
        m_provider.write(at(QString::fromUtf8(key)), "x", false);

    QStringList top = names(folder());
    top.sort();
    QStringList withHidden = names(folder(), true);
    withHidden.sort();

    EXPECT_EQ(top, (QStringList{"a.txt", "other/", "sub/"}));
    EXPECT_EQ(withHidden, (QStringList{".dot/", ".hidden", "a.txt", "other/", "sub/"}));
    // This result is not sorted first, so the order counts too: the folder comes before the file.
    // The path has no slash at the end and is still listed as a folder.
    EXPECT_EQ(names(at(QStringLiteral("sub"))), (QStringList{"deeper/", "b.txt"}));
    for (const FileItem& item : list(folder())) {
        // A folder's name has no slash at the end but its path does, so the path can be passed on
        // as a folder prefix.
        if (item.isDirectory())
            EXPECT_EQ(item.path(), at(item.name() + QLatin1Char('/')));
        else
            EXPECT_EQ(item.path(), at(item.name()));
    }
}

// Names that SigV4 encoding and XML both have to carry exactly.
struct SpecialName
{
    // Becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores; the special name itself could not serve.
    const char* label;
    const char* name;
};

class S3ServerNames : public S3ServerTest, public testing::WithParamInterface<SpecialName>
{
};

TEST_P(S3ServerNames, RoundTripThroughWriteListStatReadCopyAndLinks)
{
    const QString name = QString::fromUtf8(GetParam().name);
    const QByteArray content = "content of " + name.toUtf8();

    m_provider.write(at(name), content, false);

    // Has to come before the copy, which adds a "copy" folder to this listing.
    EXPECT_EQ(names(folder()), QStringList{name});
    EXPECT_EQ(m_provider.stat(at(name)).size(), content.size());
    EXPECT_EQ(m_provider.read(at(name)), content);
    EXPECT_TRUE(m_provider.exists(at(name)));
    m_provider.cp(at(name), at(QStringLiteral("copy/") + name), false, {});
    EXPECT_EQ(m_provider.read(at(QStringLiteral("copy/") + name)), content);

    // The link is fetched with a plain HTTP request that carries no credentials, so the signature
    // in the URL has to fit the encoded name by itself. For "100% sure" the path must hold
    // 100%25%20sure; encoding it twice or not at all would break the signature or name another
    // object.
    const ShareLink link = m_provider.createShareLink(at(name), ShareAccessLevel::viewer);
    HttpRequest request;
    request.url = QUrl::fromEncoded(link.url.toUtf8(), QUrl::StrictMode);
    HttpBufferSink body;
    EXPECT_EQ(HttpClient::shared().send(request, body).statusCode, 200);
    EXPECT_EQ(body.bytes(), content);
}

// A plus sign may be read as a space, a percent sign as the start of an escape, and ? or # as the
// end of the path. The ampersand also has to be escaped in the XML of a listing.
INSTANTIATE_TEST_SUITE_P(Special, S3ServerNames,
                         testing::Values(SpecialName{"Space", "with space.txt"},
                                         SpecialName{"Plus", "plus+sign.txt"},
                                         SpecialName{"Percent", "100% sure"},
                                         SpecialName{"NonAscii", "caf\xc3\xa9 \xc3\xbc\xe2\x9c\x93"},
                                         SpecialName{"QueryCharacters", "a=b&c?d#e.txt"},
                                         SpecialName{"SubDelimiters", "tilde~(1)!*'.txt"},
                                         SpecialName{"MoreSubDelimiters", "semi;colon,comma@at$.txt"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(S3ServerTest, StatIsRememberedUntilTheObjectChanges)
{
    const QString path = at(QStringLiteral("file"));
    m_provider.write(path, "abc", false);
    // Every change below gives the object another size, 3 then 5 then 10, so an answer kept from
    // before the change would show.
    EXPECT_EQ(m_provider.stat(path).size(), 3);

    m_provider.write(path, "abcde", true);
    EXPECT_EQ(m_provider.stat(path).size(), 5);

    m_provider.write(at(QStringLiteral("big")), "0123456789", false);
    // Here the object changes as the target of a copy and not by a write to its own path; that has
    // to drop the old answer as well.
    m_provider.cp(at(QStringLiteral("big")), path, true, {});
    EXPECT_EQ(m_provider.stat(path).size(), 10);

    // A move affects two paths: the old one must be forgotten and the new one must answer with the
    // moved size.
    m_provider.mv(path, at(QStringLiteral("moved")), false, {});
    EXPECT_EQ(tessalFailureOf([&] { m_provider.stat(path); }).kind(), Kind::notFound);
    EXPECT_EQ(m_provider.stat(at(QStringLiteral("moved"))).size(), 10);

    m_provider.rm(at(QStringLiteral("moved")), false);
    EXPECT_EQ(tessalFailureOf([&] { m_provider.stat(at(QStringLiteral("moved"))); }).kind(), Kind::notFound);
}

// The date comes from the HEAD's Last-Modified ("... GMT"), on a provider
// that has not listed the folder, and agrees with the listing's.
TEST_F(S3ServerTest, StatCarriesTheObjectsDate)
{
    const QString path = at(QStringLiteral("dated"));
    m_provider.write(path, "abc", false);
    S3Provider fresh(peerConfig());
    fresh.connect();
    const QDateTime stated = fresh.stat(path).modificationDate();
    ASSERT_TRUE(stated.isValid());
    const std::vector<FileItem> listed = list(folder());
    ASSERT_EQ(listed.size(), 1u);
    // Compared in whole seconds, because an HTTP date carries no fraction while the listing's date
    // may.
    EXPECT_EQ(stated.toSecsSinceEpoch(), listed.front().modificationDate().toSecsSinceEpoch());
}

TEST_F(S3ServerTest, RecursiveDeleteForgetsEveryKeyBelowThePrefix)
{
    // "treetop" begins with the same letters but lies outside "tree/", so it must survive the
    // delete.
    for (const char* key : {"tree/a", "tree/b/c", "tree/b/d/e", "treetop"})
        m_provider.write(at(QString::fromUtf8(key)), "x", false);
    // Asked before the delete, so that there is an answer to forget for a key deep below the
    // prefix.
    EXPECT_EQ(m_provider.stat(at(QStringLiteral("tree/b/c"))).size(), 1);

    m_provider.rm(at(QStringLiteral("tree/")), true);

    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("tree/"))));
    EXPECT_EQ(tessalFailureOf([&] { m_provider.stat(at(QStringLiteral("tree/b/c"))); }).kind(),
              Kind::notFound);
    EXPECT_TRUE(m_provider.exists(at(QStringLiteral("treetop"))));
}

// A folder is every key below its prefix: copying or moving only its marker
// would leave the content behind.
TEST_F(S3ServerTest, FoldersCopyAndMoveWithEveryKeyBelowThem)
{
    m_provider.mkdir(at(QStringLiteral("src/")), false);
    // "srcsibling" starts with "src" but is not below "src/"; a prefix match without the slash
    // would take it along.
    for (const char* key : {"src/a", "src/b/c", "src/b/d e+f%", "srcsibling"})
        m_provider.write(at(QString::fromUtf8(key)), QByteArray("content of ") + key, false);
    std::vector<OperationProgress> reports;

    // The target has no slash at the end, yet the keys must land below "copy/", which the move
    // then takes as its source.
    m_provider.cp(at(QStringLiteral("src/")), at(QStringLiteral("copy")), false,
                  [&](const OperationProgress& progress) { reports.push_back(progress); });
    m_provider.mv(at(QStringLiteral("copy/")), at(QStringLiteral("moved")), false, {});

    EXPECT_EQ(m_provider.read(at(QStringLiteral("moved/b/d e+f%"))), "content of src/b/d e+f%");
    EXPECT_EQ(m_provider.read(at(QStringLiteral("moved/a"))), "content of src/a");
    EXPECT_TRUE(m_provider.exists(at(QStringLiteral("moved/"))));
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("moved/srcsibling"))));
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("copy"))));
    EXPECT_EQ(m_provider.read(at(QStringLiteral("src/b/c"))), "content of src/b/c");
    // Four objects are copied, the marker and the three keys below it, with one report for each.
    // The sibling is not counted.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.back().filesCompleted, 4);
    EXPECT_EQ(reports.back().filesTotal, 4);
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted(), 1.0);
    // The first report must come before all the work is done, so progress moves in steps.
    EXPECT_LT(reports.front().fractionCompleted(), 1.0);
}

TEST_F(S3ServerTest, AFolderIsNeitherCopiedIntoItselfNorOverAnotherUnasked)
{
    m_provider.write(at(QStringLiteral("box/a")), "x", false);
    m_provider.write(at(QStringLiteral("taken/b")), "y", false);
    const auto token = std::make_shared<TransferCancellationToken>();
    // Cancelled before the copy starts, so that copy must end without creating anything.
    token->cancel();

    // The target lies below the source, so the copies would themselves become part of the folder
    // being copied.
    EXPECT_EQ(tessalFailureOf([&] {
                  m_provider.cp(at(QStringLiteral("box/")), at(QStringLiteral("box/inner")), false, {});
              }).kind(),
              Kind::invalidPath);
    // No key would collide, as one folder holds "a" and the other "b", and the target has no
    // marker. The existing folder alone is enough for a refusal when overwriting is off.
    EXPECT_EQ(tessalFailureOf([&] {
                  m_provider.cp(at(QStringLiteral("box/")), at(QStringLiteral("taken")), false, {});
              }).kind(),
              Kind::alreadyExists);
    EXPECT_EQ(tessalFailureOf([&] {
                  m_provider.cp(at(QStringLiteral("box/")), at(QStringLiteral("new")), false, {}, token);
              }).kind(),
              Kind::operationCancelled);
    // A refused or cancelled copy must not leave part of its keys at the target.
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("box/inner"))));
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("new"))));
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("taken/a"))));
}

TEST_F(S3ServerTest, ExistsFindsFilesAndFoldersWithoutMarkers)
{
    m_provider.write(at(QStringLiteral("photos/2024/a.jpg")), "x", false);

    // Only the one object was written, so both spellings of the folder have to be found through
    // the keys below it.
    EXPECT_TRUE(m_provider.exists(at(QStringLiteral("photos"))));
    EXPECT_TRUE(m_provider.exists(at(QStringLiteral("photos/"))));
    EXPECT_TRUE(m_provider.exists(at(QStringLiteral("photos/2024/a.jpg"))));
    // "photo" and "a.jp" are beginnings of existing keys. A prefix search finds those keys, so a
    // match has to end at a slash or at the end of the key.
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("photo"))));
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("photos/2024/a.jp"))));
    EXPECT_TRUE(m_provider.existence(at(QStringLiteral("photos/2024/a.jpg"))).isYes());
    EXPECT_TRUE(m_provider.existence(at(QStringLiteral("nothing"))).isNo());
    // Stat knows only objects: a folder without its marker is not one.
    EXPECT_EQ(tessalFailureOf([&] { m_provider.stat(at(QStringLiteral("photos/"))); }).kind(),
              Kind::notFound);
    // The name is taken by a folder that exists only through its keys; writing an object there
    // without overwriting is refused all the same.
    EXPECT_EQ(tessalFailureOf([&] { m_provider.write(at(QStringLiteral("photos")), "x", false); }).kind(),
              Kind::alreadyExists);
}

TEST_F(S3ServerTest, SearchMatchesNamesAndStopsAtTheLimit)
{
    // The last key has "photo" only in its folder part and ends in a slash. It must not be a hit,
    // since the search looks at an item's own name.
    for (const char* key : {"Photo.JPG", "deep/er/photo-2.png", "notes.txt", "photo/marker/"})
        m_provider.write(at(QString::fromUtf8(key)), "x", false);
    SearchOptions options;
    options.maxResults = 100;

    QStringList hits;
    for (const FileItem& item : m_provider.search(QStringLiteral("photo"), folder(), options).drain())
        hits.append(item.path());
    // Capitals sort before small letters, so Photo.JPG comes first in the expected list.
    hits.sort();
    options.caseSensitive = true;
    const auto sensitive = m_provider.search(QStringLiteral("Photo"), folder(), options).drain();
    // Two objects match this query, as shown above, so a single result proves that the limit was
    // applied.
    options.maxResults = 1;
    const auto limited = m_provider.search(QStringLiteral("photo"), folder(), options).drain();

    EXPECT_EQ(hits,
              (QStringList{at(QStringLiteral("Photo.JPG")), at(QStringLiteral("deep/er/photo-2.png"))}));
    ASSERT_EQ(sensitive.size(), 1u);
    EXPECT_EQ(sensitive.front().name(), QStringLiteral("Photo.JPG"));
    EXPECT_EQ(limited.size(), 1u);
}

// With the bucket in the path and not in the host name, its dots do not add levels to the host.
// The same key is then looked up in the default bucket, which shows that the write went to the
// dotted one.
TEST_F(S3ServerTest, DottedBucketsWorkPathStyle)
{
    S3Provider dotted(peerConfig(test::S3Peer::dottedBucket()));
    dotted.connect();
    dotted.write(at(QStringLiteral("x y")), "dotted", false);

    EXPECT_EQ(dotted.read(at(QStringLiteral("x y"))), "dotted");
    EXPECT_FALSE(m_provider.exists(at(QStringLiteral("x y"))));
}

TEST_F(S3ServerTest, AWrongSecretOrAnUnknownKeyIsRefused)
{
    S3ConnectionConfig wrongSecret = peerConfig();
    // The key id stays valid, so only the signature can be wrong.
    wrongSecret.secretAccessKey += QLatin1Char('x');
    S3ConnectionConfig unknownKey = peerConfig();
    unknownKey.accessKeyId = QStringLiteral("NOSUCHKEY");

    // HeadBucket answers carry no body, so only the status tells why.
    for (const auto& [config, words] :
         {std::pair{wrongSecret, "Forbidden (HTTP 403)"}, std::pair{unknownKey, "Forbidden (HTTP 403)"},
          std::pair{peerConfig(QStringLiteral("no-such-bucket")), "NotFound (HTTP 404)"}}) {
        S3Provider provider(config);
        const TessalError refused = tessalFailureOf([&] { provider.connect(); });
        EXPECT_EQ(refused.kind(), Kind::connectionFailed);
        EXPECT_TRUE(refused.reason().startsWith(
            QStringLiteral("Failed to access bucket: S3 refused the request for ")))
            << refused.reason().toStdString();
        EXPECT_TRUE(refused.reason().contains(QString::fromUtf8(words))) << refused.reason().toStdString();
        // A failed connect must not leave the provider looking connected.
        EXPECT_FALSE(provider.isConnected());
    }
    // Answers with a body name the check that refused.
    for (const auto& [config, code] :
         {std::pair{wrongSecret, "SignatureDoesNotMatch"}, std::pair{unknownKey, "InvalidAccessKeyId"}}) {
        // The client is used directly because its error keeps the server's code. A listing is a
        // GET, whose refusal has a body to read that code from.
        S3Client::Configuration configuration;
        // The endpoint is optional in the config; it is set here because both configs come from
        // the preset that fills it in.
        configuration.endpoint = QUrl(*config.endpoint);
        configuration.credentials = [config = config] {
            return AWSCredentials{config.accessKeyId, config.secretAccessKey, std::nullopt, std::nullopt};
        };
        try {
            S3Client(configuration).listObjectsV2(config.bucket, {});
            ADD_FAILURE() << "listed with " << code;
        } catch (const S3Error& error) {
            EXPECT_EQ(error.code(), QString::fromUtf8(code));
            EXPECT_EQ(error.httpStatus(), 403);
            EXPECT_EQ(error.bucket(), config.bucket);
        }
    }
}

TEST_F(S3ServerTest, TamperedOrEditorLinksAreRefused)
{
    m_provider.write(at(QStringLiteral("shared")), "secret", false);
    const ShareLink link = m_provider.createShareLink(at(QStringLiteral("shared")), ShareAccessLevel::viewer);
    QUrl tampered = QUrl::fromEncoded(link.url.toUtf8(), QUrl::StrictMode);
    QUrlQuery query(tampered);
    // Only the lifetime is changed, from one day to seven: 7 * 86400 = 604800. Signature V4 allows
    // that value, so the refusal has to come from the signature and not from a range check.
    // Signing sorts the parameters, so moving this one to the end makes no difference.
    query.removeQueryItem(QStringLiteral("X-Amz-Expires"));
    query.addQueryItem(QStringLiteral("X-Amz-Expires"), QStringLiteral("604800"));
    tampered.setQuery(query);
    HttpRequest request;
    request.url = tampered;
    HttpBufferSink body;

    EXPECT_EQ(HttpClient::shared().send(request, body).statusCode, 403);
    EXPECT_TRUE(body.bytes().contains("SignatureDoesNotMatch"));
    ASSERT_TRUE(link.expiresAt);
    // A link lasts one day, 86400 seconds. The minute of tolerance covers the time since it was
    // made.
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(*link.expiresAt)), 86400.0, 60.0);
    // Refused before any link is made, because a presigned GET cannot grant writing.
    EXPECT_EQ(tessalFailureOf([&] {
                  m_provider.createShareLink(at(QStringLiteral("shared")), ShareAccessLevel::editor);
              }).reason(),
              QStringLiteral("S3 share links are read-only. Editor access is not supported."));
    EXPECT_EQ(tessalFailureOf([&] { m_provider.revokeShareLink(at(QStringLiteral("shared"))); }).reason(),
              QStringLiteral("Presigned URLs cannot be revoked. They expire automatically."));
}

TEST_F(S3ServerTest, NothingWorksBeforeConnectOrAfterDisconnect)
{
    S3Provider provider(peerConfig());

    // The listing is drained inside the work, so the error is caught whether it comes from the
    // call or from the first read.
    EXPECT_EQ(tessalFailureOf([&] { provider.ls(folder(), false).drain(); }).reason(),
              QStringLiteral("Not connected"));
    // Unlike the other calls, this one answers false when there is no connection and does not
    // throw.
    EXPECT_FALSE(provider.exists(folder()));
    provider.connect();
    provider.disconnect();
    EXPECT_FALSE(provider.isConnected());
    EXPECT_EQ(tessalFailureOf([&] { provider.stat(at(QStringLiteral("x"))); }).reason(),
              QStringLiteral("Not connected"));
    // Signing a link needs no request to the server, yet a disconnected provider refuses it as
    // well.
    EXPECT_EQ(tessalFailureOf([&] {
                  provider.createShareLink(at(QStringLiteral("x")), ShareAccessLevel::viewer);
              }).reason(),
              QStringLiteral("Not connected"));
}

}  // namespace
