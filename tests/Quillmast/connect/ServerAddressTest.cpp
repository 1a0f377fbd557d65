/*
 * Checks how typed text becomes a server address, and when a connection counts as that address.
 * ServerAddress::parse has three outcomes, and the tests keep them apart: an address with no
 * refusal, neither of the two, or a refusal with no address. Each table of cases feeds one
 * parameterised test, which parses the typed text and compares the result. Two single tests follow
 * IPv6 hosts, without and with brackets, and the last table sets parsed addresses against a host,
 * port, user and TLS setting.
 */
#include "Quillmast/model/connect/ServerAddress.h"

#include "TessalCore/ftp/FTPConnectionConfig.h"

#include <gtest/gtest.h>

#include <sstream>

namespace serverAddressTest {

namespace {

using Kind = ServerAddress::Kind;

ServerAddress address(Kind kind, const QString& host, int port, std::optional<QString> user,
                      const QString& path)
{
    return {kind, host, port, std::move(user), path};
}

struct ParseCase
{
    // Ends up in the test's name through the lambda at the instantiation, so it must be unique
    // within its list and made of letters and digits.
    const char* name;
    const char* typed;
    ServerAddress expected;
};

class ServerAddressParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ServerAddressParseTest, ReadsTheAddress)
{
    const ServerAddress::Parsed parsed = ServerAddress::parse(QString::fromUtf8(GetParam().typed));
    // Fatal, because the next line dereferences the address.
    ASSERT_TRUE(parsed.address.has_value());
    EXPECT_EQ(*parsed.address, GetParam().expected);
    EXPECT_TRUE(parsed.refusal.isEmpty());
}

// A missing port becomes 22 for sftp and 21 for ftp, a missing path becomes "/", and a final slash
// is dropped, so "/pub/" gives "/pub". Escapes are decoded only where the bytes form UTF-8:
// "us%65r" gives "user" and "%C3%A9" gives one accented letter, but "%E9" alone stays as typed.
// The user ends at the last "@", so "a@b@host" means user "a@b" on "host".
INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressParseTest,
    ::testing::Values(
        ParseCase{"UserAndFolder", "sftp://user@host/folder",
                  address(Kind::sftp, "host", 22, "user", "/folder")},
        ParseCase{"SshSchemeInCapitals", "SSH://host", address(Kind::sftp, "host", 22, std::nullopt, "/")},
        ParseCase{"FtpsPortAndFinalSlash", "ftps://host:990/pub/",
                  address(Kind::ftps, "host", 990, std::nullopt, "/pub")},
        ParseCase{"PasswordDropped", "ftp://user:pw@host/", address(Kind::ftp, "host", 21, "user", "/")},
        ParseCase{"EmptyUserIsNone", "sftp://@host", address(Kind::sftp, "host", 22, std::nullopt, "/")},
        ParseCase{"BracketedIPv6WithPort", "sftp://[fe80::1]:2222/x",
                  address(Kind::sftp, "fe80::1", 2222, std::nullopt, "/x")},
        ParseCase{"BracketedIPv6", "sftp://[fe80::1]/x",
                  address(Kind::sftp, "fe80::1", 22, std::nullopt, "/x")},
        ParseCase{"SignedPort", "sftp://host:+22", address(Kind::sftp, "host", 22, std::nullopt, "/")},
        ParseCase{"PercentEscapes", "sftp://us%65r@host/a%20b",
                  address(Kind::sftp, "host", 22, "user", "/a b")},
        ParseCase{"SpacesInPath", " sftp://host/My Files/ ",
                  address(Kind::sftp, "host", 22, std::nullopt, "/My Files")},
        ParseCase{"LastAtSplitsUser", "sftp://a@b@host/x", address(Kind::sftp, "host", 22, "a@b", "/x")},
        ParseCase{"EscapeThatIsNoUtf8StaysAsTyped", "sftp://host/caf%E9",
                  address(Kind::sftp, "host", 22, std::nullopt, "/caf%E9")},
        ParseCase{"Utf8Escapes", "sftp://host/caf%C3%A9",
                  address(Kind::sftp, "host", 22, std::nullopt, QStringLiteral("/caf\u00e9"))}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no expected address, so it serves both the texts that are no address and those that are
// refused.
struct PathCase
{
    const char* name;
    const char* typed;
};

class ServerAddressNoAddressTest : public ::testing::TestWithParam<PathCase>
{
};

// An empty refusal matters as much as the missing address: it tells text that is simply no server
// address, such as a local path, from an address turned down with a reason.
TEST_P(ServerAddressNoAddressTest, IsNoAddressAndNoRefusal)
{
    const ServerAddress::Parsed parsed = ServerAddress::parse(QString::fromUtf8(GetParam().typed));
    EXPECT_FALSE(parsed.address.has_value());
    EXPECT_TRUE(parsed.refusal.isEmpty());
}

// The ports sit at the edges of the range: 0 and 65536 fall just outside 1 to 65535. "-22" is no
// port, although "+22" is read as 22 above.
INSTANTIATE_TEST_SUITE_P(
    Paths, ServerAddressNoAddressTest,
    ::testing::Values(PathCase{"EmptyPortText", "sftp://host:/x"}, PathCase{"PortZero", "sftp://host:0"},
                      PathCase{"PortTooLarge", "sftp://host:65536"},
                      PathCase{"PortNotANumber", "sftp://host:abc"},
                      PathCase{"NegativePort", "sftp://host:-22"}, PathCase{"EmptyHost", "sftp:///folder"},
                      PathCase{"OtherScheme", "http://host"}, PathCase{"NoScheme", "host/folder"},
                      PathCase{"LocalPath", "/home/ann/Documents"}),
    [](const auto& info) { return std::string(info.param.name); });

// Read the way the last ":" splits it, the address would reach host "fe80:"
// on port 1: a different machine from the one the user meant.
TEST(ServerAddressTest, AnIPv6HostWithoutBracketsIsRefusedWithTheReason)
{
    const ServerAddress::Parsed parsed = ServerAddress::parse(QStringLiteral("sftp://fe80::1/x"));
    EXPECT_FALSE(parsed.address.has_value());
    // The reason has to quote the address as typed and name the square brackets that would make it
    // readable.
    EXPECT_TRUE(parsed.refusal.contains(QStringLiteral("sftp://fe80::1/x")));
    EXPECT_TRUE(parsed.refusal.contains(QStringLiteral("square brackets")));
}

class ServerAddressHiddenCharacterTest : public ::testing::TestWithParam<PathCase>
{
};

// Cut short at a NUL or split at a control character, the host, user or folder would reach the connection
// other than the user sees it: such an address is refused, with the reason.
TEST_P(ServerAddressHiddenCharacterTest, IsRefusedWithTheReason)
{
    // A raw NUL would end the const char* text, so the NUL cases spell it "%00". They hold only if
    // the check also sees characters that appear once the escapes are decoded.
    const ServerAddress::Parsed parsed = ServerAddress::parse(QString::fromUtf8(GetParam().typed));
    EXPECT_FALSE(parsed.address.has_value());
    EXPECT_TRUE(parsed.refusal.contains(QStringLiteral("control character")));
}

INSTANTIATE_TEST_SUITE_P(HiddenCharacters, ServerAddressHiddenCharacterTest,
                         ::testing::Values(PathCase{"ControlCharacterInHost",
                                                    "sftp://ada@files.exa\001:2221/srv/share%20it"},
                                           PathCase{"LineFeedInHost", "sftp://host\nother/x"},
                                           PathCase{"EscapedNulInPath", "sftp://host/a%00b"},
                                           PathCase{"EscapedNulInUser", "ftp://ad%00a@host/"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The address keeps the host without its brackets; the URL curl gets has
// them back, so the port is not read out of the address.
TEST(ServerAddressTest, AnIPv6FtpAddressReachesCurlInBrackets)
{
    const ServerAddress::Parsed parsed = ServerAddress::parse(QStringLiteral("ftp://bob@[::1]:2121/x"));
    ASSERT_TRUE(parsed.address.has_value());
    // The host goes in as "::1", without brackets; baseURL() has to add them before it appends
    // ":2121".
    const FTPConnectionConfig config{parsed.address->host, parsed.address->port, QStringLiteral("bob"),
                                     std::nullopt, false};
    EXPECT_EQ(config.baseURL(), QStringLiteral("ftp://[::1]:2121"));
    std::ostringstream printed;
    // PrintTo is the hook gtest calls to show a value in a failure message; it too must put the
    // brackets back.
    PrintTo(*parsed.address, &printed);
    EXPECT_EQ(printed.str(), "ftp://bob@[::1]:2121/x");
}

// The typed address is one side of the comparison; host, port, user and usesTLS describe the
// connection on the other side.
struct MatchCase
{
    const char* name;
    const char* typed;
    const char* host;
    int port;
    const char* user;
    bool usesTLS;
    bool matches;
};

class ServerAddressMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(ServerAddressMatchTest, ComparesHostPortUserAndTLS)
{
    const MatchCase& c = GetParam();
    const ServerAddress address = *ServerAddress::parse(QString::fromUtf8(c.typed)).address;
    EXPECT_EQ(address.matches(QString::fromUtf8(c.host), c.port, QString::fromUtf8(c.user), c.usesTLS),
              c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Connections, ServerAddressMatchTest,
    ::testing::Values(MatchCase{"HostInOtherCase", "sftp://HOST.example/x", "host.Example", 22, "ann", false,
                                true},
                      MatchCase{"OtherPort", "sftp://host:2222", "host", 22, "ann", false, false},
                      MatchCase{"SameUser", "sftp://ann@host", "host", 22, "ann", false, true},
                      MatchCase{"UserInOtherCase", "sftp://Ann@host", "host", 22, "ann", false, false},
                      MatchCase{"FtpsNeedsTLS", "ftps://host", "host", 21, "ann", false, false},
                      MatchCase{"FtpsWithTLS", "ftps://host", "host", 21, "ann", true, true},
                      MatchCase{"FtpTakesTLS", "ftp://host", "host", 21, "ann", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace serverAddressTest
