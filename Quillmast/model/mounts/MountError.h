#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of the mount manager; what() is the user's message.
class MountError : public std::exception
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

    static MountError mountFailed(const QString& reason);
    static MountError unmountFailed(const QString& reason);
    static MountError invalidURL(const QString& text);
    static MountError alreadyMounted(const QString& text);
    static MountError notMounted(const QString& path);
    static MountError mountPointCreationFailed();

    Kind kind() const { return m_kind; }
    // The reason, text or path the case carries.
    const QString& text() const { return m_text; }
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    MountError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
    QByteArray m_what;
};
