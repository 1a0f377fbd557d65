/*
 * Shows the operation history as a table and keeps no copy of the log itself. The constructor
 * builds the widgets, subscribes to the history and does the first fill; from then on the
 * history's change signal drives reload(), which rebuilds the rows from the manager's entries. The
 * clear button acts on the manager, not on the table, so the rows change only through that signal.
 * The history is held by reference and has to outlive the window.
 */
#include "Quillmast/ui/feedback/OperationLogWindow.h"

#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/ui/feedback/PanelSheetAvoidance.h"
#include "Quillmast/ui/feedback/TableWindowLayout.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/platform/AppPaths.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace {

struct ColumnSpec
{
    const char* title;
    int width;
};

// Indexed by OperationLogWindow::Column: the entries must keep the enum's order and number
// columnCount, or headers and cell texts no longer match.
constexpr ColumnSpec kColumns[] = {{"When", 150}, {"Operation", 90}, {"Status", 90},      {"Files", 60},
                                   {"Size", 80},  {"Source", 130},   {"Destination", 130}};

QString abbreviated(const QString& path)
{
    const QString home = AppPaths::homeDir();
    // With an empty home the prefix test below would match any absolute path and put "~" before
    // it.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash is part of the test so that only whole folder names match: with home /home/u,
    // /home/u/docs becomes ~/docs, while /home/u2 stays as it is.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QColor statusColour(const QString& status, const QPalette& palette)
{
    if (status == QLatin1String("Failed"))
        return Qt::red;
    if (status == QLatin1String("Cancelled"))
        return QColor(0xff, 0x95, 0x00);
    return palette.color(QPalette::Text);
}

}  // namespace

OperationLogWindow::OperationLogWindow(OperationHistoryManager& history, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_history(history)
    , m_table(new QTableWidget(0, columnCount, this))
    , m_emptyLabel(new QLabel(QStringLiteral("No operations logged yet"), this))
{
    setWindowTitle(QStringLiteral("Operation Log"));
    setMinimumSize(520, 240);
    resize(720, 380);
    QStringList titles;
    for (int c = 0; c < columnCount; ++c) {
        titles.append(QString::fromLatin1(kColumns[c].title));
        m_table->setColumnWidth(c, kColumns[c].width);
    }
    m_table->setHorizontalHeaderLabels(titles);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setAlternatingRowColors(true);
    m_table->setTextElideMode(Qt::ElideMiddle);

    auto* clear = new QPushButton(QStringLiteral("Clear Log"), this);
    connect(clear, &QPushButton::clicked, this, [this] { m_history.clear(); });
    layOutTableWindow(*this, *m_table, *m_emptyLabel, *clear);
    PanelSheetAvoidance::install(*this);

    // Connected before the first fill; the entries already logged come from the direct call, later
    // ones through the signal.
    connect(&m_history, &OperationHistoryManager::entriesChanged, this, &OperationLogWindow::reload);
    reload();
}

QString OperationLogWindow::cellText(const OperationHistoryEntry& entry, Column column)
{
    switch (column) {
    case when: return QLocale().toString(entry.endTime.toLocalTime(), QLocale::ShortFormat);
    case operation: return entry.operation;
    case status: return entry.error ? entry.status + QStringLiteral(": ") + *entry.error : entry.status;
    case files: return QStringLiteral("%1/%2").arg(entry.processedFiles).arg(entry.totalFiles);
    case size: return formatByteCount(entry.processedBytes);
    case source: return abbreviated(entry.source);
    case destination: return entry.destination ? abbreviated(*entry.destination) : QStringLiteral("\u2014");
    case columnCount: break;
    }
    return {};
}

void OperationLogWindow::reload()
{
    const QList<OperationHistoryEntry>& entries = m_history.entries();
    // Rows beyond the new count are dropped here, and setItem() below deletes the item it
    // replaces, so a reload leaks no cells.
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        for (int c = 0; c < columnCount; ++c) {
            const QString text = cellText(entries.at(row), Column(c));
            auto* cell = new QTableWidgetItem(text);
            cell->setToolTip(text);
            // The colour goes by the bare status, because the cell text may carry an error after
            // it, as in "Failed: disk full", and would not compare equal.
            if (c == status)
                cell->setForeground(statusColour(entries.at(row).status, palette()));
            m_table->setItem(row, c, cell);
        }
    }
    m_emptyLabel->setVisible(entries.isEmpty());
}

void OperationLogWindow::showOver(QWidget* window)
{
    // Only a hidden window is placed; one already open stays where the user moved it and is just
    // brought forward.
    if (!isVisible()) {
        const QRect over = window ? window->frameGeometry() : screen()->availableGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}
