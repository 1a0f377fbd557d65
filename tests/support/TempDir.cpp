#include "tests/support/TempDir.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace test {

namespace {

const char* const kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                      "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

}  // namespace

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/qm-test-XXXXXX"))
{
    // Tests that drop privileges run their checks as another user in here.
    ::chmod(PathCodec::encode(m_dir.path()).constData(), 0777);
}

QString TempDir::path() const
{
    return m_dir.path();
}

QString TempDir::operator()(const QString& relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

QString TempDir::file(const QString& relative, const QByteArray& content)
{
    const QString full = (*this)(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return full;
}

QString TempDir::mkdir(const QString& relative)
{
    const QString full = (*this)(relative);
    QDir().mkpath(full);
    return full;
}

QString TempDir::symlink(const QString& target, const QString& relative)
{
    const QString full = (*this)(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile::link(target, full);
    return full;
}

QString TempDir::fifo(const QString& relative)
{
    const QString full = (*this)(relative);
    QDir().mkpath(QFileInfo(full).path());
    ::mkfifo(PathCodec::encode(full).constData(), 0644);
    return full;
}

ScopedHome::ScopedHome()
{
    for (const char* name : kHomeVariables)
        m_saved.append({name, qgetenv(name)});
    const QString base = m_home.path();
    qputenv("HOME", PathCodec::encode(base));
    qputenv("XDG_CONFIG_HOME", PathCodec::encode(base + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", PathCodec::encode(base + QStringLiteral("/.local/share")));
    qputenv("XDG_STATE_HOME", PathCodec::encode(base + QStringLiteral("/.local/state")));
    qputenv("XDG_CACHE_HOME", PathCodec::encode(base + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", PathCodec::encode(base + QStringLiteral("/run")));
}

ScopedHome::~ScopedHome()
{
    for (const auto& [name, value] : m_saved)
        qputenv(name.constData(), value);
}

}  // namespace test
