/*
 * Gives copy tests a temp folder, test data and an environment whose waits are counted rather than
 * slept. A test passes environment() to the code it checks and recorder() as the callback, then
 * reads the reports, the waited time or the log. The environment and the callback point back into
 * the fixture, so neither may be used after the test ends.
 */
#pragma once

#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalCopyEnvironment.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QList>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <unistd.h>

namespace test {

// A temp folder with its own settings, diagnostic log and manual clock for
// the local copy, move and resumable copy. Pacing waits move the clock
// instead of sleeping, and add up in waited().
class LocalCopyFixture : public ::testing::Test
{
public:
    static QByteArray pattern(qint64 size)
    {
        // The second term shifts the pattern every 4099 bytes, so that blocks differ: byte 0 is 0,
        // but byte 1048576 is 255. A chunk written at the wrong place is therefore noticed.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 4099) & 0xff);
        return bytes;
    }

    static QByteArray contents(const QString& path)
    {
        // The marker keeps a missing file apart from an empty one.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // The text of a symbolic link, as stored.
    static QString linkText(const QString& path)
    {
        char target[4096];
        // readlink writes no closing zero, so the length has to be passed on.
        const ssize_t length = ::readlink(PathCodec::encode(path).constData(), target, sizeof target);
        return length < 0 ? QString() : PathCodec::decode(QByteArray(target, length));
    }

protected:
    LocalCopyFixture()
        : m_defaults(m_dir(QStringLiteral("settings/defaults.json")))
        , m_log(m_dir(QStringLiteral("logs/diagnostic.log")), &m_defaults)
    {
    }

    LocalCopyEnvironment environment()
    {
        return {&m_defaults, &m_log, &m_clock,
                [this](std::chrono::nanoseconds delay, TransferCancellationToken*) {
                    // Locked because waits may come from another thread than the test's. The sum
                    // keeps nanoseconds while the clock moves in whole milliseconds.
                    std::lock_guard lock(m_waitMutex);
                    m_waited += delay;
                    m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
                }};
    }

    double waitedSeconds()
    {
        std::lock_guard lock(m_waitMutex);
        return std::chrono::duration<double>(m_waited).count();
    }

    QString logText()
    {
        // Entries may still be pending, so they are written out before the file is read.
        m_log.flush();
        QFile file(m_dir(QStringLiteral("logs/diagnostic.log")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    // A callback that keeps every report.
    ProgressCallback recorder()
    {
        return [this](const OperationProgress& progress) { m_reports.append(progress); };
    }

    // Has to stay the first member: the settings and the log take their paths from it, and it is
    // destroyed after them.
    TempDir m_dir;
    UserDefaults m_defaults;
    ManualClock m_clock;
    DiagnosticLog m_log;
    QList<OperationProgress> m_reports;
    std::mutex m_waitMutex;
    std::chrono::nanoseconds m_waited{0};
};

}  // namespace test
