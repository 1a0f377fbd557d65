#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>

// A manifest that cannot be read, decoded or accepted; the text is the whole message.
class PluginManifestError : public QuillmastError
{
public:
    explicit PluginManifestError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }

    QString errorDescription() const override { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
