#include "tests/support/TempDir.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/TreeRemover.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

const char* const kHomeVariables[]
    = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

// Every folder above the path's last name, made through the path codec so
// names that are not UTF-8 arrive with their exact bytes.
void makeParents(const QString& path)
{
    const QByteArray bytes = PathCodec::encode(path);
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1))
        ::mkdir(bytes.left(slash).constData(), 0755);
}

}  // namespace

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/qm-test-XXXXXX"))
{
    // Tests that drop privileges run their checks as another user in here.
    ::chmod(PathCodec::encode(m_dir.path()).constData(), 0777);
}

// QTemporaryDir would remove the folder through QDir, which cannot name
// entries that are not UTF-8 and leaves them (and the folder) behind.
TempDir::~TempDir()
{
    TreeRemover::removeQuietly(m_dir.path());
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
    makeParents(full);
    const int fd
        = ::open(PathCodec::encode(full).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        qsizetype written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        ::close(fd);
    }
    return full;
}

QString TempDir::mkdir(const QString& relative)
{
    const QString full = (*this)(relative);
    makeParents(full + QStringLiteral("/."));
    return full;
}

QString TempDir::symlink(const QString& target, const QString& relative)
{
    const QString full = (*this)(relative);
    makeParents(full);
    ::symlink(PathCodec::encode(target).constData(), PathCodec::encode(full).constData());
    return full;
}

QString TempDir::fifo(const QString& relative)
{
    const QString full = (*this)(relative);
    makeParents(full);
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
