#pragma once

#include "helper/lib/HelperOperations.h"

#include <QCborArray>

// Copy and move: the new item is made under a temporary name beside the
// destination and then renamed into place, so a replaced destination
// survives any failure before the rename.
namespace HelperTransfer {

// Both ends opened and checked; the work copies or moves between them.
HelperPreparedRequest prepareCopy(const QByteArray& source, const QByteArray& destination, bool overwrite);
HelperPreparedRequest prepareMove(const QByteArray& source, const QByteArray& destination, bool overwrite);

}  // namespace HelperTransfer
