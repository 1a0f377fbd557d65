/*
 * Mounts a size-limited tmpfs below a given folder and keeps the reason when that fails. The
 * constructor reports nothing to GoogleTest itself; isUsable() turns a stored failure into a test
 * result.
 */
#include "tests/support/TmpfsVolume.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace test {

TmpfsVolume::TmpfsVolume(const QString& folder, qint64 bytes)
    : m_mountPoint(folder + QStringLiteral("/tmpfs"))
{
    QDir().mkpath(m_mountPoint);
    // For 1048576 bytes this reads "size=1048576,mode=0777".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", PathCodec::encode(m_mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_failure = QStringLiteral("cannot mount a tmpfs (it needs root): ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

TmpfsVolume::~TmpfsVolume()
{
    // MNT_DETACH takes the mount out of the tree at once, even while files on it are open.
    if (m_mounted)
        ::umount2(PathCodec::encode(m_mountPoint).constData(), MNT_DETACH);
}

bool TmpfsVolume::isUsable() const
{
    if (m_mounted)
        return true;
    // GTEST_SKIP returns from its function without a value, so it needs the void lambda here.
    if (qEnvironmentVariableIsSet("CI"))
        ADD_FAILURE() << m_failure.toStdString();
    else
        [this] { GTEST_SKIP() << m_failure.toStdString(); }();
    return false;
}

}  // namespace test
