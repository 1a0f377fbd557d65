#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QString>

// Why a split or a combine failed, with the name it is about. A user's
// cancel is not one of these: it is TessalError::operationCancelled.
class SplitCombineError : public QuillmastError
{
public:
    enum class Kind { cannotOpen, noParts, missingPart, checksumMismatch };

    // path: its last component is shown.
    static SplitCombineError cannotOpen(const QString& path);
    static SplitCombineError noParts(const QString& baseName);
    static SplitCombineError missingPart(const QString& partName);
    static SplitCombineError checksumMismatch(const QString& name);

    Kind kind() const { return m_kind; }
    QString subject() const override { return m_subject; }
    QString errorDescription() const override;
    const char* what() const noexcept override { return "SplitCombineError"; }

private:
    SplitCombineError(Kind kind, QString subject);

    Kind m_kind;
    QString m_subject;
};
