/*
 * Holds the table that ties each operation to its selector and the kinds of its arguments, and
 * answers lookups in it. The table is built on first use and then stays, so the references and
 * pointers handed out remain valid while the program runs. Requests are matched by selector
 * through find, and their arguments are then checked against the kinds by position.
 */
#include "helper/lib/HelperProtocol.h"

namespace {

using K = HelperArgumentKind;

QList<HelperOperation> buildOperations()
{
    // Rows must stand in the order of HelperOp, because operation() uses the enum value as the
    // index. Kinds follow the selector's arguments without the final reply; chown takes K::uid
    // twice, for uid and gid.
    return {
        {HelperOp::getVersion, QStringLiteral("getVersionWithReply:"), {}},
        {HelperOp::getStatus, QStringLiteral("getStatusWithReply:"), {}},
        {HelperOp::chown,
         QStringLiteral("chownWithPath:uid:gid:recursive:reply:"),
         {K::path, K::uid, K::uid, K::boolean}},
        {HelperOp::chmod,
         QStringLiteral("chmodWithPath:permissions:recursive:reply:"),
         {K::path, K::permissions, K::boolean}},
        {HelperOp::copyItem,
         QStringLiteral("copyItemWithSource:destination:overwrite:reply:"),
         {K::path, K::path, K::boolean}},
        {HelperOp::moveItem,
         QStringLiteral("moveItemWithSource:destination:overwrite:reply:"),
         {K::path, K::path, K::boolean}},
        {HelperOp::removeItem, QStringLiteral("removeItemWithPath:recursive:reply:"), {K::path, K::boolean}},
        {HelperOp::createDirectory,
         QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
         {K::path, K::permissions, K::boolean}},
        {HelperOp::createSymlink,
         QStringLiteral("createSymlinkWithSource:destination:reply:"),
         {K::linkTarget, K::path}},
        {HelperOp::readFile, QStringLiteral("readFileWithPath:reply:"), {K::path}},
        {HelperOp::writeFile,
         QStringLiteral("writeFileWithPath:data:permissions:reply:"),
         {K::path, K::bytes, K::permissions}},
        {HelperOp::getExtendedAttribute,
         QStringLiteral("getExtendedAttributeWithPath:name:reply:"),
         {K::path, K::text}},
        {HelperOp::setExtendedAttribute,
         QStringLiteral("setExtendedAttributeWithPath:name:value:reply:"),
         {K::path, K::text, K::bytes}},
        {HelperOp::removeExtendedAttribute,
         QStringLiteral("removeExtendedAttributeWithPath:name:reply:"),
         {K::path, K::text}},
        {HelperOp::getACL, QStringLiteral("getACLWithPath:reply:"), {K::path}},
        {HelperOp::setACL, QStringLiteral("setACLWithPath:aclString:reply:"), {K::path, K::text}},
    };
}

}  // namespace

const QList<HelperOperation>& HelperProtocol::operations()
{
    static const QList<HelperOperation> table = buildOperations();
    return table;
}

const HelperOperation& HelperProtocol::operation(HelperOp op)
{
    return operations().at(int(op));
}

const HelperOperation* HelperProtocol::find(const QString& selector)
{
    for (const HelperOperation& candidate : operations()) {
        if (candidate.selector == selector)
            return &candidate;
    }
    return nullptr;
}

bool HelperProtocol::needsAuthorisation(HelperOp op)
{
    // Written as exceptions, so an operation added to the enum needs authorisation unless it is
    // named here.
    return op != HelperOp::getVersion && op != HelperOp::getStatus;
}

QStringList HelperProtocol::argumentNames(const QString& selector)
{
    QStringList names = selector.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The last part is the reply, not an argument. "getVersionWithReply:" has no other part, so
    // its list ends up empty.
    names.removeLast();
    if (!names.isEmpty()) {
        // In "chownWithPath" the "With" is at 5, so the text from 9, "Path", becomes "path". The
        // first part must hold "With" and at least one letter after it.
        QString first = names.first().mid(names.first().indexOf(QStringLiteral("With")) + 4);
        first[0] = first.at(0).toLower();
        names.first() = first;
    }
    return names;
}
