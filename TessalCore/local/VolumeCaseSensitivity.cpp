#include "TessalCore/local/VolumeCaseSensitivity.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <array>

namespace {

// The f_type values of statfs for file systems that fold case.
constexpr std::array<unsigned long, 7> kFoldingFileSystems{
    0x4d44,  // vfat, msdos
    0x2011BAB0,  // exfat
    0x5346544e,  // ntfs (ntfs-3g, the old driver)
    0x7366746e,  // ntfs3
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2
    0x517B,  // smbfs
};

#ifndef FS_CASEFOLD_FL
constexpr long FS_CASEFOLD_FL = 0x40000000;
#endif

bool isCasefolded(const QByteArray& path)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    int flags = 0;
    return file.isValid() && ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
}

}  // namespace

std::optional<bool> VolumeCaseSensitivity::of(const QString& path)
{
    const QByteArray native = PathCodec::encode(path);
    struct statfs volume;
    if (::statfs(native.constData(), &volume) != 0)
        return std::nullopt;
    for (const unsigned long type : kFoldingFileSystems) {
        if ((unsigned long)(volume.f_type) == type)
            return false;
    }
    return !isCasefolded(native);
}
