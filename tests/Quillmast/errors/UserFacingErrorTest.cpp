/*
 * Turns exceptions of many types into the text, the subject and the cancelled flag shown to the
 * user, and checks all three. A table holds one exception with its expected result per row, and
 * two parameterised tests run over it, one passing a stored exception pointer and the other
 * reading the exception being handled. The remaining tests check which errors share the
 * QuillmastError base and what a null pointer gives.
 */
#include "Quillmast/model/alerts/UserFacingError.h"

#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/QuillmastError.h"
#include "Quillmast/model/connections/KeychainError.h"
#include "Quillmast/model/mounts/MountError.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/terminal/PTYError.h"
#include "Quillmast/model/transfer/NameCollisionError.h"
#include "Quillmast/model/transfer/TransferCancelledByUser.h"
#include "Quillmast/model/undo/UndoError.h"
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ZipCentralDirectory.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/oauth/OAuthError.h"
#include "TessalCore/platform/PlatformException.h"
#include "TessalCore/s3/S3Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace {

struct ErrorCase
{
    const char* label;
    // The error is held as a pointer of no particular type, so one table can carry unrelated
    // exception classes and even a plain int.
    std::exception_ptr error;
    QString description;
    // The path, host or object the error is about; it stays empty when the error names none.
    QString subject;
    // Placed last with a default, so that just the rows for a cancelled action need to give it.
    bool cancelled = false;
};

// Makes a failing test print the row's label; without it, the test framework would fall back to
// dumping the raw bytes of the struct.
void PrintTo(const ErrorCase& errorCase, std::ostream* os)
{
    *os << errorCase.label;
}

// Wraps an error as if it had been thrown. The stored exception has the static type E, so an error
// passed as its base class would lose its own type and be described as the base.
template <typename E> std::exception_ptr as(E error)
{
    return std::make_exception_ptr(std::move(error));
}

class UserFacingErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(UserFacingErrorTest, SaysWhatWentWrongAndWhere)
{
    const UserFacingError shown = UserFacingError::of(GetParam().error);
    EXPECT_EQ(shown.description, GetParam().description);
    // Comparing the subject apart from the text catches an error that mentions its path in the
    // message but does not hand it on.
    EXPECT_EQ(shown.subject, GetParam().subject);
    EXPECT_EQ(shown.cancelled, GetParam().cancelled);
}

TEST_P(UserFacingErrorTest, ReadsTheExceptionBeingHandledAlike)
{
    try {
        std::rethrow_exception(GetParam().error);
    } catch (...) {
        // ofCurrent needs an exception in flight, so it must be called inside the handler.
        // Comparing it with of, whose results the test above checks field by field, covers the
        // same expectations without repeating them.
        EXPECT_EQ(UserFacingError::ofCurrent(), UserFacingError::of(GetParam().error));
    }
}

// The wording for ENOENT comes from the system and may differ between platforms, so the rows build
// on this text instead of a fixed one.
const QString kNoEntry = PlatformError::fromErrno(ENOENT).message;

// The rows fix how text and subject relate. A wrapped error hands on its cause's path:
// "TessalWithCause" has the subject /srv/x. Undo messages shorten a path to its last name, 'dir',
// while the subject keeps /home/u/dir in full. S3 joins bucket and key to b/k.txt. A cancelled
// error may still have a subject, as "NetworkCancelled" shows with its host. A standard exception
// gives its what() text, and a thrown value that is no exception, here 42, gives "Unknown error".
// The name collision row takes its text from the error itself, so it checks that the text is
// passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UserFacingErrorTest,
    ::testing::Values(
        ErrorCase{"TessalPath", as(TessalError::notFound(QStringLiteral("/a/b"))),
                  QStringLiteral("File not found: /a/b"), QStringLiteral("/a/b")},
        ErrorCase{"TessalWithCause",
                  as(TessalError::unknown(PlatformError::fromErrno(ENOENT, QStringLiteral("/srv/x")))),
                  QStringLiteral("Unknown error: ") + kNoEntry + QStringLiteral(": /srv/x"),
                  QStringLiteral("/srv/x")},
        ErrorCase{"TessalCancelled",
                  as(TessalError::operationCancelled()),
                  QStringLiteral("Operation was cancelled"),
                  {},
                  true},
        ErrorCase{"Network",
                  as(NetworkError(NetworkError::Code::cannotFindHost, QStringLiteral("dav.example"))),
                  QStringLiteral("Cannot find the server dav.example"), QStringLiteral("dav.example")},
        ErrorCase{"NetworkCancelled",
                  as(NetworkError(NetworkError::Code::cancelled, QStringLiteral("dav.example"))),
                  QStringLiteral("The request to dav.example was cancelled"), QStringLiteral("dav.example"),
                  true},
        ErrorCase{
            "S3",
            as(S3Error(QStringLiteral("AccessDenied"), 403, QStringLiteral("b"), QStringLiteral("k.txt"),
                       QStringLiteral("Access Denied"))),
            QStringLiteral("S3 refused the request for b/k.txt: AccessDenied (HTTP 403). Access Denied"),
            QStringLiteral("b/k.txt")},
        ErrorCase{"PlatformErrno",
                  as(PlatformException(PlatformError::fromErrno(ENOENT, QStringLiteral("/x/y")))),
                  kNoEntry + QStringLiteral(": /x/y"), QStringLiteral("/x/y")},
        ErrorCase{"UndoDirectoryNotEmpty", as(UndoError::directoryNotEmpty(QStringLiteral("/home/u/dir"))),
                  QStringLiteral("Cannot undo: Directory 'dir' is not empty"), QStringLiteral("/home/u/dir")},
        ErrorCase{"UndoFileNotFound", as(UndoError::fileNotFound(QStringLiteral("/home/u/f.txt"))),
                  QStringLiteral("Cannot undo: File 'f.txt' not found"), QStringLiteral("/home/u/f.txt")},
        ErrorCase{"UndoOperationFailed",
                  as(UndoError::operationFailed(QStringLiteral("disk full"))),
                  QStringLiteral("Undo failed: disk full"),
                  {}},
        ErrorCase{"KeychainItemNotFound",
                  as(KeychainError::itemNotFound()),
                  QStringLiteral("Item not found in Keychain"),
                  {}},
        ErrorCase{"KeychainStatus",
                  as(KeychainError::unexpectedStatus(QStringLiteral("locked"))),
                  QStringLiteral("Keychain error: locked"),
                  {}},
        ErrorCase{"KeychainCall",
                  as(KeychainException(QStringLiteral("svc"), QStringLiteral("acct"),
                                       QStringLiteral("The keyring is locked (svc, acct)"))),
                  QStringLiteral("The keyring is locked (svc, acct)"),
                  {}},
        ErrorCase{"AdminCancelled",
                  as(AdminError::userCancelled()),
                  QStringLiteral("Authorization was cancelled"),
                  {},
                  true},
        ErrorCase{"AdminFailed",
                  as(AdminError::operationFailed(QStringLiteral("refused"))),
                  QStringLiteral("Operation failed: refused"),
                  {}},
        ErrorCase{"MergeCancelled",
                  as(TransferCancelledByUser()),
                  QStringLiteral("Cancelled by the user"),
                  {},
                  true},
        ErrorCase{"NameCollision",
                  as(NameCollisionError(QStringLiteral("/src"), {QStringLiteral("a"), QStringLiteral("A")},
                                        QStringLiteral("/dst"))),
                  NameCollisionError(QStringLiteral("/src"), {QStringLiteral("a"), QStringLiteral("A")},
                                     QStringLiteral("/dst"))
                      .errorDescription(),
                  QStringLiteral("/dst")},
        ErrorCase{"Opening",
                  as(OpeningError(QStringLiteral("No application opens it"))),
                  QStringLiteral("No application opens it"),
                  {}},
        ErrorCase{"ArchiveTool",
                  as(ArchiveError::extractionFailed(QStringLiteral("bad header"))),
                  QStringLiteral("Failed to extract archive: bad header"),
                  {}},
        ErrorCase{"ArchivePassword",
                  as(ArchiveError::passwordRequired()),
                  QStringLiteral("This archive is encrypted and requires a password"),
                  {}},
        ErrorCase{"ZipDamaged",
                  as(ZipCentralDirectory::Damaged("Central directory is truncated")),
                  QStringLiteral("Central directory is truncated"),
                  {}},
        ErrorCase{"OAuthFailed",
                  as(OAuthError::tokenExchangeFailed(QStringLiteral("invalid_grant"))),
                  QStringLiteral("Token exchange failed: invalid_grant"),
                  {}},
        ErrorCase{"OAuthCancelled",
                  as(OAuthError::cancelled()),
                  QStringLiteral("OAuth flow was cancelled"),
                  {},
                  true},
        ErrorCase{"MountNotMounted", as(MountError::notMounted(QStringLiteral("/media/share"))),
                  QStringLiteral("Not mounted: /media/share"), QStringLiteral("/media/share")},
        ErrorCase{"MountFailed",
                  as(MountError::mountFailed(QStringLiteral("refused"), QStringLiteral("gio: refused"))),
                  QStringLiteral("Mount failed: refused"),
                  {}},
        ErrorCase{"PTYShellNotFound",
                  as(PTYError(PTYError::Kind::shellNotFound, QStringLiteral("/bin/nosh"))),
                  QStringLiteral("Shell not found at: /bin/nosh"), QStringLiteral("/bin/nosh")},
        ErrorCase{"PTYNotRunning",
                  as(PTYError(PTYError::Kind::notRunning)),
                  QStringLiteral("Terminal is not running"),
                  {}},
        ErrorCase{"Standard", as(std::runtime_error("disk on fire")), QStringLiteral("disk on fire"), {}},
        ErrorCase{"NotAnException", std::make_exception_ptr(42), QStringLiteral("Unknown error"), {}}));

TEST(UserFacingErrorFamilyTest, ModelErrorsShareOneBase)
{
    // An exception pointer can be examined only by throwing it again. The handler for the base
    // must stand before the catch-all, and it catches by reference, so derived errors match too.
    const auto isQuillmastError = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const QuillmastError&) {
            return true;
        } catch (...) {
            return false;
        }
    };
    EXPECT_TRUE(isQuillmastError(as(UndoError::fileNotFound(QStringLiteral("/f")))));
    EXPECT_TRUE(isQuillmastError(as(KeychainError::invalidData())));
    EXPECT_TRUE(isQuillmastError(as(AdminError::connectionFailed())));
    EXPECT_TRUE(isQuillmastError(as(MountError::mountPointCreationFailed())));
    EXPECT_TRUE(isQuillmastError(as(PTYError(PTYError::Kind::forkFailed))));
    // Core library errors stand outside this family, so a handler for QuillmastError alone lets
    // them through. This also shows that the check above can fail.
    EXPECT_FALSE(isQuillmastError(as(TessalError::timeout())));
}

TEST(UserFacingErrorFamilyTest, NothingCaughtIsNothingToShow)
{
    // Rethrowing a null exception pointer is undefined behaviour, so this case has to be settled
    // before any rethrow. The result equals a default-built value.
    EXPECT_EQ(UserFacingError::of(nullptr), UserFacingError{});
}

}  // namespace
