/*
 * Builds a tool window around either a text view or a table, with a bar of a summary and buttons
 * below, and exports the content it was given. The two static show functions create the window,
 * make its content widget and pass it to present, which lays everything out, lists the window and
 * shows it. Copying and saving both go through exportText, which works from the stored strings and
 * not from the widgets. A window deletes itself on closing, and a list shared by all windows
 * follows their lives.
 */
#include "Quillmast/ui/plugins/PluginResultWindow.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/plugins/PluginResultExport.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QList<PluginResultWindow*>& openWindows()
{
    static QList<PluginResultWindow*> windows;
    return windows;
}

UserPrompter*& chosenPrompter()
{
    // Not owned: whoever sets a prompter must keep it alive until it is replaced or reset to null.
    static UserPrompter* prompter = nullptr;
    return prompter;
}

}  // namespace

PluginResultWindow::PluginResultWindow(const QString& title, QStringList columns, QList<QStringList> rows, QString text)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_text(std::move(text))
{
    // The window has no parent and no other owner, so closing it is what frees it. Pointers
    // returned by the show functions are good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setMinimumSize(420, 240);
    resize(720, 460);
    // By the time destroyed is emitted only the QObject part is left, so the pointer is compared
    // with the list's entries and not followed.
    connect(this, &QObject::destroyed, [this] { openWindows().removeAll(this); });
}

PluginResultWindow* PluginResultWindow::showReport(const QString& title, const QString& text)
{
    // A report leaves columns and rows empty, and a table leaves the text empty; exportText passes
    // on all three.
    auto* window = new PluginResultWindow(title, {}, {}, text);
    window->present(window->makeReport(), QString(), QStringLiteral("Save\u2026"), QStringLiteral("txt"));
    return window;
}

PluginResultWindow* PluginResultWindow::showTable(const QString& title, const QStringList& columns,
                                                  const QList<QStringList>& rows, const std::optional<QString>& summary)
{
    auto* window = new PluginResultWindow(title, columns, rows, {});
    // An empty summary string counts as given and stays empty; only a missing one is replaced by
    // the row count.
    window->present(window->makeTable(), summary.value_or(PluginResultExport::rowSummary(rows.size())),
                    QStringLiteral("Save CSV\u2026"), QStringLiteral("csv"));
    return window;
}

const QList<PluginResultWindow*>& PluginResultWindow::open()
{
    return openWindows();
}

void PluginResultWindow::setPrompter(UserPrompter* prompter)
{
    chosenPrompter() = prompter;
}

QWidget* PluginResultWindow::makeReport()
{
    auto* view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    view->setFont(font);
    view->document()->setDocumentMargin(8);
    view->setPlainText(m_text);
    return view;
}

QWidget* PluginResultWindow::makeTable()
{
    auto* table = new QTableWidget(int(m_rows.size()), int(m_columns.size()), this);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalHeaderLabels(m_columns);
    table->horizontalHeader()->setDefaultSectionSize(140);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->verticalHeader()->hide();
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        // Rows may differ in length from the header. With three columns, a row of five cells fills
        // three, and a row of two leaves the third without an item.
        const QStringList& cells = m_rows.at(row);
        // Cells beyond the last column are exported, not shown.
        for (qsizetype column = 0; column < std::min(cells.size(), m_columns.size()); ++column)
            table->setItem(int(row), int(column), new QTableWidgetItem(cells.at(column)));
    }
    return table;
}

// Meant to run once per window, as it installs the layout. The content widget must already be a
// child of this window.
void PluginResultWindow::present(QWidget* content, const QString& summary, const QString& saveTitle,
                                 const QString& saveType)
{
    m_saveType = saveType;
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    m_saveButton = new QPushButton(saveTitle, this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(copy, &QPushButton::clicked, this, &PluginResultWindow::copyAll);
    connect(m_saveButton, &QPushButton::clicked, this, &PluginResultWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    m_summary = new QLabel(summary, this);
    // The summary can come from a plug-in; as plain text, any markup in it is shown literally.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    // With its width ignored, a long summary is cut off instead of forcing the window wider.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(m_summary, 1);
    bar->addWidget(copy);
    bar->addWidget(m_saveButton);
    bar->addWidget(close);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(10);
    root->addWidget(content, 1);
    root->addLayout(bar);

    // Uses the size set in the constructor: 720 by 460 on a free area of 1920 by 1080 at the
    // origin lands at (600, 310).
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    openWindows().append(this);
    show();
    raise();
    activateWindow();
}

QString PluginResultWindow::exportText() const
{
    return PluginResultExport::exportText(m_columns, m_rows, m_text);
}

QString PluginResultWindow::summary() const
{
    // Null until present has run.
    return m_summary ? m_summary->text() : QString();
}

void PluginResultWindow::copyAll()
{
    QApplication::clipboard()->setText(exportText());
}

void PluginResultWindow::save()
{
    auto* dialog = new QFileDialog(this);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->selectFile(PluginResultExport::proposedFileName(windowTitle(), m_saveType));
    // The dialog is opened without blocking, so the answer arrives later, from the event loop.
    QPointer<PluginResultWindow> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !path.isEmpty())
            self->saveTo(path);
    });
    dialog->open();
}

void PluginResultWindow::saveTo(const QString& path)
{
    QSaveFile file(path);
    const QByteArray bytes = exportText().toUtf8();
    // QSaveFile writes to a temporary file and puts it in place at commit. A failed open, a short
    // write or a failed commit all end in the alert, and a file already at the path keeps its
    // content.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    // Saying nothing would leave the user believing the file was written.
    UserPrompter& prompter = chosenPrompter() ? *chosenPrompter() : WidgetPrompter::shared();
    const Alert alert = Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Save"),
                                       file.errorString() + QStringLiteral(": ") + path, this);
    // The coroutine outlives this call while the question is open. It takes the alert by value,
    // which keeps it in the coroutine's own frame, and captures nothing, as the lambda object is
    // gone once this statement ends.
    [](UserPrompter& asked, Alert shown) -> QCoro::Task<> { co_await asked.ask(std::move(shown)); }(prompter, alert);
}
