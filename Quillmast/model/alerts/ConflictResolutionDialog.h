#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

struct Alert;
struct AlertAnswer;
enum class ConflictResolution;
class FileItem;
class QObject;
class TessalProvider;
class UserPrompter;

// The "already exists" question of a copy or move, and the numbered name
// that keeping both gives the incoming item. It only asks; carrying out the
// answer is the caller's work.
class ConflictResolutionDialog
{
public:
    // "Folder Already Exists" when both items are folders, else "File
    // Already Exists", with Overwrite, Skip, Rename, Merge or Overwrite if
    // Newer, Cancel and the check box "Apply to all conflicts". A target
    // names where the existing item leads when it is a link.
    static Alert conflictAlert(const FileItem& source, const FileItem& destination,
                               QObject* parentWindow = nullptr,
                               const std::optional<QString>& destinationLinkTarget = std::nullopt);
    // The answer as a resolution: the "All" form when the box was ticked;
    // cancel for Cancel and every other way of closing.
    static ConflictResolution resolution(bool folderConflict, const AlertAnswer& answer);
    // The operation does not change the question: copy and move read alike.
    // Where the existing item is a link on the destination provider's local
    // paths, its target is read on the I/O pool and named in the question.
    static QCoro::Task<ConflictResolution>
    showConflict(UserPrompter& prompter, FileItem source, FileItem destination, FileOperationType operation,
                 QObject* parentWindow = nullptr, std::shared_ptr<TessalProvider> destinationProvider = {});

    // "512 bytes", "1,234,567 bytes (1.2 MB)" in the user's locale.
    static QString formatExactSize(qint64 bytes);

    // The n-th numbered form of name: "a (1).txt", "README (1)", ".env (1)", "x.tar (1).gz".
    static QString numberedName(const QString& name, int n);
    // The first numbered name that is free in folder on the provider, asked
    // one probe at a time on the I/O pool.
    static QCoro::Task<QString> generateUniqueName(QString name, QString folder,
                                                   std::shared_ptr<TessalProvider> provider);
};
