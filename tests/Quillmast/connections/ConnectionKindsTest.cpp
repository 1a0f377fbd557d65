#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/sidebar/SidebarIcons.h"
#include "TessalCore/core/TessalProvider.h"

#include <gtest/gtest.h>

namespace {

using Type = StoredCredential::CredentialType;
using Secret = ConnectionKind::RestoreSecret;

struct KindCase
{
    Type type;
    const char* providerID;
    const char* sidebarSymbol;
    CommandId connectCommand;
    Secret restoreSecret;
    const char* secretName;
    const char* badgeGlyph;
};

void PrintTo(const KindCase& kind, std::ostream* os)
{
    *os << StoredCredential::toRaw(kind.type).toStdString();
}

class ConnectionKindsTest : public ::testing::TestWithParam<KindCase>
{
protected:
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
    EXPECT_EQ(ConnectionKinds::ofRaw(StoredCredential::toRaw(GetParam().type)), &kind);
    EXPECT_EQ(ConnectionKinds::ofBadgeKey(kind.name.toUpper()), &kind);
    EXPECT_EQ(CommandTable::fromRaw(kind.connectCommand), GetParam().connectCommand);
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
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->command, GetParam().connectCommand);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, ConnectionKindsTest,
    ::testing::Values(
        KindCase{Type::sftp, "sftp", "server.rack", CommandId::sftpConnect, Secret::askedWithoutKeyFile,
                 "password", "\u2301"},
        KindCase{Type::s3, "s3", "cloud", CommandId::connectS3, Secret::asked, "secret access key", "\u25EF"},
        KindCase{Type::ftp, "ftp", "server.rack", CommandId::connectFTP, Secret::asked, "password", "\u2195"},
        KindCase{Type::webdav, "webdav", "globe", CommandId::connectWebDAV, Secret::asked, "password",
                 "\u2295"},
        KindCase{Type::smb, "smb", "externaldrive.connected.to.line.below", CommandId::connectSMB,
                 Secret::asked, "password", "\u2318"},
        KindCase{Type::afp, "afp", "externaldrive.connected.to.line.below", CommandId::connectAFP,
                 Secret::asked, "password", "\u2318"},
        KindCase{Type::nfs, "nfs", "externaldrive.connected.to.line.below", CommandId::connectNFS,
                 Secret::neverAsked, "password", "\u2318"},
        KindCase{Type::googleDrive, "googledrive", "externaldrive.badge.icloud",
                 CommandId::connectGoogleDrive, Secret::neverAsked, "password", "\u2601"},
        KindCase{Type::oneDrive, "onedrive", "cloud.fill", CommandId::connectOneDrive, Secret::neverAsked,
                 "password", "\u2601"},
        KindCase{Type::dropbox, "dropbox", "arrow.down.circle.fill", CommandId::connectDropbox,
                 Secret::neverAsked, "password", "\u2601"},
        KindCase{Type::rackspace, "rackspace", "cloud.bolt", CommandId::connectRackspace, Secret::asked,
                 "API key", "\u2601"}));

// The Connect entries of the Go menu, in their groups, between the Cloud
// Services submenu and Disconnect.
TEST(ConnectionKindsMenuTest, TheGoMenuListsTheConnectEntriesInTheirGroups)
{
    const QList<MenuEntry> menus = MainMenuLayout::menus({});
    const MenuEntry* go = MainMenuLayout::find(menus, QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    QList<std::optional<CommandId>> entries;
    bool inConnect = false;
    for (const MenuEntry& entry : go->children) {
        if (entry.command == CommandId::sftpConnect)
            inConnect = true;
        if (entry.command == CommandId::disconnectServer)
            break;
        if (inConnect)
            entries.append(entry.command);
    }
    const std::optional<CommandId> separator;
    EXPECT_EQ(entries,
              (QList<std::optional<CommandId>>{
                  CommandId::sftpConnect, CommandId::connectFTP, CommandId::connectS3, separator,
                  CommandId::connectWebDAV, CommandId::connectSMB, CommandId::connectAFP,
                  CommandId::connectNFS, separator, CommandId::connectGoogleDrive, CommandId::connectOneDrive,
                  CommandId::connectDropbox, CommandId::connectRackspace, separator}));
}

}  // namespace
