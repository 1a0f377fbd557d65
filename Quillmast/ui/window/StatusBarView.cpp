/*
 * Lays out four labels and a separator line, and fills them from update and updateFolderInfo. The
 * selection label is shared with temporary messages. While one is showing, m_heldSelection has a
 * value and update writes there instead of to the label; the message's timer then puts the held
 * text back. applyTheme keeps the text colour in m_foreground, which that timer needs to undo the
 * green.
 */
#include "Quillmast/ui/window/StatusBarView.h"

#include "Quillmast/model/window/StatusBarTexts.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

StatusBarView::StatusBarView(QWidget* parent)
    : QWidget(parent)
    , m_itemCountLabel(makeLabel())
    , m_selectionLabel(makeLabel())
    , m_folderInfoLabel(makeLabel())
    , m_separator(new QFrame(this))
    , m_freeSpaceLabel(makeLabel())
{
    setFixedHeight(barHeight);
    // Without this the Window colour set by applyTheme would not be painted.
    setAutoFillBackground(true);
    m_folderInfoLabel->hide();
    m_freeSpaceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A thin line in the bar's own text colour; the style's sunken line
    // showed as a black bar on most themes.
    m_separator->setFrameShape(QFrame::NoFrame);
    // With no frame shape the widget draws nothing itself; the filled background, 1 by 14 pixels,
    // is the line.
    m_separator->setAutoFillBackground(true);
    m_separator->setFixedSize(1, 14);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(0);
    layout->addWidget(m_itemCountLabel);
    layout->addSpacing(16);
    layout->addWidget(m_selectionLabel);
    layout->addSpacing(12);
    layout->addWidget(m_folderInfoLabel);
    // Takes the spare width, which pushes the separator and the free space to the right edge.
    layout->addStretch(1);
    layout->addWidget(m_separator);
    layout->addSpacing(12);
    layout->addWidget(m_freeSpaceLabel);
}

QLabel* StatusBarView::makeLabel()
{
    auto* label = new QLabel(this);
    label->setFont(ThemeFonts::monospacedSystemFont(11, QFont::Normal));
    // Markup in a text is shown literally instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void StatusBarView::update(int itemCount, int selectedCount, qint64 selectedSize, qint64 totalSize,
                           qint64 freeSpace, const QString& filterText)
{
    m_itemCountLabel->setText(StatusBarTexts::itemCount(itemCount, filterText));
    const QString selection = StatusBarTexts::selection(selectedCount, selectedSize, totalSize);
    // Tests whether a value is held, not whether it has text: an empty selection behind a message
    // still counts.
    if (m_heldSelection)
        m_heldSelection = selection;
    else
        m_selectionLabel->setText(selection);
    // With no text for the free space, the label and the separator before it disappear together.
    const std::optional<QString> free = StatusBarTexts::freeSpace(freeSpace);
    m_freeSpaceLabel->setText(free.value_or(QString()));
    m_freeSpaceLabel->setVisible(free.has_value());
    m_separator->setVisible(free.has_value());
}

void StatusBarView::updateFolderInfo(const QString& text)
{
    if (text.isEmpty()) {
        m_folderInfoLabel->clear();
        m_folderInfoLabel->hide();
        return;
    }
    m_folderInfoLabel->setText(QStringLiteral("\u00B7 ") + text);
    m_folderInfoLabel->show();
}

void StatusBarView::showTemporaryMessage(const QString& message, std::chrono::milliseconds duration)
{
    // Only the first of several overlapping messages saves the label's text; a second would
    // otherwise save the first message as if it were the selection.
    if (!m_heldSelection)
        m_heldSelection = m_selectionLabel->text();
    m_selectionLabel->setText(message);
    setLabelColor(m_selectionLabel, systemColor(SystemColor::systemGreen));
    // If message 2 arrives while message 1 is showing, the first timer finds 1 against a count of
    // 2 and returns, and the second timer restores the selection.
    const int shown = ++m_messages;
    // Passing this as the context drops the timer if the bar is destroyed first.
    QTimer::singleShot(duration, this, [this, shown] {
        if (shown != m_messages || !m_heldSelection)
            return;
        m_selectionLabel->setText(*m_heldSelection);
        m_heldSelection.reset();
        setLabelColor(m_selectionLabel, m_foreground);
    });
}

void StatusBarView::applyTheme(const Theme& theme)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.statusBarBackground());
    setPalette(colors);
    m_foreground = theme.statusBarForeground();
    QColor dimmed = m_foreground;
    // Scales the theme's own alpha instead of replacing it: opaque text gives 0.8,
    // half-transparent text 0.4.
    dimmed.setAlphaF(float(dimmed.alphaF() * 0.8));
    setLabelColor(m_itemCountLabel, m_foreground);
    setLabelColor(m_selectionLabel, m_foreground);
    setLabelColor(m_folderInfoLabel, dimmed);
    setLabelColor(m_freeSpaceLabel, dimmed);
    for (QLabel* label : {m_itemCountLabel, m_selectionLabel, m_folderInfoLabel, m_freeSpaceLabel})
        label->setFont(theme.statusFont());
    QColor line = m_foreground;
    line.setAlphaF(float(line.alphaF() * 0.3));
    QPalette separator = m_separator->palette();
    separator.setColor(QPalette::Window, line);
    m_separator->setPalette(separator);
}

QColor StatusBarView::separatorColor() const
{
    return m_separator->palette().color(QPalette::Window);
}

void StatusBarView::setLabelColor(QLabel* label, const QColor& color)
{
    // Changes a copy of the label's palette, so its other colour roles stay as they were.
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

QString StatusBarView::itemCountText() const
{
    return m_itemCountLabel->text();
}

QString StatusBarView::selectionText() const
{
    return m_selectionLabel->text();
}

QString StatusBarView::folderInfoText() const
{
    return m_folderInfoLabel->text();
}

QString StatusBarView::freeSpaceText() const
{
    return m_freeSpaceLabel->text();
}

bool StatusBarView::showsFolderInfo() const
{
    // isHidden reports the label's own state, so the answer holds even while the bar's window is
    // not on screen; isVisible would be false then.
    return !m_folderInfoLabel->isHidden();
}

bool StatusBarView::showsFreeSpace() const
{
    return !m_freeSpaceLabel->isHidden();
}
