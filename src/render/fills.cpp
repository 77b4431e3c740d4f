/*
 * Turns document fills, strokes and shadows into paint attributes and brushes, bakes adjustments
 * into pictures, and derives the single colours and CSS text that stand for a fill. The main path
 * is fillAttrs: it resolves the asset, sends its picture through adjustedImage and places it with
 * pictureAttrs, or sorts the stops and lays a gradient over the box; FillAttrs::brush then builds
 * the QBrush. Missing media end as a solid colour, not as an error. Two process-wide caches, one
 * of adjusted pictures and one of poster colours, are keyed by QImage::cacheKey, and their mutexes
 * are released while pixels are computed.
 */
#include "render/fills.h"

#include "animation/fill_color.h"
#include "base/numbers.h"
#include "render/colors.h"
#include "render/image_filter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace tovasco::engine {

using model::Fill;
using model::FillType;
using model::ImageAdjustments;

// ---------------------------------------------------------------- adjustments

ImageAdjustments neutralAdjustments() { return ImageAdjustments{}; }

// An absent value counts as neutral, so the optional may be dereferenced once this has returned
// false. The comparison is exact: a brightness of 0.01 already sends the picture through the
// filter.
bool isNeutral(const std::optional<ImageAdjustments>& a) {
    return !a || (a->brightness == 0 && a->contrast == 0 && a->saturation == 0 && a->blur == 0);
}

const std::vector<AdjustmentPreset>& adjustmentPresets() {
    // The numbers are brightness, contrast, saturation and blur in that order, each an offset from
    // 0. Saturation -100 therefore ends as saturate(0%) in the filter text.
    auto make = [](const char* name, double b, double c, double s, double blur) {
        ImageAdjustments a;
        a.brightness = b;
        a.contrast = c;
        a.saturation = s;
        a.blur = blur;
        return AdjustmentPreset{QString::fromUtf8(name), a};
    };
    static const std::vector<AdjustmentPreset> presets = {
        make("Black & white", 0, 0, -100, 0), make("Warm", 4, 8, 12, 0), make("Cool", 0, 6, -8, 0),
        make("Vivid", 0, 18, 35, 0), make("Faded", 8, -24, -18, 0),
    };
    return presets;
}

// The blur field is animated under the name "imageBlur"; the other three properties are called
// like their fields.
bool isAdjustmentProperty(const QString& p) {
    return p == u"brightness" || p == u"contrast" || p == u"saturation" || p == u"imageBlur";
}

// A block counts by its property name alone, whatever its other contents. Layers that are neither
// image nor video are refused before their animations are looked at.
bool hasAnimatedAdjustments(const model::Layer& layer) {
    if (layer.type != model::LayerType::Image && layer.type != model::LayerType::Video) return false;
    return std::any_of(layer.animations.begin(), layer.animations.end(),
                       [](const model::AnimationBlock& b) { return isAdjustmentProperty(b.property); });
}

namespace {

// Stored adjustments are centred on 0, the filter functions on 100%: brightness 8 becomes
// brightness(108%). The blur arrives as finished text because the two callers format it
// differently.
QString filterText(const ImageAdjustments& a, const QString& blurText) {
    return QStringLiteral("brightness(%1%) contrast(%2%) saturate(%3%) blur(%4px)")
        .arg(base::formatNumberQ(100 + a.brightness), base::formatNumberQ(100 + a.contrast),
             base::formatNumberQ(100 + a.saturation), blurText);
}

}  // namespace

// A negative product is raised to 0, since a blur radius cannot be negative. Blur 1.5 at scale 2
// gives blur(3.00px).
QString adjustmentFilter(const ImageAdjustments& a, double scale) {
    return filterText(a, QString::fromStdString(base::toFixed(std::max(0.0, a.blur * scale), 2)));
}

QString bakedAdjustmentFilter(const ImageAdjustments& a) { return filterText(a, base::formatNumberQ(a.blur)); }

namespace {

// The adjusted versions of one source picture, found by scanning the deque. `lastUse` is the cache
// clock at the latest lookup or store and decides which picture's table is evicted.
struct VariantTable {
    std::deque<std::pair<QString, QImage>> variants;  // oldest first
    std::uint64_t lastUse = 0;
};

struct AdjustedCache {
    std::mutex mutex;
    std::unordered_map<qint64, VariantTable> tables;
    // A counter raised under the mutex at each use, not a time, so no two stamps are equal and the
    // oldest table is unambiguous.
    std::uint64_t clock = 0;
};

AdjustedCache& adjustedCache() {
    static AdjustedCache cache;
    return cache;
}

constexpr std::size_t kVariantsPerPicture = 32;
// Pictures whose tables are kept; the least recently used table goes first.
constexpr std::size_t kPicturesKept = 64;

}  // namespace

// Looks the variant up under the lock, bakes it without the lock, then locks and looks again. Two
// threads may thus bake the same variant at once, but a slow filter does not hold up lookups of
// other pictures. Neutral adjustments and empty pictures return before the cache is touched.
QImage adjustedImage(const QImage& picture, const std::optional<ImageAdjustments>& adjustments) {
    if (isNeutral(adjustments) || picture.isNull() || picture.width() == 0 || picture.height() == 0) return picture;
    const ImageAdjustments& a = *adjustments;
    // The separators keep neighbouring values apart: brightness 1 with contrast 23 must not share
    // a key with 12 and 3.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(base::formatNumberQ(a.brightness), base::formatNumberQ(a.contrast),
                                 base::formatNumberQ(a.saturation), base::formatNumberQ(a.blur));
    // Copies that share pixels share this key, and altering a QImage gives it a new one, so a
    // changed picture does not find variants of its earlier content.
    const qint64 id = picture.cacheKey();
    auto& cache = adjustedCache();
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.tables.find(id);
        if (it != cache.tables.end()) {
            it->second.lastUse = ++cache.clock;
            // A hit renews the stamp of the whole table but leaves the variant where it stands, so
            // pop_front below removes the variant stored first, not the one used least recently.
            for (const auto& [k, img] : it->second.variants)
                if (k == key) return img;
        }
    }
    QImage baked = filteredImage(picture, canvasFilterFor(a));
    std::lock_guard lock(cache.mutex);
    // The table may have been added, evicted or cleared while the lock was off, so it is fetched
    // afresh and created when absent.
    VariantTable& table = cache.tables[id];
    table.lastUse = ++cache.clock;
    // Returning the image stored first, not this thread's own, gives later callers one cacheKey
    // per cached variant; comparisons by cacheKey then see equal pictures as equal.
    for (const auto& [k, img] : table.variants)
        if (k == key) return img;
    table.variants.emplace_back(key, baked);
    while (table.variants.size() > kVariantsPerPicture) table.variants.pop_front();
    // The table just used has the highest stamp, so it cannot be the one erased here.
    while (cache.tables.size() > kPicturesKept) {
        auto oldest = std::min_element(cache.tables.begin(), cache.tables.end(),
                                       [](const auto& l, const auto& r) { return l.second.lastUse < r.second.lastUse; });
        cache.tables.erase(oldest);
    }
    return baked;
}

// Images already handed out keep their pixels, because QImage shares them by reference count. A
// bake running during the clear still stores its result afterwards.
void clearAdjustedImageCache() {
    auto& cache = adjustedCache();
    std::lock_guard lock(cache.mutex);
    cache.tables.clear();
}

// ---------------------------------------------------------------- colours of fills

QString fillBaseColor(const RenderFill& fill) {
    if (std::holds_alternative<PictureFill>(fill)) return QStringLiteral("#808080");
    return model::fillBaseColor(std::get<Fill>(fill));
}

QString videoPosterColor(const std::optional<VideoAssetView>& video) {
    if (!video || video->poster.isNull() || video->poster.width() == 0 || video->poster.height() == 0)
        return missingMediaColor;
    static std::mutex mutex;
    static std::unordered_map<qint64, QString> remembered;
    const qint64 id = video->poster.cacheKey();
    {
        std::lock_guard lock(mutex);
        auto it = remembered.find(id);
        if (it != remembered.end()) return it->second;
    }
    // In premultiplied form, transparent pixels add no hidden colour to the average.
    const QImage one = video->poster.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QString text = missingMediaColor;
    if (!one.isNull()) {
        // Undoing the premultiplication recovers the full colour: a pixel stored as red 128 at
        // alpha 128 gives rgb(255, 0, 0). The alpha itself is dropped.
        const QRgb p = qUnpremultiply(one.pixel(0, 0));
        if (qAlpha(p) > 0) text = QStringLiteral("rgb(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
    }
    std::lock_guard lock(mutex);
    // The map is emptied as a whole instead of evicting single entries. The test comes before the
    // insertion, so at most 257 colours are held.
    if (remembered.size() > 256) remembered.clear();
    remembered.emplace(id, text);
    return text;
}

namespace {

// Sorts a copy. The stable sort keeps stops with equal offsets in document order; a plain sort
// could swap their colours.
std::vector<model::GradientStop> sortedStops(const std::vector<model::GradientStop>& stops) {
    std::vector<model::GradientStop> out = stops;
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    return out;
}

QString percent(double v) { return base::formatNumberQ(base::roundHalfUp(v * 100)); }

}  // namespace

// An image fill gives the placeholder colour without a lookup, and a video its poster colour. Both
// gradient kinds leave the switch and share the stop text built below.
QString fillCssBackground(const Fill& fill, const AssetResolver& assets) {
    switch (fill.type) {
    case FillType::Solid:
        return model::toRgbaString(fill.color);
    case FillType::Image:
        return missingMediaColor;
    case FillType::Video:
        return videoPosterColor(assets.findVideo(fill.assetId));
    case FillType::LinearGradient:
    case FillType::RadialGradient:
        break;
    }
    QStringList parts;
    for (const auto& stop : sortedStops(fill.stops)) parts << model::toRgbaString(stop.color) + " " + percent(stop.offset) + "%";
    const QString stops = parts.join(", ");
    if (fill.type == FillType::RadialGradient) {
        return QStringLiteral("radial-gradient(circle %1% at %2% %3%, %4)")
            .arg(percent(fill.radius), percent(fill.center.x), percent(fill.center.y), stops);
    }
    // CSS counts degrees clockwise from "upwards", the document from "left to right", hence the
    // 90: document angle 0 becomes 90deg and 90 becomes 180deg, top to bottom.
    return QStringLiteral("linear-gradient(%1deg, %2)").arg(base::formatNumberQ(fill.angle + 90), stops);
}

// ---------------------------------------------------------------- paint

std::pair<QPointF, QPointF> linearGradientPoints(double angleDegrees, const QRectF& box) {
    const double a = angleDegrees * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    // Half the gradient line: the box's half sides projected onto the direction, so that the end
    // colours fall exactly on the corners. A 200 x 100 box gives 100 at 0°, 50 at 90° and about
    // 106 at 45°.
    const double l = std::fabs(box.width() / 2 * c) + std::fabs(box.height() / 2 * s);
    const QPointF centre = box.center();
    return {centre - QPointF(c, s) * l, centre + QPointF(c, s) * l};
}

namespace {

FillAttrs solidAttrs(const QString& color) {
    FillAttrs f;
    f.kind = FillAttrs::Kind::Color;
    f.color = model::toRgbaString(color);
    f.qcolor = colorFromText(color);
    return f;
}

FillAttrs pictureAttrs(const QImage& image, double width, double height, const QString& fit,
                       const std::optional<model::CropRect>& crop, const QRectF& box) {
    // Written as !(x > 0) so that NaN is refused as well as zero and negative sizes; the divisions
    // below rely on this.
    if (image.isNull() || !(width > 0) || !(height > 0)) return solidAttrs(missingMediaColor);
    const model::CropRect c = crop.value_or(model::CropRect{});
    const double cx = c.x * width, cy = c.y * height, cw = c.width * width, ch = c.height * height;
    if (!(cw > 0) || !(ch > 0)) return solidAttrs(missingMediaColor);
    // "cover" takes the larger ratio and overflows the box; any other fit takes the smaller one
    // and leaves bars. An uncropped 400 x 200 picture in a 100 x 100 box gets 0.5 (drawn 200 wide,
    // starting at -50) or 0.25 (50 high, starting at 25).
    const double s = fit == u"cover" ? std::max(box.width() / cw, box.height() / ch)
                                     : std::min(box.width() / cw, box.height() / ch);
    FillAttrs f;
    f.kind = FillAttrs::Kind::Pattern;
    f.pattern = image;
    // The picture's own pixels may differ from its stated size (a scaled
    // video frame): the pattern scale maps stated pixels to the box.
    f.patternScale = s * (image.width() > 0 ? width / image.width() : 1);
    // Centres the cropped part in the box, then shifts back by the part cut off at the left and
    // top. Keeping the right half of 400 x 200 in a 100 x 100 box gives scale 0.5 and x = -100.
    f.patternPosition = QPointF(box.x() + (box.width() - cw * s) / 2 - cx * s, box.y() + (box.height() - ch * s) / 2 - cy * s);
    return f;
}

}  // namespace

QRectF FillAttrs::patternRect() const {
    if (kind != Kind::Pattern) return {};
    return QRectF(patternPosition, QSizeF(pattern.width() * patternScale, pattern.height() * patternScale));
}

QBrush FillAttrs::brush() const {
    switch (kind) {
    case Kind::Color:
        return QBrush(qcolor);
    // Colour and alpha are interpolated apart between the stops (a fade from
    // a transparent stop takes on the other stop's colour, not black): Qt's
    // default mixes premultiplied colours.
    case Kind::LinearGradient: {
        QLinearGradient g(start, end);
        g.setInterpolationMode(QGradient::ComponentInterpolation);
        // QGradient ignores positions outside 0..1, so an offset beyond them is clamped to keep
        // its colour.
        for (const auto& s : stops) g.setColorAt(base::clampNumber(s.offset, 0, 1), s.qcolor);
        return QBrush(g);
    }
    case Kind::RadialGradient: {
        // The lower limit keeps the radius positive when the box is empty or the fill's radius is
        // 0. Centre and focal point coincide.
        QRadialGradient g(start, std::max(endRadius, 0.001), start, startRadius);
        g.setInterpolationMode(QGradient::ComponentInterpolation);
        for (const auto& s : stops) g.setColorAt(base::clampNumber(s.offset, 0, 1), s.qcolor);
        return QBrush(g);
    }
    case Kind::Pattern: {
        QBrush b(pattern);
        QTransform t;
        // QTransform applies the later call to the points first: the picture is scaled, then
        // moved, so the position is in box units and is not scaled itself.
        t.translate(patternPosition.x(), patternPosition.y());
        t.scale(patternScale, patternScale);
        b.setTransform(t);
        return b;
    }
    }
    return {};
}

// A PictureFill already holds its picture and gets no adjustments here; document fills look their
// asset up first. The asset's stated size travels beside the picture, as cropping and fitting are
// computed from it.
FillAttrs fillAttrs(const RenderFill& renderFill, const QRectF& box, const AssetResolver& assets) {
    if (const auto* pic = std::get_if<PictureFill>(&renderFill))
        return pictureAttrs(pic->image, pic->width, pic->height, pic->fit, pic->crop, box);
    const Fill& fill = std::get<Fill>(renderFill);
    switch (fill.type) {
    case FillType::Solid:
        return solidAttrs(fill.color);
    case FillType::Video: {
        const auto video = assets.findVideo(fill.assetId);
        if (!video) return solidAttrs(missingMediaColor);
        return pictureAttrs(adjustedImage(video->poster, fill.adjustments), video->width, video->height, fill.fit,
                            fill.crop, box);
    }
    case FillType::Image: {
        const auto asset = assets.findImage(fill.assetId);
        if (!asset) return solidAttrs(missingMediaColor);
        return pictureAttrs(adjustedImage(asset->image, fill.adjustments), asset->width, asset->height, fill.fit,
                            fill.crop, box);
    }
    case FillType::LinearGradient:
    case FillType::RadialGradient:
        break;
    }
    FillAttrs f;
    for (const auto& stop : sortedStops(fill.stops))
        f.stops.push_back({stop.offset, model::toRgbaString(stop.color), colorFromText(stop.color)});
    if (fill.type == FillType::RadialGradient) {
        f.kind = FillAttrs::Kind::RadialGradient;
        f.start = QPointF(box.x() + box.width() * fill.center.x, box.y() + box.height() * fill.center.y);
        f.end = f.start;
        f.startRadius = 0;
        // The radius is a fraction of the longer side, so the gradient stays a circle in any box:
        // 0.5 over 200 x 100 gives 100.
        f.endRadius = std::max(box.width(), box.height()) * fill.radius;
    } else {
        f.kind = FillAttrs::Kind::LinearGradient;
        std::tie(f.start, f.end) = linearGradientPoints(fill.angle, box);
    }
    return f;
}

StrokeAttrs strokeAttrs(const model::Stroke& stroke) {
    StrokeAttrs s;
    // Folds the width into the switch, so a stroke of width 0 reports itself as disabled.
    s.enabled = stroke.enabled && stroke.width > 0;
    s.color = model::toRgbaString(stroke.color);
    s.qcolor = colorFromText(stroke.color);
    s.width = stroke.width;
    return s;
}

ShadowAttrs shadowAttrs(const model::Shadow& shadow) {
    ShadowAttrs s;
    s.enabled = shadow.enabled;
    s.color = model::toRgbaString(shadow.color);
    s.qcolor = colorFromText(shadow.color);
    s.blur = shadow.blur;
    s.offsetX = shadow.offsetX;
    s.offsetY = shadow.offsetY;
    s.opacity = 1;
    return s;
}

}  // namespace tovasco::engine
