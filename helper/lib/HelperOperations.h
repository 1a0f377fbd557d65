#pragma once

#include "helper/lib/HelperTree.h"

#include <QCborArray>

struct HelperRequest;

// Runs one request as root and answers its reply values, in the order the
// operation's reply takes them. Every failure becomes a reply.
namespace HelperOperations {

// Files above this size are not read: the reply must fit one message.
inline constexpr qint64 maxReadSize = 16 * 1024 * 1024 - 4096;

QCborArray perform(const HelperRequest& request, const HelperTree::Cancelled& cancelled);

}  // namespace HelperOperations
