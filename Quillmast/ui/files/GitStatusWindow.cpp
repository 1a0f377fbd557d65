/*
 * Shows a repository's state and runs git actions on it, keeping the user interface free by
 * sending each git call to the I/O pool. refresh() is the centre: it reads the branch, the
 * upstream counts and the changed files in turn, and the actions that change something end by
 * calling it. Table row n stands for entry n of m_changedFiles, which is how selections and clicks
 * become paths. Since the window may be destroyed during an await, coroutines hold a QPointer to
 * it and check that before they touch a member again.
 */
#include "Quillmast/ui/files/GitStatusWindow.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/ui/palette/PanelPlacement.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QColor colourOf(GitStatus status)
{
    switch (status) {
    case GitStatus::modified: return systemColor(SystemColor::systemBlue);
    case GitStatus::added: return systemColor(SystemColor::systemGreen);
    case GitStatus::deleted: return systemColor(SystemColor::systemRed);
    case GitStatus::untracked: return systemColor(SystemColor::systemOrange);
    case GitStatus::conflicted: return systemColor(SystemColor::systemPurple);
    }
    // Reached only by a value outside the enumerators; the colour is then invalid.
    return {};
}

QFont monospaced(int points, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

}  // namespace

GitStatusWindow::GitStatusWindow(GitStatusService& git, UserPrompter& prompter, NotificationCenter& center,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_git(git)
    , m_prompter(prompter)
    , m_center(center)
    , m_branchLabel(new QLabel(this))
    , m_aheadBehindLabel(new QLabel(this))
    , m_refreshButton(new QPushButton(QStringLiteral("Refresh"), this))
    , m_stageAllButton(new QPushButton(QStringLiteral("Stage All"), this))
    , m_unstageAllButton(new QPushButton(QStringLiteral("Unstage All"), this))
    , m_commitButton(new QPushButton(QStringLiteral("Commit..."), this))
    , m_pullButton(new QPushButton(QStringLiteral("Pull"), this))
    , m_pushButton(new QPushButton(QStringLiteral("Push"), this))
    , m_closeButton(new QPushButton(QStringLiteral("Close"), this))
    , m_table(new QTableWidget(0, 2, this))
{
    setWindowTitle(QStringLiteral("Git Status"));
    // Plain text keeps Qt from reading a branch name that looks like markup as rich text.
    m_branchLabel->setTextFormat(Qt::PlainText);
    m_branchLabel->setFont(monospaced(12, QFont::Medium));
    QPalette branchColours = m_branchLabel->palette();
    branchColours.setColor(QPalette::WindowText, systemColor(SystemColor::systemOrange));
    m_branchLabel->setPalette(branchColours);
    m_aheadBehindLabel->setTextFormat(Qt::PlainText);
    m_aheadBehindLabel->setFont(monospaced(11, QFont::Normal));
    QPalette secondary = m_aheadBehindLabel->palette();
    secondary.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_aheadBehindLabel->setPalette(secondary);
    // Room for the longest note it shows, so that the strip keeps its width
    // whatever the counts are.
    m_aheadBehindLabel->setMinimumWidth(
        m_aheadBehindLabel->fontMetrics().horizontalAdvance(QStringLiteral("(no upstream)")));

    auto* strip = new QHBoxLayout;
    // Kept for fitToStrip(), which measures the strip again whenever the labels change.
    m_strip = strip;
    strip->setContentsMargins(10, 8, 10, 8);
    strip->setSpacing(8);
    strip->addWidget(m_branchLabel);
    strip->addWidget(m_aheadBehindLabel);
    strip->addSpacing(8);
    for (QPushButton* button :
         {m_refreshButton, m_stageAllButton, m_unstageAllButton, m_commitButton, m_pullButton, m_pushButton})
        strip->addWidget(button);
    strip->addStretch(1);
    strip->addWidget(m_closeButton);

    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("File")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 30);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setShowGrid(false);
    // The middle is cut so that both the start of the path and the file name stay visible; the
    // tooltip has the whole path.
    m_table->setTextElideMode(Qt::ElideMiddle);
    // Without this policy customContextMenuRequested is not emitted.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(strip);
    layout->addWidget(m_table, 1);
    resize(600, 500);
    // Comes after resize() and the filled strip, as it compares the two: the 600 wide window grows
    // here if the buttons need more.
    fitToStrip();

    // The lambdas drop the returned tasks. A QCoro task starts at once and runs on without its
    // handle, so the action still completes.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(m_stageAllButton, &QPushButton::clicked, this, [this] { stageAll(); });
    connect(m_unstageAllButton, &QPushButton::clicked, this, [this] { unstageAll(); });
    connect(m_commitButton, &QPushButton::clicked, this, [this] { commit(); });
    connect(m_pullButton, &QPushButton::clicked, this, [this] { pull(); });
    connect(m_pushButton, &QPushButton::clicked, this, [this] { push(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget window, unlike a QDialog, does not close on Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { showDiffForRow(row); });
    connect(m_table, &QWidget::customContextMenuRequested, this, &GitStatusWindow::showContextMenu);
}

void GitStatusWindow::showFor(const QString& folder, const QPoint* centre)
{
    // Set before refresh(), which starts its first job with this folder at once. The window then
    // appears with its former contents until the results arrive.
    m_currentDirectory = folder;
    refresh();
    showPanelCentred(*this, centre);
}

QCoro::Task<> GitStatusWindow::refresh()
{
    QPointer<GitStatusWindow> self(this);
    GitStatusService* git = &m_git;
    // The folder is copied into the job, so the worker thread never reads the member while the
    // user interface may change it.
    auto snapshotting = onIoPool([git, folder = m_currentDirectory] { return git->snapshot(folder); });
    const std::optional<GitStatusSnapshot> snapshot = co_await snapshotting;
    if (!self)
        co_return;
    // Without a snapshot the former branch text stays; a snapshot without a branch shows
    // "unknown".
    if (snapshot)
        m_branchLabel->setText(QLatin1Char(' ') + snapshot->branch.value_or(QStringLiteral("unknown")));

    auto counting = onIoPool([git, folder = m_currentDirectory] { return git->getAheadBehind(folder); });
    const std::optional<GitAheadBehind> counts = co_await counting;
    if (!self)
        co_return;
    // No counts means no upstream to compare with, which also disables Pull and Push below.
    if (!counts) {
        m_aheadBehindLabel->setText(QStringLiteral("(no upstream)"));
        m_aheadBehindLabel->show();
    } else {
        QStringList parts;
        if (counts->ahead > 0)
            parts.append(QStringLiteral("↑") + QString::number(counts->ahead));
        if (counts->behind > 0)
            parts.append(QStringLiteral("↓") + QString::number(counts->behind));
        // Ahead 3 and behind 1 gives "↑3 ↓1", ahead 2 alone gives "↑2", and two zeros give an
        // empty text, so the label is hidden.
        m_aheadBehindLabel->setText(parts.join(QLatin1Char(' ')));
        m_aheadBehindLabel->setVisible(!parts.isEmpty());
    }
    fitToStrip();
    m_pullButton->setEnabled(counts.has_value());
    m_pushButton->setEnabled(counts.has_value());

    auto listing = onIoPool([git, folder = m_currentDirectory] { return git->allChangedFiles(folder); });
    const std::optional<QList<GitFileStatus>> files = co_await listing;
    if (!self)
        co_return;
    // A failed listing keeps the former rows. The list and the table change together, with no
    // await between them, so row numbers stay matched.
    if (files) {
        m_changedFiles = *files;
        showRows();
    }
    Q_EMIT refreshed();
}

void GitStatusWindow::fitToStrip()
{
    // Never narrower than the strip: a narrower window cuts the branch, the
    // upstream note and the buttons' titles. A label whose text changed while
    // it was hidden leaves the strip's cached hint behind its own.
    m_strip->invalidate();
    const int needed = std::max(400, m_strip->sizeHint().width());
    // Measured before setMinimumSize(), which may itself widen the window and would leave no
    // growth to see. With a strip of 720 and a width of 600, growth is 120: the window becomes 720
    // wide and moves 60 to the left. A strip that shrinks lowers the minimum but leaves the width
    // alone.
    const int growth = needed - width();
    setMinimumSize(needed, 300);
    if (growth <= 0)
        return;
    resize(needed, height());
    // A shown window grows on both sides, staying centred where it was.
    if (isVisible())
        move(x() - growth / 2, y());
}

void GitStatusWindow::showRows()
{
    // Deletes the old items; the table takes ownership of the new ones through setItem().
    m_table->clearContents();
    m_table->setRowCount(int(m_changedFiles.size()));
    for (int row = 0; row < m_changedFiles.size(); ++row) {
        const GitFileStatus& file = m_changedFiles.at(row);
        auto* badge = new QTableWidgetItem(badgeText(file.status));
        badge->setFont(monospaced(11, QFont::Bold));
        badge->setTextAlignment(Qt::AlignCenter);
        // Only for display. Git is always given the path from m_changedFiles, not the cell's text.
        auto* name = new QTableWidgetItem(DisplayName::shown(file.path));
        name->setToolTip(DisplayName::shown(file.path));
        for (QTableWidgetItem* item : {badge, name})
            item->setForeground(colourOf(file.status));
        m_table->setItem(row, 0, badge);
        m_table->setItem(row, 1, name);
    }
}

QCoro::Task<> GitStatusWindow::stageAll()
{
    QList<int> rows;
    // Takes every row whatever its status; stageRows() picks out those that can be staged.
    for (int row = 0; row < m_changedFiles.size(); ++row)
        rows.append(row);
    auto staging = stageRows(rows, true);
    co_await staging;
}

QCoro::Task<> GitStatusWindow::unstageAll()
{
    QList<int> rows;
    for (int row = 0; row < m_changedFiles.size(); ++row)
        rows.append(row);
    auto unstaging = stageRows(rows, false);
    co_await unstaging;
}

QCoro::Task<> GitStatusWindow::stageSelected()
{
    auto staging = stageRows(selectedRows(), true);
    co_await staging;
}

QCoro::Task<> GitStatusWindow::unstageSelected()
{
    auto unstaging = stageRows(selectedRows(), false);
    co_await unstaging;
}

// Staging takes untracked and modified rows, unstaging added ones; the rest
// are skipped, and a failure does not stop the others.
QCoro::Task<> GitStatusWindow::stageRows(QList<int> rows, bool stage)
{
    // Rows become paths before the first await, because a refresh may replace m_changedFiles
    // meanwhile. For modified, deleted, added and untracked in rows 0 to 3, staging takes rows 0
    // and 3, unstaging row 2.
    QStringList paths;
    for (int row : rows) {
        if (row >= m_changedFiles.size())
            continue;
        const GitStatus status = m_changedFiles.at(row).status;
        if (stage ? (status == GitStatus::untracked || status == GitStatus::modified)
                  : status == GitStatus::added)
            paths.append(m_changedFiles.at(row).path);
    }
    QPointer<GitStatusWindow> self(this);
    GitStatusService* git = &m_git;
    // The job owns copies of all it needs, so it runs to its end even if the window goes away.
    auto acting = onIoPool([git, paths, stage] {
        for (const QString& path : paths)
            stage ? git->stage(path) : git->unstage(path);
    });
    co_await acting;
    if (!self)
        co_return;
    // Runs even when no path qualified, so the list is brought up to date in any case.
    auto refreshing = refresh();
    co_await refreshing;
}

QCoro::Task<> GitStatusWindow::revertSelected()
{
    // Gathered before the question, so that the number it names is the number of files reverted,
    // even if the list is refreshed while it is open. Rows that are not modified are left out.
    QStringList paths;
    for (int row : selectedRows()) {
        if (row < m_changedFiles.size() && m_changedFiles.at(row).status == GitStatus::modified)
            paths.append(m_changedFiles.at(row).path);
    }
    // With nothing to revert, no question is asked.
    if (paths.isEmpty())
        co_return;
    QPointer<GitStatusWindow> self(this);
    Alert question;
    question.style = AlertStyle::warning;
    question.title = QStringLiteral("Revert Changes?");
    question.informativeText = QStringLiteral("This will discard all changes to ")
        + QString::number(paths.size()) + QStringLiteral(" file(s). This cannot be undone.");
    question.addButton(QStringLiteral("Revert"));
    question.addButton(QStringLiteral("Cancel"));
    question.defaultButton = 0;
    question.parentWindow = this;
    auto asking = m_prompter.ask(question);
    const AlertAnswer answer = co_await asking;
    // Anything but the first button added, Revert, leaves the files alone.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    GitStatusService* git = &m_git;
    auto reverting = onIoPool([git, paths] {
        for (const QString& path : paths)
            git->revert(path);
    });
    co_await reverting;
    if (!self)
        co_return;
    auto refreshing = refresh();
    co_await refreshing;
    // refresh() was another await, so the window is checked again before m_center, a member, is
    // used. Posting last means that listeners run when this list is already new.
    if (self)
        m_center.post(gitStatusDidChange);
}

QCoro::Task<> GitStatusWindow::commit()
{
    QPointer<GitStatusWindow> self(this);
    Alert question;
    question.style = AlertStyle::informational;
    question.title = QStringLiteral("Commit Staged Changes");
    question.informativeText = QStringLiteral("Enter a commit message:");
    question.addButton(QStringLiteral("Commit"));
    question.addButton(QStringLiteral("Cancel"));
    question.defaultButton = 0;
    // The field must exist before its placeholder can be set; what the user types comes back as
    // answer.text.
    question.textField = AlertTextField{};
    question.textField->placeholder = QStringLiteral("Commit message...");
    question.parentWindow = this;
    auto asking = m_prompter.ask(question);
    const AlertAnswer answer = co_await asking;
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    // A message of blanks alone counts as empty and ends the commit without a word.
    const QString message = answer.text.trimmed();
    if (message.isEmpty())
        co_return;
    GitStatusService* git = &m_git;
    auto committing
        = onIoPool([git, message, folder = m_currentDirectory] { return git->commit(message, folder); });
    const bool committed = co_await committing;
    if (!self)
        co_return;
    // The service reports only success or failure here, so the warning further down can name just
    // a likely cause.
    if (committed) {
        auto refreshing = refresh();
        co_await refreshing;
        if (self)
            m_center.post(gitStatusDidChange);
        co_return;
    }
    auto telling = tell(AlertStyle::warning, QStringLiteral("Commit Failed"),
                        QStringLiteral("The commit failed. Make sure you have staged changes."));
    co_await telling;
}

QCoro::Task<> GitStatusWindow::pull()
{
    auto pulling = runRemote(Remote::pull);
    co_await pulling;
}

QCoro::Task<> GitStatusWindow::push()
{
    auto pushing = runRemote(Remote::push);
    co_await pushing;
}

QCoro::Task<> GitStatusWindow::runRemote(Remote remote)
{
    const bool pulling = remote == Remote::pull;
    QPushButton* button = pulling ? m_pullButton : m_pushButton;
    const QString title = pulling ? QStringLiteral("Pull") : QStringLiteral("Push");
    // Disabled while git runs, so that the same action can't be started twice from its button; the
    // other button is not touched.
    button->setEnabled(false);
    button->setText(pulling ? QStringLiteral("Pulling...") : QStringLiteral("Pushing..."));
    QPointer<GitStatusWindow> self(this);
    GitStatusService* git = &m_git;
    auto running = onIoPool([git, pulling, folder = m_currentDirectory] {
        return pulling ? git->pull(folder) : git->push(folder);
    });
    const GitRemoteOutcome outcome = co_await running;
    if (!self)
        co_return;
    button->setText(title);
    // Enabled on failure too, so the user can try again. After a success, refresh() sets both
    // buttons by whether there is an upstream.
    button->setEnabled(true);
    // A failure shows git's message and stops: no refresh and no notification.
    if (!outcome.success) {
        auto telling = tell(AlertStyle::warning, title + QStringLiteral(" Failed"), outcome.message);
        co_await telling;
        co_return;
    }
    auto refreshing = refresh();
    co_await refreshing;
    if (!self)
        co_return;
    if (pulling) {
        // Posted even when the pull brought nothing new; only the success message is left out
        // then. A push posts nothing and always reports its success.
        m_center.post(gitStatusDidChange);
        if (outcome.message.contains(QLatin1String("Already up to date")))
            co_return;
    }
    auto telling = tell(AlertStyle::informational, title + QStringLiteral(" Successful"), outcome.message);
    co_await telling;
}

QCoro::Task<> GitStatusWindow::tell(AlertStyle style, QString title, QString text)
{
    // Nothing of the window is used after this await, so no QPointer is needed. The strings are
    // taken by value because a coroutine may outlive its caller's arguments.
    auto telling = m_prompter.ask(Alert::message(style, title, text, this));
    co_await telling;
}

void GitStatusWindow::showDiffForRow(int row)
{
    // The context menu passes -1 when there is no row to show, so negative rows must be turned
    // away here.
    if (row < 0 || row >= m_changedFiles.size() || m_changedFiles.at(row).status != GitStatus::modified)
        return;
    // Calling an empty std::function would throw, so without an opener the request does nothing.
    if (m_diffOpener)
        m_diffOpener(m_changedFiles.at(row).path);
}

QList<int> GitStatusWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model gives no promise of row order. Sorting makes first() the topmost
    // selected row, which the context menu's Show Diff relies on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void GitStatusWindow::showContextMenu(const QPoint& at)
{
    // Gives -1 below the last row, where indexAt() finds no item.
    const int clicked = m_table->indexAt(at).row();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Stage"), this, [this] { stageSelected(); });
    menu.addAction(QStringLiteral("Unstage"), this, [this] { unstageSelected(); });
    menu.addAction(QStringLiteral("Revert Changes"), this, [this] { revertSelected(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Show Diff"), this, [this, clicked] {
        const QList<int> selected = selectedRows();
        // The row under the pointer wins over the selection: with rows 1 and 2 selected, a click
        // on row 2 shows row 2, and one on the empty area shows row 1.
        showDiffForRow(clicked >= 0 ? clicked : (selected.isEmpty() ? -1 : selected.first()));
    });
    // The position is in the viewport's coordinates, not the table's. exec() blocks until the menu
    // closes, so the menu can live on the stack.
    menu.exec(m_table->viewport()->mapToGlobal(at));
}
