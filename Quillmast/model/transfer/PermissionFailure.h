#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

class AdminClient;
class FileItem;
class QObject;
class TessalError;
class TessalProvider;
class UserPrompter;
struct Alert;
struct AlertAnswer;
struct PlatformError;

// What the user wants done with an item refused for lack of rights.
enum class PermissionDeniedChoice { useAdmin, retry, skip };

// Failures for lack of rights, and the question whether to repeat the
// operation with administrator rights. Carrying out the answer is the
// caller's work.
class PermissionFailure
{
public:
    // Whether a failure means the user's rights did not allow the operation:
    // by its text ("permission", "not permitted", "access denied", "operation
    // not allowed", in any case, the paths it names left out),
    // TessalError::permissionDenied, an unknown TessalError wrapping such a
    // failure, or EACCES/EPERM.
    static bool isPermissionError(const std::exception_ptr& error);
    static bool isPermissionError(const TessalError& error);
    static bool isPermissionError(const PlatformError& error);

    // The helper itself was refused by the system's security policy: an
    // AdminError::operationFailed whose text names a permission failure.
    static bool isPrivacyProtectionDenial(const std::exception_ptr& error);

    // "Use Admin" is offered only while administrator rights can be asked
    // for (a current helper is installed or can be installed) and only when
    // both sides are the local disk: a server's refusal must never lead
    // root to act on local paths that merely share its names.
    static bool canUseAdmin(const AdminClient* admin, const TessalProvider& source,
                            const TessalProvider& destination);
    static bool canUseAdmin(const AdminClient* admin, const TessalProvider& provider);

    // "Permission Denied" with "Use Admin" (when offered), "Retry" and "Skip".
    static Alert adminRetryAlert(const FileItem& item, FileOperationType operation, bool offerAdmin,
                                 QObject* parentWindow = nullptr);
    // skip for Skip and for every way of closing that no other button made.
    static PermissionDeniedChoice choice(const AlertAnswer& answer, bool offerAdmin);
    static QCoro::Task<PermissionDeniedChoice> showAdminRetryDialog(UserPrompter& prompter, FileItem item,
                                                                    FileOperationType operation,
                                                                    bool offerAdmin,
                                                                    QObject* parentWindow = nullptr);

    // "Permission Denied" offering to create name (a folder or a link) with
    // administrator rights: "Use Admin" or "Cancel".
    static Alert createWithAdminAlert(const QString& name, QObject* parentWindow = nullptr);
    // True exactly when the user chose "Use Admin".
    static QCoro::Task<bool> showAdminRetryDialogForMkdir(UserPrompter& prompter, QString name,
                                                          QObject* parentWindow = nullptr);

    // Tells the user that even the helper was refused for destinationPath,
    // and what on this system can refuse root.
    static Alert adminPrivacyDeniedAlert(const QString& destinationPath, QObject* parentWindow = nullptr);
    static QCoro::Task<> showAdminPrivacyDeniedDialog(UserPrompter& prompter, QString destinationPath,
                                                      QObject* parentWindow = nullptr);

private:
    static bool describesPermissionFailure(const QString& text);
    // The error's text without the paths it names.
    static QString withoutSubjects(const TessalError& error);
};
