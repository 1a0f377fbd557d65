/*
 * Passes the text of a line edit to the pane's rows as their filter and shows how many rows pass
 * it. Typed text arrives through textDidChange(), while the special keys are taken by an event
 * filter on the field and carried out by handleKey(). Text set by code reaches neither, so each
 * method that changes the field itself also decides what happens to the pane's filter. The owner
 * learns through signals when to leave the bar or follow the cursor.
 */
#include "Quillmast/ui/pane/QuickFilterBar.h"

#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

QuickFilterBar::QuickFilterBar(QWidget* parent)
    : QWidget(parent)
    , m_filterField(new QLineEdit(this))
    , m_resultCountLabel(new QLabel(this))
    , m_closeButton(new QToolButton(this))
{
    // Makes the bar paint the Window colour that applyTheme() puts into its palette.
    setAutoFillBackground(true);
    m_filterField->setPlaceholderText(QStringLiteral("Filter..."));
    m_filterField->setFont(ThemeFonts::systemFont(12, QFont::Normal));
    m_filterField->setMinimumWidth(150);
    m_filterField->installEventFilter(this);
    // textEdited reports only the user's changes. With textChanged, the emptying of the field on
    // Return would come back as an empty filter and undo what Return keeps.
    connect(m_filterField, &QLineEdit::textEdited, this, &QuickFilterBar::textDidChange);

    m_resultCountLabel->setFont(ThemeFonts::systemFont(11, QFont::Normal));
    m_resultCountLabel->setTextFormat(Qt::PlainText);
    QPalette secondary = m_resultCountLabel->palette();
    secondary.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_resultCountLabel->setPalette(secondary);

    m_closeButton->setAutoRaise(true);
    m_closeButton->setFixedSize(20, 20);
    // A click on the button leaves the keyboard focus where it is.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear"),
                                            style()->standardIcon(QStyle::SP_LineEditClearButton)));
    m_closeButton->setAccessibleName(QStringLiteral("Close filter"));
    m_closeButton->setToolTip(QStringLiteral("Close filter"));
    connect(m_closeButton, &QToolButton::clicked, this, &QuickFilterBar::closeFilter);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    row->addWidget(m_filterField);
    row->addWidget(m_resultCountLabel);
    row->addStretch(1);
    row->addWidget(m_closeButton);
}

void QuickFilterBar::setRows(PaneRowState* rows)
{
    m_rows = rows;
}

void QuickFilterBar::focus()
{
    if (window()->isVisible())
        m_filterField->setFocus(Qt::ShortcutFocusReason);
}

void QuickFilterBar::clear()
{
    m_filterField->clear();
    // Clearing the field does not run textDidChange(), so the rows have to be told here.
    if (m_rows)
        m_rows->filterBy(QString());
    m_resultCountLabel->clear();
}

void QuickFilterBar::applyTheme(const Theme& theme)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.statusBarBackground());
    setPalette(colors);
    QPalette field = m_filterField->palette();
    field.setColor(QPalette::Text, theme.foregroundColor());
    m_filterField->setPalette(field);
    m_filterField->setFont(theme.font());
    QPalette label = m_resultCountLabel->palette();
    label.setColor(QPalette::WindowText, theme.statusBarForeground());
    m_resultCountLabel->setPalette(label);
}

void QuickFilterBar::closeFilter()
{
    // The filter goes first, so that a reload started by the signal already works without it.
    clear();
    Q_EMIT leaveRequested(true);
}

void QuickFilterBar::textDidChange(const QString& text)
{
    if (m_rows)
        m_rows->filterBy(text);
    if (!text.isEmpty()) {
        updateResultCount();
        return;
    }
    // Deleting the last character ends the filter just as Escape does.
    clear();
    Q_EMIT leaveRequested(true);
}

void QuickFilterBar::updateResultCount()
{
    if (!m_rows)
        return;
    // Asks the pane's filter and not the field, because after Return the field is empty while the
    // rows are still filtered.
    if (m_rows->filterText().isEmpty()) {
        m_resultCountLabel->clear();
        return;
    }
    // The ".." row and the group headers are not results. With "..", one header and three files
    // left from a listing of 12 items, the label reads "3 of 12".
    const QList<FileItem>& rows = m_rows->filteredItems();
    const auto shown = std::count_if(rows.begin(), rows.end(), [](const FileItem& item) {
        return !item.isParentDirectoryEntry() && !item.isGroupHeader();
    });
    m_resultCountLabel->setText(QStringLiteral("%1 of %2").arg(shown).arg(m_rows->items().size()));
}

bool QuickFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_filterField)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // These keys belong to the field while it has the focus, whatever the menus bind to them.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down: event->accept(); return true;
        default: break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        // Keypad Enter and some arrow keys carry the keypad modifier, so it must not disqualify
        // them. With Ctrl, Alt or Meta held, the key goes on to the field untouched.
        if (press->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        // True consumes the key; false lets the field handle it, which is how ordinary characters
        // get typed.
        return handleKey(press->key());
    }
    return QWidget::eventFilter(watched, event);
}

bool QuickFilterBar::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape: closeFilter(); return true;
    case Qt::Key_Tab:
        // Without rows the Tab stays an ordinary Tab. With rows it is consumed even when there is
        // nothing to add, so the focus stays in the field.
        if (!m_rows)
            return false;
        completeToCommonPrefix();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The rows stay filtered; the next character typed starts a new filter.
        m_filterField->clear();
        // Only the field was emptied, not the whole bar through clear(), which would have dropped
        // the pane's filter too.
        Q_EMIT leaveRequested(false);
        return true;
    case Qt::Key_Down: moveCursor(1); return true;
    case Qt::Key_Up: moveCursor(-1); return true;
    default: return false;
    }
}

void QuickFilterBar::moveCursor(int delta)
{
    if (!m_rows)
        return;
    m_rows->moveCursor(delta, false);
    Q_EMIT cursorMoved();
}

void QuickFilterBar::completeToCommonPrefix()
{
    QStringList names;
    // A ".." row would share no beginning with anything and stop every completion.
    for (const FileItem& item : m_rows->listedItems()) {
        if (!item.isParentDirectoryEntry())
            names.append(item.name());
    }
    const std::optional<QString> prefix = longestCommonPrefix(names);
    // Completion only ever lengthens the text. With "re" typed and the names "Report-2023.txt" and
    // "report-2024.txt", the field becomes "Report-202"; a further Tab finds the text as long as
    // the prefix and changes nothing.
    if (!prefix || m_filterField->text().size() >= prefix->size())
        return;
    // The prefix replaces the whole text, including its upper and lower case. As setText() does
    // not run textDidChange(), the filter and the count are updated by hand.
    m_filterField->setText(*prefix);
    m_rows->filterBy(*prefix);
    updateResultCount();
}

std::optional<QString> QuickFilterBar::longestCommonPrefix(const QStringList& strings)
{
    if (strings.isEmpty() || strings.first().isEmpty())
        return std::nullopt;
    // The candidate starts as the whole first string and only shrinks, so a string already checked
    // keeps matching. The result has the first string's case.
    QString candidate = strings.first();
    for (qsizetype index = 1; index < strings.size(); ++index) {
        const QString other = strings.at(index).toLower();
        while (!other.startsWith(candidate.toLower())) {
            // Each pass drops one character from the end, so the loop stops at a match or at an
            // empty candidate. An empty string further down the list therefore leads to no prefix.
            candidate.chop(1);
            if (candidate.isEmpty())
                return std::nullopt;
        }
    }
    return candidate;
}
