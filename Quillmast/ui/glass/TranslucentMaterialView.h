#pragma once

#include "Quillmast/ui/glass/GlassAvailability.h"
#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QWidget>

// The translucent material where the desktop has no glass: the sidebar
// material's colour (the palette's window colour) in a rectangle rounded by
// cornerRadius, with its content clipped to it. It is 85 % opaque only where
// its window has a translucent background and the desktop composites
// windows; elsewhere a see-through surface would show garbage, so it is
// opaque.
class TranslucentMaterialView : public QWidget
{
    Q_OBJECT

public:
    explicit TranslucentMaterialView(QWidget* parent = nullptr,
                                     GlassAvailability::CompositingCheck composites = {});

    VisualEffectMaterial material() const { return VisualEffectMaterial::sidebar; }
    VisualEffectBlendingMode blendingMode() const { return VisualEffectBlendingMode::behindWindow; }
    // Always active, as the desktop keeps no inactive look for it.
    bool isAlwaysActive() const { return true; }

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // Content outside the rounded rectangle is not drawn.
    bool masksToBounds() const { return true; }

    // The alpha the material is painted with now.
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();

    GlassAvailability::CompositingCheck m_composites;
    double m_cornerRadius = 0;
};
