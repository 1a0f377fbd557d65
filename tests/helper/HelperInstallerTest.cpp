/*
 * Runs the built helper with --install against a root folder inside a temporary directory, then
 * inspects what it wrote, refused or left alone. The base fixture prepares a client that passes
 * the rule, and single tests spoil one condition of it or hand the result to systemd-analyze and
 * xmllint. A derived fixture adds a package's layout below the same root and installs twice, to
 * see when the second run leaves the helper to the package. Except for the last test, which only
 * builds a unit text, the tests need root.
 */
#include "helper/lib/HelperInstaller.h"

#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

// What a test needs of a finished program; standard output is not kept.
struct ProgramRun
{
    int exitCode = -1;
    QString errorOutput;
};

// Runs a program to its end, without a time limit, and decodes its error output in the local
// encoding.
ProgramRun runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    // A crash is turned into -1, so it cannot pass for the codes 0 or 1 that the tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Installs below a root folder of the test's own, for a client in a folder
// that only root may change (unless a test loosens it).
class HelperInstallerTest : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so without root nothing
    // is installed.
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "installing the helper needs root";
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        m_client = m_dir(QStringLiteral("bin/quillmast"));
        // The folder has to come before the copy, because QFile::copy creates no folders.
        m_dir.mkdir(QStringLiteral("bin"));
        QFile::copy(QStringLiteral("/bin/true"), m_client);
        ::chmod(QFile::encodeName(m_client).constData(), 0755);
        // Only the path is set. The folder stays uncreated, so that its absence after a refusal
        // proves the installer stopped before writing.
        m_root = m_dir(QStringLiteral("root"));
    }

    // Goes through the real binary, with --root keeping the installed files below the test's
    // folder and off the running system.
    ProgramRun install(const QString& client)
    {
        return runProgram(QStringLiteral(QM_HELPER_BINARY),
                          {QStringLiteral("--install"), QStringLiteral("--client"), client,
                           QStringLiteral("--root"), m_root});
    }

    test::TempDir m_dir;
    QString m_client;
    QString m_root;
};

TEST_F(HelperInstallerTest, WritesItselfItsUnitsAndItsPolicyOwnedByRoot)
{
    const ProgramRun run = install(m_client);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    const QList<std::pair<QString, mode_t>> files{
        {HelperInstaller::helperPath, 0755},
        {HelperInstaller::unitFolder + QStringLiteral("/com.quillmast.helper.socket"), 0644},
        {HelperInstaller::unitFolder + QStringLiteral("/com.quillmast.helper.service"), 0644},
        {HelperInstaller::policyPath, 0644}};
    for (const auto& [path, mode] : files) {
        struct stat status
        {
        };
        // lstat looks at the entry itself, so a symbolic link in place of a file would show up by
        // its own mode.
        ASSERT_EQ(::lstat(QFile::encodeName(m_root + path).constData(), &status), 0) << path.toStdString();
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_EQ(status.st_gid, 0u);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits: a helper with
        // mode 04755 would fail against 0755.
        EXPECT_EQ(status.st_mode & 07777, mode) << path.toStdString();
    }
    QFile service(m_root + HelperInstaller::unitFolder + QStringLiteral("/com.quillmast.helper.service"));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QByteArray unit = service.readAll();
    // The helper's path stands without the test's root, as the installed system will see it, while
    // the client appears by its canonical path, with links resolved.
    EXPECT_TRUE(unit.contains("ExecStart=\"/usr/local/libexec/com.quillmast.helper\" --serve --client \""
                              + QFile::encodeName(QFileInfo(m_client).canonicalFilePath()) + '"'));
    // Its journal of root's acts goes where sudo's and polkit's go.
    EXPECT_TRUE(unit.contains("\nSyslogFacility=authpriv\n"));
    // This link is what enables the socket: systemd starts it along with sockets.target.
    EXPECT_TRUE(QFileInfo(m_root + HelperInstaller::unitFolder
                          + QStringLiteral("/sockets.target.wants/com.quillmast.helper.socket"))
                    .isSymLink());
}

TEST_F(HelperInstallerTest, WritesUnitsThatSystemdAccepts)
{
    ASSERT_EQ(install(m_client).exitCode, 0);
    const QString units = m_root + HelperInstaller::unitFolder;
    const ProgramRun verify = runProgram(QStringLiteral("systemd-analyze"),
                                         {QStringLiteral("verify"), QStringLiteral("--root=") + m_root,
                                          QStringLiteral("--recursive-errors=no"),
                                          units + QStringLiteral("/com.quillmast.helper.socket"),
                                          units + QStringLiteral("/com.quillmast.helper.service")});
    EXPECT_EQ(verify.exitCode, 0) << verify.errorOutput.toStdString();
    // The prefix fits both the .socket and the .service name, so a complaint that names either
    // unit fails the test even when the exit code is 0.
    EXPECT_FALSE(verify.errorOutput.contains(QStringLiteral("com.quillmast.helper.s")))
        << verify.errorOutput.toStdString();
}

TEST_F(HelperInstallerTest, WritesAPolicyThatPolkitsDtdAccepts)
{
    const QString dtd = QStringLiteral("/usr/share/polkit-1/policyconfig-1.dtd");
    if (!QFile::exists(dtd))
        QM_PEER_DID_NOT_START(QStringLiteral("polkitd is not installed (scripts/install-deps.sh)"));
    ASSERT_EQ(install(m_client).exitCode, 0);
    // xmllint validates against the DTD given here, whatever the document itself names, and
    // --noout keeps it from printing the document.
    const ProgramRun lint = runProgram(
        QStringLiteral("xmllint"),
        {QStringLiteral("--noout"), QStringLiteral("--dtdvalid"), dtd, m_root + HelperInstaller::policyPath});
    EXPECT_EQ(lint.exitCode, 0) << lint.errorOutput.toStdString();
}

TEST_F(HelperInstallerTest, RefusesAClientInAFolderOthersMayChange)
{
    ::chmod(QFile::encodeName(m_dir(QStringLiteral("bin"))).constData(), 0777);
    const ProgramRun run = install(m_client);
    EXPECT_EQ(run.exitCode, 1);
    // The message has to name the folder at fault, so that the user knows which one to tighten.
    EXPECT_TRUE(run.errorOutput.contains(m_dir(QStringLiteral("bin")))) << run.errorOutput.toStdString();
    EXPECT_FALSE(QFile::exists(m_root));
}

// The folder still belongs to root with mode 0755, so the owner of the client file is the sole
// ground for this refusal.
TEST_F(HelperInstallerTest, RefusesAClientAnotherUserOwns)
{
    ::chown(QFile::encodeName(m_client).constData(), 65534, 65534);
    EXPECT_EQ(install(m_client).exitCode, 1);
    EXPECT_FALSE(QFile::exists(m_root));
}

TEST_F(HelperInstallerTest, RefusesACallerThatIsNotRoot)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_FALSE(setpriv.isEmpty());
    // setpriv drops user, group and supplementary groups for the child alone. The client still
    // meets the rule, so the refusal must come from the caller's identity.
    const ProgramRun run = runProgram(setpriv,
                                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                       QStringLiteral("--clear-groups"), QStringLiteral(QM_HELPER_BINARY),
                                       QStringLiteral("--install"), QStringLiteral("--client"), m_client,
                                       QStringLiteral("--root"), m_root});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("root only"))) << run.errorOutput.toStdString();
    EXPECT_FALSE(QFile::exists(m_root));
}

// The package's layout below the root: its program and, unless a case
// leaves them out, its units.
struct PackagedCase
{
    const char* name;
    bool packagedClient;
    bool packageUnits;
    // True when the second install must remove the earlier helper and units and rely on the
    // package's.
    bool handsOver;
};

// Takes the root folder and install() from the base fixture and adds the parameter, so each layout
// runs on a fresh root.
class HelperInstallerPackagedTest : public HelperInstallerTest,
                                    public ::testing::WithParamInterface<PackagedCase>
{
protected:
    void SetUp() override
    {
        HelperInstallerTest::SetUp();
        // The skip in the base SetUp returns only from that function; without this check the code
        // below would go on with empty paths.
        if (IsSkipped())
            return;
        m_packagedClient = m_root + HelperInstaller::packagedClientPath;
        QDir().mkpath(QFileInfo(m_packagedClient).path());
        QFile::copy(QStringLiteral("/bin/true"), m_packagedClient);
        ::chmod(QFile::encodeName(m_packagedClient).constData(), 0755);
        // mkpath creates folders with modes that follow the umask. Fixed modes keep a loose umask
        // from getting the packaged client refused.
        for (const QString& folder : {QStringLiteral("/usr"), QStringLiteral("/usr/bin")})
            ::chmod(QFile::encodeName(m_root + folder).constData(), 0755);
        ::chmod(QFile::encodeName(m_root).constData(), 0755);
        if (GetParam().packageUnits) {
            QDir().mkpath(m_root + HelperInstaller::packagedUnitFolder);
            writeFile(packageUnit(HelperInstaller::socketUnitName), HelperInstaller::socketUnit().toUtf8());
            // The packaged service names the package's own helper and client, without the test's
            // root in front.
            writeFile(packageUnit(HelperInstaller::serviceUnitName),
                      HelperInstaller::serviceUnit(HelperInstaller::packagedHelperPath,
                                                   HelperInstaller::packagedClientPath)
                          .toUtf8());
        }
    }

    QString packageUnit(const QString& name) const
    {
        return m_root + HelperInstaller::packagedUnitFolder + QLatin1Char('/') + name;
    }

    // The same unit name as in packageUnit(), but in the folder the installer itself writes to.
    QString earlierUnit(const QString& name) const
    {
        return m_root + HelperInstaller::unitFolder + QLatin1Char('/') + name;
    }

    // Gives the text stored in a link without following it, or an empty string when the path is
    // missing or no link. readlink adds no terminating zero, so the length it returns sets the end
    // of the string.
    static std::string linkTarget(const QString& path)
    {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
        return length > 0 ? std::string(target, size_t(length)) : std::string();
    }

    // Returns void because ASSERT_TRUE needs that. A failure ends only this function, and the
    // caller goes on.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    QString m_packagedClient;
};

TEST_P(HelperInstallerPackagedTest, TheProgramsPackageOwnsTheHelperElseItIsWritten)
{
    // What an earlier installation for another program left.
    ASSERT_EQ(install(m_client).exitCode, 0);
    const QString policy = m_root + HelperInstaller::policyPath;
    // The first install wrote a real policy here. The marker text replaces it, so that afterwards
    // a policy left alone can be told from one written anew.
    writeFile(policy, "the package's policy");
    const QString client = GetParam().packagedClient ? m_packagedClient : m_client;

    const ProgramRun run = install(client);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();

    const bool handsOver = GetParam().handsOver;
    // On a handover the files of the first install must be gone; otherwise the second install has
    // them in place again.
    EXPECT_EQ(QFile::exists(m_root + HelperInstaller::helperPath), !handsOver);
    EXPECT_EQ(QFile::exists(earlierUnit(HelperInstaller::socketUnitName)), !handsOver);
    EXPECT_EQ(QFile::exists(earlierUnit(HelperInstaller::serviceUnitName)), !handsOver);
    QFile policyFile(policy);
    ASSERT_TRUE(policyFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(policyFile.readAll() == "the package's policy", handsOver);
    // systemctl --root writes the link as the running system will read it.
    const QString folder = handsOver ? HelperInstaller::packagedUnitFolder : HelperInstaller::unitFolder;
    // The link lies in the installer's unit folder either way and only its target changes. It
    // starts at the system's root, not the test's, so it is compared as text.
    EXPECT_EQ(
        linkTarget(earlierUnit(QStringLiteral("sockets.target.wants/") + HelperInstaller::socketUnitName)),
        (folder + QLatin1Char('/') + HelperInstaller::socketUnitName).toStdString());
    // The package's unit must come through unchanged, even when another program is installed
    // beside it.
    if (GetParam().packageUnits) {
        QFile socket(packageUnit(HelperInstaller::socketUnitName));
        ASSERT_TRUE(socket.open(QIODevice::ReadOnly));
        EXPECT_EQ(socket.readAll(), HelperInstaller::socketUnit().toUtf8());
    }
}

// A handover takes both the packaged client and the packaged units; with one of them missing the
// installer writes its own files.
INSTANTIATE_TEST_SUITE_P(Layouts, HelperInstallerPackagedTest,
                         ::testing::Values(PackagedCase{"PackagedProgramWithItsUnits", true, true, true},
                                           PackagedCase{"PackagedProgramWithoutUnits", true, false, false},
                                           PackagedCase{"OtherProgramBesideThePackage", false, true, false}),
                         [](const ::testing::TestParamInfo<PackagedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HelperInstallerUnits, TheServiceNamesTheHelperAndTheClientItServes)
{
    const QString unit = HelperInstaller::serviceUnit(
        QStringLiteral("/usr/libexec/quillmast/quillmast-helper"), QStringLiteral("/usr/bin/quillmast"));
    // The line feeds at both ends pin the whole line, so an extra argument would fail the test.
    // The quotes keep a path with spaces as one argument.
    EXPECT_TRUE(unit.contains(QStringLiteral("\nExecStart=\"/usr/libexec/quillmast/quillmast-helper\" "
                                             "--serve --client \"/usr/bin/quillmast\"\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("\nRequires=com.quillmast.helper.socket\n")));
}

}  // namespace
