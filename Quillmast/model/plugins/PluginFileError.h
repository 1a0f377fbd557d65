#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>

// A plug-in's file operation that failed; the text is what the script's promise is rejected with.
class PluginFileError : public QuillmastError
{
public:
    explicit PluginFileError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }

    // The system's text for errno code, naming path.
    static PluginFileError system(int code, const QString& path);

    QString errorDescription() const override { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
