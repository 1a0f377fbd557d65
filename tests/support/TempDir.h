#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace test {

// A temp folder that creates the files a test names and disappears with it,
// names that are not UTF-8 included.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    QString path() const;
    // Absolute path of a relative name inside the folder.
    QString operator()(const QString& relative) const;

    QString file(const QString& relative, const QByteArray& content = {});
    QString mkdir(const QString& relative);
    QString symlink(const QString& target, const QString& relative);
    QString fifo(const QString& relative);

private:
    QTemporaryDir m_dir;
};

// Points HOME and the XDG folders at a fresh temp folder for one test and
// restores the previous values when it goes.
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    QString path() const { return m_home.path(); }

private:
    TempDir m_home;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

}  // namespace test
