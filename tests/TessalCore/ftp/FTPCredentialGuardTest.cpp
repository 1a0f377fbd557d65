/*
 * Covers the guard that keeps credential-like files off plain FTP: which paths it recognizes,
 * which hosts are exempt, and what it tells the user. The exempt hosts live in UserDefaults under
 * allowedHostsKey. Tests write raw values there to see how isAllowed() and allowedHosts() treat
 * odd content, then go through setAllowedHosts(). Each test that needs defaults has its own
 * temporary directory, so no state is shared.
 */
#include "TessalCore/ftp/FTPCredentialGuard.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char* path;
    bool looksLikeCredential;
};

class FTPCredentialNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(FTPCredentialNames, ByNameAlone)
{
    // The test creates no files at these paths; the answer has to come from the path text.
    EXPECT_EQ(FTPCredentialGuard::looksLikeCredentialFile(QString::fromUtf8(GetParam().path)),
              GetParam().looksLikeCredential);
}

// Letter case is ignored (".SSH", ".PEM"). The match is deliberately broad for "id_card.pdf" but
// not for "credentials.db" or a file called just "pem". In ".docker", "config.json" counts and
// "other.json" does not. Without a name generator the tests are numbered by position, so a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Paths, FTPCredentialNames,
    ::testing::Values(NameCase{"/home/u/.ssh/id_ed25519", true}, NameCase{"/home/u/.SSH/known", true},
                      NameCase{"/home/u/.aws/credentials", true},
                      NameCase{"/home/u/.docker/config.json", true}, NameCase{"/tmp/server.PEM", true},
                      NameCase{"/tmp/a.Key", true}, NameCase{"/tmp/vault.KDBX", true},
                      NameCase{"/tmp/id_card.pdf", true}, NameCase{"/tmp/credentials.db", false},
                      NameCase{"/tmp/keynote.txt", false}, NameCase{"/tmp/pem", false},
                      NameCase{"/home/u/.docker/other.json", false}));

TEST(FTPCredentialGuard, OnlyExactHostsInAListOfTextsAreAllowed)
{
    test::TempDir dir;
    // The directory is declared first so that it outlives the defaults stored in it.
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    const QString key = FTPCredentialGuard::allowedHostsKey;
    EXPECT_FALSE(FTPCredentialGuard::isAllowed(defaults, QStringLiteral("h")));
    defaults.set(key, QVariantList{QStringLiteral("H"), QStringLiteral("other")});
    // Host names are compared with letter case, so "H" does not allow "h".
    EXPECT_FALSE(FTPCredentialGuard::isAllowed(defaults, QStringLiteral("h")));
    defaults.set(key, QVariantList{QStringLiteral("h")});
    EXPECT_TRUE(FTPCredentialGuard::isAllowed(defaults, QStringLiteral("h")));
    // One entry that is not text disqualifies the whole list, although "h" is in it.
    defaults.set(key, QVariantList{QStringLiteral("h"), 3});
    EXPECT_FALSE(FTPCredentialGuard::isAllowed(defaults, QStringLiteral("h")));
    // A bare text is not taken as a list of one.
    defaults.set(key, QStringLiteral("h"));
    EXPECT_FALSE(FTPCredentialGuard::isAllowed(defaults, QStringLiteral("h")));
}

TEST(FTPCredentialGuard, TheEditableListKeepsTextsAndAnEmptyListRemovesTheKey)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    const QString& key = FTPCredentialGuard::allowedHostsKey;
    defaults.set(key, QVariantList{QStringLiteral("a"), 3, QStringLiteral("b")});
    // More lenient than isAllowed(): the number is skipped and the texts around it are kept, in
    // order. The extra parentheses keep the macro from splitting its arguments at the comma inside
    // the braces.
    EXPECT_EQ(FTPCredentialGuard::allowedHosts(defaults), (QStringList{"a", "b"}));

    FTPCredentialGuard::setAllowedHosts(defaults, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(FTPCredentialGuard::isAllowed(defaults, QStringLiteral("b")));
    // Saving no hosts removes the key rather than storing an empty list.
    FTPCredentialGuard::setAllowedHosts(defaults, {});
    EXPECT_FALSE(defaults.contains(key));
}

TEST(FTPCredentialGuard, RefusalStartsWithThePathAndEndsWithTheHost)
{
    const QString message
        = FTPCredentialGuard::refusalMessage(QStringLiteral("/k/id_rsa"), QStringLiteral("ftp.x"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("/k/id_rsa \u2014 refused to upload over plain FTP")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("'ftp.x'")));
    EXPECT_TRUE(message.contains(QStringLiteral("Preferences \u25B8 Transfers")));
}

}  // namespace
