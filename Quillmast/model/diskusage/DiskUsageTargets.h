#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MountTable;

// One volume the analyzer offers.
struct DiskUsageVolume
{
    // The name, with the capacity in the file style when it is known.
    QString title;
    QString path;
};

// The analyzer's volumes and which target a path selects.
namespace DiskUsageTargets {

// The volume label of a mount source (a device path), when it has one.
using LabelOf = std::function<std::optional<QString>(const QString& source)>;
// A mount point's total capacity in bytes, when it can be read.
using CapacityOf = std::function<std::optional<quint64>(const QString& mountPoint)>;

// "/" and the mounts below the user's mount roots, in mount-table order,
// named by their label, else their mount point's last component ("File
// System" for "/" without a label).
QList<DiskUsageVolume> volumes(const MountTable& mounts, const QStringList& mountRoots, const LabelOf& labelOf,
                               const CapacityOf& capacityOf);
QList<DiskUsageVolume> currentVolumes();

// The index in targets (volume paths and the home folder, in pop-up order)
// of the first one that is the path or a folder above it; none selects
// "Current Folder". "/" is matched by "/" alone.
std::optional<qsizetype> selectedTarget(const QStringList& targets, const QString& path);

// Whether a scan of path stays on its file system: a mount point (a
// volume, "/") does, as du -x does, so "/" does not count other volumes again.
bool staysOnFileSystem(const MountTable& mounts, const QString& path);

}  // namespace DiskUsageTargets
