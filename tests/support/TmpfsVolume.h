#pragma once

#include <QString>

namespace test {

// A tmpfs of a given size mounted inside a test's folder, where mounting is
// allowed (root): a volume other than the temp folder's, and one that fills
// up. It is unmounted when it goes.
class TmpfsVolume
{
public:
    TmpfsVolume(const QString& folder, qint64 bytes);
    ~TmpfsVolume();
    TmpfsVolume(const TmpfsVolume&) = delete;
    TmpfsVolume& operator=(const TmpfsVolume&) = delete;

    // Why no volume could be mounted; empty when it was.
    QString failure() const { return m_failure; }
    QString path() const { return m_mountPoint; }
    // Whether it is mounted. When not, the test fails in CI and is skipped
    // elsewhere, saying why; it then returns at once:
    //     if (!volume.isUsable()) return;
    bool isUsable() const;

private:
    QString m_mountPoint;
    QString m_failure;
    bool m_mounted = false;
};

}  // namespace test
