/*
 * Paints the palette's window colour in a rounded rectangle and masks the widget to the same
 * shape. A new radius or size rebuilds the mask, while the opacity is worked out afresh at each
 * paint.
 */
#include "Quillmast/ui/glass/TranslucentMaterialView.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

TranslucentMaterialView::TranslucentMaterialView(QWidget* parent,
                                                 GlassAvailability::CompositingCheck composites)
    : QWidget(parent)
    , m_composites(composites ? std::move(composites) : GlassAvailability::desktopComposites)
{
    // Keeps Qt from filling the background first, or the 85 % material would blend over that fill
    // instead of what lies behind.
    setAttribute(Qt::WA_NoSystemBackground);
}

void TranslucentMaterialView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    updateMask();
    update();
}

double TranslucentMaterialView::opacity() const
{
    const QWidget* top = window();
    return top->testAttribute(Qt::WA_TranslucentBackground) && m_composites() ? 0.85 : 1.0;
}

void TranslucentMaterialView::paintEvent(QPaintEvent*)
{
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(float(opacity()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}

void TranslucentMaterialView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void TranslucentMaterialView::updateMask()
{
    // Square corners need no clipping; clearMask also drops a mask left by an earlier radius.
    if (m_cornerRadius <= 0 || rect().isEmpty()) {
        clearMask();
        return;
    }
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // A mask clips the children too, so the content keeps to the corners.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}
