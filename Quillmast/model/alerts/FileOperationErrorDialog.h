#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

struct Alert;
struct AlertAnswer;
class FileItem;
class QObject;
class UserPrompter;

// The per-item error question of a file operation: retry the item, skip
// it, skip every later failure too, or abort.
class FileOperationErrorDialog
{
public:
    enum class ErrorAction { retry, skip, skipAll, abort };

    // The reason the alert gives: short words for the common provider
    // errors (the path they carry is left out), else the error's own text.
    static QString errorText(const std::exception_ptr& error);
    // The error's own message with the path it is about, for the alerts
    // that name no item of their own.
    static QString fullText(const std::exception_ptr& error);

    // "Copy Failed" / "Could not copy "name".\n\nError: ..." with Retry,
    // Skip, Skip All and Abort.
    static Alert errorAlert(const std::exception_ptr& error, const FileItem& item,
                            FileOperationType operation, QObject* parentWindow = nullptr);
    // abort for Abort and for every way of closing that no other button made.
    static ErrorAction action(const AlertAnswer& answer);
    static QCoro::Task<ErrorAction> showError(UserPrompter& prompter, std::exception_ptr error, FileItem item,
                                              FileOperationType operation, QObject* parentWindow = nullptr);
};
