/*
 * Builds a make-believe home folder, asks AssociatedFileFinder which files belong to some
 * applications, and compares the answer as text rows. Each finder test plants its files in the
 * sandbox first, then passes the paths of desktop entries, AppImages or a Flatpak folder to the
 * finder. The rows carry type, path and size in list order, so one comparison covers what was
 * found, how it was measured and how it was sorted. The last two tests need no finder run: they
 * check the sorting and the text conversions alone.
 */
#include "Quillmast/model/appremover/AssociatedFileFinder.h"

#include "tests/Quillmast/appremover/AppSandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// "Type ~/path size" per row, in list order.
QStringList rowsOf(const QList<AssociatedFile>& files)
{
    QStringList rows;
    for (const AssociatedFile& file : files) {
        rows.append(QStringLiteral("%1 %2 %3")
                        .arg(AssociatedFile::toRaw(file.type), file.displayPath())
                        .arg(file.size));
        // Checked here so that every test which turns files into rows also proves that they come
        // preselected.
        EXPECT_TRUE(file.isSelected);
    }
    return rows;
}

QStringList find(const QStringList& apps)
{
    return rowsOf(AssociatedFileFinder::findAssociatedFiles(apps));
}

class AssociatedFileFinderTest : public ::testing::Test
{
protected:
    // Leftovers under name in every folder of the table.
    void leaveEverywhere(const QString& name, qsizetype bytes)
    {
        // Each folder gets a single file, so its row shows exactly these bytes:
        // leaveEverywhere("Foo", 3) leads to "Cache ~/.cache/Foo 3".
        m_box.file(m_box.config() + "/" + name + "/settings.ini", bytes);
        m_box.file(m_box.cache() + "/" + name + "/blob", bytes);
        m_box.file(m_box.data() + "/" + name + "/db", bytes);
        m_box.file(m_box.state() + "/" + name + "/history", bytes);
    }

    test::AppSandbox m_box;
};

// The command has "env A=1" before the image and "%U" after it, and the image must still be
// recognised. Rows of one type keep the order in which they were found: the name comes before the
// id in Application Support, the id before the name elsewhere.
TEST_F(AssociatedFileFinderTest, AnEntryWithItsAppImageListsEveryLeftoverOfItsIdAndName)
{
    const QString image = m_box.appImage(m_box.home() + "/Applications/Foo.AppImage");
    const QString entry = m_box.userEntry("org.x.Foo", "Foo", "env A=1 " + image + " %U");
    leaveEverywhere("org.x.Foo", 10);
    leaveEverywhere("Foo", 3);
    m_box.file(m_box.home() + "/.var/app/org.x.Foo/data/x", 7);
    // Sizes that depend on the sandbox or the file system are read from disk. The container counts
    // its "data" subfolder as well as the 7 bytes in it: a folder of 4096 bytes would make the row
    // say 4103.
    const qint64 entrySize = QFileInfo(entry).size();
    EXPECT_EQ(
        find({entry}),
        (QStringList{
            QStringLiteral("Application ~/.local/share/applications/org.x.Foo.desktop %1").arg(entrySize),
            "Application ~/Applications/Foo.AppImage 111",
            "Application Support ~/.local/share/Foo 3",
            "Application Support ~/.local/share/org.x.Foo 10",
            "Cache ~/.cache/org.x.Foo 10",
            "Cache ~/.cache/Foo 3",
            // The folder and its one file.
            QStringLiteral("Container ~/.var/app/org.x.Foo %1")
                .arg(QFileInfo(m_box.home() + "/.var/app/org.x.Foo/data").size() + 7),
            "Preferences ~/.config/org.x.Foo 10",
            "Preferences ~/.config/Foo 3",
            "Saved State ~/.local/state/org.x.Foo 10",
            "Saved State ~/.local/state/Foo 3",
        }));
}

// No entry runs this image, so it has no id or name to search by. The folders called "Tool" match
// only its file name and must stay out of the list.
TEST_F(AssociatedFileFinderTest, ABareAppImageIsOneRow)
{
    leaveEverywhere("Tool", 5);
    EXPECT_EQ(find({m_box.appImage(m_box.home() + "/Tool.AppImage")}),
              QStringList{"Application ~/Tool.AppImage 111"});
}

TEST_F(AssociatedFileFinderTest, AnAppImageTakesItsIdAndNameFromTheEntriesThatRunIt)
{
    // The entry "zz-zed" is written first but must be listed second, so the order does not follow
    // creation. The command of the other one is quoted, which must not hide the image from the
    // search.
    const QString image = m_box.appImage(m_box.home() + "/Applications/Zed.AppImage");
    const QString second = m_box.userEntry("zz-zed", "Zed Two", image);
    const QString first = m_box.userEntry("dev.zed.Zed", "Zed", "\"" + image + "\"");
    m_box.file(m_box.config() + "/dev.zed.Zed/a", 4);
    m_box.file(m_box.cache() + "/Zed Two/a", 4);
    const QStringList rows = find({image});
    EXPECT_EQ(rows.mid(0, 3),
              (QStringList{"Application ~/Applications/Zed.AppImage 111",
                           QStringLiteral("Application ~/.local/share/applications/dev.zed.Zed.desktop %1")
                               .arg(QFileInfo(first).size()),
                           QStringLiteral("Application ~/.local/share/applications/zz-zed.desktop %1")
                               .arg(QFileInfo(second).size())}));
    // Only the first entry supplies the id and name for leftovers: the cache folder "Zed Two",
    // named after the second entry, is not listed.
    EXPECT_EQ(rows.mid(3), QStringList{"Preferences ~/.config/dev.zed.Zed 4"});
}

TEST_F(AssociatedFileFinderTest, AFlatpakAppListsItsFolderAndContainer)
{
    const QString app = m_box.flatpak("org.x.Paint", "Paint");
    m_box.file(m_box.home() + "/.var/app/org.x.Paint/config/p", 9);
    m_box.file(m_box.config() + "/Paint/p", 2);
    const QStringList rows = find({app});
    // Stops here on a wrong count, because at() below needs all three rows. The container's size
    // includes its "config" subfolder, whose size the file system decides, so only the start of
    // that row is compared.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).startsWith("Application ~/.local/share/flatpak/app/org.x.Paint "));
    EXPECT_TRUE(rows.at(1).startsWith("Container ~/.var/app/org.x.Paint "));
    EXPECT_EQ(rows.at(2), "Preferences ~/.config/Paint 2");
}

// A user entry with the id of a system entry only hides it, and removing it brings the system one
// back. The application therefore stays, and the leftovers under its id and name must not be
// offered.
TEST_F(AssociatedFileFinderTest, TheOverrideOfASystemEntryIsOneRow)
{
    m_box.entry(m_box.system() + "/applications/org.x.Sys.desktop", "Type=Application\nName=Sys\n");
    leaveEverywhere("org.x.Sys", 5);
    leaveEverywhere("Sys", 5);
    const QStringList rows = find({m_box.userEntry("org.x.Sys", "Sys")});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().startsWith("Application "));
}

struct UnsafeName
{
    // Becomes the test's name, where gtest allows only letters, digits and underscores; a name
    // such as ".." could not serve.
    const char* label;
    QString name;
};

class UnsafeNames : public ::testing::TestWithParam<UnsafeName>
{
};

// A Name of ".." would otherwise list the home itself, checked, for the Trash.
TEST_P(UnsafeNames, GiveNoCandidate)
{
    test::AppSandbox box;
    // The files lie where a bad name would lead: "a/b" joined to the data folder reaches x, and
    // "Trash" reaches the old file. "applications" needs none, since the entry itself lies in that
    // folder.
    box.file(box.home() + "/precious", 50);
    box.file(box.data() + "/Trash/files/old", 50);
    box.file(box.data() + "/a/b/x", 50);
    const QStringList rows
        = rowsOf(AssociatedFileFinder::findAssociatedFiles({box.userEntry("plain-id", GetParam().name)}));
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.first().startsWith("Application "));
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeNames,
                         ::testing::Values(UnsafeName{"dots", ".."}, UnsafeName{"slash", "a/b"},
                                           UnsafeName{"empty", ""}, UnsafeName{"trash", "Trash"},
                                           UnsafeName{"shared", "applications"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(AssociatedFileFinderTest, TwoApplicationsSharingAnIdListSharedItemsOnce)
{
    // Both files are called shared.desktop and so share the id "shared", while their names differ.
    // Of the two cache folders, "shared" is reached through both applications and "Two" through
    // one.
    const QString one = m_box.userEntry("shared", "One");
    const QString two = m_box.entry(m_box.home() + "/Desktop/shared.desktop", "Type=Application\nName=Two\n");
    m_box.file(m_box.cache() + "/shared/c", 6);
    m_box.file(m_box.cache() + "/Two/c", 6);
    const QStringList rows = find({one, two});
    EXPECT_EQ(rows.filter("Cache").size(), 2);
    EXPECT_EQ(rows.filter("~/.cache/shared").size(), 1);
    EXPECT_EQ(rows.filter("Application").size(), 2);
}

TEST_F(AssociatedFileFinderTest, AnEmptyFolderIsDropped)
{
    QDir().mkpath(m_box.config() + "/Empty");
    // This folder is not empty, but its only file has 0 bytes. Both folders add up to nothing, so
    // just the entry is left.
    m_box.file(m_box.cache() + "/Empty/zero", 0);
    EXPECT_EQ(find({m_box.userEntry("empty", "Empty")}).size(), 1);
}

TEST_F(AssociatedFileFinderTest, ALeftoverLinkedOutsideTheHomeIsMeasuredByItsTarget)
{
    m_box.file(m_box.outside() + "/target/big", 1234);
    QDir().mkpath(m_box.config());
    QFile::link(m_box.outside() + "/target", m_box.config() + "/linked");
    const QStringList rows = find({m_box.userEntry("linked", "Linked")});
    // The row keeps the link's own path in the home and takes only the size from the target.
    EXPECT_EQ(rows.mid(1), QStringList{"Preferences ~/.config/linked 1234"});
}

TEST(AssociatedFileSort, GroupsByTheTypesTextKeepingDiscoveryOrder)
{
    using T = AssociatedFile::FileType;
    QList<AssociatedFile> files;
    for (const T type : {T::savedState, T::preferences, T::app, T::logs, T::cache, T::applicationSupport,
                         T::other, T::container, T::crashReports, T::app}) {
        AssociatedFile file;
        file.type = type;
        // The path records the position before sorting, from 0 to 9. The two app files get 2 and 9
        // and must come out in that order, which an unstable sort would not guarantee.
        file.path = QString::number(files.size());
        files.append(file);
    }
    AssociatedFileFinder::sortForDisplay(files);
    QStringList order;
    for (const AssociatedFile& file : files)
        order.append(AssociatedFile::toRaw(file.type) + " " + file.path);
    EXPECT_EQ(
        order,
        (QStringList{"Application 2", "Application 9", "Application Support 5", "Cache 4", "Container 7",
                     "Crash Reports 8", "Logs 3", "Other 6", "Preferences 1", "Saved State 0"}));
}

TEST(AssociatedFileText, DisplayPathAndRawValues)
{
    test::ScopedHome home;
    AssociatedFile file;
    file.path = home.path() + "/.cache/x";
    EXPECT_EQ(file.displayPath(), "~/.cache/x");
    file.path = "/opt/x";
    EXPECT_EQ(file.displayPath(), "/opt/x");
    EXPECT_EQ(AssociatedFile::fromRaw("Application Support"), AssociatedFile::FileType::applicationSupport);
    // An unknown text gives an empty result, not some default type.
    EXPECT_FALSE(AssociatedFile::fromRaw("Nothing"));
}

}  // namespace
