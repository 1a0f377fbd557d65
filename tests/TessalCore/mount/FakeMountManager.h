/*
 * Stands in for a real mount manager in tests: it records the arguments of each request as one
 * line of text and then either returns a fixed path or throws. The three mount methods turn their
 * arguments into a list and share one path, which notes the call first and decides on failure
 * after that. Unmounting has its own failure text, so a test can let the mount succeed and the
 * unmount fail. A mutex guards the list of calls, while the failure texts are plain fields to be
 * set before the calls they should affect.
 */
#pragma once

#include "TessalCore/mount/DetailedFailure.h"
#include "TessalCore/mount/MountManagerProtocol.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace test {

// A mount manager that mounts nothing: each mount returns mountPoint (or
// throws failure), and every call is noted as "op arg|arg|...".
class FakeMountManager : public MountManagerProtocol
{
public:
    explicit FakeMountManager(QString mountPoint = {})
        : m_mountPoint(std::move(mountPoint))
    {
    }

    // Applies to every later mount until it is called again. An empty message turns the failure
    // off, since mounted() tests only for that.
    void failWith(const QString& message, const QString& details = {})
    {
        m_failure = message;
        m_failureDetails = details;
    }
    void failUnmountWith(const QString& message) { m_unmountFailure = message; }
    QStringList calls() const
    {
        // The copy is made while the lock is held, so the caller can read it while other threads
        // go on noting calls.
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    QString mountSMB(const QString& host, const QString& share, const QString& username,
                     const std::optional<QString>& password, const std::optional<QString>& domain,
                     bool softMount, bool disableCache, const std::optional<QString>& encryption,
                     const std::optional<QString>& additionalOptions) override
    {
        return mounted(QStringList{QStringLiteral("smb"), host, share, username, text(password), text(domain),
                                   flag(softMount), flag(disableCache), text(encryption),
                                   text(additionalOptions)});
    }
    QString mountAFP(const QString& host, const QString& volume, const QString& username,
                     const std::optional<QString>& password) override
    {
        return mounted(QStringList{QStringLiteral("afp"), host, volume, username, text(password)});
    }
    QString mountNFS(const QString& host, const QString& exportPath, std::optional<int> nfsVersion,
                     bool readOnly, bool softMount, bool interruptible, const QString& transportProtocol,
                     std::optional<int> timeout, std::optional<int> deadTimeout,
                     const std::optional<QString>& additionalOptions) override
    {
        return mounted(QStringList{QStringLiteral("nfs"), host, exportPath, number(nfsVersion),
                                   flag(readOnly), flag(softMount), flag(interruptible), transportProtocol,
                                   number(timeout), number(deadTimeout), text(additionalOptions)});
    }
    void unmount(const QString& mountPoint) override
    {
        // Noted before the throw, so a failed unmount still shows up in calls().
        note(QStringList{QStringLiteral("unmount"), mountPoint});
        if (!m_unmountFailure.isEmpty())
            throw std::runtime_error(m_unmountFailure.toStdString());
    }

private:
    // An absent value becomes "-", while a value that is present but empty becomes an empty piece,
    // so the two can be told apart in the noted line.
    static QString text(const std::optional<QString>& value) { return value.value_or(QStringLiteral("-")); }
    static QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    static QString number(std::optional<int> value)
    {
        return value ? QString::number(*value) : QStringLiteral("-");
    }

    void note(const QStringList& call)
    {
        QMutexLocker lock(&m_mutex);
        // The operation is set off by a blank and the rest joined by bars: {"afp", "h", "v", "u",
        // "-"} becomes "afp h|v|u|-".
        m_calls << call.first() + QLatin1Char(' ') + call.mid(1).join(QLatin1Char('|'));
    }
    QString mounted(const QStringList& call)
    {
        // Comes before the failure check, so refused mounts are counted as well.
        note(call);
        if (!m_failure.isEmpty())
            throw Failure(m_failure, m_failureDetails);
        return m_mountPoint;
    }

    const QString m_mountPoint;
    // A mount manager's failure, with what its tool said.
    class Failure : public std::runtime_error, public DetailedFailure
    {
    public:
        // The short message travels through what(), and the longer text is reached through the
        // DetailedFailure base.
        Failure(const QString& message, QString details)
            : std::runtime_error(message.toStdString())
            , m_details(std::move(details))
        {
        }
        QString failureDetails() const override { return m_details; }

    private:
        QString m_details;
    };

    QString m_failure;
    QString m_failureDetails;
    QString m_unmountFailure;
    // Mutable, so that the const calls() can lock it.
    mutable QMutex m_mutex;
    QStringList m_calls;
};

}  // namespace test
