/*
 * Edits a list of tags as chips followed by a line edit. Text changes pass through
 * onTextChanged(), which turns finished parts into tokens and leaves the rest in the line edit.
 * The chips only mirror m_tokens: rebuildChips() makes them anew from it after a change. Tokens
 * are never empty and never repeated. layoutRows() serves both for placing the rows and for
 * measuring their height.
 */
#include "Quillmast/ui/tags/TagTokenField.h"

#include "Quillmast/model/tags/TagEditSession.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QToolButton>

namespace {

constexpr int kMargin = 4;
constexpr int kSpacing = 4;
constexpr int kMinimumEditorWidth = 80;

}  // namespace

TagTokenField::TagTokenField(QWidget* parent)
    : QFrame(parent)
    , m_editor(new QLineEdit(this))
    , m_completer(new QCompleter(this))
    , m_completionModel(new QStringListModel(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusProxy(m_editor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_editor->setFrame(false);
    m_editor->installEventFilter(this);
    m_completer->setModel(m_completionModel);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_editor->setCompleter(m_completer);
    connect(m_editor, &QLineEdit::textChanged, this, &TagTokenField::onTextChanged);
    // textEdited comes only from the user's edits, so setText() and clear() ask for no
    // completions.
    connect(m_editor, &QLineEdit::textEdited, this, &TagTokenField::updateCompletions);
    connect(m_editor, &QLineEdit::returnPressed, this, &TagTokenField::finishTyped);
    connect(m_editor, &QLineEdit::editingFinished, this, &TagTokenField::editingEnded);
    // The completer puts the chosen name into the line edit after telling
    // of it; the name becomes a token from the event loop, once it is there.
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this] { QMetaObject::invokeMethod(this, &TagTokenField::finishTyped, Qt::QueuedConnection); });
}

// QWidget's destructor takes the focus from the typing field after this
// class and its owner's are gone; its editingFinished would reach both.
TagTokenField::~TagTokenField()
{
    m_editor->disconnect(this);
}

void TagTokenField::setTokens(const QStringList& tokens)
{
    m_tokens.clear();
    for (const QString& token : tokens) {
        if (!token.isEmpty() && !m_tokens.contains(token))
            m_tokens.append(token);
    }
    rebuildChips();
    Q_EMIT itemsChanged();
}

QStringList TagTokenField::items() const
{
    QStringList all = m_tokens;
    if (!m_editor->text().isEmpty())
        all.append(m_editor->text());
    return all;
}

void TagTokenField::setCompletions(Completions completions)
{
    m_completions = std::move(completions);
}

void TagTokenField::setPlaceholderText(const QString& text)
{
    m_editor->setPlaceholderText(text);
}

void TagTokenField::focusAtEnd()
{
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->deselect();
    m_editor->setCursorPosition(int(m_editor->text().size()));
}

void TagTokenField::onTextChanged(const QString& text)
{
    const TagEditSession::Typed typed = TagEditSession::splitTyped(text);
    // A shorter rest means that a separator was found: the comma of "red," finishes red as a
    // token. Without one the sizes match and the change is only reported.
    if (typed.rest.size() != text.size()) {
        for (const QString& token : typed.finished)
            addToken(token);
        rebuildChips();
        // Re-enters with text free of separators, which reports the change.
        m_editor->setText(typed.rest);
        return;
    }
    Q_EMIT itemsChanged();
}

void TagTokenField::finishTyped()
{
    const QString text = m_editor->text();
    // Also covers a second call for the same text, such as Return followed by the queued call of a
    // chosen completion: the field is already empty then.
    if (text.trimmed().isEmpty())
        return;
    addToken(text);
    rebuildChips();
    // Clearing comes last: it sets off textChanged and so itemsChanged, and by then the name
    // counts as a token and no longer as typed text. A repeated name adds no token but is cleared
    // all the same.
    m_editor->clear();
}

void TagTokenField::addToken(const QString& text)
{
    const QString token = text.trimmed();
    // The comparison is case-sensitive, so Red and red are two tokens.
    if (!token.isEmpty() && !m_tokens.contains(token))
        m_tokens.append(token);
}

void TagTokenField::removeToken(qsizetype index)
{
    // A chip's × looks its token up by name, and a name no longer there gives -1, which ends here.
    if (index < 0 || index >= m_tokens.size())
        return;
    m_tokens.removeAt(index);
    rebuildChips();
    Q_EMIT itemsChanged();
}

void TagTokenField::updateCompletions()
{
    const QString typed = m_editor->text().trimmed();
    m_completionModel->setStringList(m_completions && !typed.isEmpty() ? m_completions(typed)
                                                                       : QStringList());
    m_completer->setCompletionPrefix(typed);
}

void TagTokenField::rebuildChips()
{
    // Later: the click of a chip's own × may be what rebuilds them.
    for (QWidget* chip : std::as_const(m_chips)) {
        // deleteLater() leaves the chip in place until the event loop runs, so it is hidden at
        // once.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        auto* chip = new QFrame(this);
        chip->setObjectName(QStringLiteral("TagToken"));
        chip->setStyleSheet(QStringLiteral("#TagToken { background: palette(midlight); border: 1px solid "
                                           "palette(mid); border-radius: 9px; }"));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(7, 1, 2, 1);
        row->setSpacing(2);
        auto* name = new QLabel(m_tokens.at(i), chip);
        name->setTextFormat(Qt::PlainText);
        row->addWidget(name);
        auto* remove = new QToolButton(chip);
        remove->setText(QStringLiteral("\u00D7"));
        remove->setAutoRaise(true);
        // Clicking × leaves the focus in the typing field, so it does not end the editing.
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setToolTip(QStringLiteral("Remove ") + m_tokens.at(i));
        const QString token = m_tokens.at(i);
        connect(remove, &QToolButton::clicked, this, [this, token] { removeToken(m_tokens.indexOf(token)); });
        row->addWidget(remove);
        // A child made while its parent is already visible stays hidden until shown.
        chip->show();
        m_chips.append(chip);
    }
    fitRows();
}

void TagTokenField::fitRows()
{
    layoutRows(width(), true);
    // Rows of tokens make the field, and so the window, taller.
    const int needed = heightForWidth(width());
    // A new minimum height can resize the field, which comes back here through resizeEvent(); at
    // the same width the height is then unchanged and the matter settles.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    updateGeometry();
}

// Fills rows from the left and wraps before a chip that would pass the right margin. At width 344
// the limit is 340: chips 100, 120 and 150 wide would start at 4, 108 and 232, but 232 + 150 is
// 382, so the third moves to a new row at 4. The typing field then starts at 158 and gets the
// remaining 182.
int TagTokenField::layoutRows(int width, bool apply) const
{
    const int right = width - kMargin;
    int x = kMargin;
    int y = kMargin;
    int rowHeight = m_editor->sizeHint().height();
    for (QWidget* chip : m_chips) {
        const QSize size = chip->sizeHint();
        // A chip that is first in its row never wraps, as that would leave an empty row; one too
        // wide is cut at the right margin.
        if (x > kMargin && x + size.width() > right) {
            x = kMargin;
            y += rowHeight + kSpacing;
            rowHeight = m_editor->sizeHint().height();
        }
        rowHeight = std::max(rowHeight, size.height());
        if (apply)
            chip->setGeometry(x, y, std::min(size.width(), right - x), size.height());
        x += size.width() + kSpacing;
    }
    if (x > kMargin && x + kMinimumEditorWidth > right) {
        x = kMargin;
        y += rowHeight + kSpacing;
    }
    const int editorHeight = m_editor->sizeHint().height();
    if (apply)
        m_editor->setGeometry(x, y, std::max(kMinimumEditorWidth, right - x), editorHeight);
    return y + std::max(rowHeight, editorHeight) + kMargin;
}

void TagTokenField::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitRows();
}

int TagTokenField::heightForWidth(int width) const
{
    return std::max(44, layoutRows(width, false));
}

QSize TagTokenField::sizeHint() const
{
    // 344 is what the tags window's width of 380 leaves between side margins of 18.
    return {344, heightForWidth(344)};
}

QSize TagTokenField::minimumSizeHint() const
{
    return {kMinimumEditorWidth + 2 * kMargin, 44};
}

bool TagTokenField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only an empty typing field gives Backspace to the tokens; with text in it, even a blank,
        // the key goes on to the line edit.
        if (key->key() == Qt::Key_Backspace && m_editor->text().isEmpty() && !m_tokens.isEmpty()) {
            removeToken(m_tokens.size() - 1);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
