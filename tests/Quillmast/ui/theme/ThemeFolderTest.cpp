/*
 * Checks how a folder of theme files becomes a list of theme records, and what reaches the
 * diagnostic log when a file or the whole folder cannot be used. A test writes its files into a
 * temporary directory, runs a load and compares the ids that came back. It then reads the log file
 * as lines, which has to happen after the load because both share the one log of the fixture.
 */
#include "Quillmast/ui/theme/ThemeFolder.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/ui/theme/ThemeFileSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {

// A themes folder and a log of its own.
class ThemeFolderTest : public ::testing::Test
{
protected:
    QList<ThemeRecord> load() { return ThemeFolder(m_dir(QStringLiteral("themes")), m_log).load(); }

    QStringList logLines()
    {
        // The lines are read from the file and not from the log object, so whatever the log still
        // holds back has to be written out first.
        m_log.flush();
        QFile file(m_dir(QStringLiteral("diagnostic.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void theme(const QString& name, const QString& id)
    {
        m_dir.file(QStringLiteral("themes/") + name, test::customThemeJson(id, id, QStringLiteral("000000")));
    }

    // The order of these members matters: the defaults and the log take their paths from the
    // directory, and the log is given a pointer to the defaults.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
};

QStringList idsOf(const QList<ThemeRecord>& themes)
{
    QStringList ids;
    for (const ThemeRecord& theme : themes)
        ids.append(theme.id);
    // Sorted, so that the tests do not depend on the order in which the folder is listed.
    ids.sort();
    return ids;
}

TEST_F(ThemeFolderTest, ReadsEveryJsonFileInTheFolderItselfAndLogsTheOnesItSkips)
{
    theme(QStringLiteral("dusk.json"), QStringLiteral("custom-dusk"));
    // The suffix counts in capitals too. The next three files, hidden, of another suffix or one
    // folder down, are passed over without a log line.
    theme(QStringLiteral("LOUD.JSON"), QStringLiteral("custom-loud"));
    theme(QStringLiteral(".hidden.json"), QStringLiteral("custom-hidden"));
    theme(QStringLiteral("notes.txt"), QStringLiteral("custom-notes"));
    theme(QStringLiteral("nested/inner.json"), QStringLiteral("custom-inner"));
    // A directory with a matching name is not passed over in silence: it is skipped with a log
    // line, like the two bad files below.
    m_dir.mkdir(QStringLiteral("themes/folder.json"));
    m_dir.file(QStringLiteral("themes/broken.json"), "{\"id\": \"custom-broken\",");
    QJsonObject incomplete = test::customThemeObject(QStringLiteral("custom-incomplete"), QStringLiteral("I"),
                                                     QStringLiteral("000000"));
    incomplete.remove(QStringLiteral("fontSizeValue"));
    m_dir.file(QStringLiteral("themes/incomplete.json"), QJsonDocument(incomplete).toJson());

    EXPECT_EQ(idsOf(load()), (QStringList{"custom-dusk", "custom-loud"}));

    QStringList skipped = logLines();
    ASSERT_EQ(skipped.size(), 3) << skipped.join(QLatin1Char('\n')).toStdString();
    // Compares from the second space-separated field on, so that what each line begins with has no
    // say. The paths then decide: broken, folder, incomplete.
    std::sort(skipped.begin(), skipped.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char(' '), 1) < b.section(QLatin1Char(' '), 1);
    });
    const QString folder = m_dir(QStringLiteral("themes"));
    EXPECT_TRUE(skipped[0].contains(
        QStringLiteral("[themes] skipped the theme file %1/broken.json: not JSON").arg(folder)))
        << skipped[0].toStdString();
    EXPECT_TRUE(
        skipped[1].contains(QStringLiteral("[themes] skipped the theme file %1/folder.json: ").arg(folder)))
        << skipped[1].toStdString();
    EXPECT_TRUE(skipped[2].contains(
        QStringLiteral(
            "[themes] skipped the theme file %1/incomplete.json: the key \"fontSizeValue\" is missing")
            .arg(folder)))
        << skipped[2].toStdString();
}

TEST_F(ThemeFolderTest, AFolderThatCannotBeListedGivesNoThemesAndSaysSo)
{
    // Nothing has created the themes folder in this test, so the listing itself fails.
    EXPECT_TRUE(load().isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("cannot list the themes folder")));
    EXPECT_TRUE(lines[0].contains(m_dir(QStringLiteral("themes")))) << lines[0].toStdString();
}

}  // namespace
