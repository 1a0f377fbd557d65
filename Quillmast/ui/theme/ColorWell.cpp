/*
 * Paints a colour swatch on a push button and keeps it in step with a colour dialog that is
 * created on demand and reports back through chooseColor().
 */
#include "Quillmast/ui/theme/ColorWell.h"

#include <QColorDialog>
#include <QPainter>

ColorWell::ColorWell(const QColor& color, QWidget* parent)
    : QPushButton(parent)
    , m_color(color)
{
    setFixedSize(44, 24);
    connect(this, &QPushButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorWell::chooseColor(const QColor& color)
{
    setColor(color);
    Q_EMIT colorChanged(color);
}

void ColorWell::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(m_color);
    // The outline adds a pixel at the right and bottom, hence the uneven insets: the swatch leaves
    // 6 pixels free at each side and 5 above and below.
    painter.drawRect(rect().adjusted(6, 5, -7, -6));
}

void ColorWell::openDialog()
{
    // A dialog still open is reused, so Cancel keeps its first starting colour; once closed it
    // deletes itself and the QPointer turns null.
    if (!m_dialog) {
        m_dialog = new QColorDialog(m_color, window());
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorWell::chooseColor);
        // Cancel puts back the colour the dialog opened on.
        const QColor before = m_color;
        connect(m_dialog, &QColorDialog::rejected, this, [this, before] {
            if (m_color != before)
                chooseColor(before);
        });
    }
    m_dialog->setCurrentColor(m_color);
    m_dialog->show();
    m_dialog->raise();
}
