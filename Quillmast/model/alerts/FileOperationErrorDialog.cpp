/*
 * Turns the failure of one item in a file operation into a four-button question, and the answer
 * into an ErrorAction. showError runs the whole path: errorAlert builds the alert from the item's
 * name, the operation's words and errorText, the prompter asks it, and action reads the pressed
 * button back. The answer is read by button position, so the button order in errorAlert and the
 * cases in action must change together.
 */
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"

QString FileOperationErrorDialog::errorText(const std::exception_ptr& error)
{
    try {
        // The pointer must hold an exception here, since rethrowing null is undefined; fullText
        // alone accepts null.
        std::rethrow_exception(error);
    } catch (const TessalError& failure) {
        switch (failure.kind()) {
        case TessalError::Kind::notFound: return QStringLiteral("File not found");
        case TessalError::Kind::permissionDenied: return QStringLiteral("Permission denied");
        case TessalError::Kind::alreadyExists: return QStringLiteral("File already exists");
        case TessalError::Kind::notADirectory: return QStringLiteral("Not a directory");
        case TessalError::Kind::quotaExceeded: return QStringLiteral("Disk quota exceeded");
        default: break;
        }
    } catch (...) {
    }
    // Kinds without short words and errors of other types both fall through to here.
    return fullText(error);
}

QString FileOperationErrorDialog::fullText(const std::exception_ptr& error)
{
    return UserFacingError::of(error).description;
}

Alert FileOperationErrorDialog::errorAlert(const std::exception_ptr& error, const FileItem& item,
                                           FileOperationType operation, QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::critical;
    alert.title = titleWord(operation) + QStringLiteral(" Failed");
    alert.informativeText = QStringLiteral("Could not ") + verb(operation) + QLatin1Char(' ')
        + DisplayName::quoted(item.name()) + QStringLiteral(".\n\nError: ")
        + DisplayName::shown(errorText(error));
    // The order fixes the answers: Retry is firstButtonResponse + 0 and Abort is + 3.
    for (const char* title : {"Retry", "Skip", "Skip All", "Abort"})
        alert.addButton(QString::fromLatin1(title));
    alert.parentWindow = parentWindow;
    AlertLetterKeys::attach(alert);
    return alert;
}

FileOperationErrorDialog::ErrorAction FileOperationErrorDialog::action(const AlertAnswer& answer)
{
    // Skip All, the third button, gives 2. Abort gives 3 and shares the default with any
    // unexpected response, so an odd close never retries or skips.
    switch (answer.response - Alert::firstButtonResponse) {
    case 0: return ErrorAction::retry;
    case 1: return ErrorAction::skip;
    case 2: return ErrorAction::skipAll;
    default: return ErrorAction::abort;
    }
}

// The error and the item are taken by value so that they live in the coroutine while the question
// is open. The prompter is a reference and must outlive the task.
QCoro::Task<FileOperationErrorDialog::ErrorAction>
FileOperationErrorDialog::showError(UserPrompter& prompter, std::exception_ptr error, FileItem item,
                                    FileOperationType operation, QObject* parentWindow)
{
    const Alert alert = errorAlert(error, item, operation, parentWindow);
    auto asking = prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return action(answer);
}
