/*
 * Fills two read-only text views, line numbers and contents, from one list of diff lines, so that
 * row n of the list is text block n in both. Colouring, selection and centring all depend on that
 * match. setLines() replaces the text, colours the rows and puts the scroll position back;
 * selectedRows() turns a character selection into row numbers. The text view's scroll bars lead:
 * the gutter follows the vertical one, and syncScrollPosition() lets another column follow both.
 */
#include "Quillmast/ui/files/DiffColumnView.h"

#include "Quillmast/ui/theme/SystemColors.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace {

QColor background(DiffLineType type)
{
    QColor colour;
    switch (type) {
    case DiffLineType::unchanged: return {};
    case DiffLineType::added: colour = systemColor(SystemColor::systemGreen); break;
    case DiffLineType::removed: colour = systemColor(SystemColor::systemRed); break;
    case DiffLineType::modified: colour = systemColor(SystemColor::systemYellow); break;
    }
    // Mostly transparent, so that the text stays readable on the colour. Unchanged rows have
    // already left with an invalid colour.
    colour.setAlphaF(0.2f);
    return colour;
}

QPlainTextEdit* plainView(QWidget* parent)
{
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    // Without wrapping, a block takes one visual line; with the shared font this keeps each number
    // level with its text.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setUndoRedoEnabled(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    view->setFont(font);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

// Every changed row of the view coloured across its whole width.
void colourRows(QPlainTextEdit* view, const QList<DiffLine>& lines)
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = view->document()->firstBlock();
    for (const DiffLine& line : lines) {
        if (line.type != DiffLineType::unchanged) {
            QTextEdit::ExtraSelection mark;
            // The cursor selects nothing, it only marks the block; FullWidthSelection then colours
            // the whole line, even an empty one.
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(background(line.type));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
        block = block.next();
    }
    view->setExtraSelections(marks);
}

}  // namespace

DiffColumnView::DiffColumnView(QWidget* parent)
    : QWidget(parent)
    , m_gutter(plainView(this))
    , m_text(plainView(this))
{
    m_gutter->setFixedWidth(50);
    m_gutter->setFocusPolicy(Qt::NoFocus);
    m_gutter->setTextInteractionFlags(Qt::NoTextInteraction);
    m_gutter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gutter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gutter->setBackgroundRole(QPalette::Button);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_gutter);
    layout->addWidget(m_text, 1);
    connect(m_text->verticalScrollBar(), &QScrollBar::valueChanged, m_gutter->verticalScrollBar(),
            &QScrollBar::setValue);
}

void DiffColumnView::setLines(QList<DiffLine> lines)
{
    m_lines = std::move(lines);
    QString text;
    QString numbers;
    for (const DiffLine& line : m_lines) {
        text += line.content;
        text += QLatin1Char('\n');
        // Five characters either way up to 9999: 7 becomes "   7 ", and a row without a number
        // gets five blanks, so it still takes up a block.
        numbers += line.lineNumber ? QString::asprintf("%4lld ", static_cast<long long>(*line.lineNumber))
                                   : QStringLiteral("     ");
        numbers += QLatin1Char('\n');
    }
    // Read before setPlainText(), which sends the view back to the top.
    const int top = m_text->verticalScrollBar()->value();
    m_text->setPlainText(text);
    m_gutter->setPlainText(numbers);
    colourRows(m_text, m_lines);
    colourRows(m_gutter, m_lines);
    // Showing a result does not scroll: the column stays where it was.
    m_text->verticalScrollBar()->setValue(top);
    // Set directly, since valueChanged stays silent when the value does not change. The bar's own
    // value is used because a shorter text may have cut top down.
    m_gutter->verticalScrollBar()->setValue(m_text->verticalScrollBar()->value());
}

std::optional<std::pair<int, int>> DiffColumnView::selectedRows() const
{
    const QTextCursor cursor = m_text->textCursor();
    if (!cursor.hasSelection() || m_lines.isEmpty())
        return std::nullopt;
    const QTextDocument* document = m_text->document();
    const int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    const int first = document->findBlock(start).blockNumber();
    // With rows "ab" and "cd" the blocks start at 0 and 3. A selection from 0 to 3 ends where "cd"
    // begins, so end becomes 2 and the result is {0, 0}.
    if (end > start && document->findBlock(end).position() == end)
        --end;
    const int last = std::max(first, std::min(document->findBlock(end).blockNumber(), int(m_lines.size()) - 1));
    return std::pair{first, last};
}

void DiffColumnView::clearSelection()
{
    QTextCursor cursor = m_text->textCursor();
    cursor.clearSelection();
    // textCursor() returns a copy, so the change shows only once it is set back.
    m_text->setTextCursor(cursor);
}

void DiffColumnView::centreOnRow(int row)
{
    const int lineHeight = std::max(1, m_text->fontMetrics().lineSpacing());
    const int visibleRows = m_text->viewport()->height() / lineHeight;
    m_text->verticalScrollBar()->setValue(std::max(0, row - visibleRows / 2));
}

void DiffColumnView::syncScrollPosition(DiffColumnView& other)
{
    // Two columns may each follow the other: setting a bar to the value it already has emits
    // nothing, so the exchange ends.
    connect(m_text->verticalScrollBar(), &QScrollBar::valueChanged, other.m_text->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_text->horizontalScrollBar(), &QScrollBar::valueChanged, other.m_text->horizontalScrollBar(),
            &QScrollBar::setValue);
}
