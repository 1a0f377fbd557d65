#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// A failure of the privileged helper or of reaching it.
class AdminError : public QuillmastError
{
public:
    enum class Kind {
        authorizationFailed,
        installationFailed,
        operationFailed,
        userCancelled,
        connectionFailed
    };

    static AdminError authorizationFailed(const QString& text);
    static AdminError installationFailed(const QString& text);
    // The helper refused or failed the operation; text is its own message.
    static AdminError operationFailed(const QString& text);
    // The user dismissed the request for administrator rights.
    static AdminError userCancelled();
    static AdminError connectionFailed();

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }
    QString errorDescription() const override;
    bool isCancel() const override { return m_kind == Kind::userCancelled; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    AdminError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
    QByteArray m_what;
};
