#include "Quillmast/ui/window/MainWindow.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A closed pipe of a child process must fail a write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmast"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmast.com"));
    MainWindow window;
    window.show();
    return app.exec();
}
