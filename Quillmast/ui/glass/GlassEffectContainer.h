#pragma once

#include <QWidget>

// A group of glass surfaces. Without a system glass it is a plain view:
// children are added to it directly and the spacing is only kept.
class GlassEffectContainer : public QWidget
{
    Q_OBJECT

public:
    explicit GlassEffectContainer(QWidget* parent = nullptr);

    // A system glass container: never on this desktop.
    QWidget* containerView() const { return nullptr; }

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing) { m_spacing = spacing; }

    // Makes the view a child of this one and shows it.
    void addSubview(QWidget* view);

private:
    double m_spacing = 8;
};
