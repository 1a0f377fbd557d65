/*
 * Shows two compared files in paired columns, collects per-row merge marks and saves the marked
 * sides. Reading and saving run on the I/O pool and come back through showComparison or
 * finishSave, where a generation number drops results that have been overtaken. The stored result,
 * the hunks and both mark sets share the same row numbers, so they are replaced or cleared
 * together. Stepping through changed rows and stepping through hunks keep separate positions:
 * neither moves the other.
 */
#include "Quillmast/ui/files/VisualDiffWindow.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/diff/FileComparison.h"
#include "Quillmast/model/diff/MergedSave.h"
#include "Quillmast/ui/files/DiffColumnView.h"
#include "TessalCore/runtime/IoPool.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString keyHelp = QStringLiteral("  ·  > take right  < take left  x skip");

QString lines(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

// Runs work on the I/O pool and hands its result to done on the GUI thread,
// unless receiver is gone by then. Posting back through the application
// object leaves no watcher that could miss a result finished meanwhile.
template <typename Work, typename Done>
void onIoPoolThen(QObject* receiver, Work work, Done done)
{
    // The guard is made by the caller and tested only in the posted call, which runs on the
    // application object's thread. A receiver destroyed there while the work runs is therefore
    // seen as null before done can touch it.
    QPointer<QObject> guard(receiver);
    ioPool()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result = std::move(result), done = std::move(done)]() mutable {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

QPushButton* button(const QString& title, QWidget* parent, const QString& toolTip = {})
{
    auto* made = new QPushButton(title, parent);
    made->setToolTip(toolTip);
    // Without focus, a click on a button leaves the keyboard where it was, so the hunk keys go on
    // working afterwards.
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

}  // namespace

// The Qt::Window flag makes this a window of its own even with a parent, which still owns it. The
// prompter is not owned and may be null.
VisualDiffWindow::VisualDiffWindow(QWidget* parent, UserPrompter* prompter)
    : QWidget(parent, Qt::Window)
    , m_prompter(prompter)
    , m_status(new QLabel(this))
    , m_leftLabel(new QLabel(QStringLiteral("Left file"), this))
    , m_rightLabel(new QLabel(QStringLiteral("Right file"), this))
    , m_previous(button(QStringLiteral("◀ Previous"), this))
    , m_next(button(QStringLiteral("Next ▶"), this))
    , m_takeLeft(button(QStringLiteral("◂ Take Left"), this,
                        QStringLiteral("Copy the left version into the right file — the selected lines, or the "
                                       "current hunk (<).")))
    , m_takeRight(button(QStringLiteral("Take Right ▸"), this,
                         QStringLiteral("Copy the right version into the left file — the selected lines, or the "
                                        "current hunk (>).")))
    , m_save(button(QStringLiteral("Save Merged"), this,
                    QStringLiteral("Write each side back with the merge decisions you've made (>: take right "
                                   "into left, <: take left into right, x: skip). Disabled until you make at "
                                   "least one decision.")))
    , m_close(button(QStringLiteral("Close"), this))
    , m_left(new DiffColumnView(this))
    , m_right(new DiffColumnView(this))
{
    setWindowTitle(QStringLiteral("Visual Diff"));
    setMinimumSize(600, 400);
    resize(1000, 700);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setMinimumWidth(0);
    m_save->setEnabled(false);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 6, 10, 6);
    toolbar->addWidget(m_previous);
    toolbar->addSpacing(4);
    toolbar->addWidget(m_next);
    toolbar->addSpacing(12);
    toolbar->addWidget(m_takeLeft);
    toolbar->addWidget(m_takeRight);
    toolbar->addSpacing(8);
    toolbar->addWidget(m_status, 1);
    toolbar->addWidget(m_save);
    toolbar->addWidget(m_close);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(60, 4, 10, 4);
    for (QLabel* label : {m_leftLabel, m_rightLabel}) {
        label->setTextFormat(Qt::PlainText);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setMinimumWidth(0);
        header->addWidget(label, 1);
    }
    auto* columns = new QHBoxLayout;
    columns->setSpacing(2);
    columns->addWidget(m_left, 1);
    columns->addWidget(m_right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addLayout(header);
    layout->addLayout(columns, 1);

    m_left->syncScrollPosition(*m_right);
    m_right->syncScrollPosition(*m_left);
    // A focused text view receives key presses before this window does, so the filter has to catch
    // the hunk keys there.
    for (DiffColumnView* column : {m_left, m_right})
        column->textView()->installEventFilter(this);
    connect(m_previous, &QPushButton::clicked, this, &VisualDiffWindow::goToPrevious);
    connect(m_next, &QPushButton::clicked, this, &VisualDiffWindow::goToNext);
    connect(m_takeLeft, &QPushButton::clicked, this, &VisualDiffWindow::takeLeft);
    connect(m_takeRight, &QPushButton::clicked, this, &VisualDiffWindow::takeRight);
    connect(m_save, &QPushButton::clicked, this, &VisualDiffWindow::saveMerged);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window context lets Escape close the window whichever child has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    updateNavigationButtons();
}

QPlainTextEdit* VisualDiffWindow::leftView() const
{
    return m_left->textView();
}

QPlainTextEdit* VisualDiffWindow::rightView() const
{
    return m_right->textView();
}

void VisualDiffWindow::compare(const QString& leftPath, const QString& rightPath)
{
    setLabels(DisplayName::shown(DiffMerge::lastComponent(leftPath)),
              DisplayName::shown(DiffMerge::lastComponent(rightPath)));
    m_status->setText(QStringLiteral("Reading…"));
    // Each request takes a new number and its callback keeps a copy. If one comparison takes 1 and
    // a second takes 2 before the first is read, the first finds 2 on its return and is dropped.
    const quint64 generation = ++m_generation;
    onIoPoolThen(
        this, [leftPath, rightPath] { return FileComparison::read(leftPath, rightPath); },
        [this, generation](const FileComparison& comparison) {
            if (m_generation == generation)
                showComparison(comparison);
        });
}

void VisualDiffWindow::showComparison(const FileComparison& comparison)
{
    if (!comparison.problem.isEmpty()) {
        showProblem(comparison.problem);
        return;
    }
    showDiff(comparison.result);
    // Set after showDiff, which clears both stamps.
    m_leftStamp = comparison.leftStamp;
    m_rightStamp = comparison.rightStamp;
}

void VisualDiffWindow::setLabels(const QString& left, const QString& right)
{
    m_leftLabel->setText(left);
    m_rightLabel->setText(right);
}

// Drops the result, stamps and marks, so nothing of the earlier comparison can be saved under the
// message. The two positions keep their values, but the lists they point into are empty, and
// showDiff sets them back to 0.
void VisualDiffWindow::showProblem(const QString& problem)
{
    m_result.reset();
    m_leftStamp.reset();
    m_rightStamp.reset();
    m_left->setLines({});
    m_right->setLines({});
    m_diffIndices.clear();
    m_hunks.clear();
    m_leftAdoptsRight.clear();
    m_rightAdoptsLeft.clear();
    m_save->setEnabled(false);
    m_status->setText(problem);
    updateNavigationButtons();
    Q_EMIT filled();
}

void VisualDiffWindow::showDiff(const DiffResult& result)
{
    // A comparison still being read would replace this result.
    ++m_generation;
    m_result = result;
    // A result passed in directly comes without stamps; those of the previous files must not be
    // used to check these.
    m_leftStamp.reset();
    m_rightStamp.reset();
    setLabels(DisplayName::shown(DiffMerge::lastComponent(result.leftPath)),
              DisplayName::shown(DiffMerge::lastComponent(result.rightPath)));
    m_leftLabel->setToolTip(DisplayName::shown(result.leftPath));
    m_rightLabel->setToolTip(DisplayName::shown(result.rightPath));
    m_left->setLines(result.leftLines);
    m_right->setLines(result.rightLines);
    // Each changed row is its own stop, even inside one hunk: changed rows 4, 5 and 9 make three
    // stops for Previous and Next.
    m_diffIndices.clear();
    for (int row = 0; row < result.leftLines.size(); ++row) {
        if (result.leftLines.at(row).type != DiffLineType::unchanged)
            m_diffIndices.append(row);
    }
    m_hunks = DiffMerge::hunks(result);
    m_leftAdoptsRight.clear();
    m_rightAdoptsLeft.clear();
    m_currentHunk = 0;
    m_save->setEnabled(false);
    const auto added = std::count_if(result.rightLines.begin(), result.rightLines.end(),
                                     [](const DiffLine& line) { return line.type == DiffLineType::added; });
    const auto removed = std::count_if(result.leftLines.begin(), result.leftLines.end(),
                                       [](const DiffLine& line) { return line.type == DiffLineType::removed; });
    m_status->setText(QString::number(added) + QStringLiteral(" added, ") + QString::number(removed)
                      + QStringLiteral(" removed, ") + QString::number(m_hunks.size())
                      + QStringLiteral(" hunks  ·  > take right  < take left  x skip  ·  select lines to merge "
                                       "only those"));
    // The note replaces the whole summary, counts and key help included.
    if (const std::optional<QString> note = DiffMerge::readOnlyNote(result))
        m_status->setText(*note);
    m_currentDiffIndex = 0;
    updateNavigationButtons();
    Q_EMIT filled();
}

// With three changed rows, position 0 enables only Next, 1 enables both and 2 only Previous. With
// one row or none, both are disabled.
void VisualDiffWindow::updateNavigationButtons()
{
    const int count = int(m_diffIndices.size());
    m_previous->setEnabled(count > 0 && m_currentDiffIndex > 0);
    m_next->setEnabled(count > 0 && m_currentDiffIndex < count - 1);
}

void VisualDiffWindow::goToPrevious()
{
    if (m_currentDiffIndex < 1)
        return;
    --m_currentDiffIndex;
    scrollToCurrentDiff();
    updateNavigationButtons();
}

void VisualDiffWindow::goToNext()
{
    // The size is signed, so an empty list gives -1 here and position 0 returns at once.
    if (m_currentDiffIndex >= m_diffIndices.size() - 1)
        return;
    ++m_currentDiffIndex;
    scrollToCurrentDiff();
    updateNavigationButtons();
}

void VisualDiffWindow::scrollToCurrentDiff()
{
    if (m_currentDiffIndex < 0 || m_currentDiffIndex >= m_diffIndices.size())
        return;
    const int row = m_diffIndices.at(m_currentDiffIndex);
    m_left->centreOnRow(row);
    m_right->centreOnRow(row);
}

// Describes the current hunk from the marks on its rows, both ends included. For rows 10 to 13,
// two rows in m_leftAdoptsRight read as "2 lines from right" and all four as "take right". The
// directions are counted separately, since a row can be in both sets.
void VisualDiffWindow::updateHunkStatus()
{
    if (m_hunks.isEmpty())
        return;
    const auto [first, last] = m_hunks.at(m_currentHunk);
    QString text = QStringLiteral("Hunk %1/%2").arg(m_currentHunk + 1).arg(m_hunks.size());
    int takingRight = 0;
    int takingLeft = 0;
    for (int row = first; row <= last; ++row) {
        takingRight += m_leftAdoptsRight.contains(row) ? 1 : 0;
        takingLeft += m_rightAdoptsLeft.contains(row) ? 1 : 0;
    }
    const int size = last - first + 1;
    if (takingRight > 0)
        text += takingRight == size ? QStringLiteral("  ▸ take right")
                                    : QStringLiteral("  ▸ ") + lines(takingRight) + QStringLiteral(" from right");
    if (takingLeft > 0)
        text += takingLeft == size ? QStringLiteral("  ◂ take left")
                                   : QStringLiteral("  ◂ ") + lines(takingLeft) + QStringLiteral(" from left");
    m_status->setText(text + keyHelp);
}

// Marks rows in one direction; the callers set exactly one of the two flags. A selection decides
// the rows if there is one, otherwise the whole current hunk is marked. Files are not touched
// until saveMerged.
void VisualDiffWindow::applyToCurrentHunk(bool takeRightIntoLeft, bool takeLeftIntoRight)
{
    if (!m_result || m_hunks.isEmpty() || m_currentHunk < 0 || m_currentHunk >= m_hunks.size())
        return;
    // A selection in the left column wins; the right one is looked at only when the left has none.
    std::optional<std::pair<int, int>> selection = m_left->selectedRows();
    if (!selection)
        selection = m_right->selectedRows();
    QList<int> rows;
    if (selection) {
        // Unchanged rows in the selection are passed over: selecting rows 3 to 7 where only 4 and
        // 5 differ marks those two. Rows past the end of the text are ignored as well.
        for (int row = selection->first; row <= selection->second; ++row) {
            if (row < m_result->leftLines.size()
                && (m_result->leftLines.at(row).type != DiffLineType::unchanged
                    || m_result->rightLines.at(row).type != DiffLineType::unchanged))
                rows.append(row);
        }
        if (rows.isEmpty()) {
            QApplication::beep();
            return;
        }
    } else {
        for (int row = m_hunks.at(m_currentHunk).first; row <= m_hunks.at(m_currentHunk).second; ++row)
            rows.append(row);
    }
    // The side that matters is the one to be written, so taking right needs a left file that can
    // be saved, and the reverse. Checked before marking, so a refusal leaves the sets as they
    // were.
    if ((takeRightIntoLeft && !m_result->leftFormat.canSave())
        || (takeLeftIntoRight && !m_result->rightFormat.canSave())) {
        QApplication::beep();
        m_status->setText(DiffMerge::readOnlyNote(*m_result).value_or(QStringLiteral("This side can't be saved")));
        return;
    }
    // Marking a row again changes nothing. Skipping a hunk does not remove its marks; they go when
    // showDiff or showProblem clears the sets.
    for (int row : rows)
        (takeRightIntoLeft ? m_leftAdoptsRight : m_rightAdoptsLeft).insert(row);
    m_save->setEnabled(!m_leftAdoptsRight.isEmpty() || !m_rightAdoptsLeft.isEmpty());
    // After a whole hunk the position moves on, and the status describes the hunk arrived at:
    // marking the first of three shows "Hunk 2/3". On the last hunk it stays, so the status shows
    // the new mark.
    if (!selection) {
        if (m_currentHunk < m_hunks.size() - 1)
            ++m_currentHunk;
        updateHunkStatus();
        return;
    }
    // Cleared so that the next key or Take button acts on the current hunk again instead of the
    // same lines.
    m_left->clearSelection();
    m_right->clearSelection();
    m_status->setText(lines(rows.size()) + QStringLiteral(" marked ")
                      + (takeRightIntoLeft ? QStringLiteral("▸ take right") : QStringLiteral("◂ take left"))
                      + QStringLiteral("  ·  Save Merged to write"));
}

// Builds the merged text of each marked side here, then writes on the I/O pool. The task gets its
// own copies of the texts, paths and stamps, so it does not depend on m_result while it runs.
void VisualDiffWindow::saveMerged()
{
    if (!m_result)
        return;
    const DiffResult& result = *m_result;
    QList<MergedSide> sides;
    // Only a side with marks and a known encoding is written. Its own lines come first and the
    // other side's second, with the marked rows naming those to adopt.
    if (!m_leftAdoptsRight.isEmpty() && result.leftFormat.encoding)
        sides.append({result.leftPath,
                      DiffMerge::materializeSide(result.leftLines, result.rightLines, m_leftAdoptsRight,
                                                 result.leftFormat.lineEnding),
                      *result.leftFormat.encoding, m_leftStamp});
    if (!m_rightAdoptsLeft.isEmpty() && result.rightFormat.encoding)
        sides.append({result.rightPath,
                      DiffMerge::materializeSide(result.rightLines, result.leftLines, m_rightAdoptsLeft,
                                                 result.rightFormat.lineEnding),
                      *result.rightFormat.encoding, m_rightStamp});
    // Prevents a second save while this one runs. finishSave enables it again on failure; on
    // success the fresh comparison starts with no marks and leaves it disabled.
    m_save->setEnabled(false);
    // Also makes a comparison still being read stale, so it cannot replace the result being saved.
    // A comparison started during the save makes this outcome stale in turn.
    const quint64 generation = ++m_generation;
    onIoPoolThen(
        this,
        [sides, left = result.leftPath, right = result.rightPath] { return MergedSave::save(sides, left, right); },
        [this, generation](const MergedSaveOutcome& outcome) {
            if (m_generation == generation)
                finishSave(outcome);
        });
}

void VisualDiffWindow::finishSave(const MergedSaveOutcome& outcome)
{
    // An outcome with a comparison replaces the display and clears the marks. Without one, the
    // result and marks stay as they are, so the save can be tried again.
    if (outcome.comparison) {
        showComparison(*outcome.comparison);
    } else {
        m_save->setEnabled(true);
        // A named path means the save was held back because that file had changed; an empty one
        // means some other failure, told by the error text.
        if (!outcome.changedPath.isEmpty())
            tell(DisplayName::quoted(DiffMerge::lastComponent(outcome.changedPath))
                     + QStringLiteral(" changed since it was compared"),
                 QStringLiteral("Nothing was saved, so the newer version of ")
                     + DisplayName::shown(outcome.changedPath)
                     + QStringLiteral(" is kept. Compare the files again to merge it."));
        else
            tell(QStringLiteral("The merged file could not be saved"), outcome.error);
    }
    // When a new comparison was shown, filled has already been emitted by this point.
    Q_EMIT saveEnded();
}

void VisualDiffWindow::tell(const QString& title, const QString& text)
{
    if (!m_prompter) {
        m_status->setText(title + QStringLiteral(": ") + text);
        return;
    }
    auto asking = m_prompter->ask(Alert::message(AlertStyle::warning, title, text, this));
    // Awaits the alert without blocking the caller and ignores the answer. The task is passed as a
    // parameter because parameters live in the coroutine's frame, while captures would vanish with
    // the temporary lambda.
    [](QCoro::Task<AlertAnswer> asking) -> QCoro::Task<> { co_await asking; }(std::move(asking));
}

// Acts on the typed character, not the physical key, so ">" works wherever the keyboard layout
// puts it. Returns false for other text so that the caller passes the event on. The length is
// tested before at(0) because keys such as Shift alone give empty text.
bool VisualDiffWindow::handleKey(const QString& key)
{
    if (key == QLatin1String(">"))
        applyToCurrentHunk(true, false);
    else if (key == QLatin1String("<"))
        applyToCurrentHunk(false, true);
    else if (key.size() == 1 && QStringLiteral("xXnN").contains(key.at(0))) {
        // Skipping records nothing; it only moves on, and on the last hunk it stays there.
        if (!m_hunks.isEmpty() && m_currentHunk < m_hunks.size() - 1)
            ++m_currentHunk;
        updateHunkStatus();
    } else if (key.size() == 1 && QStringLiteral("pP").contains(key.at(0))) {
        if (!m_hunks.isEmpty() && m_currentHunk > 0)
            --m_currentHunk;
        updateHunkStatus();
    } else {
        return false;
    }
    return true;
}

bool VisualDiffWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is ignored because many layouts need it for ">" and "<" and for capitals, and the
        // keypad flag because it does not change the character. Ctrl, Alt or Meta still count, so
        // shortcuts such as Ctrl+X reach the text view.
        const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (held == Qt::NoModifier && handleKey(key->text()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Applies the eventFilter rule to keys that reach the window itself, as when no text view has the
// focus. Keys that handleKey does not take go to QWidget.
void VisualDiffWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (held == Qt::NoModifier && handleKey(event->text()))
        return;
    QWidget::keyPressEvent(event);
}
