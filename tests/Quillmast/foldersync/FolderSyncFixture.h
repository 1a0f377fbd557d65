#pragma once

#include "Quillmast/model/foldersync/SyncItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

// Two folders "L" and "R" in a temp folder, "Outside" beside them, a private home whose Trash
// receives what a sync replaces, and helpers that set modification times.
class FolderSyncFixture : public ::testing::Test
{
public:
    FolderSyncFixture()
        : m_left(m_dir.mkdir(QStringLiteral("L")))
        , m_right(m_dir.mkdir(QStringLiteral("R")))
        , m_outside(m_dir.mkdir(QStringLiteral("Outside")))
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
    // A link to target whose own modification time is seconds after the fixed moment.
    static QString link(const QString& path, const QString& target, double seconds = 0)
    {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(::symlink(PathCodec::encode(target).constData(), PathCodec::encode(path).constData()), 0)
            << path.toStdString();
        setTime(path, seconds);
        return path;
    }
    // What stands at path: "folder", "file", "link" or "nothing".
    static QString kindOf(const QString& path)
    {
        struct stat status
        {
        };
        if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
            return QStringLiteral("nothing");
        if (S_ISLNK(status.st_mode))
            return QStringLiteral("link");
        return S_ISDIR(status.st_mode) ? QStringLiteral("folder") : QStringLiteral("file");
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
    // Everything below a folder, by relative path.
    static QStringList contentsOf(const QString& folder)
    {
        QStringList found;
        QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            found.append(QDir(folder).relativeFilePath(walk.next()));
        found.sort();
        return found;
    }
    QString outside() const { return m_outside; }
    QString left(const QString& relative) const { return m_left + QLatin1Char('/') + relative; }
    QString right(const QString& relative) const { return m_right + QLatin1Char('/') + relative; }

protected:
    ScopedHome m_home;
    TempDir m_dir;
    QString m_left;
    QString m_right;
    // Beside both roots: no sync may write here.
    QString m_outside;
};

}  // namespace test
