/*
 * Reparents added views and shows them again, since setParent hides a widget.
 */
#include "Quillmast/ui/glass/GlassEffectContainer.h"

GlassEffectContainer::GlassEffectContainer(QWidget* parent)
    : QWidget(parent)
{
}

void GlassEffectContainer::addSubview(QWidget* view)
{
    view->setParent(this);
    view->show();
}
