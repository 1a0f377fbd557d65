/*
 * Drives an OpenWithMenu and an ApplicationChooser against a made-up desktop of two applications
 * whose common launch script records how it was called. The menu tests build a menu, call
 * fillOnce(), wait for applicationsListed, trigger an entry and read the record back. The desktop
 * is one object for the whole process, while folder, prompter, context and opener are new for each
 * test. A test that launches something therefore removes the record when done, so that the next
 * one waits for its own.
 */
#include "Quillmast/ui/contextmenu/OpenWithMenu.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/ui/contextmenu/ApplicationChooser.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

// The desktop's application database of this test process: two entries
// for plain text, the later-sorting one the default, each running a
// script that writes its arguments. The application database is read
// once per process, so the folders live as long as it.
struct TestDesktop
{
    test::TempDir root;
    QString record;

    TestDesktop()
    {
        record = root.path() + QStringLiteral("/argv");
        // The script prints the argument count and then one argument per line, so one path gives
        // "1", a newline, the path and a newline. It writes to a side file and renames it into
        // place, because the tests poll for the record's existence and must not read a
        // half-written one.
        const QString script = root.file(
            QStringLiteral("bin/record.sh"),
            "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '%s\\n' \"$@\"; } > \"$0.tmp\" && mv \"$0.tmp\" \""
                + PathCodec::encode(record) + "\"\n");
        // The Exec lines name the script itself, so it has to be executable.
        chmod(PathCodec::encode(script).constData(), 0755);
        for (const auto& [id, name] :
             {std::pair{"qm-alpha.desktop", "Alpha Writer"}, std::pair{"qm-zeta.desktop", "Zeta Viewer"}}) {
            root.file(QStringLiteral("data/applications/") + QString::fromUtf8(id),
                      QByteArray("[Desktop Entry]\nType=Application\nName=") + name
                          + "\nExec=" + PathCodec::encode(script) + " %f\nMimeType=text/plain;\n");
        }
        // What update-desktop-database writes: the database's index of types.
        root.file(QStringLiteral("data/applications/mimeinfo.cache"),
                  "[MIME Cache]\ntext/plain=qm-alpha.desktop;qm-zeta.desktop;\n");
        // The default is the entry that sorts last, so a menu that merely sorted by name could not
        // pass the check for the default standing first.
        root.file(QStringLiteral("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=qm-zeta.desktop\n");
        // Both variables must be set before the database is first read. The fixture's constructor
        // ensures this by fetching the desktop before a test body can create a menu or a chooser.
        qputenv("XDG_DATA_HOME", PathCodec::encode(root.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", PathCodec::encode(root.path() + QStringLiteral("/config")));
    }

    static TestDesktop& shared()
    {
        // Built on the first call and destroyed at process exit, so later tests reuse the same
        // folders.
        static TestDesktop desktop;
        return desktop;
    }
};

class OpenWithMenuTest : public ::testing::Test
{
protected:
    // m_opener is handed the address of m_context, so m_context has to stay declared before it.
    OpenWithMenuTest()
        : m_desktop(TestDesktop::shared())
        , m_opener({&m_context})
    {
    }

    // Creates the file on disk as well as the item, since the launched application is given a real
    // path.
    FileItem textFile(const QString& name)
    {
        FileItem item;
        item.setPath(m_folder.file(name, "plain words\n"));
        item.setName(name);
        return item;
    }

    // One string per action, so an index into this list is also an index into menu.actions().
    static QStringList titles(const QMenu& menu)
    {
        QStringList shown;
        for (const QAction* action : menu.actions())
            shown.append(action->isSeparator() ? QStringLiteral("---") : action->text());
        return shown;
    }

    TestDesktop& m_desktop;
    test::TempDir m_folder;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .desktop = &DesktopOpener::system(), .tempRoot = [this] {
                                return m_folder.path();
                            }};
    FileOpener m_opener;
};

TEST_F(OpenWithMenuTest, ListsTheDefaultFirstOnceAndLaunchesWithThePathAsOneArgument)
{
    // The space, the semicolon and the dollar sign would split or expand the path if it passed
    // through a shell unquoted.
    const FileItem item = textFile(QStringLiteral("my notes; $HOME.txt"));
    OpenWithMenu menu(item, std::make_shared<LocalProvider>(QStringLiteral("/")), m_opener, nullptr);
    EXPECT_EQ(titles(menu), QStringList{OpenWithMenu::otherTitle});
    QSignalSpy listed(&menu, &OpenWithMenu::applicationsListed);
    menu.fillOnce();
    ASSERT_TRUE(listed.wait());
    // A second call must add nothing, which the count of exactly one "Alpha Writer" below
    // confirms.
    menu.fillOnce();

    const QStringList shown = titles(menu);
    // The smallest menu is the default, Alpha Writer, a separator and the Other entry. More may
    // follow from applications installed on the machine, so the checks look at both ends. With
    // four rows, mid(1, 4 - 3) leaves just Alpha Writer as the others.
    ASSERT_GE(shown.size(), 4) << shown.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(shown.first(), QStringLiteral("Zeta Viewer (default)"));
    EXPECT_EQ(shown.count(QStringLiteral("Alpha Writer")), 1);
    EXPECT_FALSE(shown.contains(QStringLiteral("Zeta Viewer")));
    EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{QStringLiteral("---"), OpenWithMenu::otherTitle}));
    // The others by name, case ignored.
    QStringList others = shown.mid(1, shown.size() - 3);
    QStringList sorted = others;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(others, sorted);

    menu.actions().first()->trigger();
    // The application runs as a process of its own, so its record appears some time after
    // trigger() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_desktop.record); }, 10000));
    QFile written(m_desktop.record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(PathCodec::decode(written.readAll()), QStringLiteral("1\n") + item.path() + QLatin1Char('\n'));
    QFile::remove(m_desktop.record);
}

TEST_F(OpenWithMenuTest, TheFilesToolsStandBetweenTheApplicationsAndOtherAndRunWithThePath)
{
    const FileItem item = textFile(QStringLiteral("-n 'quoted' notes.txt"));
    ExternalTool tool{QUuid::createUuid(),
                      QStringLiteral("Recorder"),
                      m_desktop.root(QStringLiteral("bin/record.sh")),
                      QStringLiteral("{file}"),
                      {},
                      true,
                      false};
    OpenWithMenu menu(item, std::make_shared<LocalProvider>(QStringLiteral("/")), m_opener, nullptr, nullptr,
                      {tool});
    // Tools are known at construction and stand in the menu before fillOnce() has listed a single
    // application.
    EXPECT_EQ(titles(menu),
              (QStringList{QStringLiteral("Recorder"), QStringLiteral("---"), OpenWithMenu::otherTitle}));
    QSignalSpy listed(&menu, &OpenWithMenu::applicationsListed);
    menu.fillOnce();
    ASSERT_TRUE(listed.wait());
    const QStringList shown = titles(menu);
    EXPECT_EQ(shown.first(), QStringLiteral("Zeta Viewer (default)"));
    EXPECT_EQ(shown.mid(shown.size() - 4),
              (QStringList{QStringLiteral("---"), QStringLiteral("Recorder"), QStringLiteral("---"),
                           OpenWithMenu::otherTitle}));

    // The last four rows were just checked, so the tool is third from the end: with six rows,
    // index 3.
    menu.actions().at(int(shown.size()) - 3)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_desktop.record); }, 10000));
    QFile written(m_desktop.record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(PathCodec::decode(written.readAll()), QStringLiteral("1\n") + item.path() + QLatin1Char('\n'));
    QFile::remove(m_desktop.record);
}

TEST_F(OpenWithMenuTest, TheChooserNamesTheFileAndOffersEveryApplication)
{
    ApplicationChooser chooser(QStringLiteral("report.pdf"));
    EXPECT_EQ(ApplicationChooser::message(QStringLiteral("report.pdf")),
              QStringLiteral("Choose application to open 'report.pdf'"));
    // Nothing asks the chooser to fill itself; it starts listing on its own and must signal after
    // construction, or this spy would miss it.
    QSignalSpy listed(&chooser, &ApplicationChooser::applicationsListed);
    ASSERT_TRUE(listed.wait());
    EXPECT_FALSE(chooser.chosen());
    // Alpha Writer declares only plain text, yet it must be offered for a PDF name, as the chooser
    // does not filter by type.
    const QList<QListWidgetItem*> alpha
        = chooser.list()->findItems(QStringLiteral("Alpha Writer"), Qt::MatchExactly);
    ASSERT_EQ(alpha.size(), 1);
    chooser.list()->setCurrentItem(alpha.first());
    ASSERT_TRUE(chooser.chosen());
    EXPECT_EQ(chooser.chosen()->desktopId, QStringLiteral("qm-alpha.desktop"));
}

}  // namespace
