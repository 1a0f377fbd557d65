/*
 * Holds each kind of saved connection to one row of expected values, and checks that the places
 * which depend on the kind agree with it: the provider built from a record, the kind's entry in
 * ConnectionKinds, the sidebar symbol and the Go menu. Four parameterised tests run over the same
 * rows. Two single tests then cover what no row can show: which temporary files the launch sweep
 * removes, and the order and grouping of the Connect entries in the menu.
 */
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/sidebar/SidebarIcons.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utime.h>

namespace connectionKindsTest {

namespace {

using Type = StoredCredential::CredentialType;
using Secret = ConnectionKind::RestoreSecret;

// One kind of connection and all that is expected of it. A new kind needs a row here and, if the
// Go menu lists it, a place in the sequence at the end.
struct KindCase
{
    Type type;
    const char* providerID;
    const char* sidebarSymbol;
    CommandId connectCommand;
    // Only sftp has askedWithoutKeyFile. NFS, Google Drive, OneDrive and Dropbox are neverAsked,
    // and the remaining kinds are asked.
    Secret restoreSecret;
    // Filled in for the kinds that are never asked too, where it is "password".
    const char* secretName;
    const char* badgeGlyph;
    // Whether the launch sweeps what the kind's connections left in the temporary folder.
    bool sweepsTempFiles;
};

// Lets gtest name the kind in its output instead of dumping the struct's bytes. It is found by
// argument-dependent lookup, so it has to stay in the namespace of KindCase.
void PrintTo(const KindCase& kind, std::ostream* os)
{
    *os << StoredCredential::toRaw(kind.type).toStdString();
}

class ConnectionKindsTest : public ::testing::TestWithParam<KindCase>
{
protected:
    // Everything but the type is the same for each kind, and no secret is passed, so differences
    // between the providers come from the type alone.
    static StoredCredential record()
    {
        return StoredCredential(GetParam().type, QStringLiteral("saved"), QStringLiteral("host.example"),
                                2222, QStringLiteral("ada"));
    }
};

TEST_P(ConnectionKindsTest, ASavedConnectionBuildsItsKindsProviderUnconnected)
{
    const std::shared_ptr<TessalProvider> provider = SavedConnectionProviders::makeProvider(record());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->providerID(), QString::fromUtf8(GetParam().providerID));
}

TEST_P(ConnectionKindsTest, ItsRowKeepsTheRestoreRuleSecretAndBadgeOfItsKind)
{
    const ConnectionKind& kind = ConnectionKinds::of(GetParam().type);
    EXPECT_EQ(kind.type, GetParam().type);
    EXPECT_EQ(kind.restoreSecret, GetParam().restoreSecret);
    EXPECT_EQ(kind.secretName, QString::fromUtf8(GetParam().secretName));
    EXPECT_EQ(kind.badgeGlyph, QString::fromUtf8(GetParam().badgeGlyph));
    // Compares addresses, not values: of(), ofRaw() and ofBadgeKey() must all lead to the same
    // entry, so a lookup that returned a copy would fail.
    EXPECT_EQ(ConnectionKinds::ofRaw(StoredCredential::toRaw(GetParam().type)), &kind);
    EXPECT_EQ(ConnectionKinds::ofBadgeKey(kind.name.toUpper()), &kind);
    EXPECT_EQ(CommandTable::fromRaw(kind.connectCommand), GetParam().connectCommand);
    // A kind that leaves nothing to sweep has a null function here, so whoever runs the sweeps
    // must check before calling. Only sftp is expected to have one.
    EXPECT_EQ(kind.removeStaleTempFiles != nullptr, GetParam().sweepsTempFiles);
}

TEST_P(ConnectionKindsTest, TheSidebarShowsTheKindsSymbol)
{
    EXPECT_EQ(SidebarIcons::connectionSymbol(StoredCredential::toRaw(GetParam().type)),
              QString::fromUtf8(GetParam().sidebarSymbol));
}

TEST_P(ConnectionKindsTest, TheGoMenuOffersTheKindsConnectCommand)
{
    const QList<MenuEntry> menus = MainMenuLayout::menus({});
    const MenuEntry* item
        = MainMenuLayout::find(menus, CommandTable::info(GetParam().connectCommand).menuTitle);
    // Fatal, because the command is read through the pointer next.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->command, GetParam().connectCommand);
}

// No name generator is given, so the tests are numbered by position, from 0 for sftp to 10 for
// rackspace; moving a row renumbers those after it. Rows may share values: smb, afp and nfs have
// the same symbol and badge.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ConnectionKindsTest,
    ::testing::Values(KindCase{Type::sftp, "sftp", "server.rack", CommandId::sftpConnect,
                               Secret::askedWithoutKeyFile, "password", "\u2301", true},
                      KindCase{Type::s3, "s3", "cloud", CommandId::connectS3, Secret::asked,
                               "secret access key", "\u25EF", false},
                      KindCase{Type::ftp, "ftp", "server.rack", CommandId::connectFTP, Secret::asked,
                               "password", "\u2195", false},
                      KindCase{Type::webdav, "webdav", "globe", CommandId::connectWebDAV, Secret::asked,
                               "password", "\u2295", false},
                      KindCase{Type::smb, "smb", "externaldrive.connected.to.line.below",
                               CommandId::connectSMB, Secret::asked, "password", "\u2318", false},
                      KindCase{Type::afp, "afp", "externaldrive.connected.to.line.below",
                               CommandId::connectAFP, Secret::asked, "password", "\u2318", false},
                      KindCase{Type::nfs, "nfs", "externaldrive.connected.to.line.below",
                               CommandId::connectNFS, Secret::neverAsked, "password", "\u2318", false},
                      KindCase{Type::googleDrive, "googledrive", "externaldrive.badge.icloud",
                               CommandId::connectGoogleDrive, Secret::neverAsked, "password", "\u2601",
                               false},
                      KindCase{Type::oneDrive, "onedrive", "cloud.fill", CommandId::connectOneDrive,
                               Secret::neverAsked, "password", "\u2601", false},
                      KindCase{Type::dropbox, "dropbox", "arrow.down.circle.fill", CommandId::connectDropbox,
                               Secret::neverAsked, "password", "\u2601", false},
                      KindCase{Type::rackspace, "rackspace", "cloud.bolt", CommandId::connectRackspace,
                               Secret::asked, "API key", "\u2601", false}));

// Key copies and askpass files of an earlier run's SFTP connections go at
// the next launch once they are an hour old.
TEST(ConnectionKindsSweepTest, TheLaunchSweepRemovesWhatEarlierRunsLeftInTheTemporaryFolder)
{
    // Has to exist before AppPaths is asked for the temporary folder, so that the files are made
    // and swept under the test's own home.
    test::ScopedHome home;
    const QString folder = AppPaths::tempRoot();
    // Makes an empty file and sets its access and modification times back by the given number of
    // seconds, so the test need not wait for files to grow old.
    const auto file = [&](const QString& name, qint64 age) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile made(path);
        // The fatal ASSERT macros return without a value, so they cannot be used in a lambda that
        // returns the path.
        EXPECT_TRUE(made.open(QIODevice::WriteOnly)) << path.toStdString();
        made.close();
        const time_t when = time_t(QDateTime::currentSecsSinceEpoch() - age);
        const utimbuf times{when, when};
        ::utime(PathCodec::encode(path).constData(), &times);
        return path;
    };
    // Each file that stays fails one condition only. The fresh one has a name the sweep looks for
    // but is 60 seconds old, and notes.txt is two hours old but has an unrelated name. Only the
    // stale key copy meets both, at 7200 seconds against the limit of 3600.
    const QString stale = file(QStringLiteral("qm_key_stale"), 2 * 3600);
    const QString fresh = file(QStringLiteral("qm_askpass_fresh"), 60);
    const QString other = file(QStringLiteral("notes.txt"), 2 * 3600);

    ConnectionKinds::removeStaleTempFiles();

    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// The Connect entries of the Go menu, in their groups, between the Cloud
// Services submenu and Disconnect.
TEST(ConnectionKindsMenuTest, TheGoMenuListsTheConnectEntriesInTheirGroups)
{
    const QList<MenuEntry> menus = MainMenuLayout::menus({});
    const MenuEntry* go = MainMenuLayout::find(menus, QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    // An entry without a command, such as a separator, is kept as an empty optional, so the
    // comparison covers the grouping as well as the order.
    QList<std::optional<CommandId>> entries;
    bool inConnect = false;
    for (const MenuEntry& entry : go->children) {
        // The flag is set before the append below, so the SFTP entry itself is collected; the
        // break comes before it, so Disconnect is not. Entries ahead of SFTP are passed over.
        if (entry.command == CommandId::sftpConnect)
            inConnect = true;
        if (entry.command == CommandId::disconnectServer)
            break;
        if (inConnect)
            entries.append(entry.command);
    }
    // An empty optional stands for a separator in the expected list. The last one is the line
    // between Rackspace and Disconnect.
    const std::optional<CommandId> separator;
    EXPECT_EQ(entries,
              (QList<std::optional<CommandId>>{
                  CommandId::sftpConnect, CommandId::connectFTP, CommandId::connectS3, separator,
                  CommandId::connectWebDAV, CommandId::connectSMB, CommandId::connectAFP,
                  CommandId::connectNFS, separator, CommandId::connectGoogleDrive, CommandId::connectOneDrive,
                  CommandId::connectDropbox, CommandId::connectRackspace, separator}));
}

}  // namespace

}  // namespace connectionKindsTest
