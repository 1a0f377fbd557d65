/*
 * Runs the provider end to end against the fake server: signing in and renewing the token, paging
 * and filtering listings, escaping names, and removing or replacing objects. The fixture supplies
 * a provider() that is already signed in, a fake() that holds the objects and logs the requests,
 * and m_clock, which decides when a token is due. Tests first put objects or faults into the fake,
 * then call the provider and compare its answers or the logged requests. Only the identity tests
 * build a provider of their own, since they check connect() itself.
 */
#include "tests/TessalCore/rackspace/RackspaceFakeFixture.h"

#include "TessalCore/rackspace/RackspaceIdentity.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

// The provider against the Cloud Files fake of tests/peers/rackspace-fake.py.

namespace {

using Kind = TessalError::Kind;
using test::RackspaceFakeFixture;

// The fake answers the identity call with body and status; "{storage}" is
// its own storage address, "{token}" a token it accepts.
struct IdentityCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int status;
    const char* body;
    // The storage address chosen, or the failure's message.
    const char* storage;
    // Read when storage is null; each row fills one of the two and leaves the other null.
    const char* failure;
};

// GoogleTest finds this overload by argument type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const IdentityCase& identity, std::ostream* os)
{
    *os << identity.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RackspaceIdentityFakeTest : public RackspaceFakeFixture,
                                  public testing::WithParamInterface<IdentityCase>
{
};

TEST_P(RackspaceIdentityFakeTest, ChoosesTheRegionsStorageOrSaysWhy)
{
    fake().setFaults(QUrlQuery{{"identity-status", QString::number(GetParam().status)}}, GetParam().body);
    auto provider = fake().provider(m_defaults, &m_clock);
    if (GetParam().storage) {
        provider->connect();
        EXPECT_EQ(provider->connectionConfig().storageURL, QString::fromUtf8(GetParam().storage));
        EXPECT_TRUE(provider->connectionConfig().authToken->startsWith(QStringLiteral("canned-")));
        // None of the canned answers carries an expiry: the provider counts 86400 seconds, one
        // day, from its own clock.
        EXPECT_EQ(provider->connectionConfig().tokenExpiry, m_clock.wallNow().addSecs(86400));
        EXPECT_TRUE(provider->isConnected());
        return;
    }
    EXPECT_EQ(failureOf([&] { provider->connect(); }).errorDescription(),
              QString::fromUtf8(GetParam().failure));
    EXPECT_FALSE(provider->isConnected());
    // Some failing answers do hold a token, EmptyCatalogue for example; it must not stay behind
    // when no storage address was found.
    EXPECT_FALSE(provider->connectionConfig().authToken);
}

// The defaults ask for region ord, as the EmptyCatalogue message shows, and ORD matches it. Of two
// matching object stores the later one counts, and an endpoint of another region or without
// publicURL is skipped. An empty catalogue means a missing region, whereas an absent catalogue or
// a token without id is an invalid answer. Status 203 asks for authentication although it lies in
// the success range.
INSTANTIATE_TEST_SUITE_P(
    Answers, RackspaceIdentityFakeTest,
    testing::Values(
        IdentityCase{"RegionMatchesWithoutCase", 200,
                     R"({"access": {"token": {"id": "{token}"}, "serviceCatalog": [{"type": "object-store",
                         "endpoints": [{"region": "ORD", "publicURL": "https://s/ord"}]}]}})",
                     "https://s/ord", nullptr},
        IdentityCase{"LastObjectStoreWins", 200,
                     R"({"access": {"token": {"id": "{token}"}, "serviceCatalog": [
                         {"type": "object-store", "endpoints": [{"region": "ORD", "publicURL": "https://s/one"}]},
                         {"type": "compute", "endpoints": [{"region": "ORD", "publicURL": "https://s/compute"}]},
                         {"type": "object-store", "endpoints": [{"region": "ord", "publicURL": "https://s/two"}]}]}})",
                     "https://s/two", nullptr},
        IdentityCase{"EndpointWithoutAddressIsPassedOver", 200,
                     R"({"access": {"token": {"id": "{token}"}, "serviceCatalog": [{"type": "object-store",
                         "endpoints": [{"region": "ORD"}, {"region": "DFW", "publicURL": "https://s/dfw"},
                                       {"region": "ORD", "publicURL": "https://s/next"}]}]}})",
                     "https://s/next", nullptr},
        IdentityCase{"EmptyCatalogue", 200,
                     R"({"access": {"token": {"id": "{token}"}, "serviceCatalog": []}})", nullptr,
                     "Connection failed: Storage endpoint not found for region ord"},
        IdentityCase{"NoCatalogue", 200, R"({"access": {"token": {"id": "{token}"}}})", nullptr,
                     "Connection failed: Invalid authentication response"},
        IdentityCase{"TokenWithoutId", 200, R"({"access": {"token": {}, "serviceCatalog": []}})", nullptr,
                     "Connection failed: Invalid authentication response"},
        IdentityCase{"NotJson", 200, "<html>", nullptr, "Connection failed: Invalid authentication response"},
        IdentityCase{"EmptyObject", 200, "{}", nullptr, "Connection failed: Invalid authentication response"},
        IdentityCase{"NonAuthoritative", 203,
                     R"({"access": {"token": {"id": "{token}"}, "serviceCatalog": []}})", nullptr,
                     "Authentication required"}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

using RackspaceSessionFakeTest = RackspaceFakeFixture;

// A token is used up to its expiry but not at it: after 86399 seconds the first one still serves,
// and at 86400 the next request signs in again.
TEST_F(RackspaceSessionFakeTest, RenewsTheTokenAtItsExpiryAndNotAfterARefusal)
{
    EXPECT_EQ(fake().identityCalls(), 1);
    const std::optional<QString> first = provider().connectionConfig().authToken;
    m_clock.advance(std::chrono::seconds(86399));
    EXPECT_FALSE(provider().exists(QStringLiteral("/missing")));
    EXPECT_EQ(fake().identityCalls(), 1);
    m_clock.advance(std::chrono::seconds(1));
    provider().write(QStringLiteral("/a"), "x", true);
    EXPECT_EQ(fake().identityCalls(), 2);
    EXPECT_NE(provider().connectionConfig().authToken, first);
    EXPECT_EQ(provider().connectionConfig().tokenExpiry, m_clock.wallNow().addSecs(86400));

    // A refused token is an answer like any other: no new exchange.
    fake().expireTokens();
    // How the refusal surfaces depends on the call: ls reports a failed connection, stat says
    // notFound, and existence answers unknown, so a caller of existence does not take /a, written
    // above, for absent.
    EXPECT_EQ(failureOf([&] { provider().ls(QStringLiteral("/"), true).drain(); }).errorDescription(),
              QStringLiteral("Connection failed: Failed to list objects"));
    EXPECT_EQ(failureOf([&] { provider().stat(QStringLiteral("/a")); }).kind(), Kind::notFound);
    EXPECT_TRUE(provider().existence(QStringLiteral("/a")).isUnknown());
    EXPECT_EQ(fake().identityCalls(), 2);
}

TEST_F(RackspaceSessionFakeTest, DisconnectForgetsTheTokenButKeepsItsExpiry)
{
    const RackspaceConnectionConfig before = provider().connectionConfig();
    provider().disconnect();
    const RackspaceConnectionConfig after = provider().connectionConfig();
    EXPECT_FALSE(after.authToken);
    EXPECT_FALSE(after.storageURL);
    EXPECT_EQ(after.tokenExpiry, before.tokenExpiry);
    EXPECT_EQ(provider().displayName(), QStringLiteral("Rackspace: files"));
    // The kept expiry decides which error appears. While it lies ahead no renewal is due and the
    // missing token is reported; a day later the renewal comes first and fails with its own
    // message.
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/a")); }).kind(), Kind::authenticationRequired);
    m_clock.advance(std::chrono::hours(24));
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/a")); }).errorDescription(),
              QStringLiteral("Connection failed: Session not initialized"));
}

using RackspaceListingFakeTest = RackspaceFakeFixture;

TEST_F(RackspaceListingFakeTest, ListsPageByPageWithTheLastNameAsMarker)
{
    // Both counts take two requests. With 10000 names the first page is exactly full, so a second,
    // empty one is needed to learn that nothing follows; with 10001 it brings the last name.
    for (const int count : {10000, 10001}) {
        fake().reset();
        const QString prefix = QStringLiteral("many%1/").arg(count);
        fake().seed(QStringLiteral("files"), prefix, count);
        EXPECT_EQ(provider().ls(QLatin1Char('/') + prefix, true).drain().size(), count);
        // The slash in the prefix is escaped as well: many10000/ goes out as many10000%2F.
        const QString listing = line(QStringLiteral("GET"),
                                     QStringLiteral("/files?format=json&limit=10000&prefix=%1")
                                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(prefix))));
        // Seeded names count from 00000000, so the 10000th, which serves as marker, ends in
        // 00009999.
        EXPECT_EQ(test::requestLines(fake().log()),
                  (QStringList{listing,
                               listing + QStringLiteral("&marker=")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(prefix))
                                   + QStringLiteral("00009999")}));
    }
}

TEST_F(RackspaceListingFakeTest, ShowsFoldersAtEveryDepthAndHidesDotNamesOnRequest)
{
    provider().mkdir(QStringLiteral("/photos"), false);
    provider().write(QStringLiteral("/photos/a.jpg"), "jpg", false);
    provider().write(QStringLiteral("/photos/.thumbs/x.jpg"), "x", false);
    provider().write(QStringLiteral("/notes.txt"), "n", false);
    provider().write(QStringLiteral("/.profile"), "p", false);
    // The leading dot is looked for in the name relative to the listed folder: .profile is hidden,
    // but photos/.thumbs/x.jpg begins with p and stays. Listed from /photos/ the same object is
    // .thumbs/x.jpg and can be hidden.
    EXPECT_EQ(namesIn(QStringLiteral("/"), false),
              (QSet<QString>{"photos", "photos/a.jpg", "photos/.thumbs/x.jpg", "notes.txt"}));
    EXPECT_EQ(namesIn(QStringLiteral("/photos/"), true), (QSet<QString>{"a.jpg", ".thumbs/x.jpg"}));
    EXPECT_EQ(namesIn(QStringLiteral("/photos/"), false), (QSet<QString>{"a.jpg"}));
    // A folder that was not made gives an empty listing, not an error: no name has that prefix.
    EXPECT_TRUE(namesIn(QStringLiteral("/missing/")).isEmpty());
    const FileItem folder = provider().stat(QStringLiteral("/photos/"));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.name(), QStringLiteral("photos"));
    const FileItem file = provider().stat(QStringLiteral("/photos/a.jpg"));
    EXPECT_EQ(file.size(), 3);
    // The listing's date to the microsecond, the header's to the second.
    const std::vector<FileItem> listed = provider().ls(QStringLiteral("/photos/"), false).drain();
    EXPECT_EQ(listed.front().modificationDate().toSecsSinceEpoch(),
              file.modificationDate().toSecsSinceEpoch());
    EXPECT_NE(file.modificationDate(), m_clock.wallNow());
}

TEST_F(RackspaceListingFakeTest, NeverListsNamesThatClimbOrBreakLines)
{
    // Nor can a path climb: nothing is sent.
    EXPECT_EQ(failureOf([&] { provider().rm(QStringLiteral("/a/../../x"), false); }).kind(),
              Kind::invalidPath);
    // drain() belongs inside the lambda, so the failure is caught whether ls itself or the reading
    // of its results throws.
    EXPECT_EQ(failureOf([&] { provider().ls(QStringLiteral("/a/.."), true).drain(); }).kind(),
              Kind::invalidPath);
    EXPECT_EQ(failureOf([&] { provider().write(QStringLiteral("/./x"), "x", true); }).kind(),
              Kind::invalidPath);
    EXPECT_TRUE(fake().log().isEmpty());
    // put() stores straight into the fake, since the provider would refuse the climbing path
    // itself.
    fake().put(QStringLiteral("files"), QStringLiteral("a/../../x"), "climb");
    fake().put(QStringLiteral("files"), QStringLiteral("a/line\nfeed"), "split");
    fake().put(QStringLiteral("files"), QStringLiteral("a/ok"), "fine");
    EXPECT_EQ(namesIn(QStringLiteral("/a/")), QSet<QString>{"ok"});
    EXPECT_EQ(namesIn(QStringLiteral("/")), QSet<QString>{"a/ok"});
    SearchOptions options;
    // An empty text matches any name, so the single hit shows that search drops the same two names
    // as the listing.
    EXPECT_EQ(provider().search(QString(), QStringLiteral("/"), options).drain().size(), 1);
}

TEST_F(RackspaceListingFakeTest, SearchesNamesBelowTheFolderAsText)
{
    for (const char* name : {"/p/2021/a.JPG", "/p/b.jpg", "/p/2021/", "/other.jpg"})
        provider().write(QString::fromLatin1(name), "", true);
    SearchOptions options;
    options.caseSensitive = false;
    QStringList found;
    for (const FileItem& item :
         provider().search(QStringLiteral("jpg"), QStringLiteral("/p/"), options).drain())
        found << item.path();
    // Digits sort before letters, so p/2021/a.JPG comes ahead of p/b.jpg; other.jpg matches the
    // text but lies outside /p/.
    EXPECT_EQ(found, (QStringList{"/p/2021/a.JPG", "/p/b.jpg"}));
    options.caseSensitive = true;
    EXPECT_EQ(provider().search(QStringLiteral("JPG"), QStringLiteral("/p/"), options).drain().size(), 1);
    // The text may span a separator: it is found in 2021/a.JPG, while the marker is named 2021
    // without its slash, hence one hit.
    EXPECT_EQ(provider().search(QStringLiteral("2021/"), QStringLiteral("/p/"), options).drain().size(), 1);
}

// A large object's manifest lists as zero bytes; its segments' size comes
// from HEAD, while an empty object and a folder marker stay as listed.
TEST_F(RackspaceListingFakeTest, ALargeObjectListsAndCopiesAtItsSegmentsSize)
{
    // 6 and 5 bytes make the 11 expected below. The reference has one number where the provider's
    // own uploads write two; that form matters for deleting segments, not for reading them.
    fake().put(QStringLiteral("files_segments"), QStringLiteral("big.bin/1/00000000"), "hello ");
    fake().put(QStringLiteral("files_segments"), QStringLiteral("big.bin/1/00000001"), "world");
    fake().put(QStringLiteral("files"), QStringLiteral("big.bin"), {},
               QStringLiteral("files_segments/big.bin/1/"));
    fake().put(QStringLiteral("files"), QStringLiteral("empty"), {});
    fake().put(QStringLiteral("files"), QStringLiteral("folder/"), {});
    QHash<QString, FileItem> listed;
    for (const FileItem& item : provider().ls(QStringLiteral("/"), true).drain())
        listed.insert(item.name(), item);
    // The segments sit in a container of their own, so three names are listed and not five.
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.value(QStringLiteral("big.bin")).size(), 11);
    EXPECT_EQ(listed.value(QStringLiteral("empty")).size(), 0);
    EXPECT_TRUE(listed.value(QStringLiteral("folder")).isDirectory());

    const QString local = m_dir(QStringLiteral("big.bin"));
    double done = 0;
    FileTransferRequest request;
    request.progress = [&done](double fraction) { done = fraction; };
    provider().downloadToLocal(QStringLiteral("/big.bin"), local, request);
    QFile copy(local);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "hello world");
    // To end at exactly 1.0 the total must be the 11 bytes of the segments, not the zero of the
    // manifest.
    EXPECT_EQ(done, 1.0);
}

TEST_F(RackspaceListingFakeTest, ReadsFollowARedirectWithoutTheToken)
{
    EXPECT_EQ(provider().read(QStringLiteral("/redirected")), "elsewhere");
    const QJsonArray seen = fake().elsewhere();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen.first().toObject().value("headers").toObject().contains("x-auth-token"));
    // The first request did carry the token, so its absence above comes from following the
    // redirect.
    EXPECT_TRUE(fake().log().first().toObject().value("headers").toObject().contains("x-auth-token"));
}

struct NameCase
{
    const char* name;
    // A name the server must leave alone.
    const char* lookAlike;
};

void PrintTo(const NameCase& names, std::ostream* os)
{
    *os << names.name;
}

class RackspaceNamesFakeTest : public RackspaceFakeFixture, public testing::WithParamInterface<NameCase>
{
};

TEST_P(RackspaceNamesFakeTest, CopiesAndMovesExactlyTheNamedObject)
{
    const QString name = QString::fromUtf8(GetParam().name);
    const QString source = QStringLiteral("/in/") + name;
    const QString lookAlike = QStringLiteral("/in/") + QString::fromUtf8(GetParam().lookAlike);
    provider().write(source, "source", false);
    // Both objects exist side by side, so an address decoded twice or cut short would reach this
    // one and show in its content or in the final listing.
    provider().write(lookAlike, "look-alike", false);
    provider().cp(source, QStringLiteral("/copy/") + name, false, {});
    EXPECT_EQ(provider().read(QStringLiteral("/copy/") + name), "source");
    provider().mv(source, QStringLiteral("/moved/") + name, false, {});
    EXPECT_EQ(provider().read(QStringLiteral("/moved/") + name), "source");
    EXPECT_FALSE(provider().exists(source));
    EXPECT_EQ(provider().read(lookAlike), "look-alike");
    EXPECT_EQ(namesIn(QStringLiteral("/")),
              (QSet<QString>{QStringLiteral("in/") + QString::fromUtf8(GetParam().lookAlike),
                             QStringLiteral("copy/") + name, QStringLiteral("moved/") + name}));
}

// Several look-alikes are what a slip in escaping would make of the name: a%41b decodes to aAb,
// a+b read as form data is "a b", and x#y or q?s=1 lose everything from the # or ? on. %2e%2e is
// literal text and not a .. piece, so it is a valid name.
INSTANTIATE_TEST_SUITE_P(Names, RackspaceNamesFakeTest,
                         testing::Values(NameCase{"a%41b", "aAb"}, NameCase{"two  spaces", "two"},
                                         NameCase{"a+b", "a b"}, NameCase{"x#y", "x"}, NameCase{"q?s=1", "q"},
                                         NameCase{"ünï ✓", "uni"}, NameCase{"%2e%2e", "%2e"}),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             // Test names may hold letters, digits and underscores, which these
                             // object names do not keep to, so the index is used.
                             return std::to_string(info.index);
                         });

using RackspaceChangesFakeTest = RackspaceFakeFixture;

TEST_F(RackspaceChangesFakeTest, RemovesAFolderWithoutItsLookAlikes)
{
    provider().mkdir(QStringLiteral("/docs"), true);
    for (const char* name : {"/docs/a", "/docs/sub/b", "/docs.bak", "/docs2/c"})
        provider().write(QString::fromLatin1(name), "x", false);
    // Takes the marker docs/ and what lies below it. With the bare prefix docs, docs.bak and
    // docs2/c would go too.
    provider().rm(QStringLiteral("/docs"), true);
    EXPECT_EQ(namesIn(QStringLiteral("/")), (QSet<QString>{"docs.bak", "docs2/c"}));

    provider().mkdir(QStringLiteral("/f/"), false);
    provider().write(QStringLiteral("/f/inner"), "x", false);
    // Without recursion just the marker f/ is removed; the object below it stays and can still be
    // listed.
    provider().rm(QStringLiteral("/f/"), false);
    EXPECT_EQ(namesIn(QStringLiteral("/f/")), QSet<QString>{"inner"});
    // The marker is gone already, so the call reports a failed deletion, but inner is removed all
    // the same.
    EXPECT_EQ(failureOf([&] { provider().rm(QStringLiteral("/f/"), true); }).errorDescription(),
              QStringLiteral("Connection failed: Failed to delete object"));
    EXPECT_TRUE(namesIn(QStringLiteral("/f/")).isEmpty());
}

TEST_F(RackspaceChangesFakeTest, RefusesToReplaceWithoutOverwrite)
{
    provider().write(QStringLiteral("/a"), "one", false);
    provider().write(QStringLiteral("/b"), "two", false);
    // The three changes must be refused alike, and the error names the target /b, not the source.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { provider().write(QStringLiteral("/b"), "three", false); },
             [&] { provider().cp(QStringLiteral("/a"), QStringLiteral("/b"), false, {}); },
             [&] { provider().mv(QStringLiteral("/a"), QStringLiteral("/b"), false, {}); }}) {
        const TessalError refused = failureOf(change);
        EXPECT_EQ(refused.kind(), Kind::alreadyExists);
        EXPECT_EQ(refused.path(), QStringLiteral("/b"));
    }
    EXPECT_EQ(provider().read(QStringLiteral("/b")), "two");
    // A missing source is reported as a failed copy, while reading a missing object, below, is
    // notFound.
    EXPECT_EQ(failureOf([&] {
                  provider().cp(QStringLiteral("/gone"), QStringLiteral("/c"), false, {});
              }).errorDescription(),
              QStringLiteral("Connection failed: Failed to copy object"));
    EXPECT_EQ(failureOf([&] { provider().read(QStringLiteral("/gone")); }).kind(), Kind::notFound);
}

}  // namespace
