/*
 * Runs the real install-desktop-entry.sh against a temporary data folder and reads back what it
 * wrote. The tests compare the installed entry with the packaged one, check how a binary path is
 * quoted, and make sure that a second run or a refused path leaves the existing entry alone.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class DesktopEntryScriptTest : public ::testing::Test
{
protected:
    // Runs the installer with a private data folder; answers its exit code.
    int install(const QString& binary)
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the script's output to the temporary folder; without it the run would write to the
        // data folder of whoever runs the tests.
        environment.insert("XDG_DATA_HOME", m_data.path());
        script.setProcessEnvironment(environment);
        // The path is handed over as one argument with no shell between, so quotes, dollar signs
        // and newlines reach the script as they are.
        script.start(QStringLiteral(QM_SOURCE_DIR "/scripts/install-desktop-entry.sh"), {binary});
        // Also false when the script could not be started, so an exit code from a run that never
        // took place cannot pass unnoticed.
        EXPECT_TRUE(script.waitForFinished(30000));
        return script.exitCode();
    }

    QByteArray entry() const
    {
        QFile file(m_data("applications/quillmast.desktop"));
        // A missing entry reads as empty, which makes the content checks fail without a separate
        // test for the file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempDir m_data;
};

TEST_F(DesktopEntryScriptTest, InstallsAnEntryForLinksAndFoldersThatRunsTheBinary)
{
    ASSERT_EQ(install("/opt/build/bin/quillmast"), 0);
    const QByteArray text = entry();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/build/bin/quillmast\" %U\n"));
    EXPECT_TRUE(text.contains("\nMimeType=x-scheme-handler/quillmast;inode/directory;\n"));
    // Hidden files are listed too, so a temporary file left beside the entry would be noticed.
    EXPECT_EQ(QDir(m_data("applications")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"quillmast.desktop"}));
}

TEST_F(DesktopEntryScriptTest, WritesThePackagesEntryWithItsIconAndOnlyTheExecKeyChanged)
{
    ASSERT_EQ(install("/opt/build/bin/quillmast"), 0);
    QFile packaged(QStringLiteral(QM_SOURCE_DIR "/dist/quillmast.desktop"));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    QByteArray expected = packaged.readAll();
    // If the packaged file lost this exact Exec line, nothing would be replaced and the comparison
    // below would fail.
    expected.replace("\nExec=quillmast %U\n", "\nExec=\"/opt/build/bin/quillmast\" %U\n");
    EXPECT_EQ(entry(), expected);
    EXPECT_TRUE(expected.contains("\nIcon=quillmast\n"));
    QFile icon(m_data("icons/hicolor/scalable/apps/quillmast.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));
}

TEST_F(DesktopEntryScriptTest, QuotesTheBinaryPathForTheExecKey)
{
    // Within the quotes " ` $ \ take a backslash, which the file's string
    // escaping doubles; a % is doubled as it would start a field code.
    ASSERT_EQ(install(R"(/opt/my "apps"/$x`y\z%u/quillmast)"), 0);
    EXPECT_TRUE(entry().contains(R"(Exec="/opt/my \\"apps\\"/\\$x\\`y\\\\z%%u/quillmast" %U)"));
}

TEST_F(DesktopEntryScriptTest, RunningAgainChangesNothingAndBadPathsAreRefused)
{
    ASSERT_EQ(install("/opt/a/quillmast"), 0);
    const QString path = m_data("applications/quillmast.desktop");
    QFile::setPermissions(path, QFile::ReadOwner);  // a rewrite would leave the usual mode
    ASSERT_EQ(install("/opt/a/quillmast"), 0);
    EXPECT_FALSE(QFileInfo(path).permissions().testFlag(QFile::WriteOwner));

    EXPECT_NE(install("relative/quillmast"), 0);
    EXPECT_NE(install("/opt/line\nbreak"), 0);
    // Both refused paths must leave the entry of the earlier install in place.
    EXPECT_TRUE(entry().contains("Exec=\"/opt/a/quillmast\" %U"));
}

}  // namespace
