// A stand-in for the application as the helper's client: it connects to the
// helper's socket, asks it to make a folder and prints what became of the
// request: "served", "closed" or "refused <why>". Like the application it
// makes itself non-dumpable first, unless its mode says otherwise.
//   quillmast-helper-probe SOCKET MODE FOLDER
// Modes: served, dumpable, wrong-token, child-sends, read-fd (the connection
// is descriptor 3, set up by the program that exec'd the probe), wait (as
// served, once a line has come on standard input). For bench/compare-helper.sh
// it also copies and removes, and for the journal's tests sends any request
// (its arguments a CBOR array in hexadecimal):
//   quillmast-helper-probe SOCKET copy SOURCE DESTINATION
//   quillmast-helper-probe SOCKET remove PATH
//   quillmast-helper-probe SOCKET request SELECTOR ARGUMENTS

#include "tests/helper/HelperTestClient.h"

#include <QCborArray>
#include <QString>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

namespace {

const QString createDirectory = QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:");

int report(const QCborMap& reply)
{
    const QCborArray values = reply.value(QStringLiteral("reply")).toArray();
    const bool noValue = values.size() == 2 && values.at(0).isNull() && values.at(1).isString();
    if (!values.isEmpty() && (values.at(0).isFalse() || noValue)) {
        std::printf("failed %s\n", qPrintable(values.at(1).toString()));
        return 1;
    }
    if (reply.contains(QStringLiteral("reply")))
        std::puts("served");
    else if (reply.contains(QStringLiteral("refused")))
        std::printf("refused %s\n", qPrintable(reply.value(QStringLiteral("refused")).toString()));
    else
        std::puts("closed");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5)
        return 2;
    const QString socketPath = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    const QCborArray arguments{QByteArray(argv[3]), 0, false};
    if (mode != "dumpable")
        prctl(PR_SET_DUMPABLE, 0);
    if (mode == "read-fd") {
        test::HelperTestClient inherited(3);
        // The hello, if any, then whatever answers the request written before the exec.
        const QCborMap first = inherited.readReply();
        return report(first.contains(QStringLiteral("token")) ? inherited.readReply() : first);
    }
    if (mode == "wait") {
        char line[8];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    test::HelperTestClient client(socketPath);
    if (!client.readHello())
        return report({});
    if (mode == "copy" && argc == 5) {
        const QCborArray copy{QByteArray(argv[3]), QByteArray(argv[4]), false};
        return report(client.call(QStringLiteral("copyItemWithSource:destination:overwrite:reply:"), copy));
    }
    if (mode == "request" && argc == 5) {
        const QCborArray any = QCborValue::fromCbor(QByteArray::fromHex(argv[4])).toArray();
        return report(client.call(QString::fromLatin1(argv[3]), any));
    }
    if (mode == "remove")
        return report(
            client.call(QStringLiteral("removeItemWithPath:recursive:reply:"), {QByteArray(argv[3]), true}));
    if (mode == "wrong-token") {
        client.sendRequest(createDirectory, arguments, QByteArray(client.token().size(), '\0'));
        return report(client.readReply());
    }
    if (mode == "child-sends") {
        const pid_t child = fork();
        if (child == 0) {
            client.sendRequest(createDirectory, arguments, client.token());
            _exit(0);
        }
        waitpid(child, nullptr, 0);
        return report(client.readReply());
    }
    return report(client.call(createDirectory, arguments));
}
