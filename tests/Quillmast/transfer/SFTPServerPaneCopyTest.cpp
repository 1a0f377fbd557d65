/*
 * Copies a file, a folder and a replacement between two server accounts with
 * TransferEngine::performCrossProviderCopy and checks what arrives. The suite's parameter picks
 * the source account and the log text its route should leave, so every test body runs once per
 * route against the same destination account. Each test prepares its items through the accounts
 * and hands them over, lets copy() build and await one request, and then examines the destination.
 * routesLogged() reads the source account's log, so it means something only after copy() has
 * returned.
 */
#include "Quillmast/model/transfer/TransferEngine.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace {

using test::PeerAccount;

// A copy between two server panes, as F5 hands it to the transfer engine:
// qmpass's server may log in to qmcopy with qmpass's own key (the direct
// route); qmkey's may not, so its copies stream through this machine.
struct PaneCopyCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    const char* fromUser;
    // The two values differ after their common start, so a line logged for one route never counts
    // for the other.
    const char* routeLogged;
};

class SFTPServerPaneCopyTest : public ::testing::TestWithParam<PaneCopyCase>
{
protected:
    void SetUp() override
    {
        for (const PeerAccount* account : {&m_from, &m_to}) {
            if (!account->failure().isEmpty())
                QM_PEER_DID_NOT_START(account->failure());
        }
    }

    // The deleter does nothing because the provider stays the account's; an owning pointer would
    // delete it when the request is dropped.
    static std::shared_ptr<TessalProvider> shared(PeerAccount& account)
    {
        // The accounts outlive every copy of the test.
        return std::shared_ptr<TessalProvider>(&account.provider(), [](TessalProvider*) {});
    }

    // Copies the named item of the source account to the same name in the
    // destination's folder; the last fraction reported, or -1.
    double copy(const QString& name, bool overwrite = false)
    {
        ItemTransferRequest request;
        request.item = m_from.provider().stat(m_from.path(name));
        request.destPath = m_to.path(name);
        request.overwrite = overwrite;
        request.sourceProvider = shared(m_from);
        request.destProvider = shared(m_to);
        // The callback may run on another thread, so the value travels with its own mutex. Both
        // sit in one shared block that the callback keeps alive even if it outlasts this function.
        auto last = std::make_shared<std::pair<std::mutex, double>>();
        // No real fraction is negative, so a copy that never reports progress fails the tests'
        // comparison with 1.0.
        last->second = -1;
        request.progress = [last](double fraction, int) {
            const std::lock_guard lock(last->first);
            last->second = fraction;
        };
        QCoro::waitFor(m_engine.performCrossProviderCopy(request));
        const std::lock_guard lock(last->first);
        return last->second;
    }

    qsizetype routesLogged()
    {
        const QStringList lines = m_from.logLines();
        return std::count_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QLatin1String(GetParam().routeLogged));
        });
    }

    PeerAccount m_from{QLatin1String(GetParam().fromUser),
                       test::currentTestFolderName(QStringLiteral("from-"))};
    // The destination account is the same for both parameters; the route changes with the source
    // account alone.
    PeerAccount m_to{QStringLiteral("qmcopy"), test::currentTestFolderName(QStringLiteral("to-"))};
    test::TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
};

TEST_P(SFTPServerPaneCopyTest, AFileArrivesEqualByTheServersRoute)
{
    // 2 MiB plus 5 bytes is 2097157, no multiple of a power-of-two block, so a lost or padded tail
    // shows in the comparison.
    const QByteArray content = test::randomBytes(2 * 1024 * 1024 + 5);
    // A shell given this name unquoted would split it at the space and read [1] as a pattern.
    m_from.write(QStringLiteral("photo [1].jpg"), content);
    m_from.handOver();

    EXPECT_DOUBLE_EQ(copy(QStringLiteral("photo [1].jpg")), 1.0);

    m_to.run(QStringLiteral("cmp"),
             {m_from.path(QStringLiteral("photo [1].jpg")), m_to.path(QStringLiteral("photo [1].jpg"))});
    // The whole list is compared, so a temporary file left beside the copy fails the test too.
    EXPECT_EQ(m_to.names(), QStringList{QStringLiteral("photo [1].jpg")});
    EXPECT_EQ(routesLogged(), 1);
}

TEST_P(SFTPServerPaneCopyTest, AFolderArrivesEqualWithItsNestedFoldersAndEmptyFiles)
{
    m_from.run(QStringLiteral("mkdir"),
               {QStringLiteral("-p"), QStringLiteral("album/-x/deep"), QStringLiteral("album/empty")});
    // The tree mixes a folder named like an option, an empty folder and an empty file, which a
    // copy that only follows file contents would lose.
    m_from.write(QStringLiteral("album/cover.jpg"), test::randomBytes(300 * 1024));
    m_from.write(QStringLiteral("album/-x/deep/notes 1.txt"), "notes");
    m_from.write(QStringLiteral("album/-x/nothing"), QByteArray());
    m_from.handOver();

    EXPECT_DOUBLE_EQ(copy(QStringLiteral("album")), 1.0);

    m_to.run(
        QStringLiteral("diff"),
        {QStringLiteral("-r"), m_from.path(QStringLiteral("album")), m_to.path(QStringLiteral("album"))});
    // Nothing of the copies' temporary names stays behind.
    EXPECT_EQ(m_to.names(QStringLiteral("album")),
              (QStringList{QStringLiteral("-x"), QStringLiteral("cover.jpg"), QStringLiteral("empty")}));
    EXPECT_EQ(m_to.names(QStringLiteral("album/-x")),
              (QStringList{QStringLiteral("deep"), QStringLiteral("nothing")}));
    // One line per file: cover.jpg, notes 1.txt and the empty file nothing make 3. The folders add
    // none.
    EXPECT_EQ(routesLogged(), 3);
}

TEST_P(SFTPServerPaneCopyTest, AReplacedFileKeepsItsModeAndItsLink)
{
    m_from.write(QStringLiteral("notes"), "new notes");
    m_from.handOver();
    m_to.write(QStringLiteral("target"), "old notes");
    m_to.run(QStringLiteral("chmod"), {QStringLiteral("600"), m_to.path(QStringLiteral("target"))});
    // The destination name is a link to a file of mode 600, so a copy that renames a new file over
    // notes would destroy the link and leave target old.
    m_to.run(QStringLiteral("ln"),
             {QStringLiteral("-s"), QStringLiteral("target"), m_to.path(QStringLiteral("notes"))});
    m_to.handOver();

    EXPECT_DOUBLE_EQ(copy(QStringLiteral("notes"), true), 1.0);

    EXPECT_EQ(m_to.read(QStringLiteral("target")), "new notes");
    struct stat status;
    // lstat looks at the name itself; stat on notes would follow the link and report target,
    // hiding a link that had been replaced.
    ASSERT_EQ(::lstat(PathCodec::encode(m_to.path(QStringLiteral("target"))).constData(), &status), 0);
    // st_mode also holds the file type; the mask 07777 leaves the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(PathCodec::encode(m_to.path(QStringLiteral("notes"))).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(m_to.names(), (QStringList{QStringLiteral("notes"), QStringLiteral("target")}));
}

INSTANTIATE_TEST_SUITE_P(Routes, SFTPServerPaneCopyTest,
                         ::testing::Values(PaneCopyCase{"Direct", "qmpass", "server-to-server direct: "},
                                           PaneCopyCase{"Relay", "qmkey", "server-to-server streamed: "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
