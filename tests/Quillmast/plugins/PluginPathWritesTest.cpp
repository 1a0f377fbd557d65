/*
 * Lets a real plug-in try to write, create folders and remove files, and checks both the answers
 * it gets and what is left on disk. A test lists operations as JSON, run() places them in the
 * plug-in's script, starts it and returns one result per operation. Places whose files are run or
 * read by later sessions must refuse all three changes, while ordinary documents must accept them.
 */
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

const QString kAccessDenied = QStringLiteral("Access denied: path is restricted for security");

struct PlantingCase
{
    const char* name;
    // Below the test's home; "@config" is an XDG config folder outside it.
    QString path;
    // Covers all three operations together: either each one succeeds or each one is denied.
    bool allowed;
};

// The planter plug-in, approved, with the shell switch off, as a user would
// have it; it runs the calls the test names and reports what each gave.
class PluginPathWritesTest : public ::testing::TestWithParam<PlantingCase>
{
protected:
    PluginPathWritesTest()
    {
        QDir home(bed.home.path());
        for (const char* folder : {"Documents", "src/repo", ".config", ".local/share"})
            home.mkpath(QString::fromLatin1(folder));
        // Gives a harmless-looking way into .config, so a check on the path as written would let
        // "Documents/settings/x.conf" through.
        QFile::link(home.filePath(".config"), home.filePath("Documents/settings"));
        m_outsideConfig = bed.folders("config");
        bed.folders.mkdir("config");
    }

    // Each operation is an array of a name and its arguments. The JSON text replaces the
    // placeholder in the script, where it is also a valid JavaScript array. Installing comes
    // before discovery, and approval before activation, since the script is to run with just the
    // two file permissions.
    QJsonArray run(const QJsonArray& operations)
    {
        const QString script
            = PluginTestBed::fixtureText("planter/main.js")
                  .replace("@OPERATIONS@", QString::fromUtf8(QJsonDocument(operations).toJson()));
        bed.installFixture("planter", script);
        bed.discover();
        bed.approve("test.planter", {"fileSystem.read", "fileSystem.write"});
        bed.activate("test.planter");
        return bed.waitForResult("test.planter").value("results").toArray();
    }

    QString absolute(const QString& path) const
    {
        // "@config" is seven characters long, so "@config/x.conf" leaves "/x.conf" to append to
        // the outside folder.
        if (path.startsWith("@config"))
            return m_outsideConfig + path.mid(7);
        return bed.home.path() + QLatin1Char('/') + path;
    }

    PluginTestBed bed;
    QString m_outsideConfig;
};

TEST_P(PluginPathWritesTest, WritesFoldersAndRemovalsWhereCodeRunsLaterAreRefused)
{
    const PlantingCase& c = GetParam();
    // Set before the plug-in starts and put back before the first assertion, because a failing
    // ASSERT leaves the function at once and would carry the setting into later tests.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", PathCodec::encode(m_outsideConfig));
    const QString path = absolute(c.path);
    // The removal comes last so that, where writing is allowed, there is a file to remove. The
    // folder gets the suffix ".d" to keep it from clashing with that file.
    const QJsonArray results
        = run({QJsonArray{"write", path}, QJsonArray{"mkdir", path + ".d"}, QJsonArray{"rm", path}});
    qputenv("XDG_CONFIG_HOME", savedConfig);
    ASSERT_EQ(results.size(), 3) << c.name;
    if (c.allowed) {
        // A successful call has no return value, which the script reports as the text "undefined".
        EXPECT_EQ(results.at(0).toObject().value("ok").toString(), "undefined") << c.name;
        EXPECT_EQ(results.at(1).toObject().value("ok").toString(), "undefined") << c.name;
        EXPECT_EQ(results.at(2).toObject().value("ok").toString(), "undefined") << c.name;
        EXPECT_TRUE(QFileInfo(path + ".d").isDir()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path)) << c.name << ": moved to the Trash";
        return;
    }
    for (const QJsonValue& result : results)
        EXPECT_EQ(result.toObject().value("error").toString(), kAccessDenied) << c.name;
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice a
    // link left behind.
    EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << c.name;
    EXPECT_FALSE(QFileInfo::exists(path + ".d")) << c.name;
}

// "configOutsideHome" lies outside the home, so its refusal depends on XDG_CONFIG_HOME being
// honoured. Several rows name parents that do not exist yet, such as .config/autostart; they must
// be denied all the same. The last row shows that dot files are closed at the top of the home, not
// inside a repository.
INSTANTIATE_TEST_SUITE_P(
    Places, PluginPathWritesTest,
    ::testing::Values(
        PlantingCase{"bashAliases", ".bash_aliases", false}, PlantingCase{"bashLogin", ".bash_login", false},
        PlantingCase{"bashLogout", ".bash_logout", false}, PlantingCase{"xsessionrc", ".xsessionrc", false},
        PlantingCase{"xprofile", ".xprofile", false}, PlantingCase{"gitconfig", ".gitconfig", false},
        PlantingCase{"mimeapps", ".config/mimeapps.list", false},
        PlantingCase{"desktopEntry", ".local/share/applications/x.desktop", false},
        PlantingCase{"autostart", ".config/autostart/x.desktop", false},
        PlantingCase{"systemdUnits", ".config/systemd/user", false},
        PlantingCase{"fish", ".config/fish/config.fish", false}, PlantingCase{"homeBin", "bin/ls", false},
        PlantingCase{"configOutsideHome", "@config/x.conf", false},
        PlantingCase{"linkToConfig", "Documents/settings/x.conf", false},
        PlantingCase{"documents", "Documents/a.txt", true},
        PlantingCase{"dotFileOfARepository", "src/repo/.gitignore", true}),
    [](const ::testing::TestParamInfo<PlantingCase>& info) { return info.param.name; });

// Shares the fixture but has no parameter, so GetParam() must not be called here.
TEST_F(PluginPathWritesTest, AStartFileThatIsNotSecretStaysReadable)
{
    const QString gitconfig = absolute(".gitconfig");
    QFile file(gitconfig);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[user]\n\tname = Someone\n");
    // Closing flushes the text to disk before the plug-in reads it.
    file.close();
    // .bash_aliases is not created, so the denial must come from the path and not from a failed
    // read.
    const QJsonArray results
        = run({QJsonArray{"readText", gitconfig}, QJsonArray{"readText", absolute(".bash_aliases")}});
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.at(0).toObject().value("ok").toString(), "[user]\n\tname = Someone\n");
    // Read like ~/.bashrc: what the shell runs at start is no plug-in's business.
    EXPECT_EQ(results.at(1).toObject().value("error").toString(), kAccessDenied);
}

}  // namespace
