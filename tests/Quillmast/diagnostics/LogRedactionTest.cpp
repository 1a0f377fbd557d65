/*
 * Checks the two steps that take personal data out of a log: anonymize cuts the account name out
 * of home paths, and redactPaths replaces file, folder and host names by tokens. Both are driven
 * by tables of sample lines. Tokens change from call to call, so redacted text passes through
 * shape() before it is compared. The redaction samples already contain [REDACTED], the mark that
 * anonymize leaves behind.
 */
#include "Quillmast/model/diagnostics/LogRedaction.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// The text with every token written as its kind, so expectations read
// without the salt: "‹t›" for a name, "‹host›" for a host.
QString shape(QString text)
{
    // The patterns demand exactly six lowercase hex digits. A token of any other form is left as
    // it is and makes the comparison fail.
    static const QRegularExpression host(QStringLiteral("\u2039host-[0-9a-f]{6}\u203A"));
    static const QRegularExpression name(QStringLiteral("\u2039[0-9a-f]{6}\u203A"));
    text.replace(host, QStringLiteral("\u2039host\u203A"));
    text.replace(name, QStringLiteral("\u2039t\u203A"));
    return text;
}

struct AnonymizeCase
{
    const char* name;
    // The home folder given to anonymize. Its last component is the name to cut, wherever the
    // folder lies.
    const char* home;
    const char* text;
    const char* expected;
};

void PrintTo(const AnonymizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnonymizeTest : public ::testing::TestWithParam<AnonymizeCase>
{
};

TEST_P(AnonymizeTest, CutsTheAccountNameFromHomePaths)
{
    const AnonymizeCase& c = GetParam();
    EXPECT_EQ(LogRedaction::anonymize(QString::fromUtf8(c.text), QString::fromUtf8(c.home)),
              QString::fromUtf8(c.expected));
}

// The home path is matched as plain text, not by whole components: with /Users/bob as home,
// /Users/bobby/x becomes /Users/[REDACTED]by/x. A home of "/" has no last component, so the text
// stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Homes, AnonymizeTest,
    ::testing::Values(
        AnonymizeCase{"OtherPlatformsHome", "/Users/alice", "moved /Users/alice/Documents/report.pdf to /tmp",
                      "moved /Users/[REDACTED]/Documents/report.pdf to /tmp"},
        AnonymizeCase{"ALongerNameIsCutToo", "/Users/bob", "/Users/bobby/x", "/Users/[REDACTED]by/x"},
        AnonymizeCase{"LinuxHome", "/home/carol", "copy /home/carol/.config/quillmast/a.json done",
                      "copy /home/[REDACTED]/.config/quillmast/a.json done"},
        AnonymizeCase{"HomeItselfAtTheEnd", "/home/carol", "cd /home/carol", "cd /home/[REDACTED]"},
        AnonymizeCase{"HomeWhereverHomePoints", "/srv/people/dave", "/srv/people/dave/notes",
                      "/srv/people/[REDACTED]/notes"},
        AnonymizeCase{"RootHasNoName", "/", "/home/x", "/home/x"}),
    [](const ::testing::TestParamInfo<AnonymizeCase>& info) { return std::string(info.param.name); });

struct RedactCase
{
    const char* name;
    const char* text;
    // With tokens written as by shape().
    const char* expected;
};

void PrintTo(const RedactCase& c, std::ostream* os)
{
    *os << c.name;
}

class RedactPathsTest : public ::testing::TestWithParam<RedactCase>
{
};

TEST_P(RedactPathsTest, ReplacesNamesAndHostsByTokens)
{
    const RedactCase& c = GetParam();
    EXPECT_EQ(shape(LogRedaction::redactPaths(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected));
}

// An extension survives only if it is short and plain: pdf stays, but bzip22 with six characters
// and b_c with an underscore go into the token. A name may contain blanks, so "My Docs" is one
// token, and the path ends at an arrow, at the next key= or at the closing quote. In a URL the
// user, password, host and port together become one host. Four numbers joined by dots are an
// address, five are not.
INSTANTIATE_TEST_SUITE_P(
    Lines, RedactPathsTest,
    ::testing::Values(
        RedactCase{"StructuralFoldersStayAndTheExtensionIsKept",
                   "moved /Users/[REDACTED]/Documents/report.pdf",
                   "moved /Users/[REDACTED]/Documents/‹t›.pdf"},
        RedactCase{"LinuxFoldersStay", "write=/home/[REDACTED]/.local/state/quillmast/logs/x.log",
                   "write=/home/[REDACTED]/.local/state/quillmast/logs/‹t›.log"},
        RedactCase{"AnExtensionOfSixLettersGoes", "(/tmp/archive.bzip22)", "(/tmp/‹t›)"},
        RedactCase{"AnExtensionWithOtherCharactersGoes", "\"/tmp/a.b_c\"", "\"/tmp/‹t›\""},
        RedactCase{"TwoPathsWithBlanksAroundAnArrow",
                   "rename /home/[REDACTED]/My Docs/a b.txt -> /home/[REDACTED]/Other Place/c d.txt",
                   "rename /home/[REDACTED]/‹t›/‹t›.txt -> /home/[REDACTED]/‹t›/‹t›.txt"},
        RedactCase{"APathEndsBeforeAKey", "copy src=/srv/a.txt dst=/srv/b.txt",
                   "copy src=/srv/‹t›.txt dst=/srv/‹t›.txt"},
        RedactCase{"APathEndsBeforeAColon", "failed '/var/spool/x': denied", "failed '/var/‹t›/‹t›': denied"},
        RedactCase{"CurlyQuotedNames", "copied “Downloads” and “secret.txt”",
                   "copied “Downloads” and “‹t›.txt”"},
        RedactCase{"CurlyQuotedPath", "made “/mnt/disk/new folder”", "made “/mnt/‹t›/‹t›”"},
        RedactCase{"AURLsAuthorityIsOneHost", "GET https://ann:pw@files.example.com:8443/share/x.txt failed",
                   "GET https://‹host›/share/‹t›.txt failed"},
        RedactCase{"UserAtHost", "ssh ann@build.example.org refused", "ssh ‹host› refused"},
        RedactCase{"IPv4Address", "connect 192.168.1.20 timed out", "connect ‹host› timed out"},
        RedactCase{"FiveNumbersAreNoAddress", "version 1.2.3.4.5", "version 1.2.3.4.5"},
        RedactCase{"AfterTheWordHost", "resolving Hostname files.example.com now",
                   "resolving Hostname ‹host› now"},
        RedactCase{"LinesKeepTheirEnds", "a /x/y\nb /z\n", "a /‹t›/‹t›\nb /‹t›\n"}),
    [](const ::testing::TestParamInfo<RedactCase>& info) { return std::string(info.param.name); });

TEST(LogRedaction, ANameKeepsItsTokenWithinOneTextAndNotIntoTheNext)
{
    const QString text = QStringLiteral("a /data/plan.txt\nb /data/plan.txt");
    const QStringList lines = LogRedaction::redactPaths(text).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // mid(2) drops the leading "a " and "b ", which leaves only the path. Equal tokens let a
    // reader follow one file through a log.
    EXPECT_EQ(lines[0].mid(2), lines[1].mid(2));
    // A second call on the same text must give other tokens, so two logs cannot be matched by
    // them. Six hex digits allow 16,777,216 values, which makes equality by chance negligible.
    EXPECT_NE(LogRedaction::redactPaths(text).split(QLatin1Char('\n'))[0], lines[0]);
}

TEST(LogRedaction, KeepsThePartsOwnStructuralNamesAndTheLinuxOnes)
{
    const QSet<QString>& names = LogRedaction::structuralNames();
    // The total is fixed at 58, so adding or dropping a name in the set must be matched here. A
    // name in both groups would count once.
    EXPECT_EQ(names.size(), 45 + 13);
    for (const char* name : {"Users", "[REDACTED]", "com~apple~CloudDocs", "T", ".config", "lib64"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
    // The lookup is exact, so a folder called "users" is not covered by the entry "Users".
    EXPECT_FALSE(names.contains(QStringLiteral("users"))) << "case-sensitive";
}

}  // namespace
