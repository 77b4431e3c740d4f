#pragma once
// Raster effects that never use a random source: every bit of noise comes
// from a hash of a seed and grid coordinates, so a frame renders the same way
// in the editor, in previews and in every export.
//
// Layer effects run over a layer's cached bitmap; frame effects act on the
// whole picture of a frame during a transition. Pictures are QImage in
// Format_ARGB32_Premultiplied; the effect formulas work on straight colour
// and convert at the edges.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tovasco::engine {

// Number in [0, 1) from 32-bit integer mixing of a seed and up to three
// grid coordinates. Coordinates are taken as 32-bit integers (wrapping).
double hashNoise(std::uint32_t seed, std::int64_t a, std::int64_t b = 0, std::int64_t c = 0);

// The animated pixel effects of one layer. Missing values count as off.
struct PixelEffects {
    double pixelate = 0;  // block size in layer pixels (0 = off)
    double dissolve = 0;  // 0..100, share of cells removed
    double luma = 100;    // 0..100, luma reveal (100 = fully shown)
    double glitch = 0;    // 0..100 strength
    double barrel = 0;    // -100..100 lens distortion (positive bulges)
    QString seed;         // hashed into the noise seed (the node id)
    double timeMs = 0;    // frame-local time, for the glitch tick
    bool operator==(const PixelEffects&) const = default;
};

bool hasPixelEffects(const std::optional<PixelEffects>& effects);

// One filter over a cached bitmap; `ratio` is the cache's pixel ratio, which
// scales block and cell sizes so that the look does not depend on it.
using PixelFilter = std::function<void(QImage& bitmap, double ratio)>;

// The active filters in drawing order: barrel, pixelate, glitch, luma, dissolve.
std::vector<PixelFilter> pixelEffectFilters(const std::optional<PixelEffects>& effects);

// Runs every active filter of `effects` over the bitmap in place.
void applyPixelEffects(QImage& bitmap, const PixelEffects& effects, double ratio = 1);

// The single filters (each does nothing when its value is neutral).
void barrelFilter(QImage& bitmap, double barrel);
void pixelateFilter(QImage& bitmap, double pixelate, double ratio);
void glitchFilter(QImage& bitmap, double glitch, const QString& seedText, double timeMs);
void lumaFilter(QImage& bitmap, double luma);
void dissolveFilter(QImage& bitmap, double dissolve, std::uint32_t seed, double ratio);

// Named off-screen pictures kept between frames. `get` returns the picture
// of that name, creating it on first use; one of another size is replaced,
// one of the same size is cleared. A pool belongs to one drawing pass at a
// time (one per compositor); it is not shared between threads.
class ScratchCanvasPool {
public:
    QImage& get(const QString& name, int width, int height);
    QImage* peek(const QString& name);
    void clear();
    std::size_t size() const { return canvases_.size(); }

private:
    std::map<QString, QImage> canvases_;
};

// An effect on a whole frame picture during a transition.
struct FrameEffect {
    enum class Kind { Pixelate, Blur, Motion, Glitch, Dissolve, Luma };
    Kind kind = Kind::Pixelate;
    double block = 0;          // pixelate: px
    double radius = 0;         // blur: px
    QString axis = "x";        // motion: "x" or "y"
    double length = 0;         // motion: px
    double strength = 0;       // glitch: 0..1
    std::uint32_t seed = 0;    // glitch, dissolve
    std::int64_t tick = 0;     // glitch
    double amount = 0;         // dissolve (share shown), luma: 0..1
    bool operator==(const FrameEffect&) const = default;
};

struct CanvasSize {
    double width = 0;
    double height = 0;
};

// Scales a picture down by successive halving (smooth at every step) to the
// target size; the result is a pool picture.
QImage downsample(const QImage& picture, int width, int height, ScratchCanvasPool& pool, const QString& name);

// A new picture of the input's pixel size carrying the effect. `canvas` is
// the project canvas (the picture is stretched over it by the caller, so grid
// sizes count in canvas units); `slotName` keeps two frames' pool pictures
// apart ("from" or "to").
QImage applyFrameEffect(const QImage& picture, const FrameEffect& effect, CanvasSize canvas,
                        ScratchCanvasPool& pool, const QString& slotName);

}  // namespace tovasco::engine
