#include "TessalCore/archive/ExtractionStaging.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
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
