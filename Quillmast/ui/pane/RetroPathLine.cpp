/*
 * Shows a path on one line over a painted box, cut at the front to an estimated width. showPath()
 * brings the path into its displayed form and measures a letter, and fittedText() turns the width
 * into a number of characters. The label lets mouse events through, so clicks anywhere reach the
 * box.
 */
#include "Quillmast/ui/pane/RetroPathLine.h"

#include "Quillmast/model/alerts/DisplayName.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

RetroPathLine::RetroPathLine(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    // Clips: the fitted text already dropped what does not fit.
    m_label->setMinimumWidth(1);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 1, 8, 1);
    row->addWidget(m_label);
    setCursor(Qt::PointingHandCursor);
}

QString RetroPathLine::fittedText(const QString& path, double headerWidth, double letterWidth)
{
    const double room = headerWidth - 56;
    if (room <= 0 || path.isEmpty())
        return path;
    // A header of 256 pixels leaves room for 200; at 10 pixels a letter that is 20 characters. The
    // lower limit of 1 for the letter width prevents a division by zero.
    qsizetype budget = qsizetype(std::floor(room / std::max(letterWidth, 1.0)));
    if (budget < 9)
        budget = 8;
    if (path.size() <= budget)
        return path;
    QString tail = path.right(budget);
    // Never start with the second half of a character outside the basic plane.
    if (tail.front().isLowSurrogate())
        tail.remove(0, 1);
    // The size is counted in UTF-16 units, so a tail cut inside a surrogate pair ends up one unit
    // shorter than the budget.
    return tail;
}

void RetroPathLine::showPath(const QString& path, int headerWidth)
{
    // "W" is among the widest letters, so in a proportional font the estimate tends to cut more
    // than necessary.
    const double letter = QFontMetricsF(m_label->font()).horizontalAdvance(QLatin1Char('W'));
    // Fitted in its shown form, which is what takes the room.
    const QString shown = DisplayName::shown(path);
    m_label->setText(fittedText(shown, headerWidth, letter));
    // The tooltip keeps the whole path, also when the line shows only its end.
    m_label->setToolTip(shown);
}

QString RetroPathLine::shownText() const
{
    return m_label->text();
}

void RetroPathLine::setColors(const QColor& box, const QColor& text)
{
    m_box = box;
    QPalette colors = m_label->palette();
    colors.setColor(QPalette::WindowText, text);
    m_label->setPalette(colors);
    update();
}

QColor RetroPathLine::textColor() const
{
    return m_label->palette().color(QPalette::WindowText);
}

void RetroPathLine::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_box);
}

void RetroPathLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
