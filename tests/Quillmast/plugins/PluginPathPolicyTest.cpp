/*
 * Checks which paths a plug-in may read, write or delete. A throwaway home is filled with folders
 * and links, and the policy is asked about paths that reach restricted places directly, through
 * "..", through links or in another letter case. The answer is an optional path, and the table
 * looks only at whether there is one; two further tests cover the canonical text and the list of
 * restricted roots.
 */
#include "Quillmast/model/plugins/PluginPathPolicy.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct PolicyCase
{
    const char* name;
    // "~" is the test's home; "@data" the application's data folder.
    QString path;
    // With both this and `writes` false, the case asks about reading.
    bool deleting;
    bool allowed;
    bool writes = false;
};

class PluginPathPolicyTest : public ::testing::TestWithParam<PolicyCase>
{
protected:
    PluginPathPolicyTest()
    {
        QDir home(m_home.path());
        // ".sshkeys" begins with the restricted name ".ssh" but is a different folder, which
        // catches a comparison by bare text prefix.
        for (const char* folder : {".ssh", ".aws", "Documents", "work/inner", ".sshkeys"})
            home.mkpath(QString::fromLatin1(folder));
        // Opening for writing creates the empty file; the temporary QFile closes it at once.
        QFile(home.filePath(".ssh/id_rsa")).open(QIODevice::WriteOnly);
        // QFile::link takes the target first and the link's own path second. The four links lead
        // into a restricted folder, out of one, to nothing, and into .ssh from the middle of a
        // path.
        QFile::link(home.filePath(".aws"), home.filePath("work/to-aws"));
        QFile::link(home.filePath("work/inner"), home.filePath(".ssh/out"));
        QFile::link(home.filePath("nowhere"), home.filePath("work/dangling"));
        QFile::link(home.filePath(".ssh"), home.filePath("work/middle"));
    }

    // Only "@data" is replaced here; "~" is passed on for the policy to expand. This happens
    // inside the test because the parameters are built before the test's own home exists.
    QString expanded(const QString& path) const
    {
        QString result = path;
        result.replace(QStringLiteral("@data"), AppPaths::dataDir());
        return result;
    }

    test::ScopedHome m_home;
};

TEST_P(PluginPathPolicyTest, DecidesOnTheCanonicalPath)
{
    const PolicyCase& c = GetParam();
    EXPECT_EQ(PluginPathPolicy::allowedPluginPath(expanded(c.path), c.deleting, c.writes).has_value(),
              c.allowed)
        << c.name;
}

// Rows in pairs mark the borders. "~/.ssh/out/file.txt" is allowed since its link ends in
// work/inner, while "~/work/middle/id_rsa" ends in .ssh and is refused. "/run/user" is refused but
// "/run/media" is open. "~/.gitconfig" may be read but not written, and a dot file deeper down,
// such as "~/work/.gitignore", may be written. Deleting is stricter than reading: "/" can be read
// but not deleted, and "~/.config" cannot be deleted because restricted folders lie below it.
INSTANTIATE_TEST_SUITE_P(
    Paths, PluginPathPolicyTest,
    ::testing::Values(
        PolicyCase{"sshKey", "~/.ssh/id_rsa", false, false},
        PolicyCase{"sshOtherCase", "~/.SSH/config", false, false},
        PolicyCase{"etcHosts", "/etc/hosts", false, false},
        PolicyCase{"etcThroughDotDot", "/tmp/../etc/passwd", false, false},
        PolicyCase{"sshKeysFolder", "~/.sshkeys", false, true},
        PolicyCase{"linkIntoAws", "~/work/to-aws/credentials", false, false},
        PolicyCase{"linkOutOfSsh", "~/.ssh/out/file.txt", false, true},
        PolicyCase{"linkInTheMiddle", "~/work/middle/id_rsa", false, false},
        PolicyCase{"dotDotIntoSsh", "~/work/inner/../../.ssh/id_rsa", false, false},
        PolicyCase{"dotDotAboveRoot", "/../../tmp", false, true},
        PolicyCase{"danglingLink", "~/work/dangling", false, false},
        PolicyCase{"missingTail", "~/Documents/new/folder/file.txt", false, true},
        PolicyCase{"relative", "notes.txt", false, false},
        PolicyCase{"nul", QStringLiteral("~/work/a") + QChar(0) + QStringLiteral("b"), false, false},
        PolicyCase{"notUtf8", PathCodec::decode(QByteArrayView("/tmp/caf\xe9")), false, true},
        PolicyCase{"readRoot", "/", false, true}, PolicyCase{"deleteRoot", "/", true, false},
        PolicyCase{"deleteHome", "~", true, false},
        PolicyCase{"deleteAboveRestricted", "~/.config", true, false},
        PolicyCase{"deleteOrdinary", "~/work/inner", true, true},
        PolicyCase{"applicationData", "@data/Plugins/x/main.js", false, false},
        PolicyCase{"keyrings", "~/.local/share/keyrings/login.keyring", false, false},
        PolicyCase{"mozilla", "~/.mozilla/firefox", false, false},
        PolicyCase{"autostart", "~/.config/autostart/x.desktop", false, false},
        PolicyCase{"proc", "/proc/self/environ", false, false},
        PolicyCase{"sys", "/sys/kernel", false, false}, PolicyCase{"devZero", "/dev/zero", false, false},
        PolicyCase{"run", "/run/user", false, false},
        PolicyCase{"removableMedia", "/run/media/someone/stick/a.txt", false, true},
        PolicyCase{"boot", "/boot/vmlinuz", false, false},
        PolicyCase{"rootHome", "/root/.bashrc", false, false}, PolicyCase{"var", "/var/log", false, false},
        PolicyCase{"tmp", "/tmp/x", false, true}, PolicyCase{"readGitconfig", "~/.gitconfig", false, true},
        PolicyCase{"writeGitconfig", "~/.gitconfig", false, false, true},
        PolicyCase{"deleteLocalBin", "~/.local/bin/tool", true, false},
        PolicyCase{"writeHomeBin", "~/bin/ls", false, false, true},
        PolicyCase{"readHomeBin", "~/bin/ls", false, true},
        PolicyCase{"writeThroughLinkToDotFolder", "~/work/middle/new", false, false, true},
        PolicyCase{"writeDotFileDeeper", "~/work/.gitignore", false, true, true},
        PolicyCase{"writeOutsideHome", "/tmp/.hidden", false, true, true},
        PolicyCase{"readBashAliases", "~/.bash_aliases", false, false},
        PolicyCase{"readFishConfig", "~/.config/fish/config.fish", false, false}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST(PluginPathPolicyTest, TheCanonicalPathKeepsCaseAndAMissingTail)
{
    test::ScopedHome home;
    QDir(home.path()).mkpath("Documents");
    // Only Documents exists. The part after it cannot be resolved on disk, yet "." and the doubled
    // slash must still go, giving "Documents/new/Report.TXT" with its capitals kept.
    const auto canonical = PluginPathPolicy::canonicalPath("~/Documents/./new//Report.TXT");
    ASSERT_TRUE(canonical.has_value());
    // The expected home is made canonical too, as the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(*canonical, QDir(home.path()).canonicalPath() + "/Documents/new/Report.TXT");
}

TEST(PluginPathPolicyTest, TheRootsFollowTheHomeOfTheMoment)
{
    test::ScopedHome first;
    const QStringList before = PluginPathPolicy::restrictedRoots();
    // Replaces the first home while that one is still in scope, so a list cached by the first call
    // would show up as an equal first entry.
    test::ScopedHome second;
    const QStringList after = PluginPathPolicy::restrictedRoots();
    // Pins the size of the list, so adding or dropping a root means changing this number as well.
    EXPECT_EQ(before.size(), 68);
    EXPECT_NE(before.first(), after.first());
    // Roots are kept in lower case, which is why a path has to be lowered before it is compared
    // with them.
    EXPECT_TRUE(after.first().startsWith(QDir(second.path()).canonicalPath().toLower()));
}

}  // namespace
