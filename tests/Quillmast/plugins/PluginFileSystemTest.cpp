/*
 * Checks file systems that a plug-in implements in script and registers under a scheme. The
 * provider's calls block, so the tests make them on the I/O pool while the GUI thread runs its
 * event loop and answers for the script; a call from the GUI thread itself must be refused. The
 * fixture's script registers several schemes in the shared registry, among them a normal tree, one
 * with odd answers and an empty one. Further tests cover time limits, cancellation, registration
 * rules, and providers that are still held after their scheme is gone.
 */
#include "Quillmast/model/plugins/JSPluginProvider.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/window/PluginOpenProvider.h"
#include "TessalCore/core/PluginFileSystemAbility.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pluginFileSystemTest {

namespace {

using test::PluginTestBed;

// Runs work on the I/O pool while the GUI thread answers the plug-in's side.
template <typename F> auto offGui(F work)
{
    auto task = onIoPool(std::move(work));
    return QCoro::waitFor(task);
}

// The failure's text; the work's exception is caught on the worker, as
// a task that throws would never end QCoro::waitFor.
template <typename F> QString failureOf(F work)
{
    // Only TessalError is caught. Work that ends normally gives "<no failure>", which differs from
    // the failures expected here and so shows in the comparison.
    return offGui([work = std::move(work)]() -> QString {
        try {
            work();
        } catch (const TessalError& error) {
            return error.errorDescription();
        }
        return QStringLiteral("<no failure>");
    });
}

QStringList namesOf(const std::vector<FileItem>& items)
{
    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    return names;
}

class PluginFileSystemTest : public ::testing::Test
{
protected:
    PluginFileSystemTest()
    {
        // A real file at a path that the plug-in also offers, with different content, so a read
        // that slipped through to the local disk would be noticed.
        m_local = bed.home.path() + "/secret.txt";
        QFile file(m_local);
        file.open(QIODevice::WriteOnly);
        file.write("the real local file");
        file.close();
        QString script = PluginTestBed::fixtureText("fs-provider/main.js");
        // The path is known only at run time and must be put into the script before it is
        // installed.
        script.replace("@LOCAL@", m_local);
        bed.installFixture("fs-provider", script);
        bed.discover();
        bed.approve("test.fsprovider", {"providers", "contextMenu"});
        bed.activate("test.fsprovider");
        // The provider is kept through a shared pointer, so a test can go on using it after its
        // scheme has been removed from the registry.
        demo = ProviderRegistry::shared().providerForScheme("demofs");
        // The tests need the concrete type for setAnswerBound(). The cast gives null if the scheme
        // is missing or held by another kind of provider, so tests check the pointer before use.
        edges = std::dynamic_pointer_cast<JSPluginProvider>(
            ProviderRegistry::shared().providerForScheme("edgefs"));
        empty = ProviderRegistry::shared().providerForScheme("emptyfs");
        // Lets queued events run, so that errors the script raised while loading have arrived
        // before they are checked.
        QTest::qWait(0);
        EXPECT_TRUE(bed.errors.value("test.fsprovider").isEmpty())
            << bed.errors.value("test.fsprovider").join("\n").toStdString();
    }
    // The registry is shared by the whole process; deactivation takes the schemes out so that the
    // next test can register them again.
    ~PluginFileSystemTest() override { bed.deactivate("test.fsprovider"); }

    std::vector<FileItem> list(const std::shared_ptr<TessalProvider>& provider, const QString& path)
    {
        // The stream is drained inside the work too, as listing may have to wait for the script at
        // that point as well.
        return offGui([provider, path] { return provider->ls(path, false).drain(); });
    }

    PluginTestBed bed;
    QString m_local;
    std::shared_ptr<TessalProvider> demo;
    std::shared_ptr<JSPluginProvider> edges;
    std::shared_ptr<TessalProvider> empty;
};

TEST_F(PluginFileSystemTest, ARegisteredTreeListsStatsAndReadsAndIsReadOnly)
{
    ASSERT_TRUE(demo && edges && empty);
    // Schemes are looked up without regard to case, while rootPath() keeps the spelling used at
    // registration.
    EXPECT_EQ(demo, ProviderRegistry::shared().providerForScheme("DEMOFS"));
    EXPECT_EQ(demo->displayName(), "Demo Files");
    EXPECT_EQ(demo->rootPath(), "DemoFS://");
    EXPECT_EQ(demo->providerID(), "jsplugin");
    // The general kind is reported here, not the registered scheme, which appears in rootPath().
    EXPECT_EQ(demo->scheme(), "plugin");
    EXPECT_TRUE(demo->isConnected());
    EXPECT_TRUE(demo->traits().isPluginFileSystem);
    EXPECT_FALSE(demo->traits().isLocalDisk || demo->traits().usesLocalPaths);
    ASSERT_NE(pluginFileSystemAbility(demo.get()), nullptr);
    EXPECT_EQ(pluginFileSystemAbility(demo.get())->pluginId(), "test.fsprovider");

    const auto root = list(demo, "/");
    EXPECT_EQ(namesOf(root), (QStringList{"readme.txt", "data.bin", "docs", "local.txt"}));
    EXPECT_EQ(root.at(0).size(), 11);
    EXPECT_EQ(root.at(0).modificationDate().toMSecsSinceEpoch(), 1700000000000);
    EXPECT_TRUE(root.at(2).isDirectory());
    EXPECT_EQ(root.at(0).posixPermissions(), 0644);
    EXPECT_EQ(offGui([this] { return demo->read("/readme.txt"); }), "hello world");
    // Every possible byte value once, so a step that treated the content as text on its way out of
    // the script would alter it.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(offGui([this] { return demo->read("/data.bin"); }), all);
    // The entry's path names a real file here; the plug-in's bytes are what it holds.
    EXPECT_EQ(offGui([this] { return demo->read(m_local); }), "from the plugin");
    EXPECT_EQ(offGui([this] { return demo->stat("/docs"); }).name(), "docs");
    EXPECT_TRUE(offGui([this] { return demo->exists("/docs/a.txt"); }));
    EXPECT_FALSE(offGui([this] { return demo->exists("/nothing"); }));

    // Each changing operation must be refused with the same text and the path concerned; for copy
    // and move that is the source, not the target.
    const QString denied = "Permission denied: ";
    EXPECT_EQ(failureOf([this] {
                  demo->write("/new.txt", "x", true);
                  return 0;
              }),
              denied + "/new.txt");
    EXPECT_EQ(failureOf([this] {
                  demo->mkdir("/new", true);
                  return 0;
              }),
              denied + "/new");
    EXPECT_EQ(failureOf([this] {
                  demo->rm("/docs", true);
                  return 0;
              }),
              denied + "/docs");
    EXPECT_EQ(failureOf([this] {
                  demo->cp("/docs/a.txt", "/b", true, {});
                  return 0;
              }),
              denied + "/docs/a.txt");
    EXPECT_EQ(failureOf([this] {
                  demo->mv("/docs/a.txt", "/b", true, {});
                  return 0;
              }),
              denied + "/docs/a.txt");
    // Search and watch are not failures on such a provider; they end without yielding anything.
    EXPECT_TRUE(offGui([this] { return demo->search("a", "/", {}).drain(); }).empty());
    EXPECT_TRUE(offGui([this] { return demo->watch("/").drain(); }).empty());
    QFile local(m_local);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.readAll(), "the real local file");
}

// The names count only when no failure is given; a row with neither expects an empty listing.
struct ListingCase
{
    const char* path;
    QStringList names;
    // The listing's failure, or empty.
    const char* failure;
};

// It inherits the plug-in fixture as well as the parameter, so every row runs against a newly
// loaded plug-in.
class PluginListingTableTest : public PluginFileSystemTest, public ::testing::WithParamInterface<ListingCase>
{
};

TEST_P(PluginListingTableTest, EachAnswerListsOrFailsAsDocumented)
{
    const ListingCase& row = GetParam();
    const QString path = QString::fromUtf8(row.path);
    if (QString::fromUtf8(row.failure).isEmpty())
        EXPECT_EQ(namesOf(list(edges, path)), row.names);
    else
        EXPECT_EQ(failureOf([this, path] { return edges->ls(path, false).drain(); }),
                  QString::fromUtf8(row.failure));
}

// Answers that are no list count as empty, and so does "/throws", while a rejected promise fails
// with its own text, or with "Error" where that is empty. In "/hostile-names" the entries with
// unacceptable names are dropped and the good one stays.
INSTANTIATE_TEST_SUITE_P(
    Answers, PluginListingTableTest,
    ::testing::Values(ListingCase{"/object", {}, ""}, ListingCase{"/number", {}, ""},
                      ListingCase{"/null", {}, ""}, ListingCase{"/throws", {}, ""},
                      ListingCase{"/reject", {}, "listing broke"}, ListingCase{"/reject-empty", {}, "Error"},
                      ListingCase{"/reject-text", {}, "plain reason"},
                      ListingCase{"/hostile-names", {"fine"}, ""},
                      ListingCase{"/too-long", {}, "The plugin listed too many entries"},
                      ListingCase{"/both", {"first"}, ""},
                      ListingCase{
                          "/bad-then", {}, "The plugin answered with a \"then\" that is not a function"}));

TEST_F(PluginFileSystemTest, EntriesTakeTheirFieldsByTheScriptsConversions)
{
    ASSERT_TRUE(edges);
    const auto items = list(edges, "/entries");
    // The count must be fatal if wrong, since the checks that follow address entries by position.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items.at(0).size(), 0);
    EXPECT_EQ(items.at(1).size(), 12);
    EXPECT_EQ(items.at(2).modificationDate().toMSecsSinceEpoch(), 0);
    EXPECT_EQ(items.at(3).modificationDate().toMSecsSinceEpoch(), 0);
    EXPECT_EQ(items.at(4).modificationDate().toMSecsSinceEpoch(), 5000);
    EXPECT_FALSE(items.at(0).isDirectory());
    EXPECT_TRUE(items.at(5).isDirectory());
    EXPECT_EQ(items.at(6).size(), 0);
    // These hold for every entry, the folder at index 5 included: none is hidden, and the mode is
    // 0644 throughout.
    for (const FileItem& item : items) {
        EXPECT_FALSE(item.isHidden()) << item.name().toStdString();
        EXPECT_EQ(item.posixPermissions(), 0644);
    }
    EXPECT_TRUE(list(empty, "/").empty());
}

TEST_F(PluginFileSystemTest, ReadStatAndExistsFollowTheirRules)
{
    ASSERT_TRUE(edges);
    // The letter é takes two bytes in UTF-8. Text is encoded that way, whether it is returned at
    // once or through a promise.
    EXPECT_EQ(offGui([this] { return edges->read("/direct"); }), QString::fromUtf8("h\u00e9llo").toUtf8());
    EXPECT_EQ(offGui([this] { return edges->read("/promised"); }), QString::fromUtf8("h\u00e9llo").toUtf8());
    // This is how JavaScript turns a plain object into text: an object returned here is converted
    // like any other value, not decoded as base64.
    EXPECT_EQ(offGui([this] { return edges->read("/base64-direct"); }), "[object Object]");
    EXPECT_EQ(failureOf([this] { return edges->read("/base64-break"); }),
              "The plugin returned data that isn't valid base64");
    // A number is neither text nor data and reads as a missing file, while the next path fails
    // with the script's own message.
    EXPECT_EQ(failureOf([this] { return edges->read("/number"); }), "File not found: /number");
    EXPECT_EQ(failureOf([this] { return edges->read("/other"); }), "no such file");
    EXPECT_EQ(offGui([this] { return edges->read("/echo"); }), "seen /echo");
    EXPECT_EQ(failureOf([this] { return edges->stat("/bad"); }), "File not found: /bad");
    // The space must reach the handler and come back as it is, without percent encoding.
    EXPECT_EQ(offGui([this] { return edges->stat("/some thing"); }).name(), "some thing");
    // An error while asking is answered with false, so exists() does not throw here.
    EXPECT_FALSE(offGui([this] { return edges->exists("/rejects"); }));
    EXPECT_TRUE(offGui([this] { return edges->exists("/yes"); }));
    // Where the plug-in gives no answer, reading and stat report a missing file, while listing the
    // same provider gave an empty folder.
    EXPECT_EQ(failureOf([this] { return empty->read("/x"); }), "File not found: /x");
    EXPECT_EQ(failureOf([this] { return empty->stat("/x"); }), "File not found: /x");
    EXPECT_FALSE(offGui([this] { return empty->exists("/x"); }));
}

TEST_F(PluginFileSystemTest, APromiseThatNeverSettlesFailsAfterTheBoundOrAtCancel)
{
    ASSERT_TRUE(edges);
    // A bound of one second keeps the test short; the message follows the bound set, down to the
    // singular "second".
    edges->setAnswerBound(std::chrono::seconds(1));
    EXPECT_EQ(failureOf([this] { return edges->read("/never"); }),
              "The plugin did not answer within 1 second");
    EXPECT_EQ(failureOf([this] { return edges->ls("/never", false).drain(); }),
              "The plugin did not answer within 1 second");

    // With an hour to wait, only the cancellation can end the next read in reasonable time.
    edges->setAnswerBound(std::chrono::hours(1));
    auto token = std::make_shared<TransferCancellationToken>();
    auto reading = onIoPool([this, token]() -> QString {
        // read() takes no token; the scope makes this one current for the worker while the block
        // runs.
        TransferScope scope(token, nullptr);
        try {
            edges->read("/never");
        } catch (const TessalError& error) {
            return error.kind() == TessalError::Kind::operationCancelled ? QStringLiteral("cancelled")
                                                                         : error.errorDescription();
        }
        return QStringLiteral("<no failure>");
    });
    // The timer fires once waitFor() runs the event loop, so the cancel comes from the GUI thread.
    // It may arrive before or during the read, and either way the read must end as cancelled.
    QTimer::singleShot(0, [token] { token->cancel(); });
    EXPECT_EQ(QCoro::waitFor(reading), "cancelled");
}

TEST_F(PluginFileSystemTest, OpenPostsTheProviderAndPathAndUnregisteringLeavesHeldProvidersWorking)
{
    std::optional<PluginOpenProvider::Request> posted;
    auto token = NotificationCenter::defaultCenter().addObserver(
        PluginOpenProvider::notificationName, nullptr, [&posted](const Notification& notification) {
            posted = PluginOpenProvider::read(notification.userInfo);
        });
    auto bridges = bed.manager->bridges("test.fsprovider");
    ASSERT_TRUE(bridges);
    // Runs a line of script in the plug-in's own context and returns the result as text, so a
    // boolean is compared as "true" or "false".
    const auto evaluate = [&](const char* script) {
        return bridges->context()
            ->text(bridges->context()->evaluate(QString::fromUtf8(script)))
            .value_or(QString());
    };
    EXPECT_EQ(evaluate("quill.providers.open('demofs', 'docs')"), "true");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->provider, demo);
    // A path without a leading slash is taken from the root: "docs" becomes "/docs", and no path
    // at all becomes "/".
    EXPECT_EQ(posted->path, "/docs");
    EXPECT_EQ(evaluate("quill.providers.open('DemoFS')"), "true");
    EXPECT_EQ(posted->path, "/");
    // An unknown scheme is answered with false instead of an exception in the script.
    EXPECT_EQ(evaluate("quill.providers.open('nope', '/')"), "false");

    // Messages for plug-in authors go to standard output, so it is captured from here until
    // GetCapturedStdout().
    testing::internal::CaptureStdout();
    EXPECT_EQ(evaluate("quill.providers.register({ scheme: 's3', name: 'x', handlers: {} })"), "false");
    EXPECT_EQ(evaluate("quill.providers.register({ scheme: 'file', name: 'x', handlers: {} })"), "false");
    EXPECT_EQ(evaluate("quill.providers.register({ scheme: 'FILE', name: 'x', handlers: {} })"), "false");
    // A scheme must begin with a letter, which rules out "9fs", and may hold no underscore, which
    // rules out "a_b".
    EXPECT_EQ(evaluate("quill.providers.register({ scheme: '9fs', name: 'x', handlers: {} })"), "false");
    EXPECT_EQ(evaluate("quill.providers.register({ scheme: 'a_b', name: 'x', handlers: {} })"), "false");
    // Without handlers the call stops before it decides on the scheme and returns undefined rather
    // than false.
    EXPECT_EQ(evaluate("String(quill.providers.register({ scheme: 'x', name: 'x' }))"), "undefined");
    // A plug-in may register its own scheme again, even in another spelling; only a scheme held by
    // someone else is refused.
    EXPECT_EQ(evaluate("quill.providers.register({ scheme: 'DemoFS', name: 'Again', handlers: {} })"),
              "true");
    // The second name was never registered; removing it must do no harm.
    evaluate("quill.providers.unregister('demofs'); quill.providers.unregister('elsewhere')");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Plugin] Provider scheme s3 is not available\n"), std::string::npos);
    EXPECT_NE(out.find("[Plugin] Provider scheme FILE is not available\n"), std::string::npos);
    EXPECT_NE(out.find("[Plugin] Provider registration requires: scheme, name, handlers\n"),
              std::string::npos);
    EXPECT_NE(out.find("[Plugin] Registered provider: DemoFS://  (Again)\n"), std::string::npos);
    EXPECT_NE(out.find("[Plugin] Unregistered provider: demofs://\n"), std::string::npos);
    EXPECT_FALSE(ProviderRegistry::shared().supports("demofs"));
    // The pane that holds it still reads through it.
    EXPECT_EQ(offGui([this] { return demo->read("/readme.txt"); }), "hello world");

    bed.deactivate("test.fsprovider");
    EXPECT_FALSE(ProviderRegistry::shared().supports("edgefs"));
    // Deactivation removes the remaining schemes, yet a provider still held keeps getting its
    // answers from the script.
    EXPECT_EQ(offGui([this] { return demo->read("/readme.txt"); }), "hello world");
}

TEST_F(PluginFileSystemTest, EveryHandlerGetsItsPathThoughTheCollectorRunsJustBeforeTheCall)
{
    const auto echo = ProviderRegistry::shared().providerForScheme("echofs");
    ASSERT_TRUE(echo);
    // Forces a garbage collection just before each handler is called, so a path argument that
    // nothing keeps alive would be lost every time instead of once in a while.
    bed.manager->bridges("test.fsprovider")->context()->setCollectsBeforeCalls(true);
    const QStringList wrong = offGui([echo] {
        QStringList mismatches;
        // Each round uses a path of its own; with a repeated one, a value left over from an
        // earlier call could pass for the right one.
        for (int i = 0; i < 1000; ++i) {
            const QString path = QStringLiteral("/present/%1").arg(i);
            const std::vector<FileItem> listed = echo->ls(path, false).drain();
            // The size is tested first, as front() must not be called on an empty list.
            if (listed.size() != 1 || listed.front().path() != path + "/entry")
                mismatches.append("ls " + path);
            if (echo->stat(path).path() != path)
                mismatches.append("stat " + path);
            if (echo->read(path) != "read " + path.toUtf8())
                mismatches.append("read " + path);
            if (!echo->exists(path))
                mismatches.append("exists " + path);
        }
        return mismatches;
    });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " handlers missed their path, first "
                                 << wrong.value(0).toStdString();
}

TEST_F(PluginFileSystemTest, ACallOnTheGuiThreadFailsAtOnceInsteadOfHoldingItForTheBound)
{
    ASSERT_TRUE(demo);
    try {
        // The script is answered on this very thread, so waiting here could not succeed and would
        // only freeze the interface until the bound ran out.
        demo->read("/readme.txt");
        ADD_FAILURE() << "read on the GUI thread answered";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "A plugin's file system cannot be read on the GUI thread (/readme.txt)");
    }
    EXPECT_EQ(offGui([this] { return demo->read("/readme.txt"); }), "hello world");
}

TEST_F(PluginFileSystemTest, ASchemeHeldByAnotherPluginIsNotAvailable)
{
    // The script hands its outcome to the test by rejecting a promise with a text that begins with
    // "RESULT "; waitForResult() returns the JSON after it.
    bed.install("other", PluginTestBed::manifest("test.other", {"providers"}), R"(
        Promise.reject("RESULT " + JSON.stringify({ taken: quill.providers.register({ scheme: "edgefs", name: "x", handlers: {} }),
                                                     own: quill.providers.register({ scheme: "otherfs", name: "x", handlers: {} }) }));
    )");
    bed.discover();
    bed.approve("test.other", {"providers"});
    bed.activate("test.other");
    const QJsonObject result = bed.waitForResult("test.other");
    // The default of true makes a missing result fail here, just as the default of false does on
    // the next line.
    EXPECT_FALSE(result.value("taken").toBool(true));
    EXPECT_TRUE(result.value("own").toBool());
    bed.deactivate("test.other");
}

TEST(PluginFileSystemGuardTest, AHandlerThatLoopsIsStoppedAndEveryLaterCallFailsWithTheStop)
{
    ScriptLimits limits;
    limits.time = std::chrono::milliseconds(500);
    // The limits are passed when the bed is built, so this test makes its own instead of using the
    // fixture. Half a second is enough to stop the endless loop quickly.
    PluginTestBed bed(limits);
    bed.install("loop", PluginTestBed::manifest("test.loop", {"providers"}), R"(
        quill.providers.register({ scheme: "loopfs", name: "Loop", handlers: { ls: () => { for (;;) {} }, read: () => "x" } });
    )");
    bed.discover();
    bed.approve("test.loop", {"providers"});
    bed.activate("test.loop");
    const auto provider = ProviderRegistry::shared().providerForScheme("loopfs");
    ASSERT_TRUE(provider);
    const QString first = failureOf([provider] { return provider->ls("/", false).drain(); });
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, "<no failure>");
    // The read handler would return at once, but the script was stopped by the earlier loop, so
    // this call must fail with the same text.
    EXPECT_EQ(failureOf([provider] { return provider->read("/a"); }), first);
    // Nothing here deactivates the plug-in, so the test itself takes its scheme out of the shared
    // registry.
    ProviderRegistry::shared().unregister("loopfs");
}

}  // namespace

}  // namespace pluginFileSystemTest
