/*
 * Checks how a failed file operation is recognised as a failure of rights, when a retry as
 * administrator may be offered, and what the resulting dialogs say and return. Two parameterized
 * tables pass exceptions to the two classifiers, and a third maps each dialog answer to the choice
 * it stands for. Alert texts are read straight from the Alert that is built, while the dialog
 * coroutines run to their end against a ScriptedPrompter, which holds the expected title and the
 * answer to give and records what it was asked. The errors are made in place and the helper is a
 * stub, so no real refusal is needed.
 */
#include "Quillmast/model/transfer/PermissionFailure.h"

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/Alert.h"
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/QtPrinters.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

// Used by an unknown error and a network error in the table, both expected to count. The network
// case with the same EACCES code but the text "Connection reset by peer" does not count, so there
// the wording decides and not the code.
const PlatformError kNoAccess = PlatformError::fromErrno(EACCES, QStringLiteral("/srv/a"));

// Holding the error as an exception_ptr lets unrelated exception types share one table, since the
// pointer keeps the type that a rethrow will show.
struct ErrorCase
{
    // The lambda closing the table makes this the last part of the test's name, so gtest needs it
    // to be unique within the table and free of spaces and punctuation.
    const char* name;
    std::exception_ptr error;
    bool isPermission;
};

// Adds no state. It ties the parameter type to the suite name that TEST_P and the instantiation
// share.
class PermissionErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(PermissionErrorTest, TellsAFailureOfRightsFromOthers)
{
    EXPECT_EQ(PermissionFailure::isPermissionError(GetParam().error), GetParam().isPermission);
}

// make_exception_ptr stores the type its argument is declared with, so each factory's return type
// is what the classifier gets to see. Codes and texts are tested apart: EPERM with the message "x"
// counts by its code, and "550 ACCESS DENIED" counts by its words despite the capitals. The last
// entry is a null pointer, which must give false without being rethrown, because rethrowing a null
// exception_ptr is undefined.
INSTANTIATE_TEST_SUITE_P(
    Errors, PermissionErrorTest,
    ::testing::Values(
        ErrorCase{"permissionDenied",
                  std::make_exception_ptr(TessalError::permissionDenied(QStringLiteral("/srv/a"))), true},
        ErrorCase{"unknownWrappingEacces", std::make_exception_ptr(TessalError::unknown(kNoAccess)), true},
        ErrorCase{"unknownWrappingEpermByCodeAlone",
                  std::make_exception_ptr(
                      TessalError::unknown({PlatformError::posixDomain, EPERM, QStringLiteral("x"), {}})),
                  true},
        ErrorCase{"unknownWrappingEio",
                  std::make_exception_ptr(TessalError::unknown(PlatformError::fromErrno(EIO))), false},
        // A path holding the word says nothing about the failure.
        ErrorCase{"notFoundInAFolderNamedPermissions",
                  std::make_exception_ptr(TessalError::notFound(QStringLiteral("/home/u/Permissions/a.txt"))),
                  false},
        ErrorCase{"unknownAboutAPathNamedPermission",
                  std::make_exception_ptr(
                      TessalError::unknown(PlatformError::fromErrno(EIO, QStringLiteral("/srv/permission")))),
                  false},
        ErrorCase{"partialAboutAFileNamedPermission",
                  std::make_exception_ptr(TessalError::partiallyCompleted(
                      {QStringLiteral("/a/no-permission.txt")}, QStringLiteral("disk full"))),
                  false},
        // Only an unknown error is judged by what it wraps.
        ErrorCase{"networkErrorWithAccessCode",
                  std::make_exception_ptr(TessalError::networkError(
                      {PlatformError::posixDomain, EACCES, QStringLiteral("Connection reset by peer"), {}})),
                  false},
        ErrorCase{"networkErrorSayingSo", std::make_exception_ptr(TessalError::networkError(kNoAccess)),
                  true},
        ErrorCase{"timeout", std::make_exception_ptr(TessalError::timeout()), false},
        ErrorCase{"platformEperm",
                  std::make_exception_ptr(PlatformException(PlatformError::fromErrno(EPERM))), true},
        ErrorCase{"platformEnoent",
                  std::make_exception_ptr(PlatformException(PlatformError::fromErrno(ENOENT))), false},
        ErrorCase{"systemErrorEacces",
                  std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "open")), true},
        ErrorCase{"systemErrorEnoent",
                  std::make_exception_ptr(std::system_error(ENOENT, std::system_category(), "open")), false},
        ErrorCase{"textInCapitals", std::make_exception_ptr(std::runtime_error("550 ACCESS DENIED")), true},
        ErrorCase{"textNotPermitted", std::make_exception_ptr(std::runtime_error("Operation not permitted")),
                  true},
        ErrorCase{"textOther", std::make_exception_ptr(std::runtime_error("No space left on device")), false},
        ErrorCase{
            "adminOperationNotAllowed",
            std::make_exception_ptr(AdminError::operationFailed(QStringLiteral("Operation not allowed"))),
            true},
        ErrorCase{
            "archiveToolSaysSo",
            std::make_exception_ptr(ArchiveError::extractionFailed(QStringLiteral("Permission denied"))),
            true},
        ErrorCase{"archiveCaseCodedLikeEperm",
                  std::make_exception_ptr(ArchiveError::extractionFailed(QStringLiteral("bad header"))),
                  false},
        ErrorCase{"none", std::exception_ptr(), false}),
    [](const auto& info) { return info.param.name; });

// Asks a narrower question than ErrorCase: not whether rights were lacking, but whether the
// administrator helper itself was refused them.
struct PrivacyCase
{
    const char* name;
    std::exception_ptr error;
    bool isDenial;
};

class PrivacyDenialTest : public ::testing::TestWithParam<PrivacyCase>
{
};

// Two conditions have to meet: the error is an AdminError for a failed operation, and its text
// speaks of rights. "No such file" from the helper fails the second. TessalError::permissionDenied
// fails the first, although isPermissionError accepts it.
TEST_P(PrivacyDenialTest, OnlyTheHelpersOwnRefusalForRightsCounts)
{
    EXPECT_EQ(PermissionFailure::isPrivacyProtectionDenial(GetParam().error), GetParam().isDenial);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PrivacyDenialTest,
    ::testing::Values(
        PrivacyCase{
            "notPermittedInCapitals",
            std::make_exception_ptr(AdminError::operationFailed(QStringLiteral("Operation NOT PERMITTED"))),
            true},
        PrivacyCase{"permission",
                    std::make_exception_ptr(AdminError::operationFailed(QStringLiteral("permission denied"))),
                    true},
        PrivacyCase{"otherFailure",
                    std::make_exception_ptr(AdminError::operationFailed(QStringLiteral("No such file"))),
                    false},
        PrivacyCase{"userCancelled", std::make_exception_ptr(AdminError::userCancelled()), false},
        PrivacyCase{"connectionFailed", std::make_exception_ptr(AdminError::connectionFailed()), false},
        PrivacyCase{"notTheHelper",
                    std::make_exception_ptr(TessalError::permissionDenied(QStringLiteral("/a"))), false}),
    [](const auto& info) { return info.param.name; });

// Varies only in its availability. The operations finish at once as if they had succeeded and
// change no file, so a test using this stub can learn nothing from their outcome.
class InstalledHelper : public AdminClient
{
public:
    explicit InstalledHelper(bool available)
        : m_available(available)
    {
    }
    bool isAvailable() const override { return m_available; }
    QCoro::Task<> copyItem(QString, QString, bool) override { co_return; }
    QCoro::Task<> moveItem(QString, QString, bool) override { co_return; }
    QCoro::Task<> removeItem(QString) override { co_return; }
    QCoro::Task<> createDirectory(QString) override { co_return; }
    QCoro::Task<> createSymlink(QString, QString) override { co_return; }

private:
    bool m_available;
};

// Three things are varied in turn from a case that passes: the helper is present but unavailable,
// there is no helper at all, or one of the providers is not the local disk. Each alone is enough
// to withdraw the offer.
TEST(PermissionFailureTest, UseAdminIsOfferedOnlyWithAHelperAndOnlyForTheLocalDisk)
{
    LocalProvider local(QStringLiteral("/"));
    // Never connected, because only the kind of provider matters to the check.
    FTPProvider server;
    test::FakeListingProvider plugin;
    const InstalledHelper installed(true);
    const InstalledHelper missing(false);

    EXPECT_TRUE(PermissionFailure::canUseAdmin(&installed, local, local));
    // With a single provider given, that one alone decides.
    EXPECT_TRUE(PermissionFailure::canUseAdmin(&installed, local));
    EXPECT_FALSE(PermissionFailure::canUseAdmin(&missing, local, local));
    // A null client is a valid argument and means the same as an unavailable helper.
    EXPECT_FALSE(PermissionFailure::canUseAdmin(nullptr, local, local));
    // A server's refusal must not lead root to same-named local paths.
    EXPECT_FALSE(PermissionFailure::canUseAdmin(&installed, local, server));
    // The same pair the other way round: a server on either side rules the helper out.
    EXPECT_FALSE(PermissionFailure::canUseAdmin(&installed, server, local));
    // This provider is neither the local disk nor an FTP server, so the check cannot work by
    // refusing FTP alone.
    EXPECT_FALSE(PermissionFailure::canUseAdmin(&installed, plugin));
}

// Fills in only the name and a path below /data, leaving the rest of FileItem at its defaults. The
// name is taken as it comes, control characters included, which the test with a line break in the
// name relies on.
FileItem namedItem(const QString& name)
{
    FileItem item;
    item.setName(name);
    item.setPath(QStringLiteral("/data/") + name);
    return item;
}

TEST(PermissionFailureTest, TheRetryQuestionOffersAdminWithItsTexts)
{
    const Alert alert = PermissionFailure::adminRetryAlert(namedItem(QStringLiteral("a.txt")),
                                                           FileOperationType::copy, true);

    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_EQ(alert.title, QStringLiteral("Permission Denied"));
    EXPECT_EQ(
        alert.informativeText,
        QStringLiteral("You don't have permission to copy 'a.txt'.\n\nWould you like to retry with "
                       "administrator privileges? You will be prompted for your password. If you've fixed "
                       "the problem yourself (for example, unlocked the folder), choose Retry."));
    // The order is part of the contract, because AdminChoiceTest answers by index: 0 is Use Admin,
    // 1 is Retry and 2 is Skip.
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"Use Admin", "Retry", "Skip"}));
    // Each letter is the lower-case initial of its title, and the three differ, so no two buttons
    // share one.
    EXPECT_EQ(alert.buttons[0].letter, QChar(u'u'));
    EXPECT_EQ(alert.buttons[1].letter, QChar(u'r'));
    EXPECT_EQ(alert.buttons[2].letter, QChar(u's'));
}

// Without the offer, the question about administrator privileges and the password notice both go,
// and the advice to choose Retry follows the first sentence directly.
TEST(PermissionFailureTest, WithoutAHelperTheQuestionOffersOnlyRetryAndSkip)
{
    const Alert alert = PermissionFailure::adminRetryAlert(namedItem(QStringLiteral("Reports")),
                                                           FileOperationType::mkdir, false);

    EXPECT_EQ(
        alert.informativeText,
        QStringLiteral("You don't have permission to create directory 'Reports'.\n\nIf you've fixed the "
                       "problem yourself (for example, unlocked the folder), choose Retry."));
    // The remaining buttons move up one place, so index 0 now means Retry and index 1 means Skip.
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"Retry", "Skip"}));
}

// The line break in the name has the code 10, so it must appear as the four visible characters
// \x0A. Left raw, it would let a file name add lines of its own to the dialog.
TEST(PermissionFailureTest, ANameFromOutsideCannotBreakTheText)
{
    const Alert alert = PermissionFailure::adminRetryAlert(namedItem(QStringLiteral("a\nb")),
                                                           FileOperationType::delete_, true);

    // Comparing just the start keeps this test independent of the advice that follows, which the
    // tests above check in full.
    EXPECT_TRUE(
        alert.informativeText.startsWith(QStringLiteral("You don't have permission to delete 'a\\x0Ab'.")));
}

struct ChoiceCase
{
    const char* name;
    // Changes what an index means: button 0 is Use Admin when this is true and Retry when it is
    // false.
    bool offerAdmin;
    AlertAnswer answer;
    PermissionDeniedChoice choice;
};

class AdminChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(AdminChoiceTest, EachButtonGivesItsChoiceAndAnythingElseSkips)
{
    const ChoiceCase& c = GetParam();
    test::ScriptedPrompter prompter;
    // Must be scripted before the dialog runs, since the prompter needs its answer ready when the
    // question comes.
    prompter.expect(QStringLiteral("Permission Denied"), c.answer);

    // Blocks until the coroutine has finished, so the choice and the prompter's record are both
    // complete afterwards.
    const PermissionDeniedChoice choice = QCoro::waitFor(PermissionFailure::showAdminRetryDialog(
        prompter, namedItem(QStringLiteral("a.txt")), FileOperationType::move, c.offerAdmin));

    EXPECT_EQ(choice, c.choice);
    // An ASSERT, because the next line calls first(), which must not be used on an empty list.
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked().first().buttons.size(), c.offerAdmin ? 3 : 2);
}

// Closing the dialog gives skip in both layouts, so a question left without an answer never leads
// to a retry or to the use of administrator rights.
INSTANTIATE_TEST_SUITE_P(
    Answers, AdminChoiceTest,
    ::testing::Values(
        ChoiceCase{"useAdmin", true, AlertAnswer::button(0), PermissionDeniedChoice::useAdmin},
        ChoiceCase{"retry", true, AlertAnswer::button(1), PermissionDeniedChoice::retry},
        ChoiceCase{"skip", true, AlertAnswer::button(2), PermissionDeniedChoice::skip},
        ChoiceCase{"closed", true, AlertAnswer::dismissed(), PermissionDeniedChoice::skip},
        ChoiceCase{"retryWithoutAdmin", false, AlertAnswer::button(0), PermissionDeniedChoice::retry},
        ChoiceCase{"skipWithoutAdmin", false, AlertAnswer::button(1), PermissionDeniedChoice::skip},
        ChoiceCase{"closedWithoutAdmin", false, AlertAnswer::dismissed(), PermissionDeniedChoice::skip}),
    [](const auto& info) { return info.param.name; });

// The text names the parent of the path passed in, so "/srv/Foo/bar.txt" appears as "/srv/Foo"
// with its capitals kept.
TEST(PermissionFailureTest, TheRefusedHelperAlertNamesTheDestinationsFolder)
{
    test::ScriptedPrompter prompter;
    prompter.expect(QStringLiteral("Blocked by the System's Security Policy"), AlertAnswer::button(0));

    // The dialog hands back no choice, so the recorded alert is all there is to check.
    QCoro::waitFor(
        PermissionFailure::showAdminPrivacyDeniedDialog(prompter, QStringLiteral("/srv/Foo/bar.txt")));

    ASSERT_EQ(prompter.asked().size(), 1);
    const Alert& alert = prompter.asked().first();
    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral(
        "Administrator privileges couldn't complete this: the system is blocking Quillmast's "
        "helper from modifying \"/srv/Foo\" \u2014 this applies even to the administrator account.")));
    EXPECT_EQ(alert.buttonTitles(), QStringList{QStringLiteral("OK")});
}

}  // namespace
