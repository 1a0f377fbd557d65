/*
 * Checks how file names are made into text for alerts: control characters, text direction and line
 * separator characters, and bytes that are not UTF-8 come out as escapes, while ordinary text
 * passes unchanged. The parameterized cases decode raw bytes with PathCodec and compare what
 * DisplayName makes of them. The conflict tests put items with the same name before
 * ConflictResolutionDialog, answer it through a ScriptedPrompter, and then read the informative
 * text of the alert the prompter kept.
 */
#include "Quillmast/model/alerts/DisplayName.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char* label;
    QByteArray bytes;
    QString shown;
    // Here each line break turns into one space instead of an escape, so CR LF gives two spaces; a
    // tab or ESC is still escaped as in shown.
    QString onOneLine;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of a dump of
// the struct, so it has to stay in the namespace of NameCase.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

class DisplayNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(DisplayNameTest, EveryHiddenCharacterAndForeignByteIsWrittenOut)
{
    // Decoding has to keep a byte such as 0xFF recognizable within the QString, or shown could not
    // write it back as \xFF.
    const QString name = PathCodec::decode(GetParam().bytes);
    EXPECT_EQ(DisplayName::shown(name), GetParam().shown);
    EXPECT_EQ(DisplayName::shownOnOneLine(name), GetParam().onOneLine);
    EXPECT_EQ(DisplayName::quoted(name), QLatin1Char('"') + GetParam().shown + QLatin1Char('"'));
}

// The LineSeparator literal is split before its b because a hex escape takes in every hex digit
// that follows, and b is one. RealReplacement holds a true U+FFFD, which stays as it is, so it
// cannot be mistaken for a byte that failed to decode. Plain shows that markup characters are not
// escaped here.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    ::testing::Values(
        NameCase{"LF", "new\nline", "new\\x0Aline", "new line"}, NameCase{"CR", "a\rb", "a\\x0Db", "a b"},
        NameCase{"CRLF", "a\r\nb", "a\\x0D\\x0Ab", "a  b"}, NameCase{"TAB", "a\tb", "a\\x09b", "a\\x09b"},
        NameCase{"ESC", "a\x1b[31mb", "a\\x1B[31mb", "a\\x1B[31mb"},
        NameCase{"DEL", "a\x7f", "a\\x7F", "a\\x7F"},
        NameCase{"RLO", "a\xe2\x80\xaetxt.exe", "a\\u202Etxt.exe", "a\\u202Etxt.exe"},
        NameCase{"LineSeparator",
                 "a\xe2\x80\xa8"
                 "b",
                 "a\\u2028b", "a b"},
        NameCase{"xFF", "a\xff", "a\\xFF", "a\\xFF"}, NameCase{"xFE", "a\xfe", "a\\xFE", "a\\xFE"},
        NameCase{"RealReplacement", "a\xef\xbf\xbd", QStringLiteral("a\uFFFD"), QStringLiteral("a\uFFFD")},
        NameCase{"Plain", "caf\xc3\xa9 <b>&amp;", QStringLiteral("caf\u00E9 <b>&amp;"),
                 QStringLiteral("caf\u00E9 <b>&amp;")}),
    [](const auto& info) { return std::string(info.param.label); });

// A decoder that put U+FFFD for both bytes would make these two names look the same.
TEST(DisplayNameBytesTest, TwoForeignBytesNeverReadAlike)
{
    EXPECT_NE(DisplayName::shown(PathCodec::decode(QByteArray("a\xff"))),
              DisplayName::shown(PathCodec::decode(QByteArray("a\xfe"))));
}

// The existing item of a conflict, as the destination's listing has it.
FileItem existing(const QString& path)
{
    std::optional<FileItem> item = FileItem::fromStat(path);
    EXPECT_TRUE(item.has_value()) << path.toStdString();
    // EXPECT_TRUE does not end the test, so a failed stat still needs an item to return; reading
    // the empty optional would be undefined.
    return item.value_or(FileItem());
}

class ConflictLinkTextTest : public ::testing::Test
{
protected:
    QString askedText(const FileItem& arriving, const FileItem& there,
                      std::shared_ptr<TessalProvider> provider)
    {
        test::ScriptedPrompter prompter;
        // The empty title accepts whichever title the dialog uses. Button 1 with false comes back
        // as skip, which is checked below.
        prompter.expect({}, AlertAnswer::button(1, false));
        const ConflictResolution answer = QCoro::waitFor(ConflictResolutionDialog::showConflict(
            prompter, arriving, there, FileOperationType::copy, nullptr, std::move(provider)));
        EXPECT_EQ(answer, ConflictResolution::skip);
        // With no alert asked, first() would have nothing to refer to; an empty string lets the
        // caller's text check fail instead.
        return prompter.asked().isEmpty() ? QString() : prompter.asked().first().informativeText;
    }

    test::TempDir m_dir;
    std::shared_ptr<TessalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

TEST_F(ConflictLinkTextTest, ALinkThereIsNamedWithWhereItLeads)
{
    const QString elsewhere = m_dir.mkdir(QStringLiteral("elsewhere\nfar"));
    m_dir.mkdir(QStringLiteral("dest"));
    const QString link = m_dir.symlink(elsewhere, QStringLiteral("dest/sub"));
    // Shares only the name "sub" with the link in dest, which is what makes the two conflict.
    const FileItem incoming = existing(m_dir.mkdir(QStringLiteral("sub")));

    const QString text = askedText(incoming, existing(link), m_local);

    EXPECT_TRUE(text.startsWith(QStringLiteral("\"sub\" (a link to ") + DisplayName::shown(elsewhere)
                                + QStringLiteral(") already exists in the destination.\n\n")))
        << text.toStdString();
    // The check above builds its expectation with DisplayName::shown and would pass even if that
    // left the newline raw, so the escape is also checked literally.
    EXPECT_TRUE(text.contains(QStringLiteral("elsewhere\\x0Afar")));
}

TEST_F(ConflictLinkTextTest, AFolderThereIsNamedAlone)
{
    const QString folder = m_dir.mkdir(QStringLiteral("dest/sub"));
    const FileItem incoming = existing(m_dir.mkdir(QStringLiteral("sub")));

    EXPECT_TRUE(askedText(incoming, existing(folder), m_local)
                    .startsWith(QStringLiteral("\"sub\" already exists in the destination.\n\n")));
}

TEST_F(ConflictLinkTextTest, ALinkWhoseTargetCannotBeReadIsNamedAlone)
{
    // A server's listing marks the link but tells nothing of its target.
    FileItem remote;
    remote.setNameInFolder(QStringLiteral("/srv"), QStringLiteral("sub"));
    remote.setSymlink(true);

    EXPECT_TRUE(askedText(remote, remote, nullptr)
                    .startsWith(QStringLiteral("\"sub\" already exists in the destination.\n\n")));
}

}  // namespace
