#include "Quillmast/ui/retro/PixelBlend.h"

#include "Quillmast/ui/retro/BlendWorkers.h"
#include "Quillmast/ui/retro/ChannelTable.h"
#include "Quillmast/ui/retro/PixelRows.h"
#include "Quillmast/ui/retro/WideLanes.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using PixelRows::keepAndDarken;
using PixelRows::multiplyBytes;
using PixelRows::screenRow;
using PixelRows::sourceOverInto;
using PixelRows::sourceOverRow;

#if defined(QM_PIXELBLEND_X86)
// Sixteen pixels at a time where the processor has AVX-512: the rim's shade
// is the costliest layer, one alpha for each pixel.
// Source over of black at each of the alphas on the first pixels, sixteen
// at a time, with sourceOverRow's arithmetic; how many it did.
QM_AVX512 int shadeWidest(quint32* pixels, int count, const uchar* alphas)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i full = _mm512_set1_epi32(255);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i alpha
            = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas + i)));
        // 255 - alpha in every byte of its pixel, to pair with the pixel's bytes.
        const __m512i inverse
            = _mm512_mullo_epi32(_mm512_sub_epi32(full, alpha), _mm512_set1_epi32(0x01010101));
        auto* at = reinterpret_cast<__m512i*>(pixels + i);
        const __m512i d = _mm512_loadu_si512(at);
        const __m512i kept = _mm512_packus_epi16(
            multiplyWidest(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(inverse, zero)),
            multiplyWidest(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(inverse, zero)));
        _mm512_storeu_si512(at, _mm512_add_epi32(kept, _mm512_slli_epi32(alpha, 24)));
    }
    return i;
}
#endif

// The painter's own image, when the fill may work on its pixels directly.
QImage* directTarget(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    const QTransform transform = painter.deviceTransform();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() || painter.opacity() != 1.0
        || transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx())
        || transform.dy() != std::trunc(transform.dy()))
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const bool thirtyTwoBit
        = image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied;
    // Writing to a shared image would detach it from the painter.
    return thirtyTwoBit && image->isDetached() ? image : nullptr;
}

// A row of the painter's own pixels: count of them from pixels on, the
// first at (x, y) in the painter's coordinates.
struct PixelRun
{
    quint32* pixels;
    int count;
    int x;
    int y;
};

// The runs of the painter's own pixels inside area; nothing when the
// painter is not one to write to.
std::optional<std::vector<PixelRun>> runsOf(QPainter& painter, const QRect& area)
{
    QImage* image = directTarget(painter);
    if (!image)
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    QRegion region = QRegion(area.translated(offset)) & QRegion(image->rect());
    const QRegion systemClip = painter.paintEngine()->systemClip();
    if (!systemClip.isEmpty())
        region &= systemClip;
    std::vector<PixelRun> runs;
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            runs.push_back({reinterpret_cast<quint32*>(image->scanLine(y)) + rect.left(), rect.width(),
                            rect.left() - offset.x(), y - offset.y()});
    }
    return runs;
}

// Fewer pixels than this are not worth a part of their own.
constexpr qsizetype kLeastPixelsPerPart = 32 * 1024;
// Parts for each thread: threads that start late still find some.
constexpr qsizetype kPartsPerThread = 4;

// The runs cut into parts of about the same number of pixels, as many as
// the threads share well and the pixels are worth.
std::vector<std::span<const PixelRun>> cutIntoParts(const std::vector<PixelRun>& runs)
{
    qsizetype pixels = 0;
    for (const PixelRun& run : runs)
        pixels += run.count;
    const qsizetype parts
        = std::clamp<qsizetype>(pixels / kLeastPixelsPerPart, 1, BlendWorkers::threads() * kPartsPerThread);
    std::vector<std::span<const PixelRun>> cut;
    qsizetype done = 0;
    auto start = runs.begin();
    for (auto at = runs.begin(); at != runs.end(); ++at) {
        done += at->count;
        if (done * parts >= pixels * qsizetype(cut.size() + 1)) {
            cut.emplace_back(start, at + 1);
            start = at + 1;
        }
    }
    return cut;
}

bool isSourceOver(const QPainter& painter)
{
    return painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// A run is blended in blocks this many pixels long: each layer finds the
// block in the processor's first-level cache that the layer below left it in.
constexpr int kBlockPixels = 512;

// Source over of black at each of the alphas, the premultiplied black
// pixels made a block at a time where the processor's cache holds them.
void shadeRow(quint32* pixels, int count, const uchar* alphas)
{
    int done = 0;
#if defined(QM_PIXELBLEND_X86)
    if (hasAvx512)
        done = shadeWidest(pixels, count, alphas);
#endif
    pixels += done;
    alphas += done;
    count -= done;
    quint32 black[kBlockPixels];
    for (int start = 0; start < count; start += kBlockPixels) {
        const int block = std::min(kBlockPixels, count - start);
        for (int i = 0; i < block; ++i)
            black[i] = quint32(alphas[start + i]) << 24;
        sourceOverRow(pixels + start, block, black, 1);
    }
}

// A layer ready to be applied to blocks of pixels.
struct RunLayer
{
    PixelBlend::Layer::Kind kind;
    quint32 source = 0;
    const QImage* image = nullptr;

    // The pixels [first, second) of the count from (x, y) on that the layer
    // changes: an image covers only its own rectangle, a clear row of lines
    // changes none.
    std::pair<int, int> reach(int count, int x, int y) const
    {
        using Kind = PixelBlend::Layer::Kind;
        switch (kind) {
        case Kind::fill:
        case Kind::screen: return {0, count};
        case Kind::image:
        case Kind::shade: {
            if (y < 0 || y >= image->height())
                return {0, 0};
            const int first = std::clamp(-x, 0, count);
            return {first, std::clamp(image->width() - x, first, count)};
        }
        case Kind::rows: return {0, y >= 0 && y < image->height() && line(y) != 0 ? count : 0};
        }
        return {0, 0};
    }

    void apply(quint32* pixels, int count, int x, int y) const
    {
        using Kind = PixelBlend::Layer::Kind;
        const auto [first, end] = reach(count, x, y);
        if (first == end)
            return;
        pixels += first;
        count = end - first;
        x += first;
        switch (kind) {
        case Kind::fill: sourceOverRow(pixels, count, &source, 0); return;
        case Kind::screen: screenRow(pixels, count, source); return;
        case Kind::image: sourceOverRow(pixels, count, imagePixels(x, y), 1); return;
        case Kind::shade: shadeRow(pixels, count, image->constScanLine(y) + x); return;
        case Kind::rows: {
            const quint32 source = line(y);
            sourceOverRow(pixels, count, &source, 0);
            return;
        }
        }
    }

    // The line a rows layer lays across row y.
    quint32 line(int y) const { return *reinterpret_cast<const quint32*>(image->constScanLine(y)); }
    const quint32* imagePixels(int x, int y) const
    {
        return reinterpret_cast<const quint32*>(image->constScanLine(y)) + x;
    }
};

#if defined(QM_PIXELBLEND_X86)
// The components of eight pixels as 16-bit values: those of pixels 0, 1, 4
// and 5 in low, of 2, 3, 6 and 7 in high, as unpacking within each half of
// a register leaves them.
struct WidePixels
{
    __m256i low;
    __m256i high;
};

QM_AVX2 inline WidePixels widen(__m256i pixels)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(pixels, zero), _mm256_unpackhi_epi8(pixels, zero)};
}

// s + x * inverse / 255 on each component, wrapping past 255 as the byte
// additions of the loops above do.
QM_AVX2 inline __m256i overWide(__m256i x, __m256i source, __m256i inverse)
{
    return _mm256_and_si256(_mm256_add_epi16(source, multiplyWide(x, inverse)), _mm256_set1_epi16(0xff));
}

// 255 - (255 - x) * inverse / 255 on each component.
QM_AVX2 inline __m256i screenWide16(__m256i x, __m256i inverse)
{
    const __m256i ones = _mm256_set1_epi16(0xff);
    return _mm256_xor_si256(multiplyWide(_mm256_xor_si256(x, ones), inverse), ones);
}

// The alphas of two pixels of both halves, first and second of the low
// half and four further on in the high one, each repeated for the four
// components of its pixel.
QM_AVX2 inline __m256i pickAlphas(__m256i alphas, char first, char second)
{
    const char z = char(0x80);
    const char a = first;
    const char b = second;
    const char c = char(first + 4);
    const char d = char(second + 4);
    return _mm256_shuffle_epi8(alphas,
                               _mm256_setr_epi8(a, z, a, z, a, z, a, z, b, z, b, z, b, z, b, z, c, z, c, z, c,
                                                z, c, z, d, z, d, z, d, z, d, z));
}

// Eight alphas laid out as widen lays out their pixels' components.
QM_AVX2 inline WidePixels spreadAlphas(const uchar* alphas)
{
    const __m256i both
        = _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alphas)));
    return {pickAlphas(both, 0, 1), pickAlphas(both, 2, 3)};
}

// 255 minus the alpha of each pixel, in each of its components.
QM_AVX2 inline __m256i inverseAlphas(__m256i components)
{
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(components, 0xff), 0xff);
    return _mm256_sub_epi16(_mm256_set1_epi16(0xff), alpha);
}

// One layer as the wide loop lays it over a part of a run.
struct WideLayer
{
    PixelBlend::Layer::Kind kind;
    // fill, rows: the colour's components; screen: 255 minus them.
    __m256i source;
    // fill, rows: 255 minus the colour's alpha in every component.
    __m256i inverse;
    // shade: the alphas from the part's first pixel on; image: its pixels.
    const void* along = nullptr;
};

QM_AVX2 __m256i componentsOf(quint32 pixel)
{
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(int(pixel)), _mm256_setzero_si256());
}

QM_AVX2 WideLayer wideLayer(const RunLayer& layer, int x, int y)
{
    using Kind = PixelBlend::Layer::Kind;
    switch (layer.kind) {
    case Kind::fill:
    case Kind::rows: {
        const quint32 source = layer.kind == Kind::fill ? layer.source : layer.line(y);
        return {layer.kind, componentsOf(source), _mm256_set1_epi16(short(255 - (source >> 24)))};
    }
    case Kind::screen: return {layer.kind, componentsOf(~layer.source), {}};
    case Kind::image: return {layer.kind, {}, {}, layer.imagePixels(x, y)};
    case Kind::shade: return {layer.kind, {}, {}, layer.image->constScanLine(y) + x};
    }
    return {};
}

// The layer over groups of eight pixels, group k from pixel at + 8 k on. The
// groups are independent of each other, so the processor works on all of
// them at once instead of waiting for each step of one.
template <int groups> QM_AVX2 inline void applyWide(const WideLayer& layer, WidePixels (&x)[groups], int at)
{
    using Kind = PixelBlend::Layer::Kind;
    const __m256i full = _mm256_set1_epi16(0xff);
    switch (layer.kind) {
    case Kind::fill:
    case Kind::rows:
        for (WidePixels& group : x)
            group = {overWide(group.low, layer.source, layer.inverse),
                     overWide(group.high, layer.source, layer.inverse)};
        return;
    case Kind::screen:
        for (WidePixels& group : x)
            group = {screenWide16(group.low, layer.source), screenWide16(group.high, layer.source)};
        return;
    case Kind::shade: {
        const __m256i alphaOnly = _mm256_set1_epi64x(qint64(0x00ff) << 48);
        for (int k = 0; k < groups; ++k) {
            const WidePixels a = spreadAlphas(static_cast<const uchar*>(layer.along) + at + 8 * k);
            x[k] = {overWide(x[k].low, _mm256_and_si256(a.low, alphaOnly), _mm256_sub_epi16(full, a.low)),
                    overWide(x[k].high, _mm256_and_si256(a.high, alphaOnly), _mm256_sub_epi16(full, a.high))};
        }
        return;
    }
    case Kind::image:
        for (int k = 0; k < groups; ++k) {
            const WidePixels s = widen(_mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(static_cast<const quint32*>(layer.along) + at + 8 * k)));
            x[k] = {overWide(x[k].low, s.low, inverseAlphas(s.low)),
                    overWide(x[k].high, s.high, inverseAlphas(s.high))};
        }
        return;
    }
}

// The layers over groups of eight pixels from pixels + at on.
template <int groups>
QM_AVX2 inline void stackGroups(quint32* pixels, int at, std::span<const WideLayer> layers)
{
    auto* first = reinterpret_cast<__m256i*>(pixels + at);
    WidePixels x[groups];
    for (int k = 0; k < groups; ++k)
        x[k] = widen(_mm256_loadu_si256(first + k));
    for (const WideLayer& layer : layers)
        applyWide(layer, x, at);
    for (int k = 0; k < groups; ++k)
        _mm256_storeu_si256(first + k, _mm256_packus_epi16(x[k].low, x[k].high));
}

// The layers over the first pixels, eight at a time, each pixel's components
// kept as 16-bit values from the first layer to the last with each layer's
// own rounding; how many it did.
QM_AVX2 int stackWide(quint32* pixels, int count, std::span<const WideLayer> layers)
{
    constexpr int kGroups = 4;
    int i = 0;
    for (; i + 8 * kGroups <= count; i += 8 * kGroups)
        stackGroups<kGroups>(pixels, i, layers);
    for (; i + 8 <= count; i += 8)
        stackGroups<1>(pixels, i, layers);
    return i;
}

// The most layers the wide loop takes.
constexpr qsizetype kMostWideLayers = 8;

// The layers over a run: the wide loop takes each part along which the same
// layers apply, the layers one after another the few pixels left.
QM_AVX2 void blendRunWide(quint32* pixels, int count, int x, int y, const QList<RunLayer>& layers)
{
    std::pair<int, int> reaches[kMostWideLayers];
    for (qsizetype i = 0; i < layers.size(); ++i)
        reaches[i] = layers[i].reach(count, x, y);
    for (int start = 0; start < count;) {
        WideLayer active[kMostWideLayers];
        int used = 0;
        int end = count;
        for (qsizetype i = 0; i < layers.size(); ++i) {
            const auto [first, last] = reaches[i];
            if (first <= start && start < last)
                active[used++] = wideLayer(layers[i], x + start, y);
            for (const int edge : {first, last}) {
                if (edge > start)
                    end = std::min(end, edge);
            }
        }
        const int done = start + stackWide(pixels + start, end - start, std::span(active, size_t(used)));
        // Layers that do not reach this part leave its pixels alone here too.
        for (const RunLayer& layer : layers)
            layer.apply(pixels + done, end - done, x + done, y);
        start = end;
    }
}
#endif

// The stack with its top layers, those that treat each component on its
// own and stay the same along a row, looked up from a table for each kind of
// row: the scanlines give two, the rows with a line and those without.
class RowTables
{
public:
    // Nothing when tables would not help. The tables for every row of the
    // runs are made here, so threads can share them.
    static std::optional<RowTables> make(const QList<RunLayer>& layers, const std::vector<PixelRun>& runs)
    {
        using Kind = PixelBlend::Layer::Kind;
        if (!ChannelTable::available())
            return std::nullopt;
        // Images differ along a row; one line layer at most tells rows apart.
        const auto alongRows
            = [](const RunLayer& layer) { return layer.kind != Kind::image && layer.kind != Kind::shade; };
        qsizetype first = layers.size();
        int lines = 0;
        while (first > 0 && alongRows(layers[first - 1])
               && lines + (layers[first - 1].kind == Kind::rows) < 2)
            lines += layers[--first].kind == Kind::rows;
        if (first == layers.size())
            return std::nullopt;
        RowTables tables(layers.first(first), layers.sliced(first));
        for (const PixelRun& run : runs)
            tables.addTable(run.y);
        return tables;
    }

    void blend(quint32* pixels, int count, int x, int y) const
    {
        for (const RunLayer& layer : m_below)
            layer.apply(pixels, count, x, y);
        table(y)->apply(pixels, count);
    }

private:
    RowTables(QList<RunLayer> below, QList<RunLayer> top)
        : m_below(std::move(below))
        , m_top(std::move(top))
    {
    }

    // The line of the row, the one thing that differs between rows.
    quint32 line(int y) const
    {
        for (const RunLayer& layer : m_top) {
            if (layer.kind == PixelBlend::Layer::Kind::rows && y < layer.image->height())
                return *reinterpret_cast<const quint32*>(layer.image->constScanLine(y));
        }
        return 0;
    }

    const ChannelTable* table(int y) const
    {
        const quint32 key = line(y);
        for (const auto& [line, table] : m_tables) {
            if (line == key)
                return &table;
        }
        return nullptr;
    }

    void addTable(int y)
    {
        if (table(y))
            return;
        m_tables.emplace_back(line(y), ChannelTable([this, y](quint32* pixels, int count) {
                                  for (const RunLayer& layer : m_top)
                                      layer.apply(pixels, count, 0, y);
                              }));
    }

    QList<RunLayer> m_below;
    QList<RunLayer> m_top;
    std::vector<std::pair<quint32, ChannelTable>> m_tables;
};

bool isPlainImage(const QImage* image, QImage::Format format)
{
    return image && image->format() == format && image->devicePixelRatio() == 1.0;
}

// The layers as the blocks take them; nothing when some layer needs the painter.
std::optional<QList<RunLayer>> runLayers(const QPainter& painter, const QList<PixelBlend::Layer>& layers)
{
    QList<RunLayer> prepared;
    for (const PixelBlend::Layer& layer : layers) {
        using Kind = PixelBlend::Layer::Kind;
        const bool withImage = layer.kind == Kind::image || layer.kind == Kind::rows;
        if ((layer.kind != Kind::screen && !isSourceOver(painter))
            || (withImage && !isPlainImage(layer.image, QImage::Format_ARGB32_Premultiplied))
            || (layer.kind == Kind::shade && !isPlainImage(layer.image, QImage::Format_Alpha8)))
            return std::nullopt;
        // The colour as the raster engine blends it.
        prepared.append({layer.kind, qPremultiply(layer.color.rgba64()).toArgb32(), layer.image});
    }
    return prepared;
}

void paintLayer(QPainter& painter, const QRect& area, const PixelBlend::Layer& layer)
{
    using Kind = PixelBlend::Layer::Kind;
    switch (layer.kind) {
    case Kind::fill: painter.fillRect(area, layer.color); return;
    case Kind::screen:
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        painter.fillRect(area, layer.color);
        painter.restore();
        return;
    case Kind::image:
    case Kind::shade:
    case Kind::rows: {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        if (layer.kind == Kind::image)
            painter.drawImage(QPoint(0, 0), *layer.image);
        else if (layer.kind == Kind::shade)
            painter.drawImage(QPoint(0, 0),
                              layer.image->convertToFormat(QImage::Format_ARGB32_Premultiplied));
        else
            painter.drawImage(
                QRectF(area.left(), 0, area.width(), layer.image->deviceIndependentSize().height()),
                *layer.image);
        painter.restore();
        return;
    }
    }
}

// Where a blend keeps its pixels before a last fill: each run is copied to
// image at its place in the painter's coordinates, then the colour, a
// premultiplied one, is laid over it while the run is still in the cache.
struct KeepStep
{
    QImage* image;
    quint32 colour;

    void apply(const PixelRun& run) const
    {
        auto* kept = reinterpret_cast<quint32*>(image->scanLine(run.y)) + run.x;
        // Past the cache: the kept pixels are read again only for a flicker frame.
        keepAndDarken(run.pixels, kept, run.count, colour);
    }
};

// The layers laid over each run, all of them over a block of pixels while
// it is in the first-level cache.
void blendRuns(std::span<const PixelRun> runs, const QList<RunLayer>& layers,
               const std::optional<RowTables>& tables, const KeepStep* keep)
{
#if defined(QM_PIXELBLEND_X86)
    const bool wide = !tables && hasAvx2 && layers.size() <= kMostWideLayers;
#endif
    for (const PixelRun& run : runs) {
        if (tables) {
            tables->blend(run.pixels, run.count, run.x, run.y);
        }
#if defined(QM_PIXELBLEND_X86)
        else if (wide) {
            blendRunWide(run.pixels, run.count, run.x, run.y, layers);
        }
#endif
        else {
            for (int start = 0; start < run.count; start += kBlockPixels) {
                const int block = std::min(kBlockPixels, run.count - start);
                for (const RunLayer& layer : layers)
                    layer.apply(run.pixels + start, block, run.x + start, run.y);
            }
        }
        if (keep)
            keep->apply(run);
    }
#if defined(__SSE2__)
    if (keep)
        _mm_sfence();
#endif
}

// The layers over the painter's own pixels inside area in one pass, kept on
// the way when keep is given; false when the painter's pixels cannot be
// written directly, and nothing is done.
bool blendDirectly(QPainter& painter, const QRect& area, const QList<PixelBlend::Layer>& layers,
                   const KeepStep* keep)
{
    const std::optional<QList<RunLayer>> prepared = runLayers(painter, layers);
    const std::optional<std::vector<PixelRun>> runs = prepared ? runsOf(painter, area) : std::nullopt;
    if (!runs)
        return false;
    const std::optional<RowTables> tables = RowTables::make(*prepared, *runs);
    const std::vector<std::span<const PixelRun>> parts = cutIntoParts(*runs);
    BlendWorkers::run(int(parts.size()), [&parts, &prepared, &tables, keep](int index) {
        blendRuns(parts[index], *prepared, tables, keep);
    });
    return true;
}

// The pixels of source inside area, each with source over of colour (a
// premultiplied one), written into target with their origin at offset.
void writeInto(QImage& target, QPoint offset, const QImage& source, const QRect& area, quint32 colour)
{
    const QRect within = area & source.rect() & target.rect().translated(-offset);
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(source.constScanLine(y)) + within.left();
        auto* to = reinterpret_cast<quint32*>(target.scanLine(y + offset.y())) + within.left() + offset.x();
        sourceOverInto(from, to, within.width(), colour);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace

namespace PixelBlend {

void blend(QPainter& painter, const QRect& area, const QList<Layer>& layers)
{
    if (layers.isEmpty() || blendDirectly(painter, area, layers, nullptr))
        return;
    for (const Layer& layer : layers)
        paintLayer(painter, area, layer);
}

bool blendInPlace(QPainter& painter, const QRect& area, const QList<Layer>& layers)
{
    // No layer leaves every pixel as it is: no pass over them.
    if (layers.isEmpty())
        return directTarget(painter) != nullptr;
    return blendDirectly(painter, area, layers, nullptr);
}

bool blendAndKeep(QPainter& painter, const QRect& area, const QList<Layer>& layers, const QColor& over,
                  QImage& keep)
{
    if (keep.format() != QImage::Format_ARGB32_Premultiplied
        || !QRect(QPoint(0, 0), keep.size()).contains(area))
        return false;
    const KeepStep step{&keep, qPremultiply(over.rgba64()).toArgb32()};
    return blendDirectly(painter, area, layers, &step);
}

void fillScreen(QPainter& painter, const QRect& area, const QColor& color)
{
    blend(painter, area, {{Layer::Kind::screen, color}});
}

void fill(QPainter& painter, const QRect& area, const QColor& color)
{
    blend(painter, area, {{Layer::Kind::fill, color}});
}

void drawImage(QPainter& painter, const QImage& image)
{
    blend(painter, image.rect(), {{Layer::Kind::image, QColor(), &image}});
}

void fillInto(QImage& target, QPoint offset, const QImage& source, const QColor& color)
{
    writeInto(target, offset, source, source.rect(), qPremultiply(color.rgba64()).toArgb32());
}

void copyAreaInto(QImage& target, QPoint offset, const QImage& source, const QRect& area)
{
    writeInto(target, offset, source, area, 0);
}

}  // namespace PixelBlend
