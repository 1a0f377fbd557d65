#include "TessalCore/archive/ExtractionStaging.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <ftw.h>
#include <sys/stat.h>

// A fixed name after the tag: an archive's own name could make the folder's too long.
ExtractionStaging::ExtractionStaging(const QString& destination)
    : m_path(LocalSiblings::siblingPath(LocalPath::child(destination, QStringLiteral("archive")),
                                        QStringLiteral("extract")))
{
    if (::mkdir(PathCodec::encode(m_path).constData(), 0700) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, destination));
}

ExtractionStaging::~ExtractionStaging()
{
    TreeRemover::removeQuietly(m_path);
}

namespace {

// nftw's callback takes no context; each walk runs on one thread.
thread_local qint64 t_stagedBytes = 0;

int addFileSize(const char*, const struct stat* status, int type, struct FTW*)
{
    if (type == FTW_F && S_ISREG(status->st_mode))
        t_stagedBytes += status->st_size;
    return 0;
}

}  // namespace

qint64 ExtractionStaging::stagedBytes() const
{
    t_stagedBytes = 0;
    // 16 descriptors at most; folders that vanish meanwhile are passed over.
    ::nftw(PathCodec::encode(m_path).constData(), addFileSize, 16, FTW_PHYS);
    return t_stagedBytes;
}
