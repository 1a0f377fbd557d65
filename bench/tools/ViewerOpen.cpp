// Opens a large text file in the file viewer window, offscreen, as F3 does,
// and times what the user waits for: from openFile to the first screen
// painted, plus from Ctrl+End to the last screen painted. A small file is
// opened first so that fonts and the MIME database are loaded; the Large
// File question is answered at once. compare-viewer.sh sets it beside head
// and tail.
//   quillmast-view-open FILE      print the nanoseconds both screens took
//   quillmast-view-open --rows    print the rows one screen of the viewer shows
//   quillmast-view-open --create FILE BYTES   write a log of about BYTES bytes
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/ui/viewer/FileViewerWindow.h"
#include "Quillmast/ui/viewer/ViewerRowView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

// Continues every question.
class ContinuingPrompter : public UserPrompter
{
public:
    QCoro::Task<AlertAnswer> ask(Alert) override { co_return AlertAnswer::button(0); }
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest) override { co_return std::nullopt; }
};

// Waits until the view painted rows whose last one satisfies done.
void waitPainted(ViewerRowView& view, const std::function<bool(const QList<ViewerRow>&)>& done)
{
    QEventLoop loop;
    const auto check = [&] {
        if (!view.shownRows().isEmpty() && done(view.shownRows()))
            loop.quit();
    };
    const QMetaObject::Connection connection
        = QObject::connect(&view, &ViewerRowView::rowsShown, &loop, check);
    view.viewport()->repaint();
    check();
    if (view.shownRows().isEmpty() || !done(view.shownRows()))
        loop.exec();
    QObject::disconnect(connection);
}

int createLog(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (file.exists() && file.size() >= bytes)
        return 0;
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QByteArray block;
    for (int line = 0; line < 10000; ++line)
        block += "2026-12-17 18:00:00.000 INFO worker[" + QByteArray::number(line % 64) + "] handled request "
            + QByteArray::number(line) + " in 12 ms\n";
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--create"))
        return createLog(arguments[2], arguments[3].toLongLong());
    ContinuingPrompter prompter;
    FileViewerWindow window(prompter);
    window.show();
    if (arguments.size() == 2 && arguments[1] == QLatin1String("--rows")) {
        std::printf("%d\n", window.rowView().visibleRowCount());
        return 0;
    }
    if (arguments.size() != 2)
        return 2;
    QTemporaryDir warm;
    QFile small(warm.filePath(QStringLiteral("warm.txt")));
    if (!small.open(QIODevice::WriteOnly) || small.write("warm up\n") < 0)
        return 1;
    small.close();
    QCoro::waitFor(window.openFile(small.fileName()));
    waitPainted(window.rowView(), [](const QList<ViewerRow>&) { return true; });

    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(window.openFile(arguments[1]));
    waitPainted(window.rowView(), [](const QList<ViewerRow>& rows) { return rows.first().anchor == 0; });
    const qint64 first = timer.nsecsElapsed();
    const qint64 size = window.file() ? QFile(arguments[1]).size() : 0;
    timer.restart();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&window.rowView(), &end);
    waitPainted(window.rowView(), [size](const QList<ViewerRow>& rows) {
        return rows.last().anchor + qint64(rows.last().text.size()) + 1 >= size;
    });
    std::printf("%lld\n", static_cast<long long>(first + timer.nsecsElapsed()));
    return 0;
}
