/*
 * Extracts encrypted archives with no password, a wrong one and the right one. For each case SetUp
 * writes two plain files into "in" and has the real tool pack them there; the tests then extract
 * into the separate folder "out" and compare its whole tree, so a stray leftover would show as
 * well.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <gtest/gtest.h>

namespace {

using test::TempDir;

struct EncryptedCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Must be the name the arguments give the archive; its ending also chooses the extractor.
    const char* file;
    // How the archive is made of secret.txt and plain.txt, password "PW".
    QString program;
    QStringList arguments;
};

class EncryptedExtraction : public testing::TestWithParam<EncryptedCase>
{
protected:
    void SetUp() override
    {
        m_dir.file(QStringLiteral("in/secret.txt"), "the secret");
        m_dir.file(QStringLiteral("in/plain.txt"), "plain");
        // Running inside "in" gives the members bare names. If this fails, gtest skips the test
        // body.
        ASSERT_EQ(test::runTool(GetParam().program, GetParam().arguments, m_dir("in")), 0);
        m_archive = m_dir(QStringLiteral("in/") + QString::fromLatin1(GetParam().file));
    }

    void extract(const std::optional<QString>& password) const
    {
        const ArchiveOperations operations;
        if (m_archive.endsWith(QStringLiteral(".7z")))
            operations.extract7z(m_archive, m_dir("out"), {}, {}, password);
        else
            operations.extractZip(m_archive, m_dir("out"), {}, {}, password);
    }

    TempDir m_dir;
    QString m_archive;
};

TEST_P(EncryptedExtraction, WithoutAPasswordAsksForOneAndWritesNothing)
{
    const ArchiveError error = test::thrown<ArchiveError>([&] { extract(std::nullopt); });
    EXPECT_EQ(error.kind(), ArchiveError::Kind::passwordRequired) << error.what();
    // treeOf gives an empty map for a missing folder too, so it does not matter whether "out" was
    // created.
    EXPECT_TRUE(test::treeOf(m_dir("out")).empty());
}

TEST_P(EncryptedExtraction, AWrongPasswordIsSaidAndWritesNothing)
{
    const ArchiveError error = test::thrown<ArchiveError>([&] { extract(QStringLiteral("wrong")); });
    EXPECT_EQ(error.kind(), ArchiveError::Kind::incorrectPassword) << error.what();
    EXPECT_TRUE(test::treeOf(m_dir("out")).empty());
}

TEST_P(EncryptedExtraction, TheRightPasswordUnpacksEverything)
{
    extract(QStringLiteral("PW"));
    const std::map<QByteArray, QByteArray> expected{{"/secret.txt", "the secret"}, {"/plain.txt", "plain"}};
    EXPECT_EQ(test::treeOf(m_dir("out")), expected);
}

// With -mhe=on the list of names is encrypted as well, so not even listing works without the
// password; in "p.7z" only the contents are.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EncryptedExtraction,
    testing::Values(
        EncryptedCase{"zipCrypto", "z.zip", "zip", {"-q", "-P", "PW", "z.zip", "secret.txt", "plain.txt"}},
        EncryptedCase{"zipAes",
                      "a.zip",
                      "7z",
                      {"a", "-tzip", "-mem=AES256", "-pPW", "a.zip", "secret.txt", "plain.txt"}},
        EncryptedCase{"sevenZipWithItsListEncrypted",
                      "e.7z",
                      "7z",
                      {"a", "-pPW", "-mhe=on", "e.7z", "secret.txt", "plain.txt"}},
        EncryptedCase{"sevenZip", "p.7z", "7z", {"a", "-pPW", "p.7z", "secret.txt", "plain.txt"}}),
    [](const testing::TestParamInfo<EncryptedCase>& info) { return std::string(info.param.name); });

}  // namespace
