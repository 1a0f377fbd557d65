#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// A search tool that ran and refused the search as a whole, such as fd or
// rg given a regular expression they cannot compile; the text is the
// tool's own reason.
class SearchToolError : public QuillmastError
{
public:
    // reason is the tool's standard error as it wrote it.
    SearchToolError(QString tool, QString folder, const QByteArray& reason);

    const QString& reason() const { return m_reason; }
    // "fdfind could not search “/home/me”: regex parse error: ( ^ error: unclosed group".
    QString errorDescription() const override;
    QString subject() const override { return m_folder; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_tool;
    QString m_folder;
    QString m_reason;
    QByteArray m_what;
};
