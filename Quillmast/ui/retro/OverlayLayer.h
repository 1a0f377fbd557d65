#pragma once

#include <QWidget>

// A see-through layer of the CRT overlay: it paints over the panes beneath
// it and lets every mouse event through to them.
class OverlayLayer : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayLayer(QWidget* parent = nullptr);
};
