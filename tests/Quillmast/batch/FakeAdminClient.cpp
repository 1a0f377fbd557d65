/*
 * Each operation first appends one line to calls, so a refused request is recorded too, then
 * throws failure if it is set, and otherwise runs the matching hook. Copy and move share the
 * onTransfer hook, which learns neither the kind of operation nor the overwrite flag; the text in
 * calls tells them apart. With no hook set, an operation succeeds and changes nothing on disk.
 */
#include "tests/Quillmast/batch/FakeAdminClient.h"

namespace test {

QCoro::Task<> FakeAdminClient::copyItem(QString source, QString destination, bool overwrite)
{
    calls.append(QStringLiteral("copy %1 -> %2%3").arg(source, destination, overwrite ? " over" : ""));
    if (failure)
        throw *failure;
    if (onTransfer)
        onTransfer(source, destination);
    co_return;
}

QCoro::Task<> FakeAdminClient::moveItem(QString source, QString destination, bool overwrite)
{
    calls.append(QStringLiteral("move %1 -> %2%3").arg(source, destination, overwrite ? " over" : ""));
    if (failure)
        throw *failure;
    if (onTransfer)
        onTransfer(source, destination);
    co_return;
}

QCoro::Task<> FakeAdminClient::removeItem(QString path)
{
    calls.append(QStringLiteral("remove ") + path);
    if (failure)
        throw *failure;
    if (onRemove)
        onRemove(path);
    co_return;
}

QCoro::Task<> FakeAdminClient::createDirectory(QString path)
{
    calls.append(QStringLiteral("mkdir ") + path);
    if (failure)
        throw *failure;
    if (onCreateDirectory)
        onCreateDirectory(path);
    co_return;
}

QCoro::Task<> FakeAdminClient::createSymlink(QString source, QString destination)
{
    // Names the destination first, the reverse of the parameters and of the copy and move lines.
    calls.append(QStringLiteral("symlink %1 -> %2").arg(destination, source));
    if (failure)
        throw *failure;
    if (onCreateSymlink)
        onCreateSymlink(source, destination);
    co_return;
}

}  // namespace test
