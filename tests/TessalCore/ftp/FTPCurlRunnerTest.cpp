/*
 * Checks how FTPCurlRunner turns FTP operations into curl runs and reads back their results.
 * Encoding and quoting are tested as plain functions, and URLs and transfer arguments are
 * inspected without starting anything. The remaining tests run a fake curl that records arguments
 * and standard input and can give prepared answers. A rule running through them is that the login
 * reaches curl on standard input, never in an argument.
 */
#include "TessalCore/ftp/FTPCurlRunner.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/TessalCore/ftp/FakeCurl.h"
#include "tests/support/TempDir.h"

#include <QTimeZone>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using test::FakeCurl;

struct EncodingCase
{
    const char* label;
    // Raw bytes, already in the server's encoding. Each byte is escaped separately, so an accented
    // letter becomes two escapes in UTF-8 ("%C3%A9") and one in Latin-1 ("%E9").
    QByteArray path;
    QByteArray encoded;
};

class FTPUrlPathEncoding : public ::testing::TestWithParam<EncodingCase>
{
};

// Only unreserved characters and "/" stay: curl must find no ";type=", no
// fragment or query and no escape of its own in a name.
TEST_P(FTPUrlPathEncoding, KeepsOnlyUnreservedAndSlash)
{
    EXPECT_EQ(FTPCurlRunner::percentEncoded(GetParam().path), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FTPUrlPathEncoding,
    ::testing::Values(
        EncodingCase{"plain", "/a/b-c_d.e~f", "/a/b-c_d.e~f"}, EncodingCase{"space", "/a b", "/a%20b"},
        EncodingCase{"semicolon", "/x;type=a", "/x%3Btype%3Da"}, EncodingCase{"hash", "/#1", "/%231"},
        EncodingCase{"questionMark", "/a?b", "/a%3Fb"}, EncodingCase{"percent", "/100%", "/100%25"},
        EncodingCase{"nonAscii", "/d\xC3\xA9j\xC3\xA0", "/d%C3%A9j%C3%A0"},
        EncodingCase{"subDelims", "/!$&'()*+,=:@", "/%21%24%26%27%28%29%2A%2B%2C%3D%3A%40"},
        EncodingCase{"leadingDash", "/-rf", "/-rf"}, EncodingCase{"latin1Byte", "/\xE9", "/%E9"}),
    [](const auto& info) { return std::string(info.param.label); });

struct ConfigLineCase
{
    const char* label;
    // The unescaped "user:password" text that goes into a line of curl's config format. There a
    // bare quote would end the value early and a bare line break would end the line, so both are
    // written as backslash escapes. Other characters go out as UTF-8.
    QString userArg;
    QByteArray line;
};

class FTPCurlConfigLine : public ::testing::TestWithParam<ConfigLineCase>
{
};

TEST_P(FTPCurlConfigLine, QuotesAndEscapes)
{
    EXPECT_EQ(FTPCurlRunner::configLine(GetParam().userArg), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Secrets, FTPCurlConfigLine,
    ::testing::Values(
        ConfigLineCase{"plain", QStringLiteral("u:p w"), "user = \"u:p w\"\n"},
        ConfigLineCase{"quoteAndBackslash", QStringLiteral("u:a\"b\\c"), "user = \"u:a\\\"b\\\\c\"\n"},
        ConfigLineCase{"controls", QStringLiteral("u:\t\n\r"), "user = \"u:\\t\\n\\r\"\n"},
        ConfigLineCase{"nonAscii", QString::fromUtf8("u:pässwort"), "user = \"u:p\xC3\xA4sswort\"\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// GoogleTest builds a new fixture for each test, so recorded runs, prepared answers and saved
// encodings do not carry over.
class FTPCurlRunnerTest : public ::testing::Test
{
protected:
    // The default password contains a quote, so its raw form, looked for in the arguments, differs
    // from the escaped form expected on standard input.
    FTPCurlRunner runner(bool tls = false, const QString& password = QStringLiteral("pa\"ss"))
    {
        return FTPCurlRunner(FTPConnectionConfig{QStringLiteral("h"), 21, QStringLiteral("u"), password, tls},
                             FTPCurlTools{m_curl.program(), {}}, m_defaults);
    }

    // The password must not be empty: contains() is true for an empty text, so every argument
    // would fail.
    void expectNoPasswordIn(const QStringList& arguments, const QString& password)
    {
        for (const QString& argument : arguments)
            EXPECT_FALSE(argument.contains(password)) << argument.toStdString();
    }

    FakeCurl m_curl;
    test::TempDir m_dir;
    // Initialized from m_dir, which must therefore stay declared above it.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
};

TEST_F(FTPCurlRunnerTest, ListingUrlsEndInASlashAndRootGetsTwo)
{
    const FTPCurlRunner r = runner();
    // The second slash makes curl list the server's root; with one slash it would list the
    // directory the login starts in, which is what rootURL() names.
    EXPECT_EQ(r.listingURL(QStringLiteral("/")), QStringLiteral("ftp://h:21//"));
    // A path without a leading slash gets one, and its space is escaped.
    EXPECT_EQ(r.listingURL(QStringLiteral("a b")), QStringLiteral("ftp://h:21/a%20b/"));
    EXPECT_EQ(r.fileURL(QStringLiteral("/x;y")), QStringLiteral("ftp://h:21/x%3By"));
    EXPECT_EQ(r.rootURL(), QStringLiteral("ftp://h:21/"));
}

// A Latin-1 server gets its own bytes back, not the UTF-8 form of the name.
TEST_F(FTPCurlRunnerTest, PathsGoOutInTheHostsEncoding)
{
    FTPFilenameEncodings::set(m_defaults, FTPFilenameEncoding::latin1, QStringLiteral("h"));
    EXPECT_EQ(runner().fileURL(QString::fromUtf8("/é")), QStringLiteral("ftp://h:21/%E9"));
    runner().commands({{QStringLiteral("DELE"), QString::fromUtf8("/é")}});
    ASSERT_EQ(m_curl.runs().size(), 1);
    // The command follows its "-Q". It is sent as an FTP command and not as part of a URL, so the
    // byte E9 appears raw instead of as "%E9". If "-Q" were missing, indexOf() would give -1 and
    // the comparison would look at the first argument and fail, not run out of range.
    EXPECT_EQ(PathCodec::encode(m_curl.runs().first().arguments.at(
                  m_curl.runs().first().arguments.indexOf(QStringLiteral("-Q")) + 1)),
              QByteArray("DELE /\xE9"));
}

// Every runner: "-q" first, the secret only on standard input, TLS options
// right before the URL or the listing command.
TEST_F(FTPCurlRunnerTest, EveryRunKeepsTheSecretOffTheArguments)
{
    const FTPCurlRunner r = runner(true);
    r.list(QStringLiteral("/"));
    r.listDetailed(QStringLiteral("/d"), QStringLiteral("MLSD"));
    r.listDetailed(QStringLiteral("/d"), std::nullopt);
    r.fetchMDTM(QStringLiteral("/f"));
    r.download(QStringLiteral("/f"));
    r.upload(m_dir.file(QStringLiteral("up")), QStringLiteral("/f"));
    r.commands({{QStringLiteral("MKD"), QStringLiteral("/n")}});
    // RNTO is valid only directly after RNFR on the same connection, so both must go out in one
    // run.
    r.commands(
        {{QStringLiteral("RNFR"), QStringLiteral("/a")}, {QStringLiteral("RNTO"), QStringLiteral("/b")}});
    r.transfer(FTPCurlRunner::Direction::download, QStringLiteral("/f"), m_dir(QStringLiteral("down")), 5,
               [](double) {});
    const QList<FakeCurl::Run> runs = m_curl.runs();
    // Nine calls, nine runs, in call order; the indexes used below rely on that.
    ASSERT_EQ(runs.size(), 9);
    for (const FakeCurl::Run& run : runs) {
        // curl honours "-q", which skips the user's own curl config, only as the first argument.
        EXPECT_EQ(run.arguments.first(), QStringLiteral("-q"));
        expectNoPasswordIn(run.arguments, QStringLiteral("pa\"ss"));
        // Standard input holds the login line and nothing else, for the upload as well.
        EXPECT_EQ(run.input, QByteArray("user = \"u:pa\\\"ss\"\n"));
        const qsizetype config = run.arguments.indexOf(QStringLiteral("-K"));
        ASSERT_GE(config, 0);
        // "-K -" makes curl read its config from standard input, where the secret is.
        EXPECT_EQ(run.arguments.at(config + 1), QStringLiteral("-"));
        const qsizetype ssl = run.arguments.indexOf(QStringLiteral("--ssl"));
        ASSERT_GE(ssl, 0);
        // "--ssl" alone would let curl go on without encryption if the server refuses TLS;
        // "--ssl-reqd" makes that a failure.
        EXPECT_EQ(run.arguments.at(ssl + 1), QStringLiteral("--ssl-reqd"));
        // Either a listing command follows, or just one argument is left, the URL: ssl + 3 is then
        // the size of the list.
        EXPECT_TRUE(run.arguments.at(ssl + 2) == QStringLiteral("-X") || ssl + 3 == run.arguments.size());
    }
    EXPECT_EQ(runs[1].arguments.mid(runs[1].arguments.size() - 3),
              (QStringList{QStringLiteral("-X"), QStringLiteral("MLSD"), QStringLiteral("ftp://h:21/d/")}));
    // Keeps the arguments containing "RN", which shows both commands in order within this one run.
    EXPECT_EQ(runs[7].arguments.filter(QStringLiteral("RN")),
              (QStringList{QStringLiteral("RNFR /a"), QStringLiteral("RNTO /b")}));
}

TEST_F(FTPCurlRunnerTest, AnonymousLoginToo)
{
    runner(false, QString()).list(QStringLiteral("/"));
    const FTPCurlRunner anonymous(
        FTPConnectionConfig{QStringLiteral("h"), 21, QStringLiteral("anonymous"), {}, false},
        FTPCurlTools{m_curl.program(), {}}, m_defaults);
    anonymous.list(QStringLiteral("/"));
    ASSERT_EQ(m_curl.runs().size(), 2);
    // An empty password still sends the colon, so curl has a complete login and does not ask for
    // the rest.
    EXPECT_EQ(m_curl.runs()[0].input, QByteArray("user = \"u:\"\n"));
    EXPECT_EQ(m_curl.runs()[1].input, QByteArray("user = \"anonymous:quillmast@example.com\"\n"));
    // The built-in anonymous password is kept off the command line like a real one.
    expectNoPasswordIn(m_curl.runs()[1].arguments, FTPConnectionConfig::anonymousPassword);
}

TEST_F(FTPCurlRunnerTest, TransferArgumentsFollowCapAndProgress)
{
    const FTPCurlRunner r = runner();
    using Direction = FTPCurlRunner::Direction;
    // The list starts at "-s" with no "-q", so that option is put in front when the run is made. A
    // cap of 0 adds no "--limit-rate" at all.
    const QStringList quiet
        = r.transferArguments(Direction::upload, QStringLiteral("/f"), QStringLiteral("/l"), 0, false);
    EXPECT_EQ(quiet, (QStringList{"-s", "--connect-timeout", "30", "-K", "-", "-T", "/l", "ftp://h:21/f"}));
    // curl draws its bar on standard error; "--stderr -" sends it to standard output instead. Here
    // "--progress-bar" takes the place of "-s", which would silence the bar.
    const QStringList shown
        = r.transferArguments(Direction::download, QStringLiteral("/f"), QStringLiteral("/l"), 1, true);
    EXPECT_EQ(shown,
              (QStringList{"--progress-bar", "--stderr", "-", "--connect-timeout", "30", "-K", "-", "-o",
                           "/l", "--limit-rate", "1", "ftp://h:21/f"}));
}

// A download goes on where its partial file ends; an upload's commands
// follow it ("-" prefix) in the host's encoding.
TEST_F(FTPCurlRunnerTest, TransferExtrasResumeAndFollowTheUpload)
{
    FTPFilenameEncodings::set(m_defaults, FTPFilenameEncoding::latin1, QStringLiteral("h"));
    const FTPCurlRunner r = runner();
    using Direction = FTPCurlRunner::Direction;
    // The extras give a resume offset and follow-up commands. An offset of 42 becomes "-C 42", and
    // the URL stays last.
    const QStringList resumed = r.transferArguments(Direction::download, QStringLiteral("/f"),
                                                    QStringLiteral("/l"), 0, false, {42, {}});
    EXPECT_EQ(
        resumed,
        (QStringList{"-s", "--connect-timeout", "30", "-K", "-", "-o", "/l", "-C", "42", "ftp://h:21/f"}));
    const QStringList renamed
        = r.transferArguments(Direction::upload, QStringLiteral("/.t"), QStringLiteral("/l"), 0, false,
                              {0,
                               {{QStringLiteral("RNFR"), QStringLiteral("/.t")},
                                {QStringLiteral("RNTO"), QString::fromUtf8("/é")}}});
    // The upload goes to "/.t" and is then renamed, so the final name appears after the data has
    // been sent. The expected text is decoded from bytes because E9 by itself is not valid UTF-8.
    EXPECT_EQ(renamed.mid(renamed.indexOf(QStringLiteral("-Q"))),
              (QStringList{"-Q", "-RNFR /.t", "-Q", PathCodec::decode("-RNTO /\xE9"), "ftp://h:21/.t"}));
}

TEST_F(FTPCurlRunnerTest, ALocalPathNamedDashIsAFileNotAStream)
{
    const QStringList args = runner().transferArguments(FTPCurlRunner::Direction::download,
                                                        QStringLiteral("/f"), QStringLiteral("-"), 0, false);
    // curl takes a bare "-" after "-o" as standard output; "./-" names the same path as an
    // ordinary file.
    EXPECT_EQ(args.at(args.indexOf(QStringLiteral("-o")) + 1), QStringLiteral("./-"));
}

TEST_F(FTPCurlRunnerTest, MdtmReadsLastModifiedInAnyLetterCase)
{
    m_curl.answer(QStringLiteral("/a"), 0,
                  "Content-Length: 3\r\nlast-modified: Tue, 15 Nov 1994 12:45:26 GMT\r\n");
    m_curl.answer(QStringLiteral("/b"), 0, "Content-Length: 3\r\n");
    // A usable date does not count when curl exits with a failure.
    m_curl.answer(QStringLiteral("/c"), 19, "Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT\r\n");
    // A header whose date cannot be read gives no value, just like a missing header.
    m_curl.answer(QStringLiteral("/d"), 0, "Last-Modified: yesterday\r\n");
    const FTPCurlRunner r = runner();
    EXPECT_EQ(r.fetchMDTM(QStringLiteral("/a")),
              QDateTime(QDate(1994, 11, 15), QTime(12, 45, 26), QTimeZone::utc()));
    EXPECT_FALSE(r.fetchMDTM(QStringLiteral("/b")));
    EXPECT_FALSE(r.fetchMDTM(QStringLiteral("/c")));
    EXPECT_FALSE(r.fetchMDTM(QStringLiteral("/d")));
}

TEST_F(FTPCurlRunnerTest, AMissingCurlIsAResultNotAnError)
{
    const FTPCurlRunner r(FTPConnectionConfig{QStringLiteral("h"), 21, QStringLiteral("u"), {}, false},
                          FTPCurlTools{m_dir(QStringLiteral("no-curl")), {}}, m_defaults);
    const CurlResult result = r.list(QStringLiteral("/"));
    // Differs from any exit status of a curl that did run, since those are not negative. The
    // reason is in startFailure.
    EXPECT_EQ(result.status, -1);
    EXPECT_FALSE(result.startFailure.isEmpty());
    EXPECT_FALSE(r.fetchMDTM(QStringLiteral("/f")));
}

// The bar's own percentages, one call each, and a last 1.0 whatever curl said.
TEST_F(FTPCurlRunnerTest, ProgressComesFromTheBarAndEndsAtOne)
{
    // The bar reports 45.3% and 100.0%, while curl exits with 18.
    m_curl.answer(QStringLiteral("-o"), 18, "\r###   45.3%\r#####  100.0%\r");
    QList<double> fractions;
    const CurlResult result = runner().transfer(FTPCurlRunner::Direction::download, QStringLiteral("/f"),
                                                m_dir(QStringLiteral("l")), 0,
                                                [&](double fraction) { fractions.append(fraction); });
    EXPECT_EQ(result.status, 18);
    // The first two values come from the bar and the third is the closing 1.0. It arrives despite
    // the failed status, so reaching 1.0 does not mean success; callers must look at the result's
    // status. The callback has finished by the time transfer() returns, as the list is read
    // straight afterwards.
    EXPECT_THAT(fractions, ::testing::Pointwise(::testing::DoubleNear(1e-9), QList<double>{0.453, 1.0, 1.0}));
}

}  // namespace
