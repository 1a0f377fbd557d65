/*
 * Wraps a content widget in a TranslucentMaterialView that fills the whole view. The content sits
 * in the material's own layout, as its child, so the material's rounded mask clips it too.
 */
#include "Quillmast/ui/glass/GlassEffectView.h"

#include "Quillmast/ui/glass/TranslucentMaterialView.h"

#include <QVBoxLayout>

GlassEffectView::GlassEffectView(QWidget* parent, GlassAvailability::CompositingCheck composites)
    : QWidget(parent)
{
    setupView(std::move(composites));
}

void GlassEffectView::setupView(GlassAvailability::CompositingCheck composites)
{
    m_fallbackView = new TranslucentMaterialView(this, std::move(composites));
    m_fallbackView->setCornerRadius(m_cornerRadius);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fallbackView);
    auto* contentLayout = new QVBoxLayout(m_fallbackView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
}

void GlassEffectView::setContentView(QWidget* view)
{
    // The former content is unparented, not deleted, so whoever supplied it must dispose of it.
    // Content deleted elsewhere has already turned the QPointer null and is skipped here.
    if (m_contentView) {
        m_fallbackView->layout()->removeWidget(m_contentView);
        m_contentView->setParent(nullptr);
    }
    m_contentView = view;
    if (view)
        m_fallbackView->layout()->addWidget(view);
}

void GlassEffectView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    updateAppearance();
}

void GlassEffectView::setTintColor(std::optional<QColor> color)
{
    m_tintColor = std::move(color);
    updateAppearance();
}

void GlassEffectView::updateAppearance()
{
    m_fallbackView->setCornerRadius(m_cornerRadius);
}
