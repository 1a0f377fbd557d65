/*
 * Builds a client in a temporary folder with given owner and modes, then puts it to
 * HelperInstaller::clientRefusal and AdminClientRule::refusal, where an empty text means the
 * client is served. Each table row is one run of the single test and gives the answer both rules
 * must reach. The file system state has to be complete before either rule is asked.
 */
#include "Quillmast/model/admin/AdminClientRule.h"

#include "helper/lib/HelperInstaller.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder that holds the client, and the client itself.
struct ClientCase
{
    const char* name;
    uid_t folderOwner;
    mode_t folderMode;
    mode_t clientMode;
    bool served;
};

class HelperClientRuleCopyTest : public ::testing::TestWithParam<ClientCase>
{
};

// The application offers "Use Admin" exactly where the helper would install
// for it: both sides judge the same folders alike.
TEST_P(HelperClientRuleCopyTest, TheApplicationAndTheHelperServeTheSameClients)
{
    const ClientCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders that only root may change need root to make";
    // The parent gets 0755 in each case, so only the folder and the client below it vary.
    test::TempDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.mkdir(QStringLiteral("bin"));
    const QString client = folder + QStringLiteral("/quillmast");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/true"), client));
    ASSERT_EQ(::chmod(QFile::encodeName(client).constData(), c.clientMode), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderOwner, c.folderOwner), 0);
    // An explicit chmod is not cut by the umask, so 0777 and 01777 arrive whole.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);

    const QString canonical = QFileInfo(client).canonicalFilePath();
    EXPECT_EQ(HelperInstaller::clientRefusal(canonical).isEmpty(), c.served)
        << HelperInstaller::clientRefusal(canonical).toStdString();
    EXPECT_EQ(AdminClientRule::refusal(client).isEmpty(), c.served)
        << AdminClientRule::refusal(client).toStdString();
}

// The sticky bit makes a folder that all may write acceptable only under root: 01777 is served for
// uid 0 but refused for uid 65534, and 0777 is refused even for uid 0.
INSTANTIATE_TEST_SUITE_P(Folders, HelperClientRuleCopyTest,
                         ::testing::Values(ClientCase{"rootOnly", 0, 0755, 0755, true},
                                           ClientCase{"rootSticky", 0, 01777, 0755, true},
                                           ClientCase{"rootAllMayWrite", 0, 0777, 0755, false},
                                           ClientCase{"rootGroupMayWrite", 0, 0775, 0755, false},
                                           ClientCase{"someoneElses", 65534, 0755, 0755, false},
                                           ClientCase{"someoneElsesSticky", 65534, 01777, 0755, false},
                                           ClientCase{"clientAllMayWrite", 0, 0755, 0777, false},
                                           ClientCase{"clientNotExecutable", 0, 0755, 0644, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
