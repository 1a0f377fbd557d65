/*
 * Shows two lines of text on a dark rounded box in the middle of another widget. The badge is a
 * child of that target and also filters its events, so a resize of the target leads back to
 * centre(), which gives the badge its size and place again.
 */
#include "Quillmast/ui/window/FocusHintBadge.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

FocusHintBadge::FocusHintBadge(const QString& shortcut, const QString& caption, QWidget* target)
    : QWidget(target)
    , m_shortcut(new QLabel(shortcut, this))
    , m_caption(new QLabel(caption, this))
{
    // Mouse events go to the widgets beneath, so the area stays usable while the badge covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    m_shortcut->setFont(large);
    for (QLabel* label : {m_shortcut, m_caption}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(colors);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(2);
    layout->addWidget(m_shortcut);
    layout->addWidget(m_caption);
    target->installEventFilter(this);
    centre();
    raise();
}

QString FocusHintBadge::shortcut() const
{
    return m_shortcut->text();
}

QString FocusHintBadge::caption() const
{
    return m_caption->text();
}

bool FocusHintBadge::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the resize still reaches the target.
    if (watched == parent() && event->type() == QEvent::Resize)
        centre();
    return QWidget::eventFilter(watched, event);
}

void FocusHintBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void FocusHintBadge::centre()
{
    resize(sizeHint());
    const QWidget* target = parentWidget();
    // The position is in the target's own coordinates: a badge 100 wide in a target 500 wide goes
    // to x = 200.
    move((target->width() - width()) / 2, (target->height() - height()) / 2);
}
