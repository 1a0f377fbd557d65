/*
 * Makes a uniquely named folder for a copy below a given root, and passes the same name prefix to
 * the cleanup so that it looks for these folders.
 */
#include "Quillmast/model/diff/CompareCopies.h"

#include "Quillmast/model/opening/StaleCopyFolders.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <cstdlib>

namespace {

const QByteArray kPrefix = QByteArrayLiteral("qm-compare-");

}  // namespace

QString CompareCopies::makeFolder(const QString& root)
{
    // mkdtemp writes the unique ending over the six X's in place.
    QByteArray pattern = PathCodec::encode(root) + '/' + kPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw PlatformException(PlatformError::fromErrno(errno, root));
    return PathCodec::decode(pattern);
}

void CompareCopies::removeStale(const QString& root, const QDateTime& now)
{
    StaleCopyFolders::removeIn(root, kPrefix, now);
}
