#pragma once

#include <QtGlobal>

#include <functional>

// What a stack of layers that treat each component of a pixel on its own
// (fills and screens of one colour) does to every value of every component,
// so the whole stack is laid over a run of pixels by looking each component
// up once: a frame's scanline and flicker rows take a handful of tables.
// The tables come from the layers' own arithmetic, so the pixels are those
// of the layers laid one after another.
class ChannelTable
{
public:
    // Whether this processor looks the components up 64 at a time (AVX-512
    // VBMI); elsewhere the layers' vector arithmetic is quicker than a table.
    static bool available();

    // stack lays the layers over a run of premultiplied pixels.
    explicit ChannelTable(const std::function<void(quint32* pixels, int count)>& stack);

    void apply(quint32* pixels, int count) const;

private:
    alignas(64) quint8 m_values[4][256];
};
