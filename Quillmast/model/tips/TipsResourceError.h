#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QString>

// Why the tips data could not be read: the resource is missing, is not the
// list of tips, or a tip in it is incomplete.
class TipsResourceError : public QuillmastError
{
public:
    // problem: a sentence of its own, such as "Tip 3 has no title."
    TipsResourceError(QString path, QString problem);

    QString subject() const override { return m_path; }
    QString problem() const { return m_problem; }
    QString errorDescription() const override;
    const char* what() const noexcept override { return "TipsResourceError"; }

private:
    QString m_path;
    QString m_problem;
};
