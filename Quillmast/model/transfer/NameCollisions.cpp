#include "Quillmast/model/transfer/NameCollisions.h"

#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalProvider.h"

#include <QHash>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <array>
#include <optional>

namespace {

// f_type of the file systems that fold letter case: msdos/vfat, exFAT, cifs,
// smb2, ntfs3 and the older ntfs driver.
constexpr std::array<unsigned long, 6> kCaseFoldingTypes{0x4d44,     0x2011BAB0, 0xFF534D42,
                                                         0xFE534D42, 0x7366746e, 0x5346544e};
// Not in every kernel header this is built against.
constexpr int kCaseFoldFlag = 0x40000000;

}  // namespace

bool NameCollisions::foldsCase(TessalProvider& provider, const QString& folder)
{
    if (typeid(provider) == typeid(LocalProvider))
        return localFolderFoldsCase(folder);
    if (const auto* mounted = dynamic_cast<const MountBackedProvider*>(&provider)) {
        if (const std::optional<QString> local = mounted->resolvedLocalPath(folder))
            return localFolderFoldsCase(*local);
    }
    return false;
}

bool NameCollisions::localFolderFoldsCase(const QString& path)
{
    const FileDescriptor folder(
        ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return false;
    struct statfs volume;
    if (::fstatfs(folder.get(), &volume) == 0) {
        for (const unsigned long type : kCaseFoldingTypes) {
            if (static_cast<unsigned long>(volume.f_type) == type)
                return true;
        }
    }
    // The kernel reads and writes an int here, whatever the macro's type says.
    int flags = 0;
    return ::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFoldFlag);
}

QString NameCollisions::key(const QString& name, bool foldsCase)
{
    return foldsCase ? name.normalized(QString::NormalizationForm_C).toCaseFolded() : name;
}

QList<QStringList> NameCollisions::find(const QStringList& sourceNames, const QStringList& destinationNames,
                                        bool foldsCase)
{
    QHash<QString, qsizetype> groupOfKey;
    QList<QStringList> groups;
    for (qsizetype i = 0; i < sourceNames.size(); ++i) {
        const QString k = key(destinationNames.at(i), foldsCase);
        const auto found = groupOfKey.constFind(k);
        if (found == groupOfKey.constEnd()) {
            groupOfKey.insert(k, groups.size());
            groups.append(QStringList{sourceNames.at(i)});
        } else {
            groups[*found].append(sourceNames.at(i));
        }
    }
    QList<QStringList> collisions;
    for (const QStringList& group : groups) {
        if (group.size() > 1)
            collisions.append(group);
    }
    return collisions;
}
