#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

// The user answered a folder merge's conflict question with Cancel. A batch
// that receives it ends at once and shows no error: a cancel is not a failure.
class TransferCancelledByUser : public QuillmastError
{
public:
    QString errorDescription() const override { return QStringLiteral("Cancelled by the user"); }
    bool isCancel() const override { return true; }
    const char* what() const noexcept override { return "Cancelled by the user"; }
};
