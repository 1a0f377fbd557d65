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

}  // namespace test
