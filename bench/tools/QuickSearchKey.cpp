// Times one key in a Quick Search panel over a folder of names, offscreen:
// from the field's text changing to the query until the filtered results
// are on screen (the filter, on its worker from 2,000 items, and a repaint
// of the panel). The query less its last character is typed first and
// left to settle, so the key timed is the last one. compare-quicksearch.sh
// sets it beside grep -ciF on the same names.
//   quillmast-quick-search LIST QUERY          print the nanoseconds the key took
//   quillmast-quick-search --create LIST N     write N names f00000, f00001, ... to LIST
#include "Quillmast/model/palette/QuickSearchController.h"
#include "Quillmast/ui/palette/QuickSearchPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

namespace {

int create(const QString& list, int count)
{
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (int index = 0; index < count; ++index)
        file.write(QStringLiteral("f%1\n").arg(index, 5, 10, QLatin1Char('0')).toUtf8());
    return 0;
}

// The folder's items, one a line of the list.
QList<FileItem> itemsOf(const QString& list)
{
    QFile file(list);
    QList<FileItem> items;
    if (!file.open(QIODevice::ReadOnly))
        return items;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        FileItem item;
        item.setName(QString::fromUtf8(line));
        item.setPath(QStringLiteral("/bench/") + item.name());
        items.append(item);
    }
    return items;
}

void settle(QuickSearchPanel& panel)
{
    while (panel.controller().isFiltering())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    panel.repaint();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--create"))
        return create(arguments.at(2), arguments.at(3).toInt());
    if (arguments.size() != 3 || arguments.at(2).isEmpty()) {
        std::fprintf(stderr, "usage: quillmast-quick-search LIST QUERY | --create LIST N\n");
        return 2;
    }
    const QString query = arguments.at(2);
    QuickSearchController controller(itemsOf(arguments.at(1)), QStringLiteral("/bench"), nullptr);
    QuickSearchPanel panel(controller, QString());
    panel.showCentred();
    if (!QTest::qWaitForWindowExposed(&panel))
        return 1;
    panel.searchField()->setText(query.chopped(1));
    settle(panel);

    QElapsedTimer timer;
    timer.start();
    panel.searchField()->setText(query);
    settle(panel);
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
