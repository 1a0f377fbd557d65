/*
 * Turns Tab presses in a line edit into folder completion. The first Tab starts a background job
 * and a timer; the answer fills a list of candidates, and later Tabs step through that list
 * without asking the provider again. The pending job and the list decide what a Tab does: it is
 * dropped while a job waits and cycles while the list has entries. Typing and Escape discard both,
 * so the next Tab starts from the text as it then stands.
 */
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"

#include "Quillmast/ui/pane/FolderCompletionJob.h"
#include "TessalCore/platform/AppPaths.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

PathAutoCompleteTextField::PathAutoCompleteTextField(std::shared_ptr<TessalProvider> provider,
                                                     QWidget* parent)
    : QLineEdit(parent)
    , m_provider(std::move(provider))
    , m_timeout(new QTimer(this))
{
    setPlaceholderText(QStringLiteral("Enter path..."));
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(std::chrono::seconds(3));
    connect(m_timeout, &QTimer::timeout, this, &PathAutoCompleteTextField::giveUp);
    // Only the user's edits end a cycle; completion's own edits do not.
    connect(this, &QLineEdit::textEdited, this, [this] {
        cancelPending();
        endCycle();
    });
}

PathAutoCompleteTextField::~PathAutoCompleteTextField()
{
    cancelPending();
}

void PathAutoCompleteTextField::setCompletionTimeout(std::chrono::milliseconds timeout)
{
    m_timeout->setInterval(timeout);
}

bool PathAutoCompleteTextField::isWaitingForCompletion() const
{
    return m_pending != nullptr;
}

QString PathAutoCompleteTextField::cleanedPaste(const QString& text)
{
    QString cleaned = text.trimmed();
    // A lone quote both starts and ends with a quote, so the length test leaves it as it is.
    if (cleaned.size() > 1 && cleaned.startsWith(QLatin1Char('\'')) && cleaned.endsWith(QLatin1Char('\'')))
        cleaned = cleaned.mid(1, cleaned.size() - 2);
    return cleaned;
}

QString PathAutoCompleteTextField::expandingTilde(const QString& text)
{
    // With the home folder /home/u, "~/docs" becomes /home/u/docs, because mid(1) keeps the slash.
    // "~bob/docs" names another user's home and is returned unchanged.
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return AppPaths::homeDir() + text.mid(1);
    return text;
}

bool PathAutoCompleteTextField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tab completes here rather than switching panes or moving the focus.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    // Tab has to be caught here: QWidget::event() uses it to move the focus before keyPressEvent()
    // would see it.
    if (event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        const bool plain = !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (press->key() == Qt::Key_Tab || press->key() == Qt::Key_Backtab)) {
            // Shift-Tab can arrive as Backtab or as Tab with the Shift modifier; both go
            // backwards.
            performAutocomplete(press->key() == Qt::Key_Backtab || (press->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QLineEdit::event(event);
}

void PathAutoCompleteTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Ends the cycle and still reaches the dialog, which closes.
        cancelPending();
        endCycle();
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = cleanedPaste(QGuiApplication::clipboard()->text());
        if (!pasted.isEmpty())
            insert(pasted);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PathAutoCompleteTextField::performAutocomplete(bool reverse)
{
    if (m_pending)
        return;
    if (!m_completions.isEmpty()) {
        const int count = int(m_completions.size());
        // The remainder of a negative number is negative in C++, hence the added count. With three
        // matches, going back from 0 gives -1, then 2; going forward from 2 gives 0.
        m_completionIndex = ((m_completionIndex + (reverse ? -1 : 1)) % count + count) % count;
        // setText() does not emit textEdited, so the cycle survives this change.
        setText(m_completions.at(m_completionIndex));
        setCursorPosition(int(text().size()));
        Q_EMIT completionSettled();
        return;
    }
    const QString typed = expandingTilde(text());
    if (!m_provider) {
        QApplication::beep();
        Q_EMIT completionSettled();
        return;
    }
    m_pending = FolderCompletionJob::start(m_provider, typed, this, [this, typed](FolderCompletion found) {
        // The wait is over before the result is applied, so a slot on completionSettled() already
        // finds the field free for another Tab.
        m_timeout->stop();
        m_pending.reset();
        applyCompletion(typed, std::move(found));
    });
    m_timeout->start();
}

void PathAutoCompleteTextField::applyCompletion(const QString& typed, FolderCompletion found)
{
    switch (found.outcome) {
    case FolderCompletion::Outcome::noFolder: break;
    case FolderCompletion::Outcome::unreadable: QApplication::beep(); break;
    case FolderCompletion::Outcome::listed:
        if (found.candidates.isEmpty()) {
            QApplication::beep();
            break;
        }
        m_completions = std::move(found.candidates);
        m_completionIndex = 0;
        // If "/home/u/Do" was typed and the first match is "/home/u/Documents", the last 7 of its
        // 17 characters are selected. The typed text is the one with its tilde expanded, so the
        // lengths agree.
        setText(m_completions.first());
        // Typing replaces what completion added.
        if (hasFocus() && typed.size() < m_completions.first().size())
            setSelection(int(typed.size()), int(m_completions.first().size() - typed.size()));
        break;
    }
    Q_EMIT completionSettled();
}

void PathAutoCompleteTextField::giveUp()
{
    if (!m_pending)
        return;
    cancelPending();
    QApplication::beep();
    Q_EMIT completionSettled();
}

// Emits nothing itself: giveUp() reports the end of the wait, while typing, Escape and destruction
// drop it silently.
void PathAutoCompleteTextField::cancelPending()
{
    m_timeout->stop();
    if (m_pending) {
        m_pending->cancel();
        m_pending.reset();
    }
}

void PathAutoCompleteTextField::endCycle()
{
    m_completionIndex = 0;
    m_completions.clear();
}
