// The application's admin client as the real helper's client: it drives
// the model's AdminModeManager against the helper's socket, non-dumpable as
// the application is, and prints what became of one operation ("ok" or
// "err <kind> <description>"), then the audit log's check ("audit ok N").
//   quillmast-admin-probe SOCKET AUDITLOG OPERATION ARGS...
// Operations: copy SOURCE DESTINATION, remove PATH, mkdir PATH,
// symlink SOURCE LINK, twice PATH1 PATH2 (two removals).

#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/admin/MemoryKeychain.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/prctl.h>

#include <cstdio>

namespace {

QCoro::Task<> run(AdminModeManager& manager, AdminAuditLog& audit, QStringList args)
{
    const QString operation = args.takeFirst();
    try {
        if (operation == QLatin1String("copy")) {
            co_await manager.copyItem(args.at(0), args.at(1), false);
        } else if (operation == QLatin1String("remove")) {
            co_await manager.removeItem(args.at(0));
        } else if (operation == QLatin1String("mkdir")) {
            co_await manager.createDirectory(args.at(0));
        } else if (operation == QLatin1String("symlink")) {
            co_await manager.createSymlink(args.at(0), args.at(1));
        } else if (operation == QLatin1String("twice")) {
            co_await manager.removeItem(args.at(0));
            std::puts("ok");
            co_await manager.removeItem(args.at(1));
        }
        std::puts("ok");
    } catch (const AdminError& error) {
        std::printf("err %d %s\n", int(error.kind()), qPrintable(error.errorDescription()));
    }
    const AdminAuditLog::Verification verified = co_await audit.verify();
    std::printf("audit %s %d\n", verified.ok ? "ok" : "broken", verified.count);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_DUMPABLE, 0);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 4)
        return 2;
    const QString socket = args.takeFirst();
    const QString auditPath = args.takeFirst();
    UserDefaults defaults(auditPath + QStringLiteral(".defaults.json"));
    NotificationCenter center;
    // One key for every run of the probe, as the user's keyring keeps one.
    test::MemoryKeychain keychain;
    keychain.setPassword(AdminAuditLog::keyService, AdminAuditLog::keyAccount, {}, QByteArray(32, 'k'));
    AdminAuditLog audit(auditPath, keychain);
    AdminModePaths paths;
    paths.socket = socket;
    paths.pkexec = QStringLiteral("/nonexistent/pkexec");
    paths.client = QCoreApplication::applicationFilePath();
    AdminModeManager manager({{&defaults, &center}, &audit, paths});
    if (manager.isChecked())
        QTimer::singleShot(0, &app, [&] { run(manager, audit, args); });
    else
        QObject::connect(&manager, &AdminModeManager::checked, &app, [&] { run(manager, audit, args); });
    return app.exec();
}
