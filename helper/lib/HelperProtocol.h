#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The sixteen operations the helper serves, in declaration order. A request
// names one by its selector and carries its arguments in selector order.
enum class HelperOp {
    getVersion,
    getStatus,
    chown,
    chmod,
    copyItem,
    moveItem,
    removeItem,
    createDirectory,
    createSymlink,
    readFile,
    writeFile,
    getExtendedAttribute,
    setExtendedAttribute,
    removeExtendedAttribute,
    getACL,
    setACL,
};

// How an argument travels: paths, link targets and buffers as CBOR byte strings, names
// and ACL texts as text strings, ids and permission bits as unsigned
// integers of their width.
enum class HelperArgumentKind { path, linkTarget, bytes, text, uid, permissions, boolean };

struct HelperOperation
{
    HelperOp op;
    QString selector;
    QList<HelperArgumentKind> arguments;
};

namespace HelperProtocol {

const QList<HelperOperation>& operations();
const HelperOperation& operation(HelperOp op);
// The operation of a selector; null for one the helper does not serve.
const HelperOperation* find(const QString& selector);
// Whether polkit is asked before the operation runs.
bool needsAuthorisation(HelperOp op);
// The argument names of a selector: "chownWithPath:uid:gid:recursive:reply:"
// gives path, uid, gid, recursive.
QStringList argumentNames(const QString& selector);

}  // namespace HelperProtocol
