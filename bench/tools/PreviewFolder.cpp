// Shows a local folder in the preview panel, offscreen, as the cursor
// resting on it does, and times what the user waits for: from the dispatch
// to the folder's rows shown, its entries counted. A small folder is shown
// first so that fonts and icons are loaded. compare-preview.sh sets it
// beside ls -f piped into wc -l.
//   quillmast-preview-folder FOLDER            print the nanoseconds the rows took
//   quillmast-preview-folder --create FOLDER N make FOLDER with N empty files
#include "Quillmast/ui/preview/PreviewPanel.h"
#include "TessalCore/core/FileItem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int createFolder(const QString& path, int count)
{
    QDir folder(path);
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    if (int(folder.entryList(QDir::Files | QDir::Hidden).size()) >= count)
        return 0;
    for (int index = 0; index < count; ++index) {
        QFile file(folder.filePath(QStringLiteral("entry-%1").arg(index, 6, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    return 0;
}

// Waits until the panel shows the folder's count.
void waitCounted(PreviewPanel& panel)
{
    const auto counted = [&] {
        for (const QString& entry : panel.infoEntries()) {
            if (entry.startsWith(QLatin1String("Contents:")))
                return true;
        }
        return false;
    };
    QEventLoop loop;
    const QMetaObject::Connection connection
        = QObject::connect(&panel, &PreviewPanel::contentChanged, &loop, [&] {
              if (counted())
                  loop.quit();
          });
    if (!counted())
        loop.exec();
    QObject::disconnect(connection);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--create"))
        return createFolder(arguments[2], arguments[3].toInt());
    if (arguments.size() != 2)
        return 2;
    QTemporaryDir warm;
    PreviewPanel panel(PreviewPanel::Services{nullptr, nullptr, warm.path()});
    panel.resize(280, 600);
    panel.show();
    panel.preview(FileItem::from(warm.path()), true, nullptr);
    waitCounted(panel);

    const FileItem folder = FileItem::from(QDir(arguments[1]).absolutePath());
    QElapsedTimer timer;
    timer.start();
    panel.preview(folder, true, nullptr);
    waitCounted(panel);
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
