#pragma once

#include "helper/lib/HelperTree.h"

#include <QCborArray>

#include <functional>
#include <optional>

struct HelperRequest;

// A request with its paths opened and checked before anyone is asked about
// it: the reply of a request that cannot run, or the work that runs it as
// root on the descriptors the checks opened, so nothing is resolved twice.
struct HelperPreparedRequest
{
    std::optional<QCborArray> reply;
    std::function<QCborArray(const HelperTree::Cancelled& cancelled)> work;
};

// Runs requests as root; each answers its reply values in the order the
// operation's reply takes them. Every failure becomes a reply.
namespace HelperOperations {

// Files above this size are not read: the reply must fit one message.
inline constexpr qint64 maxReadSize = 16 * 1024 * 1024 - 4096;

HelperPreparedRequest prepare(const HelperRequest& request);

// "<path> is nested too deeply: nothing was <done>".
QString tooDeep(const QByteArray& path, const QString& done);

}  // namespace HelperOperations
