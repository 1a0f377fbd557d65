#pragma once

#include "Quillmast/ui/glass/GlassAvailability.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class TranslucentMaterialView;

// A surface of glass with a content view. The desktop has no glass, so the
// surface is always the translucent material, chosen once at creation; the
// tint has no fallback and is only kept.
class GlassEffectView : public QWidget
{
    Q_OBJECT

public:
    explicit GlassEffectView(QWidget* parent = nullptr, GlassAvailability::CompositingCheck composites = {});

    QWidget* contentView() const { return m_contentView; }
    // Replaces the content; the former content leaves the view.
    void setContentView(QWidget* view);

    // A system glass surface: never on this desktop.
    QWidget* glassView() const { return nullptr; }
    TranslucentMaterialView* fallbackView() const { return m_fallbackView; }

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    std::optional<QColor> tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<QColor> color);

private:
    void setupView(GlassAvailability::CompositingCheck composites);
    void updateAppearance();

    QPointer<QWidget> m_contentView;
    TranslucentMaterialView* m_fallbackView = nullptr;
    double m_cornerRadius = 12;
    std::optional<QColor> m_tintColor;
};
