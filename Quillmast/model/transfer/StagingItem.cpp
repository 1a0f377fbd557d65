/*
 * Picks a unique path in the staging folder and removes whatever lies there on destruction.
 */
#include "Quillmast/model/transfer/StagingItem.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <QUuid>

namespace {

QString stagingFolder()
{
    // Callers then meet only TessalError, not the platform's exception.
    try {
        return AppPaths::stagingDir();
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
}

// The UUID and "_" take 37 of the 255 bytes a name may have.
QString shortenedName(const QString& name)
{
    // Cut after encoding, because the limit counts bytes, not characters: a 300-byte name keeps
    // 218, and 37 + 218 = 255.
    return PathCodec::decode(PathCodec::encode(AppPaths::safeLocalName(name)).left(255 - 37));
}

}  // namespace

StagingItem::StagingItem(const QString& name)
    : m_path(stagingFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
             + QLatin1Char('_') + shortenedName(name))
{
}

StagingItem::~StagingItem()
{
    TreeRemover::removeQuietly(m_path);
}
