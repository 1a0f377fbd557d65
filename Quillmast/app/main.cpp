#include "Quillmast/model/app/InstanceServer.h"
#include "Quillmast/model/app/LaunchRequest.h"
#include "Quillmast/model/app/SingleInstance.h"
#include "Quillmast/model/platform/MallocArenas.h"
#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/ui/app/AppDelegate.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/IoPool.h"

#include <QApplication>
#include <QIcon>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Before anything else: no other process of the user may attach to or
    // read this one, since the privileged helper acts on its requests.
    prctl(PR_SET_DUMPABLE, 0);
    MallocArenas::limit();
    // A closed pipe of a child process must fail a write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmast"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmast.com"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAST_VERSION));
    // The desktop matches the windows to quillmast.desktop, whose icon the
    // icon theme holds under the same name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmast"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillmast")));

    // QApplication has taken its own options out of argv; what is left are
    // links and paths, which are bytes.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(PathCodec::decode(argv[i]));
    const LaunchRequest request = LaunchRequest::fromArguments(arguments, AppPaths::currentFolder());
    SingleInstance::Claim claim;
    if (const std::optional<QString> socketPath = SingleInstance::socketPath())
        claim = SingleInstance::claim(*socketPath, request.toArguments());
    if (claim.role == SingleInstance::Role::handedOver)
        return 0;
    if (claim.role == SingleInstance::Role::failed) {
        std::fprintf(stderr, "quillmast: %s\n", qUtf8Printable(claim.problem));
        return 1;
    }

    AppDelegate delegate;
    if (claim.server)
        QObject::connect(claim.server.get(), &InstanceServer::argumentsReceived, &delegate,
                         &AppDelegate::receiveLaunch);
    delegate.open(request);
    delegate.applicationDidFinishLaunching();
    const int code = app.exec();
    // A listing or Git look-up under way may take a moment to notice.
    settleIoPoolBeforeExit(code, std::chrono::seconds(2));
    settlePreviewPoolBeforeExit(code, std::chrono::seconds(2));
    return code;
}
