/*
 * Reads generated profile files into colour schemes and checks both what is taken from a file and
 * what is filled in when parts are missing or unreadable. Before each fixture test, python3 writes
 * the whole set into a fresh temporary folder, and the tests then import single files by name. A
 * file that is no profile must give an empty result, while one bad colour must cost only that
 * colour. The last test passes imported schemes on to the configuration to see how equal names are
 * told apart.
 */
#include "Quillmast/model/terminal/TerminalProfile.h"
#include "Quillmast/model/terminal/ArchivedColor.h"
#include "Quillmast/model/terminal/TerminalConfig.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/terminal/TerminalProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class TerminalProfileTest : public ::testing::Test
{
protected:
    // A fatal failure in the writer, such as a missing python3, keeps the test body from running.
    void SetUp() override { test::writeTerminalProfiles(m_dir.path()); }

    // The path is only built, so a name that does not exist can be passed too.
    std::optional<TerminalColorScheme> import(const char* name)
    {
        return TerminalProfile::imported(m_dir(QString::fromUtf8(name)));
    }

    test::TempDir m_dir;
};

TEST_F(TerminalProfileTest, BinaryAndXmlProfilesGiveTheirColours)
{
    for (const char* name : {"dracula.terminal", "dracula-xml.terminal"}) {
        SCOPED_TRACE(name);
        const auto scheme = import(name);
        ASSERT_TRUE(scheme);
        EXPECT_EQ(scheme->name, QStringLiteral("Dracula"));
        // The first component, 0x28 or 40, is stored as 40.5 / 255 = 0.158824. Times 255 that is
        // 40.5, truncated to 40 again.
        EXPECT_EQ(scheme->background, QStringLiteral("#282a36"));
        EXPECT_EQ(scheme->foreground, QStringLiteral("#f8f8f2"));
        // A catalogue colour takes the colour it names as its stand-in.
        EXPECT_EQ(scheme->cursor, QStringLiteral("#123456"));
        // Fatal, because the lines below index up to 15.
        ASSERT_EQ(scheme->ansi.size(), 16);
        // A white colour has one component, 0x21, which is used for red, green and blue alike.
        EXPECT_EQ(scheme->ansi.at(0), QStringLiteral("#212121"));
        EXPECT_EQ(scheme->ansi.at(1), QStringLiteral("#ff5555"));
        EXPECT_EQ(scheme->ansi.at(15), QStringLiteral("#fefefe"));
        // Missing entries take Classic Green's.
        EXPECT_EQ(scheme->ansi.at(2), TerminalColorScheme::classicGreen().ansi.at(2));
        EXPECT_TRUE(scheme->terminalPalette());
    }
}

TEST_F(TerminalProfileTest, NoNameTakesTheFileNameAndNoCursorTheTextColour)
{
    const auto scheme = import("Unnamed One.terminal");
    ASSERT_TRUE(scheme);
    EXPECT_EQ(scheme->name, QStringLiteral("Unnamed One"));
    EXPECT_EQ(scheme->foreground, QStringLiteral("#abcdef"));
    // The profile's own text colour comes first here, ahead of any built-in cursor colour.
    EXPECT_EQ(scheme->cursor, QStringLiteral("#abcdef"));
    EXPECT_EQ(scheme->background, QStringLiteral("#000000"));
}

TEST_F(TerminalProfileTest, ColoursThatDoNotReadFallBackAndTheProfileStillImports)
{
    // The background is a string, the text colour archives an NSFont, the cursor refers to itself
    // and red is bytes that are no archive.
    const auto scheme = import("odd-colors.terminal");
    ASSERT_TRUE(scheme);
    const TerminalColorScheme& green = TerminalColorScheme::classicGreen();
    EXPECT_EQ(scheme->background, green.background);
    EXPECT_EQ(scheme->foreground, green.foreground);
    // A catalogue colour that stands in for itself ends in no colour.
    EXPECT_EQ(scheme->cursor, green.foreground);
    // Covers the unreadable red as well as the fifteen entries the file does not have.
    EXPECT_EQ(scheme->ansi, green.ansi);
}

TEST_F(TerminalProfileTest, FilesThatAreNoProfileGiveNothing)
{
    // The self-containing dictionary must be given up on, not followed for ever, and the oversized
    // file is refused although its content is valid.
    for (const char* name : {"array.terminal", "truncated.terminal", "cyclic.terminal", "oversized.terminal",
                             "missing.terminal"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(import(name));
    }
    m_dir.file(QStringLiteral("text.terminal"), "just text");
    EXPECT_FALSE(import("text.terminal"));
    // Nothing waits for a writer that never comes.
    m_dir.fifo(QStringLiteral("pipe.terminal"));
    EXPECT_FALSE(import("pipe.terminal"));
    m_dir.mkdir(QStringLiteral("folder.terminal"));
    EXPECT_FALSE(import("folder.terminal"));
}

TEST(ArchivedColorTest, BytesThatAreNoArchiveAreNoColour)
{
    EXPECT_FALSE(ArchivedColor::hexCode(QByteArray()));
    // A binary property list header with nothing after it.
    EXPECT_FALSE(ArchivedColor::hexCode("bplist00"));
}

TEST_F(TerminalProfileTest, RepeatedImportsOfOneNameAreNumbered)
{
    // The defaults live in the temporary folder, so schemes saved on this machine cannot affect
    // the numbering.
    UserDefaults defaults(m_dir(QStringLiteral("defaults.json")), std::chrono::hours(24));
    TerminalConfig config(defaults);
    QStringList names;
    for (int i = 0; i < 2; ++i)
        names.append(config.addImportedScheme(*import("dracula.terminal")).name);
    // Even the first import gets a number, so the plain name "Dracula" is already taken before
    // anything is imported.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Dracula (2)"), QStringLiteral("Dracula (3)")}));
}

}  // namespace
