#pragma once

#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace test {

// One run of the fake gio as it recorded it.
struct GioRun
{
    QStringList arguments;
    // Its own /proc/<pid>/cmdline and environ, read while it ran.
    QByteArray commandLine;
    QByteArray environment;
    // The lines it read on standard input, one per prompt.
    QStringList answers;
};

// A stand-in for `gio` that records every run and plays what a test sets:
// the prompts `gio mount` asks (none with -a), its exit status and error
// text, the local path `gio info` reports, an unmount's status, and runs
// that never end.
class FakeGio
{
public:
    FakeGio();

    QString program() const { return m_dir(QStringLiteral("gio")); }
    // A folder standing in for the one gvfs-fuse shows the share in.
    QString mountFolder() const { return m_dir(QStringLiteral("gvfs/share")); }

    void setPrompts(const QStringList& prompts)
    {
        QByteArray lines;
        for (const QString& prompt : prompts)
            lines += prompt.toUtf8() + '\n';
        put("prompts", lines);
    }
    void setMountFailure(int status, const QByteArray& errorText);
    void setLocalPath(const QByteArray& path) { put("local-path", path); }
    void setUnmountStatus(int status) { put("unmount-status", QByteArray::number(status)); }
    void hangOnMount() { put("mount-hang", "1"); }
    void hangOnUnmount() { put("unmount-hang", "1"); }

    QList<GioRun> runs() const;

private:
    void put(const char* name, const QByteArray& content);

    TempDir m_dir;
};

}  // namespace test
