/*
 * Checks how saved connections and SSH configuration hosts are laid out as one flat list of menu
 * entries, and how a digit key maps to a position in that list. The list starts with "New
 * Connection" and a separator, followed by the saved connections; if there are hosts, another
 * separator, a header and the hosts come after. The helpers build numbered connections and small
 * host entries so that expected titles and indexes can be worked out by hand.
 */
#include "Quillmast/model/connect/SavedConnectionMenu.h"

#include "Quillmast/model/connections/StoredCredential.h"

#include <gtest/gtest.h>

namespace savedConnectionMenuTest {

namespace {

using Kind = SavedConnectionMenu::Entry::Kind;

QList<StoredCredential> saved(int count)
{
    QList<StoredCredential> list;
    // Counting from 1 makes host h1 line up with Ctrl+1.
    for (int index = 1; index <= count; ++index) {
        const QString host = QStringLiteral("h%1").arg(index);
        list.append(StoredCredential(StoredCredential::CredentialType::sftp, QStringLiteral("u@") + host,
                                     host, 22, QStringLiteral("u")));
    }
    return list;
}

SSHConfigHost host(const QString& alias, std::optional<QString> hostName = {},
                   std::optional<QString> jump = {})
{
    SSHConfigHost entry;
    entry.alias = alias;
    entry.hostName = std::move(hostName);
    entry.proxyJump = std::move(jump);
    return entry;
}

TEST(SavedConnectionMenuTest, TheFirstNineCarryTheirKey)
{
    QList<StoredCredential> list = saved(10);
    list[1].nickname = QStringLiteral("Web");
    const SavedConnectionMenu menu(list);
    // Ten connections plus "New Connection" and the separator make 12 entries, so connection n
    // sits at index n + 1.
    ASSERT_EQ(menu.entries.size(), 12);
    EXPECT_EQ(menu.entries[0].title, QStringLiteral("New Connection"));
    EXPECT_EQ(menu.entries[1].kind, Kind::separator);
    EXPECT_EQ(menu.entries[2].title, QStringLiteral("u@h1 (u@h1:22)   Ctrl+1"));
    // A nickname replaces the name in the title, while the address in brackets stays.
    EXPECT_EQ(menu.entries[3].title, QStringLiteral("Web (u@h2:22)   Ctrl+2"));
    EXPECT_EQ(menu.entries[10].title, QStringLiteral("u@h9 (u@h9:22)   Ctrl+9"));
    EXPECT_EQ(menu.entries[11].title, QStringLiteral("u@h10 (u@h10:22)"));
    EXPECT_EQ(menu.entries[3].id, list[1].id);
}

TEST(SavedConnectionMenuTest, ConfigurationHostsFollowUnderTheirHeader)
{
    // The first host's name equals its alias, so its title shows no address; the second differs
    // and also has a jump host, so it shows both additions.
    const SavedConnectionMenu menu(saved(1), {host("web", "web"), host("db", "10.0.0.5", "bastion")});
    ASSERT_EQ(menu.entries.size(), 7);
    EXPECT_EQ(menu.entries[3].kind, Kind::separator);
    EXPECT_EQ(menu.entries[4].kind, Kind::header);
    EXPECT_EQ(menu.entries[4].title, QStringLiteral("From ~/.ssh/config"));
    EXPECT_EQ(menu.entries[5].title, QStringLiteral("web"));
    EXPECT_EQ(menu.entries[6].title, QStringLiteral("db  (10.0.0.5)  via jump host"));
    // hostIndex counts within the hosts passed in, not within the menu: entry 6 is host 1.
    EXPECT_EQ(menu.entries[6].hostIndex, 1);
}

TEST(SavedConnectionMenuTest, NoConfigurationHostsMeansNoHeader)
{
    const SavedConnectionMenu menu(saved(2), {});
    EXPECT_EQ(menu.entries.size(), 4);
    EXPECT_EQ(menu.entries.last().kind, Kind::savedConnection);
}

struct DigitCase
{
    const char* name;
    int savedCount;
    bool withHosts;
    int digit;
    // The expected index into the menu's entries, or nullopt when the digit picks nothing.
    std::optional<int> entry;
};

class SavedConnectionDigitTest : public ::testing::TestWithParam<DigitCase>
{
};

// The entry is found at digit + 1, skipping the two leading entries. With three saved connections,
// digit 2 gives entry 3, and digit 4 points at 5, which is past the end without hosts and a
// separator with them. Digit 0 lands on the first separator and picks nothing.
TEST_P(SavedConnectionDigitTest, PicksTheEntryAfterTheDigit)
{
    const DigitCase& c = GetParam();
    std::vector<SSHConfigHost> hosts;
    if (c.withHosts)
        hosts = {host("web")};
    EXPECT_EQ(SavedConnectionMenu(saved(c.savedCount), hosts).entryForDigit(c.digit), c.entry);
}

INSTANTIATE_TEST_SUITE_P(Digits, SavedConnectionDigitTest,
                         ::testing::Values(DigitCase{"SecondOfThree", 3, false, 2, 3},
                                           DigitCase{"BeyondTheList", 3, false, 4, std::nullopt},
                                           DigitCase{"OnTheSeparatorBeforeHosts", 3, true, 4, std::nullopt},
                                           DigitCase{"OnTheHeader", 3, true, 5, 6},
                                           DigitCase{"OnAConfigurationHost", 3, true, 6, 7},
                                           DigitCase{"Zero", 3, false, 0, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace savedConnectionMenuTest
