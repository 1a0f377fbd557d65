/*
 * Creates an 8 MB image file, formats it as FAT and mounts it below the given folder, stopping at
 * the first step that fails and keeping the reason in failure(). Callers check failure() before
 * they use path(), which is set either way.
 */
#include "tests/support/FatVolume.h"

#include <QDir>
#include <QProcess>

#include <unistd.h>

namespace test {

FatVolume::FatVolume(const QString& folder)
    : m_image(folder + QStringLiteral("/fat.img"))
    , m_mountPoint(folder + QStringLiteral("/fat"))
{
    QDir().mkpath(m_mountPoint);
    if (::geteuid() != 0) {
        m_failure = QStringLiteral("mounting a FAT image needs root");
        return;
    }
    // execute() gives a negative number when a program cannot be started, so a missing tool ends
    // here as well as a failing one.
    if (QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("8M"), m_image})
            != 0
        || QProcess::execute(QStringLiteral("mkfs.vfat"), {m_image}) != 0) {
        m_failure = QStringLiteral("mkfs.vfat is not available");
        return;
    }
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mountPoint})
        != 0) {
        m_failure = QStringLiteral("no loop device to mount a FAT image on");
        return;
    }
    // Set last, so the destructor unmounts only what was really mounted.
    m_mounted = true;
}

FatVolume::~FatVolume()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_mountPoint});
}

}  // namespace test
