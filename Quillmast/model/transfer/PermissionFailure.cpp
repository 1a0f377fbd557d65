/*
 * Decides whether a failure was one of missing rights and builds the alerts that follow from it.
 * The isPermissionError overloads narrow an exception down to its text, kind or errno value. The
 * alert builders and the functions reading the answers share one convention, the order of the
 * buttons, so the two must change together. The show functions are coroutines that put an alert to
 * the prompter and translate the reply; nothing here repeats the operation itself.
 */
#include "Quillmast/model/transfer/PermissionFailure.h"

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"

#include <cerrno>
#include <system_error>

bool PermissionFailure::describesPermissionFailure(const QString& text)
{
    const QString lower = text.toLower();
    // The phrases must be lower case, as they are sought in lowered text. "Operation not
    // permitted" is found through "not permitted", "Permission denied" through "permission".
    for (const char* phrase : {"permission", "not permitted", "access denied", "operation not allowed"}) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// Keeps file names from deciding the matter: a timeout on /srv/permission/a.txt would otherwise
// match "permission" through its path.
QString PermissionFailure::withoutSubjects(const TessalError& error)
{
    QString text = error.errorDescription();
    QStringList subjects{error.path()};
    // The text names skipped items by their last component.
    for (const QString& skipped : error.skippedPaths())
        subjects << skipped << LocalPath::lastComponent(skipped);
    if (error.underlying())
        subjects << error.underlying()->path;
    for (const QString& subject : std::as_const(subjects)) {
        if (!subject.isEmpty())
            text.remove(subject);
    }
    return text;
}

bool PermissionFailure::isPermissionError(const PlatformError& error)
{
    // The message alone: a path that merely holds the word "permission"
    // must not make every failure about it one of rights.
    if (describesPermissionFailure(error.message))
        return true;
    // A code counts only in the POSIX domain, since the same number can mean something else in
    // another.
    return error.domain == PlatformError::posixDomain && (error.code == EACCES || error.code == EPERM);
}

bool PermissionFailure::isPermissionError(const TessalError& error)
{
    if (describesPermissionFailure(withoutSubjects(error)))
        return true;
    if (error.kind() == TessalError::Kind::permissionDenied)
        return true;
    // Only the unknown kind is judged by what it wraps; any other kind has already named its
    // cause, and a wrapped EACCES does not override it.
    return error.kind() == TessalError::Kind::unknown && error.underlying()
        && isPermissionError(*error.underlying());
}

// Rethrows the stored exception to learn its type. The handler for std::system_error has to
// precede the one for std::exception, its base, which would otherwise catch it and lose the error
// code. A null pointer or an exception of some other type counts as no permission failure.
bool PermissionFailure::isPermissionError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PlatformException& failure) {
        return isPermissionError(failure.error());
    } catch (const TessalError& failure) {
        return isPermissionError(failure);
    } catch (const AdminError& failure) {
        // Judged by its text alone, whatever its kind.
        return describesPermissionFailure(failure.errorDescription());
    } catch (const std::system_error& failure) {
        if (describesPermissionFailure(QString::fromLocal8Bit(failure.what())))
            return true;
        const std::error_code code = failure.code();
        // Values are errno numbers only in these two categories on Linux; 13 is EACCES there but
        // may mean anything in a category of a library's own.
        const bool isErrno
            = code.category() == std::generic_category() || code.category() == std::system_category();
        return isErrno && (code.value() == EACCES || code.value() == EPERM);
    } catch (const std::exception& failure) {
        return describesPermissionFailure(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        return false;
    }
}

// Accepts fewer phrases than describesPermissionFailure: "access denied" and "operation not
// allowed" do not count here. Every exception other than AdminError gives false, even a plain
// EACCES, because it does not show that the helper was refused.
bool PermissionFailure::isPrivacyProtectionDenial(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const AdminError& failure) {
        if (failure.kind() != AdminError::Kind::operationFailed)
            return false;
        const QString lower = failure.text().toLower();
        return lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("not permitted"));
    } catch (...) {
        return false;
    }
}

bool PermissionFailure::canUseAdmin(const AdminClient* admin, const TessalProvider& source,
                                    const TessalProvider& destination)
{
    return canUseAdmin(admin, source) && canUseAdmin(admin, destination);
}

bool PermissionFailure::canUseAdmin(const AdminClient* admin, const TessalProvider& provider)
{
    // The null check comes first, so callers without an admin client may pass nullptr and get
    // false.
    return admin && admin->isAvailable() && provider.traits().isLocalDisk;
}

// The order in which the buttons are added is what choice decodes: Use Admin 0, Retry 1, Skip 2,
// or Retry 0 and Skip 1 when admin is not offered. A new button must go after these or choice must
// change as well.
Alert PermissionFailure::adminRetryAlert(const FileItem& item, FileOperationType operation, bool offerAdmin,
                                         QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Permission Denied");
    alert.informativeText = QStringLiteral("You don't have permission to ") + titleWord(operation).toLower()
        + QStringLiteral(" '") + DisplayName::shown(item.name()) + QStringLiteral("'.\n\n");
    if (offerAdmin) {
        alert.informativeText += QStringLiteral("Would you like to retry with administrator privileges? You "
                                                "will be prompted for your password. ");
        alert.addButton(QStringLiteral("Use Admin"));
    }
    alert.informativeText += QStringLiteral(
        "If you've fixed the problem yourself (for example, unlocked the folder), choose Retry.");
    alert.addButton(QStringLiteral("Retry"));
    alert.addButton(QStringLiteral("Skip"));
    alert.parentWindow = parentWindow;
    AlertLetterKeys::attach(alert);
    return alert;
}

// offerAdmin must be the value the alert was built with. Index 0 means useAdmin when it is true
// and retry when it is false. Any index that matches neither falls to skip, so an unexpected
// response never repeats the operation.
PermissionDeniedChoice PermissionFailure::choice(const AlertAnswer& answer, bool offerAdmin)
{
    const int index = answer.response - Alert::firstButtonResponse;
    const int retryIndex = offerAdmin ? 1 : 0;
    if (offerAdmin && index == 0)
        return PermissionDeniedChoice::useAdmin;
    return index == retryIndex ? PermissionDeniedChoice::retry : PermissionDeniedChoice::skip;
}

// The item is taken by value because the coroutine outlives the call expression; the prompter is
// held by reference and must live until the task has finished.
QCoro::Task<PermissionDeniedChoice>
PermissionFailure::showAdminRetryDialog(UserPrompter& prompter, FileItem item, FileOperationType operation,
                                        bool offerAdmin, QObject* parentWindow)
{
    // Kept as a local of the coroutine, so the alert stays alive while the answer is pending.
    const Alert alert = adminRetryAlert(item, operation, offerAdmin, parentWindow);
    auto asking = prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return choice(answer, offerAdmin);
}

// Use Admin has to remain the first button, since showAdminRetryDialogForMkdir compares the answer
// with the first response only.
Alert PermissionFailure::createWithAdminAlert(const QString& name, QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Permission Denied");
    alert.informativeText = QStringLiteral("You don't have permission to create '") + DisplayName::shown(name)
        + QStringLiteral("' here.\n\nWould you like to retry with administrator privileges? You will be "
                         "prompted for your password.");
    alert.addButton(QStringLiteral("Use Admin"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.parentWindow = parentWindow;
    AlertLetterKeys::attach(alert);
    return alert;
}

QCoro::Task<bool> PermissionFailure::showAdminRetryDialogForMkdir(UserPrompter& prompter, QString name,
                                                                 QObject* parentWindow)
{
    const Alert alert = createWithAdminAlert(name, parentWindow);
    auto asking = prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    // Cancel and any other response give false, so administrator rights are used only after an
    // explicit yes.
    co_return answer.response == Alert::firstButtonResponse;
}

// Names the folder that holds the destination, not the destination itself: for /srv/data/a.txt the
// text speaks of /srv/data.
Alert PermissionFailure::adminPrivacyDeniedAlert(const QString& destinationPath, QObject* parentWindow)
{
    // Linux has no one settings page that lifts these, so the alert only informs.
    Alert alert = Alert::message(
        AlertStyle::warning, QStringLiteral("Blocked by the System's Security Policy"),
        QStringLiteral("Administrator privileges couldn't complete this: the system is blocking "
                       "Quillmast's helper from modifying ")
            + DisplayName::quoted(LocalPath::parent(destinationPath))
            + QStringLiteral(" \u2014 this applies even to the administrator account.\n\n"
                             "An immutable or append-only attribute (see lsattr), a read-only mount, or an "
                             "SELinux or AppArmor rule can cause this. Lift it, then retry."),
        parentWindow);
    AlertLetterKeys::attach(alert);
    return alert;
}

QCoro::Task<> PermissionFailure::showAdminPrivacyDeniedDialog(UserPrompter& prompter, QString destinationPath,
                                                              QObject* parentWindow)
{
    const Alert alert = adminPrivacyDeniedAlert(destinationPath, parentWindow);
    auto asking = prompter.ask(alert);
    // The answer is dropped as there is nothing to choose; awaiting it makes the caller go on only
    // after the prompter has finished.
    co_await asking;
}
