/*
 * Checks turning start at login on and off through an autostart entry in a temp folder, so the
 * user's own autostart folder stays untouched. The fixture's item writes the entry, and the tests
 * read the file back as bytes or plant one of their own and ask isEnabled(). The last test checks
 * the quoting of the Exec line alone, with no file.
 */
#include "Quillmast/model/settings/LoginItem.h"

#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class LoginItemTest : public ::testing::Test
{
protected:
    QByteArray entry() const
    {
        QFile file(m_item.entryPath());
        // A missing or unreadable file gives empty bytes, so the content checks fail instead of
        // reading a closed file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempDir m_dir;
    // The blank in the program path lets the Exec check prove that the path is quoted.
    LoginItem m_item{m_dir(QStringLiteral("config/autostart")),
                     QStringLiteral("/opt/Quill mast/bin/quillmast")};
};

TEST_F(LoginItemTest, NoEntryIsOff)
{
    EXPECT_FALSE(m_item.isEnabled());
}

TEST_F(LoginItemTest, TurningOnWritesAnAutostartEntryThatRunsThisProgram)
{
    m_item.setEnabled(true);
    EXPECT_EQ(m_item.entryPath(), m_dir(QStringLiteral("config/autostart/quillmast.desktop")));
    const QByteArray content = entry();
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(content.contains("\nType=Application\n"));
    EXPECT_TRUE(content.contains("\nExec=\"/opt/Quill mast/bin/quillmast\"\n"));
    // The icon the package puts in the theme.
    EXPECT_TRUE(content.contains("\nIcon=quillmast\n"));
    EXPECT_TRUE(m_item.isEnabled());
    m_item.setEnabled(true);
    EXPECT_TRUE(m_item.isEnabled());
}

TEST_F(LoginItemTest, TurningOffRemovesTheEntry)
{
    m_item.setEnabled(true);
    m_item.setEnabled(false);
    EXPECT_FALSE(QFile::exists(m_item.entryPath()));
    EXPECT_FALSE(m_item.isEnabled());
    // With the entry already gone, turning off again must not throw.
    m_item.setEnabled(false);
}

struct DisabledCase
{
    const char* name;
    QByteArray content;
};

class LoginItemDisabled : public LoginItemTest, public ::testing::WithParamInterface<DisabledCase>
{
};

TEST_P(LoginItemDisabled, AnEntryTheDesktopSkipsShowsOff)
{
    // The entry has the right name and place in each case, so only its content can make
    // isEnabled() say off.
    m_dir.file(QStringLiteral("config/autostart/quillmast.desktop"), GetParam().content);
    EXPECT_FALSE(m_item.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LoginItemDisabled,
    ::testing::Values(
        DisabledCase{"Hidden", "[Desktop Entry]\nType=Application\nExec=quillmast\nHidden=true\n"},
        DisabledCase{"SwitchedOff", "[Desktop Entry]\nExec=quillmast\nX-GNOME-Autostart-enabled=false\n"},
        DisabledCase{"NoExec", "[Desktop Entry]\nType=Application\n"},
        DisabledCase{"ExecInAnotherGroup", "[Other]\nExec=quillmast\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginItemTest, AFolderThatCannotBeMadeFailsNamingTheEntry)
{
    // A plain file in place of the parent folder makes creating blocked/autostart fail.
    m_dir.file(QStringLiteral("blocked"), "a file where the folder goes");
    LoginItem item(m_dir(QStringLiteral("blocked/autostart")), QStringLiteral("/usr/bin/quillmast"));
    try {
        item.setEnabled(true);
        FAIL() << "no error";
    } catch (const LoginItem::Error& error) {
        EXPECT_EQ(error.subject(), m_dir(QStringLiteral("blocked/autostart/quillmast.desktop")));
        EXPECT_TRUE(error.errorDescription().contains(error.subject()));
    }
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItemExec, QuotesTheProgramAsDesktopEntriesRequire)
{
    EXPECT_EQ(LoginItem::execLine(QStringLiteral("/usr/bin/quillmast")),
              QStringLiteral("\"/usr/bin/quillmast\""));
    // The % is doubled because a single one starts a field code. The $ and the quote each get two
    // backslashes in the file: the quoting asks for one, and the escape rule for string values
    // doubles it.
    EXPECT_EQ(LoginItem::execLine(QStringLiteral("/a$b/100%/x\"y")),
              QStringLiteral("\"/a\\\\$b/100%%/x\\\\\"y\""));
}

}  // namespace
