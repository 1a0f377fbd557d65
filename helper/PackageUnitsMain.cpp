#include "helper/lib/HelperInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

namespace {

bool writeUnit(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

// Writes the units the package ships into the folder given, from the same
// text the installer writes, so the two cannot drift apart.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: qm-package-units FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(arguments.at(1));
    const bool written
        = writeUnit(folder.filePath(HelperInstaller::socketUnitName), HelperInstaller::socketUnit())
        && writeUnit(folder.filePath(HelperInstaller::serviceUnitName),
                     HelperInstaller::serviceUnit(HelperInstaller::packagedHelperPath,
                                                  HelperInstaller::packagedClientPath));
    return written ? 0 : 1;
}
