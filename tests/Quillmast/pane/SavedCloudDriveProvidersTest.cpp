/*
 * Checks that a saved cloud drive record becomes a provider for the right drive in one of two
 * modes: through the API when the record has a password, which serves as the token, and through
 * the sync folder when it has none. The mode is read from the reason that the provider gives for
 * refusing a share link.
 */
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/SavedConnectionProviders.h"
#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"

#include <gtest/gtest.h>

namespace {

using Type = StoredCredential::CredentialType;

// The reason a provider refuses a share link with: tells its mode apart
// without asking for its class.
QString shareLinkRefusal(TessalProvider& provider)
{
    ShareLinkProvider* links = ShareLinkProvider::of(&provider);
    if (!links)
        return QStringLiteral("no share links");
    try {
        links->createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer);
    } catch (const TessalError& error) {
        return error.reason();
    }
    // Reached only if a link was made; no case expects this text, so that would fail the test.
    return QStringLiteral("no refusal");
}

TEST(SavedCloudDriveProviders, ASavedPasswordIsTheTokenAndNoneMeansTheSyncFolder)
{
    struct Case
    {
        Type type;
        const char* providerID;
        const char* displayName;
        const char* syncFolderRefusal;
    };
    const Case cases[] = {
        {Type::googleDrive, "googledrive", "Google Drive: ann@example.org",
         "Share links require API access. Please connect with Google Drive API."},
        {Type::oneDrive, "onedrive", "OneDrive: ann@example.org",
         "Share links require API access. Please connect with OneDrive API."},
        {Type::dropbox, "dropbox", "Dropbox: ann@example.org",
         "Share links require API access. Please connect with Dropbox API."},
    };
    for (const Case& c : cases) {
        // Host and port stay empty and zero: the drive is settled by the type, and the account by
        // the user.
        StoredCredential credential(c.type, QStringLiteral("drive"), QString(), 0,
                                    QStringLiteral("ann@example.org"));
        const auto syncFolder = SavedConnectionProviders::makeProvider(credential);
        EXPECT_EQ(syncFolder->providerID(), QString::fromLatin1(c.providerID));
        EXPECT_EQ(syncFolder->displayName(), QString::fromLatin1(c.displayName));
        EXPECT_EQ(shareLinkRefusal(*syncFolder), QString::fromLatin1(c.syncFolderRefusal));
        // The same record now carries a token, so the two providers differ by the password alone.
        credential.password = QStringLiteral("token");
        const auto withToken = SavedConnectionProviders::makeProvider(credential);
        EXPECT_EQ(withToken->providerID(), QString::fromLatin1(c.providerID));
        // This refusal is about the missing connection and no longer about the mode, which shows
        // that the token was taken up.
        EXPECT_EQ(shareLinkRefusal(*withToken), QStringLiteral("Not connected"));
    }
}

}  // namespace
