/*
 * Test double for launching files and programs: each override turns its request into one Call
 * tagged with its kind and passes it to record, the one place that stores calls and may throw. A
 * test runs its subject, then compares calls(), which keeps the order in which the requests were
 * recorded.
 */
#pragma once

#include "Quillmast/model/platform/DesktopOpener.h"

#include <QList>
#include <QMutex>

#include <optional>

namespace test {

// A desktop that starts nothing: it records what it was asked, from any
// thread, and fails when told to.
class RecordingDesktopOpener : public DesktopOpener
{
public:
    struct Call
    {
        QString what;
        QString path;
        // Carries the paths for an "entry" call and the program's arguments for a "program" call;
        // the other kinds leave it empty.
        QStringList arguments;
    };

    void openWithDefaultApp(const QString& path) override { record({QStringLiteral("default"), path, {}}); }
    void openAsText(const QString& path) override { record({QStringLiteral("text"), path, {}}); }
    void openWithApp(const QString& desktopId, const QString& path) override
    {
        record({QStringLiteral("app:") + desktopId, path, {}});
    }
    void openWithDesktopEntry(const QString& entryPath, const QStringList& paths) override
    {
        record({QStringLiteral("entry"), entryPath, paths});
    }
    void startDetached(const QString& program, const QStringList& arguments) override
    {
        record({QStringLiteral("program"), program, arguments});
    }

    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void failWith(const QString& message) { m_failure = message; }

private:
    void record(Call call)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_calls.append(std::move(call));
        }
        // The call is stored before this throws, so a request that failed still shows up in
        // calls().
        if (m_failure)
            throw OpeningError(*m_failure);
    }

    mutable QMutex m_mutex;
    QList<Call> m_calls;
    std::optional<QString> m_failure;
};

}  // namespace test
