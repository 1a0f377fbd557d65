#pragma once

#include <QString>

namespace test {

// A small FAT image mounted through a loop device inside a test's folder,
// where one can be had (root, mkfs.vfat and a free loop device); it is
// unmounted when it goes.
class FatVolume
{
public:
    explicit FatVolume(const QString& folder);
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    // Why no volume could be mounted; empty when it was.
    QString failure() const { return m_failure; }
    QString path() const { return m_mountPoint; }

private:
    QString m_image;
    QString m_mountPoint;
    QString m_failure;
    bool m_mounted = false;
};

}  // namespace test
