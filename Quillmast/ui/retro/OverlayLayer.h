#pragma once

#include "Quillmast/ui/retro/PixelBlend.h"

#include <QWidget>

class QPaintDevice;

// A see-through layer of the CRT overlay: it paints over the panes beneath
// it and lets every mouse event through to them.
class OverlayLayer : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayLayer(QWidget* parent = nullptr);

    // What the layer lays over the pixels beneath it, bottom first; empty
    // when it shows nothing.
    virtual QList<PixelBlend::Layer> blendLayers() const { return {}; }
    // A container that blended this layer with its siblings onto device in
    // one pass says so: the layer's own paint on that device, which follows
    // in the same pass, then adds nothing.
    void setBlendedOnto(const QPaintDevice* device) { m_blendedOnto = device; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPaintDevice* m_blendedOnto = nullptr;
};
