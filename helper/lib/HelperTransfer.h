#pragma once

#include "helper/lib/HelperTree.h"

#include <QCborArray>

// Copy and move: the new item is made under a temporary name beside the
// destination and then renamed into place, so a replaced destination
// survives any failure before the rename.
namespace HelperTransfer {

QCborArray copyItem(const QByteArray& source, const QByteArray& destination, bool overwrite,
                    const HelperTree::Cancelled& cancelled);
QCborArray moveItem(const QByteArray& source, const QByteArray& destination, bool overwrite,
                    const HelperTree::Cancelled& cancelled);

}  // namespace HelperTransfer
