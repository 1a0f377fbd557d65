/*
 * Compares the helper's journal text with exact expected strings. One table feeds raw bytes to
 * HelperJournal::escaped, and a second test passes a write request through requestLine and
 * refusedLine, which escape paths and error texts in the same way.
 */
#include "helper/lib/HelperJournal.h"

#include "helper/lib/HelperRequestReader.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase
{
    const char* name;
    // Raw bytes and not a QString, because a path on disk need not be valid UTF-8.
    QByteArray bytes;
    QString shown;
};

class HelperJournalEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(HelperJournalEscape, KeepsALineOneLineAndEveryByteVisible)
{
    EXPECT_EQ(HelperJournal::escaped(GetParam().bytes), GetParam().shown) << GetParam().name;
}

// Valid UTF-8 stays readable, while line feed and tab get short forms and other control bytes turn
// into hex. Bytes that do not decode are shown one by one: E2 82 lacks its third byte and becomes
// \xE2\x82.
INSTANTIATE_TEST_SUITE_P(
    Bytes, HelperJournalEscape,
    ::testing::Values(EscapeCase{"plain", "/srv/a b.txt", QStringLiteral("/srv/a b.txt")},
                      EscapeCase{"utf8", "/srv/d\xc3\xa9j\xc3\xa0", QStringLiteral("/srv/d\u00e9j\u00e0")},
                      EscapeCase{"lineFeed", "/a\nb", QStringLiteral("/a\\nb")},
                      EscapeCase{"tab", "/a\tb", QStringLiteral("/a\\tb")},
                      EscapeCase{"carriageReturn", "/a\rb", QStringLiteral("/a\\x0Db")},
                      EscapeCase{"escape", "/a\x1b[31m", QStringLiteral("/a\\x1B[31m")},
                      EscapeCase{"delete", "/a\x7f", QStringLiteral("/a\\x7F")},
                      EscapeCase{"quoteAndBackslash", "/a\"b\\c", QStringLiteral("/a\\\"b\\\\c")},
                      EscapeCase{"notUtf8", "/caf\xe9", QStringLiteral("/caf\\xE9")},
                      EscapeCase{"overlong", "/\xc0\xaf", QStringLiteral("/\\xC0\\xAF")},
                      EscapeCase{"cutSequence", "/\xe2\x82", QStringLiteral("/\\xE2\\x82")}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(HelperJournalTest, AWriteShowsItsSizeAndNeverItsContent)
{
    // The ten bytes of "top secret" appear only as "data=10 bytes", and the octal mode 0600 as
    // 600.
    const HelperRequest write{
        1, HelperOp::writeFile, {QByteArray("/etc/x\n"), QByteArray("top secret"), 0600}};
    EXPECT_EQ(HelperJournal::requestLine(42, 1000, write, HelperVerdict::allowed, {true, QCborValue()}),
              "<5>pid 42 uid 1000 writeFile path=\"/etc/x\\n\" data=10 bytes permissions=600; polkit "
              "allowed; done");
    // Without a verdict the line says polkit was not asked. The prefix is a syslog priority: 5,
    // notice, for the request that succeeded and 4, warning, for one that failed or was refused.
    EXPECT_EQ(
        HelperJournal::requestLine(42, 1000, write, std::nullopt, {false, QStringLiteral("/etc/x\n: No")}),
        "<4>pid 42 uid 1000 writeFile path=\"/etc/x\\n\" data=10 bytes permissions=600; polkit not asked; "
        "/etc/x\\n: No");
    EXPECT_EQ(
        HelperJournal::refusedLine(42, 1000, write, HelperVerdict::dismissed),
        "<4>pid 42 uid 1000 writeFile path=\"/etc/x\\n\" data=10 bytes permissions=600; polkit dismissed; "
        "not run");
}

}  // namespace
