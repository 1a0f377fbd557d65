/*
 * Folds a block of a fixed-size dialog away and resizes the dialog to match. A click on the
 * triangle and a direct call both end in setExpanded(), which keeps the button, the container and
 * the window height in step and then emits toggled(). The owner has to place header() and
 * container() in its layout, since the constructor adds them to none.
 */
#include "Quillmast/ui/connect/AdvancedOptionsDisclosure.h"

#include "Quillmast/ui/theme/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

AdvancedOptionsDisclosure::AdvancedOptionsDisclosure(QWidget& window, int height, int indent)
    : QObject(&window)
    , m_window(window)
    , m_height(height)
    , m_header(new QWidget(&window))
    , m_button(new QToolButton(m_header))
    , m_caption(new QLabel(QStringLiteral("Advanced Options"), m_header))
    , m_container(new QWidget(&window))
{
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(indent, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_button);
    row->addWidget(m_caption);
    row->addStretch();
    m_button->setCheckable(true);
    m_button->setAutoRaise(true);
    m_button->setArrowType(Qt::RightArrow);
    m_button->setAccessibleName(QStringLiteral("Advanced Options"));
    QFont small = m_caption->font();
    // Two points below the system font, as 11 is below 13 where the sizes come from.
    small.setPointSizeF(small.pointSizeF() * 11 / 13);
    m_caption->setFont(small);
    QPalette secondary = m_caption->palette();
    secondary.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_caption->setPalette(secondary);
    m_container->setFixedHeight(0);
    m_container->hide();
    connect(m_button, &QToolButton::toggled, this, &AdvancedOptionsDisclosure::setExpanded);
}

void AdvancedOptionsDisclosure::setExpanded(bool expanded)
{
    // setChecked() below emits the button's toggled signal, which calls back in here; m_expanded
    // is already set by then, so this check ends the second call before it resizes the window
    // again.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_button->setChecked(expanded);
    m_button->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_container->setFixedHeight(expanded ? m_height : 0);
    m_container->setVisible(expanded);
    const int change = expanded ? m_height : -m_height;
    // A fixed-size dialog keeps its position on a resize, so its top edge stays.
    m_window.setFixedSize(m_window.width(), m_window.height() + change);
    Q_EMIT toggled(expanded);
}
