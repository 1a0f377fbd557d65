/*
 * Pins down the wording, buttons and letters of the alerts for name conflicts, failed file
 * operations, confirmations, name prompts and failed connections, and how an answer is turned back
 * into a decision. The tests call functions that build an Alert or read an AlertAnswer, so no
 * dialog is opened. Most of them are tables, where a row holds the input and the exact text
 * expected. Items come from item() with one fixed date, and letters() flattens a row of buttons
 * into a string. Texts with sizes or dates run under EnglishLocale, which swaps the default locale
 * for the length of a test.
 */
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Builds an item in /data with a fixed modification time in UTC. date() below formats the same
// moment, so the two must be changed together.
FileItem item(const QString& name, bool folder = false, qint64 size = 0)
{
    FileItem file;
    file.setNameInFolder(QStringLiteral("/data"), name);
    file.setDirectory(folder);
    file.setSize(size);
    file.setModificationDate(QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC));
    return file;
}

// Gives one character per button, with a space for a button without a letter, so that positions
// still match the buttons.
QString letters(const Alert& alert)
{
    QString out;
    for (const AlertButton& button : alert.buttons)
        out.append(button.letter.value_or(QLatin1Char(' ')));
    return out;
}

// Sizes and dates follow the user's locale; the texts are checked in English.
class EnglishLocale : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

    // The time is turned into local time before it is formatted, so the expected text holds in
    // whatever time zone the tests run.
    QString date() const
    {
        return QLocale().toString(QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC).toLocalTime(),
                                  QLocale::ShortFormat);
    }

private:
    // A default-constructed QLocale takes the default in force at that moment. The fixture is
    // built before SetUp() runs, so this holds the locale to put back.
    QLocale m_saved;
};

using ConflictAlertTest = EnglishLocale;

TEST_F(ConflictAlertTest, twoFoldersOfferMerge)
{
    const Alert alert = ConflictResolutionDialog::conflictAlert(item("Photos", true), item("Photos", true));

    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_EQ(alert.title, QStringLiteral("Folder Already Exists"));
    // A folder is described by the word "folder" where a file would show its size. The spaces
    // after "Source:" line its value up with the one after "Destination:".
    EXPECT_EQ(alert.informativeText,
              "\"Photos\" already exists in the destination.\n\nSource:      folder, " + date()
                  + "\nDestination: folder, " + date() + "\n\nWhat would you like to do?");
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"Overwrite", "Skip", "Rename", "Merge", "Cancel"}));
    EXPECT_EQ(letters(alert), QStringLiteral("osrmc"));
    EXPECT_EQ(alert.checkBox->title, QStringLiteral("Apply to all conflicts"));
    // The check box is served after the five buttons, which have used o, s, r, m and c; 'a' is
    // still free.
    EXPECT_EQ(alert.checkBox->letter, QChar(u'a'));
    EXPECT_EQ(alert.buttons.at(2).toolTip,
              QStringLiteral("Keep both: the incoming item gets a numbered name."));
}

// Merge is offered only when both sides are folders. With a folder on one side and a file on the
// other, the fourth button is "Overwrite if Newer" instead.
TEST_F(ConflictAlertTest, aFolderMeetingAFileIsAFileConflict)
{
    const Alert alert = ConflictResolutionDialog::conflictAlert(item("x", true), item("x", false, 1234567));

    EXPECT_EQ(alert.title, QStringLiteral("File Already Exists"));
    EXPECT_TRUE(alert.informativeText.contains("Source:      folder, "));
    EXPECT_TRUE(alert.informativeText.contains("Destination: 1,234,567 bytes (1.2 MB), "));
    EXPECT_EQ(alert.buttons.at(3).title, QStringLiteral("Overwrite if Newer"));
    // 'o' already belongs to Overwrite, so the letter comes from "Newer".
    EXPECT_EQ(alert.buttons.at(3).letter, QChar(u'n'));
}

TEST_F(ConflictAlertTest, namesFromOutsideAreShownEscaped)
{
    // The name holds a line break, the UTF-8 bytes of U+202E, which reverses the direction of
    // text, and the byte 0xFF, which is not valid UTF-8. All three must show up as visible
    // escapes, while the "<b>" stays as it is.
    const QString name = PathCodec::decode(QByteArray("evil\n<b>\xe2\x80\xae\xff"));
    const Alert alert = ConflictResolutionDialog::conflictAlert(item(name), item(name));

    EXPECT_TRUE(
        alert.informativeText.startsWith(QStringLiteral("\"evil\\x0A<b>\\u202E\\xFF\" already exists")))
        << alert.informativeText.toStdString();
    // These are the alert's own line breaks: two before "Source:", one before "Destination:" and
    // two before the question. A sixth would mean that the name had brought in its own.
    EXPECT_EQ(alert.informativeText.count(QLatin1Char('\n')), 5);
}

struct SizeCase
{
    qint64 bytes;
    const char* text;
};

// Needs the English locale for the commas between the digits, hence the fixture as a base beside
// the parameter interface.
class ExactSizeTest : public EnglishLocale, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(ExactSizeTest, groupsDigitsAndAddsTheShortFormAbove999)
{
    EXPECT_EQ(ConflictResolutionDialog::formatExactSize(GetParam().bytes),
              QString::fromUtf8(GetParam().text));
}

// 999 and 1000 sit on either side of the limit for the short form. Units are decimal: 1234567
// bytes are 1.2 MB, and 1000 bytes are exactly 1 KB.
INSTANTIATE_TEST_SUITE_P(Sizes, ExactSizeTest,
                         ::testing::Values(SizeCase{0, "0 bytes"}, SizeCase{512, "512 bytes"},
                                           SizeCase{999, "999 bytes"}, SizeCase{1000, "1,000 bytes (1 KB)"},
                                           SizeCase{1234567, "1,234,567 bytes (1.2 MB)"}));

struct ResolutionCase
{
    const char* name;
    // Buttons count up from 1000 in the order shown, so 1000 is Overwrite and 1004 is Cancel; 0
    // stands for an alert closed without a button.
    int response;
    bool checked;
    // Decides what the fourth button meant: 1003 is merge between two folders and overwriteIfNewer
    // otherwise.
    bool folders;
    ConflictResolution resolution;
};

class ConflictResolutionTest : public ::testing::TestWithParam<ResolutionCase>
{
};

TEST_P(ConflictResolutionTest, mapsTheAnswer)
{
    const ResolutionCase& c = GetParam();
    EXPECT_EQ(ConflictResolutionDialog::resolution(c.folders, {c.response, c.checked, {}}), c.resolution);
}

// The tick selects the "All" form of an answer, but cancel has none, so "cancelTicked" gives plain
// cancel. Closing the alert without a button also counts as cancel.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConflictResolutionTest,
    ::testing::Values(ResolutionCase{"overwrite", 1000, false, false, ConflictResolution::overwrite},
                      ResolutionCase{"overwriteAll", 1000, true, true, ConflictResolution::overwriteAll},
                      ResolutionCase{"skipAll", 1001, true, false, ConflictResolution::skipAll},
                      ResolutionCase{"rename", 1002, false, false, ConflictResolution::rename},
                      ResolutionCase{"merge", 1003, false, true, ConflictResolution::merge},
                      ResolutionCase{"mergeAll", 1003, true, true, ConflictResolution::mergeAll},
                      ResolutionCase{"ifNewer", 1003, false, false, ConflictResolution::overwriteIfNewer},
                      ResolutionCase{"ifNewerAll", 1003, true, false,
                                     ConflictResolution::overwriteIfNewerAll},
                      ResolutionCase{"cancelTicked", 1004, true, true, ConflictResolution::cancel},
                      ResolutionCase{"dismissed", 0, false, false, ConflictResolution::cancel}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberedCase
{
    const char* name;
    int n;
    const char* numbered;
};

class NumberedNameTest : public ::testing::TestWithParam<NumberedCase>
{
};

// Only the last dot counts, so "x.tar.gz" becomes "x.tar (1).gz". A leading dot does not start an
// extension, which keeps ".env" whole. A number already in the name is not raised but gets a
// second one behind it: "report (1) (1).txt".
TEST_P(NumberedNameTest, putsTheNumberBeforeTheLastExtension)
{
    EXPECT_EQ(ConflictResolutionDialog::numberedName(QString::fromUtf8(GetParam().name), GetParam().n),
              QString::fromUtf8(GetParam().numbered));
}

INSTANTIATE_TEST_SUITE_P(Names, NumberedNameTest,
                         ::testing::Values(NumberedCase{"a.txt", 1, "a (1).txt"},
                                           NumberedCase{"a.txt", 2, "a (2).txt"},
                                           NumberedCase{"README", 1, "README (1)"},
                                           NumberedCase{".env", 1, ".env (1)"},
                                           NumberedCase{"x.tar.gz", 1, "x.tar (1).gz"},
                                           NumberedCase{"Photos.old", 1, "Photos (1).old"},
                                           NumberedCase{"report (1).txt", 1, "report (1) (1).txt"}));

TEST(UniqueNameTest, takesTheFirstFreeNumber)
{
    test::TempDir dir;
    dir.file("a.txt");
    dir.file("a (1).txt");
    auto provider = std::make_shared<LocalProvider>(QStringLiteral("/"));

    // Both "a.txt" and "a (1).txt" exist, so 2 is the first number free. waitFor() runs an event
    // loop until the coroutine is done, which lets a plain test use it.
    EXPECT_EQ(QCoro::waitFor(ConflictResolutionDialog::generateUniqueName("a.txt", dir.path(), provider)),
              QStringLiteral("a (2).txt"));
}

struct ErrorCase
{
    const char* name;
    // Holds the error with its own type and without a throw, so that one table can mix TessalError
    // and ArchiveError.
    std::exception_ptr error;
    FileOperationType operation;
    const char* title;
    const char* text;
};

class ErrorAlertTest : public ::testing::TestWithParam<ErrorCase>
{
};

// The operation sets both the title and the verb in the text, the item gives the quoted name, and
// the error gives the last line.
TEST_P(ErrorAlertTest, namesTheOperationTheItemAndTheReason)
{
    const ErrorCase& c = GetParam();
    const Alert alert = FileOperationErrorDialog::errorAlert(c.error, item("f.txt"), c.operation);

    EXPECT_EQ(alert.style, AlertStyle::critical);
    EXPECT_EQ(alert.title, QString::fromUtf8(c.title));
    EXPECT_EQ(alert.informativeText, QString::fromUtf8(c.text));
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"Retry", "Skip", "Skip All", "Abort"}));
    EXPECT_EQ(letters(alert), QStringLiteral("rsab"));
}

// The path inside an error is mostly left out: "/x" appears in none of the texts, and only
// invalidPath shows its "/p". The name in the first line comes from the item, even where the error
// carries another path. An ArchiveError keeps its own message.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorAlertTest,
    ::testing::Values(ErrorCase{"notFound", std::make_exception_ptr(TessalError::notFound("/data/f.txt")),
                                FileOperationType::copy, "Copy Failed",
                                "Could not copy \"f.txt\".\n\nError: File not found"},
                      ErrorCase{"permission", std::make_exception_ptr(TessalError::permissionDenied("/x")),
                                FileOperationType::move, "Move Failed",
                                "Could not move \"f.txt\".\n\nError: Permission denied"},
                      ErrorCase{"exists", std::make_exception_ptr(TessalError::alreadyExists("/x")),
                                FileOperationType::rename, "Rename Failed",
                                "Could not rename \"f.txt\".\n\nError: File already exists"},
                      ErrorCase{"notDir", std::make_exception_ptr(TessalError::notADirectory("/x")),
                                FileOperationType::mkdir, "Create Directory Failed",
                                "Could not create \"f.txt\".\n\nError: Not a directory"},
                      ErrorCase{"quota", std::make_exception_ptr(TessalError::quotaExceeded()),
                                FileOperationType::delete_, "Delete Failed",
                                "Could not delete \"f.txt\".\n\nError: Disk quota exceeded"},
                      ErrorCase{"invalidPath", std::make_exception_ptr(TessalError::invalidPath("/p")),
                                FileOperationType::copy, "Copy Failed",
                                "Could not copy \"f.txt\".\n\nError: Invalid path: /p"},
                      ErrorCase{"archiveInItsOwnWords",
                                std::make_exception_ptr(ArchiveError::extractionFailed("bad header")),
                                FileOperationType::copy, "Copy Failed",
                                "Could not copy \"f.txt\".\n\nError: Failed to extract archive: bad header"}),
    [](const auto& info) { return std::string(info.param.name); });

// Button indexes follow the order Retry, Skip, Skip All, Abort. Dismissing the alert has to abort,
// so that closing it never retries or skips.
TEST(ErrorActionTest, everyOtherWayOfClosingAborts)
{
    EXPECT_EQ(FileOperationErrorDialog::action(AlertAnswer::button(0)),
              FileOperationErrorDialog::ErrorAction::retry);
    EXPECT_EQ(FileOperationErrorDialog::action(AlertAnswer::button(1)),
              FileOperationErrorDialog::ErrorAction::skip);
    EXPECT_EQ(FileOperationErrorDialog::action(AlertAnswer::button(2)),
              FileOperationErrorDialog::ErrorAction::skipAll);
    EXPECT_EQ(FileOperationErrorDialog::action(AlertAnswer::button(3)),
              FileOperationErrorDialog::ErrorAction::abort);
    EXPECT_EQ(FileOperationErrorDialog::action(AlertAnswer::dismissed()),
              FileOperationErrorDialog::ErrorAction::abort);
}

struct ConfirmationCase
{
    const char* name;
    FileOperationType operation;
    QList<FileItem> items;
    // Chooses between moving to Trash and erasing. The copy and move rows leave it false.
    bool permanent;
    AlertStyle style;
    const char* title;
    const char* text;
    const char* button;
};

class ConfirmationTextTest : public ::testing::TestWithParam<ConfirmationCase>
{
};

// The destination is passed as a full path, but the text shows only its last part: "/to/Target"
// becomes "Target".
TEST_P(ConfirmationTextTest, saysWhatWillHappen)
{
    const ConfirmationCase& c = GetParam();
    const auto alert = FileOperationConfirmationDialog::confirmationAlert(
        c.operation, c.items, QStringLiteral("/to/Target"), QStringLiteral("12 KB"), c.permanent);
    // The function returns an optional; the checks below dereference it, so the test has to stop
    // here if it is empty.
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->style, c.style);
    EXPECT_EQ(alert->title, QString::fromUtf8(c.title));
    EXPECT_EQ(alert->informativeText, QString::fromUtf8(c.text));
    EXPECT_EQ(alert->buttonTitles(), (QStringList{QString::fromUtf8(c.button), "Cancel"}));
    // The action itself is the default button, for permanent deletion too.
    EXPECT_EQ(alert->defaultButton, 0);
}

// One file and one folder give the count "(1 files, 1 directories)"; the list of two folders gives
// "(2 directories)", with the kind that is absent left out.
const QList<FileItem> kMixed{item("a"), item("d", true)};
const QList<FileItem> kFolders{item("d", true), item("e", true)};

// A single item is named and several are counted. Deleting a single folder shows a sentence about
// its contents in place of the size. Erasing differs from trashing by the warning style and the
// words "cannot be undone", while the button says "Delete" in both cases.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfirmationTextTest,
    ::testing::Values(
        ConfirmationCase{"copyOne",
                         FileOperationType::copy,
                         {item("a.txt")},
                         false,
                         AlertStyle::informational,
                         "Copy \"a.txt\"?",
                         "Destination: Target\nTotal size: 12 KB",
                         "Copy"},
        ConfirmationCase{"moveMany", FileOperationType::move, kMixed, false, AlertStyle::informational,
                         "Move 2 items?", "Destination: Target\nTotal size: 12 KB", "Move"},
        ConfirmationCase{"trashFolder",
                         FileOperationType::delete_,
                         {item("d", true)},
                         false,
                         AlertStyle::informational,
                         "Move \"d\" to Trash?",
                         "This directory and its contents will be moved to Trash.",
                         "Delete"},
        ConfirmationCase{"trashFile",
                         FileOperationType::delete_,
                         {item("a")},
                         false,
                         AlertStyle::informational,
                         "Move \"a\" to Trash?",
                         "Size: 12 KB",
                         "Delete"},
        ConfirmationCase{"trashMixed", FileOperationType::delete_, kMixed, false, AlertStyle::informational,
                         "Move 2 items to Trash?", "Total size: 12 KB\n(1 files, 1 directories)", "Delete"},
        ConfirmationCase{"eraseFile",
                         FileOperationType::delete_,
                         {item("a")},
                         true,
                         AlertStyle::warning,
                         "Permanently delete \"a\"?",
                         "Size: 12 KB\nThis cannot be undone.",
                         "Delete"},
        ConfirmationCase{
            "eraseFolder",
            FileOperationType::delete_,
            {item("d", true)},
            true,
            AlertStyle::warning,
            "Permanently delete \"d\"?",
            "This directory and its contents will be permanently deleted. This cannot be undone.",
            "Delete"},
        ConfirmationCase{"eraseFolders", FileOperationType::delete_, kFolders, true, AlertStyle::warning,
                         "Permanently delete 2 items?",
                         "Total size: 12 KB\n(2 directories)\nThis cannot be undone.", "Delete"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result has three states. Creating a folder and renaming give true, copying with an empty
// second argument gives false, and deletion gives an empty optional, meaning that there is no
// answer without asking.
TEST(ConfirmationTest, someOperationsAreNotAskedAbout)
{
    EXPECT_EQ(FileOperationConfirmationDialog::answerWithoutAsking(FileOperationType::mkdir, std::nullopt),
              true);
    EXPECT_EQ(FileOperationConfirmationDialog::answerWithoutAsking(FileOperationType::rename, std::nullopt),
              true);
    EXPECT_EQ(FileOperationConfirmationDialog::answerWithoutAsking(FileOperationType::copy, std::nullopt),
              false);
    EXPECT_EQ(FileOperationConfirmationDialog::answerWithoutAsking(FileOperationType::delete_, std::nullopt),
              std::nullopt);
}

TEST(NamePromptTest, promptsHoldAFieldAndNoLetters)
{
    const Alert mkdir = FileOperationConfirmationDialog::mkdirAlert();
    EXPECT_EQ(mkdir.title, QStringLiteral("Create New Directory"));
    EXPECT_EQ(mkdir.informativeText, QStringLiteral("Enter the name for the new directory:"));
    EXPECT_EQ(mkdir.textField->initialText, QStringLiteral("New Folder"));
    EXPECT_EQ(mkdir.buttonTitles(), (QStringList{"Create", "Cancel"}));
    // Two spaces, one for each button: an alert with a text field hands out no letters.
    EXPECT_EQ(letters(mkdir), QStringLiteral("  "));

    const Alert file = FileOperationConfirmationDialog::newFileAlert();
    EXPECT_EQ(file.title, QStringLiteral("Create New File"));
    EXPECT_EQ(file.textField->initialText, QStringLiteral("untitled.txt"));

    const Alert rename = FileOperationConfirmationDialog::renameAlert(item("notes.txt"));
    EXPECT_EQ(rename.title, QStringLiteral("Rename \"notes.txt\""));
    EXPECT_EQ(rename.informativeText, QStringLiteral("Enter the new name:"));
    EXPECT_TRUE(rename.textField->selectBaseName);
}

// White space at both ends is cut off, line breaks included. A name that is blank after that gives
// no name at all, the same result as pressing Cancel, so a caller has a single empty case to
// handle.
TEST(NamePromptTest, theTypedNameIsTrimmedAndOnlyTheFirstButtonGivesIt)
{
    EXPECT_EQ(FileOperationConfirmationDialog::nameFromAnswer(AlertAnswer::button(0, false, " \n new \t")),
              QStringLiteral("new"));
    EXPECT_EQ(FileOperationConfirmationDialog::nameFromAnswer(AlertAnswer::button(0, false, "  ")),
              std::nullopt);
    EXPECT_EQ(FileOperationConfirmationDialog::nameFromAnswer(AlertAnswer::button(1, false, "x")),
              std::nullopt);
}

TEST(ExtensionChangeTest, asksOnlyForAChangedExtensionOfAFile)
{
    // Four reasons not to ask: the extension differs only in case, the item is a folder, the old
    // name had no extension, or the last argument switches the question off.
    EXPECT_FALSE(FileOperationConfirmationDialog::extensionChangeAlert(item("a.txt"), "b.TXT", true));
    EXPECT_FALSE(FileOperationConfirmationDialog::extensionChangeAlert(item("a.txt", true), "a.md", true));
    EXPECT_FALSE(FileOperationConfirmationDialog::extensionChangeAlert(item("README"), "README.md", true));
    EXPECT_FALSE(FileOperationConfirmationDialog::extensionChangeAlert(item("a.txt"), "a.md", false));

    const auto change = FileOperationConfirmationDialog::extensionChangeAlert(item("a.txt"), "a.md", true);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->title,
              QStringLiteral("Are you sure you want to change the extension from \".txt\" to \".md\"?"));
    EXPECT_EQ(
        change->informativeText,
        QStringLiteral("If you make this change, \"a.txt\" may open in a different application. You can turn "
                       "this warning off in Settings > General."));
    EXPECT_EQ(change->buttonTitles(), (QStringList{"Keep .txt", "Use .md"}));
    EXPECT_EQ(letters(*change), QStringLiteral("ku"));
    // The first answer keeps the old extension but not the old name: "b.md" typed for "a.txt"
    // becomes "b.txt". The second takes the name as typed.
    EXPECT_EQ(FileOperationConfirmationDialog::nameAfterExtensionAnswer(item("a.txt"), "b.md",
                                                                        AlertAnswer::button(0)),
              QStringLiteral("b.txt"));
    EXPECT_EQ(FileOperationConfirmationDialog::nameAfterExtensionAnswer(item("a.txt"), "b.md",
                                                                        AlertAnswer::button(1)),
              QStringLiteral("b.md"));

    // A new name without an extension is worded as a removal, and the second button says "Remove",
    // as there is no new extension to name.
    const auto removal = FileOperationConfirmationDialog::extensionChangeAlert(item("a.txt"), "a", true);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->title, QStringLiteral("Are you sure you want to remove the extension \".txt\"?"));
    EXPECT_EQ(removal->buttonTitles(), (QStringList{"Keep .txt", "Remove"}));
}

TEST(CouldNotConnectAlertTest, namesTheStepThatFailedWithTheReasonAndOneOK)
{
    // The flag changes only the title, between connecting and reconnecting; style, reason and
    // button must be the same for both. The titles use the typographic apostrophe U+2019, so a
    // plain one would not match.
    for (const auto& [typedSecret, title] :
         {std::pair(true, "Couldn\u2019t Connect"), std::pair(false, "Couldn\u2019t Reconnect")}) {
        const Alert alert
            = ConnectionAlerts::couldNotConnect(typedSecret, QStringLiteral("Host is down"), nullptr);
        EXPECT_EQ(alert.style, AlertStyle::warning);
        EXPECT_EQ(alert.title, QString::fromUtf8(title));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Host is down"));
        EXPECT_EQ(alert.buttonTitles(), QStringList{"OK"});
        EXPECT_EQ(letters(alert), QStringLiteral("o"));
    }
}

}  // namespace
