/*
 * Carries a desktop id and a reason, and builds its message once, on construction.
 */
#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// The desktop did not record an application as the one that opens folders.
class FolderHandlerError : public QuillmastError
{
public:
    // Members are initialised in declaration order, so m_what must stay declared last:
    // errorDescription() reads the other two.
    FolderHandlerError(QString desktopId, QString reason)
        : m_desktopId(std::move(desktopId))
        , m_reason(std::move(reason))
        , m_what(errorDescription().toUtf8())
    {
    }

    QString errorDescription() const override
    {
        return QStringLiteral("%1 could not open folders by default: %2").arg(m_desktopId, m_reason);
    }
    QString subject() const override { return m_desktopId; }
    // The pointer is valid only while this error lives.
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_desktopId;
    QString m_reason;
    QByteArray m_what;
};
