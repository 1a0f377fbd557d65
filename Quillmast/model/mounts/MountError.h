#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"
#include "TessalCore/mount/DetailedFailure.h"

#include <QByteArray>
#include <QString>

// A failure of the mount manager; what() is the user's message.
class MountError : public QuillmastError, public DetailedFailure
{
public:
    enum class Kind {
        mountFailed,
        unmountFailed,
        invalidURL,
        alreadyMounted,
        notMounted,
        mountPointCreationFailed
    };

    // details: the whole text of the tool that failed, when one did.
    static MountError mountFailed(const QString& reason, const QString& details = {});
    static MountError unmountFailed(const QString& reason, const QString& details = {});
    static MountError invalidURL(const QString& text);
    static MountError alreadyMounted(const QString& text);
    static MountError notMounted(const QString& path);
    static MountError mountPointCreationFailed();

    Kind kind() const { return m_kind; }
    // The reason, text or path the case carries.
    const QString& text() const { return m_text; }
    // All the failed tool said, for a look beyond the message; else empty.
    const QString& details() const { return m_details; }
    QString failureDetails() const override { return m_details; }
    QString errorDescription() const override;
    // The mount point of alreadyMounted and notMounted, else empty.
    QString subject() const override;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    MountError(Kind kind, QString text, QString details = {});

    Kind m_kind;
    QString m_text;
    QString m_details;
    QByteArray m_what;
};
