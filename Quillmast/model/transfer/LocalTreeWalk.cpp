#include "Quillmast/model/transfer/LocalTreeWalk.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"

#include <fcntl.h>

#include <algorithm>
#include <vector>

namespace {

using Entry = LocalTreeWalk::Entry;

std::vector<QString> sortedNames(const QString& folder)
{
    const FileDescriptor fd(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        throw LocalErrorMapper::lookupError(errno, folder);
    std::vector<QString> names;
    try {
        for (const QByteArray& name : DirectoryReader::names(fd.get(), folder, true))
            names.push_back(PathCodec::decode(name));
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
    std::sort(names.begin(), names.end(), LocalTreeWalk::namesInOrder);
    return names;
}

struct Found
{
    Entry entry;
    FileIdentity identity;
};

Found look(const QString& folder, const QString& name)
{
    Found found{{LocalPath::child(folder, name), name}, {}};
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(found.entry.path);
    if (!status)
        return found;
    found.identity = {quint64(status->device), quint64(status->inode)};
    if (status->isFolder) {
        found.entry.kind = Entry::Kind::folder;
    } else if (status->isRegularFile) {
        found.entry.kind = Entry::Kind::regularFile;
        found.entry.size = status->size;
    } else {
        found.entry.kind = Entry::Kind::specialFile;
    }
    return found;
}

void walkBelow(const QString& folder, LocalTreeWalk::Visitor& visitor, std::vector<FileIdentity>& ancestors)
{
    for (const QString& name : sortedNames(folder)) {
        const Found found = look(folder, name);
        if (found.entry.kind != Entry::Kind::folder) {
            visitor.visitFile(found.entry);
            continue;
        }
        if (std::find(ancestors.begin(), ancestors.end(), found.identity) != ancestors.end())
            continue;
        visitor.enterFolder(found.entry);
        ancestors.push_back(found.identity);
        walkBelow(found.entry.path, visitor, ancestors);
        ancestors.pop_back();
        visitor.leaveFolder();
    }
}

}  // namespace

void LocalTreeWalk::walk(const QString& folder, Visitor& visitor)
{
    std::vector<FileIdentity> ancestors;
    if (const std::optional<FileIdentity> top = FileIdentity::of(folder))
        ancestors.push_back(*top);
    walkBelow(folder, visitor, ancestors);
}

bool LocalTreeWalk::namesInOrder(const QString& left, const QString& right)
{
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}
