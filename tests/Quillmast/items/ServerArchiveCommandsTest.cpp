/*
 * Checks unpacking and packing archives on a server through a fake that records requests and
 * touches no archive. The fixture shows the fake's "/srv" folder in the pane; items() then picks
 * listed files, which go straight to the commands. Results are judged on three sides: the calls
 * the fake received, the failures returned and the status of the activities. The fake and the
 * activity manager are built before the commands that work with them.
 */
#include "Quillmast/model/items/ServerArchiveCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "TessalCore/core/ServerArchiveAbility.h"
#include "TessalCore/sftp/RemoteExtractResult.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <gtest/gtest.h>

namespace {

// A server that is none of the built-in ones and packs and unpacks with its
// own tools; it records what it was asked and fails the archives named "bad".
class PackingServer : public test::FakeListingProvider, public ServerArchiveAbility
{
public:
    struct Extraction
    {
        QStringList paths;
        QString destination;
        RemoteArchiveFormat format;
        // The defaulted comparison goes member by member, so a test can match a whole list of
        // calls at once, order included.
        bool operator==(const Extraction&) const = default;
    };
    struct Creation
    {
        QString folder;
        QStringList names;
        QString baseName;
        RemoteArchiveCreateFormat format;
        bool operator==(const Creation&) const = default;
    };

    PackingServer() { declaredTraits.serverSideArchive = true; }

    RemoteExtractResult
    extractArchivesRemoteBatch(const QStringList& archivePaths, const QString& destinationPath,
                               RemoteArchiveFormat format, int, std::shared_ptr<TransferCancellationToken>,
                               const std::function<void(const RemoteExtractProgress&)>&) override
    {
        const std::lock_guard lock(m_mutex);
        m_extractions.append({archivePaths, destinationPath, format});
        RemoteExtractResult result;
        for (const QString& path : archivePaths) {
            // The whole path is searched, so a folder with "bad" in its name would fail its
            // archives too. "/srv/bad.zip" lands in failed, while "/srv/logs.tar.gz" adds one to
            // succeeded.
            if (path.contains(QStringLiteral("bad")))
                result.failed.append({path, QStringLiteral("unexpected end of archive")});
            else
                ++result.succeeded;
        }
        return result;
    }
    QString createRemoteArchive(const QString& directory, const QStringList& itemNames,
                                const QString& preferredBaseName, RemoteArchiveCreateFormat format,
                                std::shared_ptr<TransferCancellationToken>,
                                const std::function<void(qint64)>&) override
    {
        const std::lock_guard lock(m_mutex);
        m_creations.append({directory, itemNames, preferredBaseName, format});
        // The returned name ends in .zip whatever format was asked for; the requested format is
        // found in creations().
        return preferredBaseName + QStringLiteral(".zip");
    }
    QList<Extraction> extractions() const
    {
        // Returns a copy made under the lock, so the caller can read it while another thread is
        // still recording.
        const std::lock_guard lock(m_mutex);
        return m_extractions;
    }
    QList<Creation> creations() const
    {
        const std::lock_guard lock(m_mutex);
        return m_creations;
    }

private:
    mutable std::mutex m_mutex;
    QList<Extraction> m_extractions;
    QList<Creation> m_creations;
};

class ServerArchiveCommandsTest : public test::PaneToolsFixture
{
protected:
    ServerArchiveCommandsTest()
    {
        // The folder has to be filled before switchProvider() shows it. m_packer already exists
        // here, because member initialisers run before the constructor's body.
        m_packer->setFolder("/srv",
                            test::FakeFolder{{test::fileItem("logs.tar.gz", 9, false, "/srv"),
                                              test::fileItem("bad.zip", 9, false, "/srv"),
                                              test::fileItem("site", 0, true, "/srv")},
                                             nullptr,
                                             0,
                                             nullptr});
        QCoro::waitFor(pane().switchProvider(m_packer, "/srv", std::nullopt, false));
    }

    QList<FileItem> items(const QStringList& names)
    {
        QList<FileItem> found;
        // The names must be in the listing: rowOf() gives a negative row for a missing one, which
        // at() doesn't accept.
        for (const QString& name : names)
            found.append(pane().filteredItems().at(rowOf(pane(), name)));
        return found;
    }

    // The status of the one activity of that operation; none when there is not exactly one.
    std::optional<ActivityStatus> statusOf(const QString& operation) const
    {
        std::optional<ActivityStatus> status;
        int count = 0;
        for (const ActivityItem& activity : m_activities.activities()) {
            if (activity.operation == operation) {
                status = activity.status;
                ++count;
            }
        }
        return count == 1 ? status : std::nullopt;
    }

    std::shared_ptr<PackingServer> m_packer = std::make_shared<PackingServer>();
    ActivityManager m_activities{m_clock};
    ServerArchiveCommands m_commands{*m_window, m_prompter, m_defaults, m_activities, nullptr};
};

TEST_F(ServerArchiveCommandsTest, AServerWithItsOwnArchiveToolsUnpacksEachGroupAndNamesTheFailures)
{
    const QStringList failures
        = QCoro::waitFor(m_commands.extractOnServer(items({"logs.tar.gz", "bad.zip"}), pane()));

    // Archives of different formats go out as separate calls, in the order given, and .tar.gz
    // counts as tar. Both unpack into the folder the pane shows.
    EXPECT_EQ(m_packer->extractions(),
              (QList<PackingServer::Extraction>{{{"/srv/logs.tar.gz"}, "/srv", RemoteArchiveFormat::tar},
                                                {{"/srv/bad.zip"}, "/srv", RemoteArchiveFormat::zip}}));
    EXPECT_EQ(failures, QStringList{"bad.zip: unexpected end of archive"});
    // Each group has its own activity, so the bad zip leaves the tar one completed.
    EXPECT_EQ(statusOf("Extract (tar, remote)"), ActivityStatus::completed) << "tar";
    EXPECT_EQ(statusOf("Extract (unzip, remote)"), ActivityStatus::failed) << "unzip";
}

TEST_F(ServerArchiveCommandsTest, AServerWithItsOwnArchiveToolsPacksTheItemsInTheChosenFormat)
{
    m_prompter.expect("Compress on Server", AlertAnswer::choice(0, 3));

    QCoro::waitFor(m_commands.compressOnServer(items({"site", "logs.tar.gz"}), pane()));

    EXPECT_TRUE(m_prompter.isDone());
    // The names go without their folder and in the order passed, not in that of the fake's folder,
    // where logs.tar.gz comes first. The base name is built from the folder: "/srv" gives "srv
    // Archive".
    EXPECT_EQ(m_packer->creations(),
              (QList<PackingServer::Creation>{
                  {"/srv", {"site", "logs.tar.gz"}, "srv Archive", RemoteArchiveCreateFormat::zip}}));
    EXPECT_EQ(statusOf("Compress"), ActivityStatus::completed);
}

}  // namespace
