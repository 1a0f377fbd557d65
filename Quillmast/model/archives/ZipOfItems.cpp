/*
 * Zips a list of items by running the zip tool in one folder that holds them all. Items that
 * already share a parent are zipped where they are; others are first copied into a staging folder,
 * and both ways end in zipNames. An empty optional means success, a string is the message of a
 * failed run.
 */
#include "Quillmast/model/archives/ZipOfItems.h"

#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/archive/ExtractionStaging.h"
#include "TessalCore/archive/PartialArchive.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalTreeCopier.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformException.h"
#include "TessalCore/process/ProcessRequest.h"

#include <algorithm>
#include <cerrno>

namespace {

// Needs at least one item, as it takes the first one's parent for comparison; write() returns on
// an empty list before calling it.
bool shareOneFolder(const QList<FileItem>& items)
{
    const QString folder = LocalPath::parent(items.first().path());
    return std::all_of(items.begin(), items.end(),
                       [&](const FileItem& item) { return LocalPath::parent(item.path()) == folder; });
}

QStringList namesOf(const QList<FileItem>& items)
{
    QStringList names;
    for (const FileItem& item : items)
        names << LocalPath::lastComponent(item.path());
    return names;
}

}  // namespace

std::optional<QString> ZipOfItems::write(const QList<FileItem>& items, const QString& archive,
                                         const ArchiveTools& tools)
{
    // An empty list counts as success and no archive is made.
    if (items.isEmpty())
        return std::nullopt;
    if (shareOneFolder(items))
        return zipNames(LocalPath::parent(items.first().path()), namesOf(items), archive, tools);
    // The staging folder goes with its copies whatever happens.
    const ExtractionStaging staging(AppPaths::tempRoot());
    CopySession session = CopySession::plain();
    const QStringList names = namesOf(items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString copy = LocalPath::child(staging.path(), names.at(i));
        // Given /a/n.txt and /b/n.txt, both would land on n.txt in staging; the second finds the
        // first's copy and the error names /b/n.txt.
        if (LocalFileInfo::itemExists(copy))
            throw PlatformException(PlatformError::fromErrno(EEXIST, items.at(i).path()));
        LocalTreeCopier(session).copy(items.at(i).path(), copy);
    }
    return zipNames(staging.path(), names, archive, tools);
}

std::optional<QString> ZipOfItems::zipNames(const QString& folder, const QStringList& names,
                                            const QString& archive, const ArchiveTools& tools)
{
    PartialArchive partial(archive);
    ProcessRequest request;
    request.program = tools.zip;
    // -y keeps links as links; -MM fails on an item that vanished instead of leaving it out.
    request.arguments = {QStringLiteral("-q"),  QStringLiteral("-r"), QStringLiteral("-y"),
                         QStringLiteral("-MM"), partial.path(),       QStringLiteral("--")};
    for (const QString& name : names)
        request.arguments << QStringLiteral("./") + name;
    // The names are relative to this folder, so /a/x.txt is passed as ./x.txt and the archive does
    // not carry /a.
    request.workingDirectory = folder;
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    // A positive status is reported as a number; every other failure falls through to the run's
    // own reason below.
    if (run.status > 0)
        return QStringLiteral("Compression failed with exit code ") + QString::number(run.status);
    if (!run.succeeded())
        return run.reason(QStringLiteral("zip could not run"));
    // Reached only after a successful run, so the failure returns above leave the archive's final
    // name untaken.
    partial.commitAsNew();
    return std::nullopt;
}
