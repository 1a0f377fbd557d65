#pragma once

#include "Quillmast/model/foldersync/SyncItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace test {

// Two folders "L" and "R" in a temp folder, a private home whose Trash
// receives what a sync replaces, and helpers that set modification times.
class FolderSyncFixture : public ::testing::Test
{
public:
    FolderSyncFixture()
        : m_left(m_dir.mkdir(QStringLiteral("L")))
        , m_right(m_dir.mkdir(QStringLiteral("R")))
    {
    }

    // A file with content whose modification time is seconds after a fixed moment.
    QString file(const QString& path, const QByteArray& content, double seconds = 0)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(content);
        out.close();
        setTime(path, seconds);
        return path;
    }
    static void setTime(const QString& path, double seconds)
    {
        const qint64 base = 1700000000;
        const qint64 whole = qint64(seconds);
        const timespec time{base + whole, long((seconds - double(whole)) * 1e9)};
        const timespec times[2] = {time, time};
        ::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static bool exists(const QString& path)
    {
        struct stat status
        {
        };
        return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
    }
    // Names in the home Trash's "files" folder, and in its "info" folder.
    static QStringList trashed(const QString& folder = QStringLiteral("files"))
    {
        return QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/") + folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Hidden temporaries a replacement left in folder.
    static QStringList leftovers(const QString& folder)
    {
        QStringList found;
        for (const QString& name :
             QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name.contains(QLatin1String(".qmsync-")))
                found.append(name);
        }
        return found;
    }
    QString left(const QString& relative) const { return m_left + QLatin1Char('/') + relative; }
    QString right(const QString& relative) const { return m_right + QLatin1Char('/') + relative; }

protected:
    ScopedHome m_home;
    TempDir m_dir;
    QString m_left;
    QString m_right;
};

}  // namespace test
