// Our Lottie files played by a real Lottie player (rlottie): each checked
// moment must look like our own compositor's picture of the same time.

#include "features/export/lottie_export.h"
#include "render/compositor.h"
#include "support/render_failures.h"

#include "animation/interpolation.h"
#include "animation/properties.h"
#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/edit.h"
#include "document/path_geometry.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "support/animation_blocks.h"
#include <rlottie.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

using namespace tovasco::engine;
namespace m = tovasco::model;
using tovasco::test_support::renderFailurePath;
using tovasco::test_support::saveRenderFailure;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using tovasco::test_support::animationBlock;

m::Layer shape(const char* id, m::LayerType type, double x, double y, double w, double h, const char* color) {
    m::Layer l;
    l.id = id;
    l.name = id;
    l.type = type;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    l.fill = m::Fill::solid(color);
    return l;
}

m::Fill gradient(m::FillType type, const char* from, const char* to) {
    m::Fill f;
    f.type = type;
    f.stops = {m::GradientStop{from, 0}, m::GradientStop{to, 1}};
    return f;
}

// Rectangles, ellipses, stars, polygons, paths and a line with solid and
// gradient fills and strokes, moved by eased animations, on one 2 s frame.
m::LayerList sampleLayers() {
    m::LayerList layers;

    m::Layer panel = shape("Panel", m::LayerType::Rect, 16, 16, 120, 80, "#000000");
    panel.fill = gradient(m::FillType::LinearGradient, "#2563eb", "#f59e0b");
    panel.fill.angle = 90;
    panel.cornerRadius = 14;
    panel.animations = {animationBlock("a-panel", "position", m::AnimationValue::offset(m::Json::array({-60, 30})),
                              m::AnimationValue::base(), 0, 600, "cubic-out")};
    layers.push_back(m::freeze(std::move(panel)));

    m::Layer ball = shape("Ball", m::LayerType::Ellipse, 200, 24, 72, 72, "#10b981");
    ball.animations = {animationBlock("a-ball", "scale", m::AnimationValue::absolute(0.3), m::AnimationValue::base(), 200, 700,
                             "back-out")};
    layers.push_back(m::freeze(std::move(ball)));

    m::Layer spark = shape("Spark", m::LayerType::Star, 28, 120, 90, 90, "#f43f5e");
    spark.points = 5;
    spark.innerRatio = 0.45;
    spark.pivot = m::Point{0.5, 0.6};
    spark.animations = {animationBlock("a-spark", "rotation", m::AnimationValue::offset(-120), m::AnimationValue::base(), 300,
                              1000, "cubic-in-out")};
    layers.push_back(m::freeze(std::move(spark)));

    m::Layer hex = shape("Hexagon", m::LayerType::Polygon, 128, 126, 64, 64, "#000000");
    hex.sides = 6;
    hex.fill = gradient(m::FillType::RadialGradient, "#fde68a", "#b45309");
    hex.fill.center = m::Point{0.35, 0.4};
    hex.fill.radius = 0.6;
    hex.opacity = 0.85;
    hex.stroke.enabled = true;
    hex.stroke.color = "#1e293b";
    hex.stroke.width = 4;
    layers.push_back(m::freeze(std::move(hex)));

    m::Layer wave = shape("Wave", m::LayerType::Path, 204, 124, 100, 80, "#7c3aed");
    wave.path = "M 0 100 C 20 0 40 0 50 50 C 60 100 80 100 100 0 L 100 100 Z";
    wave.rotation = 10;
    wave.animations = {animationBlock("a-wave", "opacity", m::AnimationValue::absolute(0), m::AnimationValue::base(), 100, 900,
                             "sine-in-out"),
                       animationBlock("a-wave-move", "position", m::AnimationValue::offset(m::Json::array({0, -40})),
                             m::AnimationValue::base(), 900, 700, "expo-in-out")};
    layers.push_back(m::freeze(std::move(wave)));

    m::Layer rule = shape("Rule", m::LayerType::Line, 40, 214, 240, 12, "#334155");
    rule.stroke.enabled = true;
    rule.stroke.color = "#334155";
    rule.stroke.width = 5;
    layers.push_back(m::freeze(std::move(rule)));
    return layers;
}

// The second frame: a turning, half-clear group whose members follow it, and
// a mirrored path sliding in on a spring, over another background.
m::LayerList outroLayers() {
    m::Layer tile = shape("Tile", m::LayerType::Rect, 0, 0, 70, 50, "#0891b2");
    tile.cornerRadius = 8;
    m::Layer dot = shape("Dot", m::LayerType::Ellipse, 90, 60, 50, 50, "#f97316cc");
    m::Layer cluster = shape("Cluster", m::LayerType::Group, 100, 40, 140, 110, "#000000");
    cluster.scale = 0.9;
    // Its members don't overlap, so the group's opacity on each of them
    // looks the same as on the whole group.
    cluster.opacity = 0.7;
    cluster.children = {m::freeze(std::move(tile)), m::freeze(std::move(dot))};
    cluster.animations = {animationBlock("a-cluster", "rotation", m::AnimationValue::offset(-40), m::AnimationValue::base(), 0,
                                600, "cubic-out")};

    m::Layer hook = shape("Hook", m::LayerType::Path, 30, 150, 90, 70, "#be123c");
    hook.path = "M 0 0 L 100 0 L 100 30 L 40 30 L 40 100 L 0 100 Z";
    hook.flipX = true;
    m::AnimationBlock slide = animationBlock("a-hook", "position", m::AnimationValue::offset(m::Json::array({150, 0})),
                                    m::AnimationValue::base(), 100, 700, "linear");
    slide.easing = m::Easing::spring(0.3);
    hook.animations = {slide};

    m::LayerList layers;
    layers.push_back(m::freeze(std::move(cluster)));
    layers.push_back(m::freeze(std::move(hook)));
    return layers;
}

// The third frame: colour, corner radius, size, stretch and gradient
// animations, a stroked star turning about an off-centre pivot, a wiggle, a
// motion path and an extra stroke.
m::LayerList extrasLayers() {
    m::LayerList layers;
    m::Layer swatch = shape("Swatch", m::LayerType::Rect, 20, 20, 100, 70, "#ef4444");
    swatch.animations = {
        animationBlock("a-swatch-fill", "fill", m::AnimationValue::base(), m::AnimationValue::absolute("#22c55e"), 0, 800,
              "sine-in-out"),
        animationBlock("a-swatch-corners", "cornerRadius", m::AnimationValue::base(), m::AnimationValue::absolute(30), 200, 800,
              "cubic-out")};
    // Extra fills paint over the fill in their order: a half-clear red, then a
    // white fade towards the bottom.
    m::Fill fade = gradient(m::FillType::LinearGradient, "#ffffff00", "#ffffffcc");
    fade.angle = 90;
    swatch.extraFills = std::vector<m::Fill>{m::Fill::solid("#ff000066"), fade};
    swatch.stroke.enabled = true;
    swatch.stroke.color = "#1e3a8a99";
    swatch.stroke.width = 6;
    layers.push_back(m::freeze(std::move(swatch)));

    m::Layer bar = shape("Bar", m::LayerType::Rect, 150, 30, 60, 40, "#6366f1");
    bar.animations = {animationBlock("a-bar-size", "resize", m::AnimationValue::base(),
                            m::AnimationValue::absolute(m::Json::array({140, 30})), 0, 900, "cubic-in-out"),
                      animationBlock("a-bar-stretch", "stretch", m::AnimationValue::absolute(m::Json::array({1.4, 0.6})),
                            m::AnimationValue::base(), 300, 700, "back-out")};
    layers.push_back(m::freeze(std::move(bar)));

    m::Layer burst = shape("Burst", m::LayerType::Star, 40, 120, 80, 80, "#facc15");
    burst.points = 7;
    burst.innerRatio = 0.6;
    burst.pivot = m::Point{0.2, 0.3};
    burst.stroke.enabled = true;
    burst.stroke.color = "#a16207";
    burst.stroke.width = 3;
    burst.animations = {animationBlock("a-burst", "rotation", m::AnimationValue::base(), m::AnimationValue::offset(90), 0, 1200,
                              "back-in-out")};
    layers.push_back(m::freeze(std::move(burst)));

    m::Layer jelly = shape("Jelly", m::LayerType::Ellipse, 160, 120, 50, 50, "#14b8a6");
    jelly.animations = {animationBlock("a-jelly", "wiggle", m::AnimationValue::absolute(10), m::AnimationValue::absolute(10), 0,
                              1500, "linear")};
    layers.push_back(m::freeze(std::move(jelly)));

    m::Layer rider = shape("Rider", m::LayerType::Polygon, 230, 150, 40, 40, "#8b5cf6");
    rider.sides = 3;
    rider.motionPath = m::MotionPath{{m::pathPoint(0, 0, 0, 0, 30, -60), m::pathPoint(60, 30, -20, -40, 0, 0)}, true};
    rider.animations = {animationBlock("a-rider", "followPath", m::AnimationValue::absolute(0), m::AnimationValue::absolute(100),
                              0, 1000, "sine-in-out")};
    layers.push_back(m::freeze(std::move(rider)));

    // A gradient turning half a turn, with an extra outline.
    m::Layer stripe = shape("Stripe", m::LayerType::Rect, 240, 90, 70, 40, "#000000");
    stripe.fill = gradient(m::FillType::LinearGradient, "#0ea5e9", "#f43f5e");
    stripe.fill.angle = 20;
    {
        m::GradientValue g = m::gradientValueFromFill(stripe.fill);
        g.angle += 180;
        stripe.animations = {animationBlock("a-stripe", "gradient", m::AnimationValue::base(),
                                   m::AnimationValue::absolute(m::propertyValueToJson(g)), 0, 1500, "linear")};
    }
    stripe.extraStrokes = std::vector<m::Stroke>{m::Stroke{true, "#0f172a", 3, {}}};
    layers.push_back(m::freeze(std::move(stripe)));
    return layers;
}

// The fourth frame: a picture with rounded corners fading in, a repeated dot
// whose copies pop up one after another, and an outline morphing.
m::LayerList galleryLayers() {
    m::LayerList layers;
    m::Layer photo = shape("Photo", m::LayerType::Image, 24, 24, 120, 90, "#000000");
    photo.assetId = "picture";
    photo.cornerRadius = 12;
    photo.animations = {animationBlock("a-photo", "opacity", m::AnimationValue::absolute(0.2), m::AnimationValue::base(), 0, 600,
                              "cubic-out")};
    layers.push_back(m::freeze(std::move(photo)));

    m::Layer dot = shape("Dots", m::LayerType::Ellipse, 170, 40, 24, 24, "#e11d48");
    m::Repeater r;
    r.mode = "linear";
    r.count = 4;
    r.gapX = 6;
    r.opacityStep = 0.8;
    r.staggerMs = 120;
    dot.repeater = r;
    dot.animations = {animationBlock("a-dots", "scale", m::AnimationValue::absolute(0.2), m::AnimationValue::base(), 0, 400,
                            "back-out")};
    layers.push_back(m::freeze(std::move(dot)));

    m::Layer blob = shape("Blob", m::LayerType::Path, 180, 120, 100, 100, "#0d9488");
    blob.path = "M 50 0 L 100 100 L 0 100 Z";
    blob.animations = {animationBlock("a-blob", "morph", m::AnimationValue::base(),
                             m::AnimationValue::absolute(m::Json("M 0 0 L 100 0 L 100 100 L 0 100 Z")), 100, 800,
                             "sine-in-out")};
    layers.push_back(m::freeze(std::move(blob)));
    return layers;
}

// The gallery's picture: four coloured quarters with a white bar across.
QImage galleryPicture() {
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    const QColor quarters[4] = {QColor("#1d4ed8"), QColor("#f59e0b"), QColor("#16a34a"), QColor("#9333ea")};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool bar = y >= 20 && y < 28;
            image.setPixelColor(x, y, bar ? QColor(Qt::white) : quarters[(y >= 24 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
        }
    return image;
}

std::function<std::optional<ImageAssetView>(const QString&)> galleryPictures() {
    const QImage picture = galleryPicture();
    return [picture](const QString& id) -> std::optional<ImageAssetView> {
        if (id != u"picture") return std::nullopt;
        return ImageAssetView{picture, double(picture.width()), double(picture.height())};
    };
}

m::Frame sampleFrame(const char* id, const char* name, double durationMs, m::Fill background,
                     m::LayerList layers) {
    m::Frame f;
    f.id = id;
    f.name = name;
    f.durationMs = durationMs;
    f.background = std::move(background);
    f.layers = std::move(layers);
    return f;
}

m::Project sampleProject(m::LayerList layers) {
    m::Project p;
    p.name = "Player check";
    p.canvas.width = kWidth;
    p.canvas.height = kHeight;
    m::Frame scene = sampleFrame("scene", "Scene", 2000, m::Fill::solid("#f5f5f4"), std::move(layers));
    scene.transitionOut.type = "fade";
    scene.transitionOut.durationMs = 400;
    m::Fill galleryBackground = gradient(m::FillType::LinearGradient, "#ffffff", "#cbd5e1");
    galleryBackground.angle = 45;
    p.frames = {m::freeze(std::move(scene)),
                m::freeze(sampleFrame("outro", "Outro", 1000, m::Fill::solid("#e0f2fe"), outroLayers())),
                m::freeze(sampleFrame("extras", "Extras", 1500, m::Fill::solid("#fafaf9"), extrasLayers())),
                m::freeze(sampleFrame("gallery", "Gallery", 1200, galleryBackground, galleryLayers()))};
    return p;
}

// ------------------------------------------------------------------ the player

// Saves the file next to the failure pictures and returns the path.
QString saveLottieFailure(const m::Json& animation, const QString& name) {
    const QString path = renderFailurePath(name + ".json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(animation.dump(1)));
    return path;
}

class LottiePlayer {
public:
    explicit LottiePlayer(const m::Json& animation) {
        static std::atomic<int> counter{0};
        const std::string key = "tovasco-check-" + std::to_string(counter++);
        // No cache: every file is read afresh under its own key.
        anim_ = rlottie::Animation::loadFromData(animation.dump(), key, "", false);
        if (!anim_) saveLottieFailure(animation, QString::fromStdString("refused-" + key));
    }
    bool loaded() const { return anim_ != nullptr; }
    size_t totalFrame() const { return anim_->totalFrame(); }
    double frameRate() const { return anim_->frameRate(); }
    void size(size_t& w, size_t& h) const { anim_->size(w, h); }

    QImage render(size_t frame, int w, int h) const {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(w), size_t(h),
                                 size_t(image.bytesPerLine()));
        anim_->renderSync(frame, surface);
        return image;
    }

private:
    std::unique_ptr<rlottie::Animation> anim_;
};

QImage ourPicture(const m::Project& project, double projectMs) {
    ProjectCompositor compositor;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    RenderOptions options;
    options.resolveImage = galleryPictures();
    renderProjectImage(compositor, project, projectMs, image, options);
    return image;
}

// ------------------------------------------------------------------ comparing

// Edges are anti-aliased differently by the two rasterisers, so a pixel only
// counts as different beyond a per-channel threshold, a small share of such
// pixels is allowed, and the pictures averaged over 4 × 4 blocks must agree
// closely everywhere (a shape in the wrong place, size, colour or opacity
// fails that at once).
constexpr int kPixelThreshold = 40;
constexpr double kMismatchShare = 0.005;
constexpr int kBlock = 4;
constexpr double kBlockThreshold = 24;

struct Difference {
    double mismatchShare = 0;
    double worstBlock = 0;
    int worstBlockX = 0;
    int worstBlockY = 0;
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    const int w = x.width(), h = x.height();
    int mismatched = 0;
    for (int row = 0; row < h; ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < w; ++col) {
            const int diff = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                       std::abs(qBlue(p[col]) - qBlue(q[col])),
                                       std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (diff > kPixelThreshold) ++mismatched;
        }
    }
    d.mismatchShare = double(mismatched) / double(w * h);
    for (int by = 0; by + kBlock <= h; by += kBlock)
        for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
            double sum[2][4] = {};
            for (int row = by; row < by + kBlock; ++row)
                for (int col = bx; col < bx + kBlock; ++col) {
                    const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
                    const int pc[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                    const int qc[4] = {qRed(q), qGreen(q), qBlue(q), qAlpha(q)};
                    for (int c = 0; c < 4; ++c) {
                        sum[0][c] += pc[c];
                        sum[1][c] += qc[c];
                    }
                }
            for (int c = 0; c < 4; ++c) {
                const double diff = std::abs(sum[0][c] - sum[1][c]) / (kBlock * kBlock);
                if (diff > d.worstBlock) {
                    d.worstBlock = diff;
                    d.worstBlockX = bx;
                    d.worstBlockY = by;
                }
            }
        }
    return d;
}

bool alike(const Difference& d) { return d.mismatchShare <= kMismatchShare && d.worstBlock <= kBlockThreshold; }

QImage sideBySide(const QImage& ours, const QImage& theirs) {
    QImage both(ours.width() * 2, ours.height(), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::transparent);
    for (int row = 0; row < ours.height(); ++row) {
        std::copy_n(reinterpret_cast<const QRgb*>(ours.constScanLine(row)), ours.width(),
                    reinterpret_cast<QRgb*>(both.scanLine(row)));
        std::copy_n(reinterpret_cast<const QRgb*>(theirs.constScanLine(row)), theirs.width(),
                    reinterpret_cast<QRgb*>(both.scanLine(row)) + ours.width());
    }
    return both;
}

::testing::AssertionResult looksAlike(const QImage& ours, const QImage& theirs, const m::Json& animation,
                                      const QString& name) {
    const Difference d = compare(ours, theirs);
    if (alike(d)) return ::testing::AssertionSuccess();
    saveLottieFailure(animation, name);
    saveRenderFailure(ours, name + "-ours");
    saveRenderFailure(theirs, name + "-rlottie");
    const QString path = saveRenderFailure(sideBySide(ours, theirs), name);
    std::ostringstream out;
    out << name.toStdString() << ": " << d.mismatchShare * 100 << " % of pixels differ by more than "
        << kPixelThreshold << " (at most " << kMismatchShare * 100 << " %), worst " << kBlock << "x" << kBlock
        << " block differs by " << d.worstBlock << " at (" << d.worstBlockX << ", " << d.worstBlockY << ") (at most "
        << kBlockThreshold << "); ours left, rlottie right: " << path.toStdString();
    return ::testing::AssertionFailure() << out.str();
}

std::vector<std::string> names(const std::vector<QString>& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

const LottieReportItem* reportItem(const std::vector<LottieReportItem>& report, const char* feature) {
    for (const auto& i : report)
        if (i.feature == QLatin1String(feature)) return &i;
    return nullptr;
}

}  // namespace

LottieOptions lottieOptions(int fps) {
    LottieOptions o;
    o.fps = fps;
    o.resolveImage = galleryPictures();
    return o;
}

// Every moment checked (the start, inside each easing, the end of each frame)
// plays in rlottie as our compositor draws it, at each frame rate the export
// offers. Moments inside the transition are left out: there the file cuts
// where the compositor blends.
TEST(LottiePlayer, SampleProjectPlaysAsWeDrawIt) {
    const m::Project project = sampleProject(sampleLayers());
    const auto spans = m::frameSpans(project);
    ASSERT_EQ(spans.size(), 4u);
    const double lengthMs = m::projectDurationMs(project);
    // Frame-local moments in ms. The scene: its start, the panel sliding in,
    // the ball overshooting, the star turning, the path fading in and rising,
    // everything at rest. The outro: its group turning and its spring
    // overshooting. The extras: every animation under way and at rest. The
    // gallery: the picture fading in, the dots popping up, the morph.
    const std::vector<std::vector<double>> moments = {
        {0, 150, 420, 640, 800, 1150, 1500},
        {450, 600, 800, 950},
        {40, 200, 500, 800, 1100, 1460},
        {40, 200, 350, 500, 900, 1200},
    };
    for (const int fps : {24, 30, 60}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        const LottieExport out = buildLottie(project, lottieOptions(fps));
        LottiePlayer player(out.animation);
        ASSERT_TRUE(player.loaded()) << "rlottie refused the file";
        const int total = int(tovasco::base::roundHalfUp(lengthMs / 1000 * fps));
        EXPECT_EQ(player.totalFrame(), size_t(total));
        EXPECT_DOUBLE_EQ(player.frameRate(), fps);
        size_t w = 0, h = 0;
        player.size(w, h);
        EXPECT_EQ(w, size_t(kWidth));
        EXPECT_EQ(h, size_t(kHeight));

        for (size_t k = 0; k < spans.size(); ++k)
            for (const double local : moments[k]) {
                const int frame =
                    std::min(total - 1, int(tovasco::base::roundHalfUp((spans[k].startMs + local) / 1000 * fps)));
                const double ms = frame * 1000.0 / fps;
                // Clear of the transitions and of the cuts on either side.
                ASSERT_GE(ms, spans[k].startMs + spans[k].inMs) << "frame " << k << " at " << local;
                ASSERT_LE(ms, spans[k].endMs - spans[k].outMs) << "frame " << k << " at " << local;
                if (k + 1 < spans.size()) {
                    ASSERT_LT(frame, int(tovasco::base::roundHalfUp((spans[k].endMs - spans[k].outMs / 2) / 1000 * fps)))
                        << "frame " << k << " at " << local;
                }
                const QImage theirs = player.render(size_t(frame), kWidth, kHeight);
                EXPECT_TRUE(looksAlike(ourPicture(project, ms), theirs, out.animation,
                                       QString("lottie-%1fps-frame%2").arg(fps).arg(frame)));
            }
    }
}

// The comparison is strict enough to notice a moment that is off by a few
// frames: the panel's slide at 4 frames apart must not pass as the same.
TEST(LottiePlayer, ComparisonTellsNearbyMomentsApart) {
    const m::Project project = sampleProject(sampleLayers());
    const LottieExport out = buildLottie(project, lottieOptions(30));
    LottiePlayer player(out.animation);
    ASSERT_TRUE(player.loaded());
    const QImage theirs = player.render(4, kWidth, kHeight);
    EXPECT_TRUE(looksAlike(ourPicture(project, 4 * 1000.0 / 30), theirs, out.animation, "lottie-moment-4"));
    EXPECT_FALSE(alike(compare(ourPicture(project, 8 * 1000.0 / 30), theirs)));
}

// The report names what the file keeps, changes and leaves out for the
// sample: its shapes, animations, wiggle and picture are kept; a shadow is
// left out; a list of different corners becomes one radius, the transition a
// cut, the group's opacity one per member and the morph one outline per frame.
TEST(LottiePlayer, ReportMarksWhatTheFileKeepsChangesAndLeavesOut) {
    m::LayerList layers = sampleLayers();
    m::Layer shadowed = shape("Shadowed", m::LayerType::Rect, 230, 180, 60, 40, "#0ea5e9");
    shadowed.shadow.enabled = true;
    layers.push_back(m::freeze(std::move(shadowed)));
    m::Layer corners = shape("Corners", m::LayerType::Rect, 150, 20, 40, 40, "#facc15");
    corners.corners = std::array<double, 4>{4, 4, 12, 12};
    layers.push_back(m::freeze(std::move(corners)));
    const m::Project project = sampleProject(std::move(layers));

    const LottieExport out = buildLottie(project, lottieOptions(30));
    EXPECT_EQ(out.report, lottieCompatibilityReport(project));

    const auto* effects = reportItem(out.report, "effects");
    ASSERT_TRUE(effects);
    EXPECT_EQ(effects->level, "dropped");
    EXPECT_EQ(names(effects->layers), std::vector<std::string>{"Shadowed"});
    const auto* cornerList = reportItem(out.report, "cornerList");
    ASSERT_TRUE(cornerList);
    EXPECT_EQ(cornerList->level, "approximated");
    EXPECT_EQ(names(cornerList->layers), std::vector<std::string>{"Corners"});
    const auto* shapes = reportItem(out.report, "shapes");
    ASSERT_TRUE(shapes);
    EXPECT_EQ(shapes->level, "exact");
    EXPECT_EQ(names(shapes->layers),
              (std::vector<std::string>{"Panel", "Ball", "Spark", "Hexagon", "Wave", "Rule", "Shadowed", "Corners",
                                        "Tile", "Dot", "Hook", "Swatch", "Bar", "Burst", "Jelly", "Rider",
                                        "Stripe", "Dots", "Blob"}));
    const auto* animation = reportItem(out.report, "animation");
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->level, "exact");
    EXPECT_EQ(names(animation->layers),
              (std::vector<std::string>{"Panel", "Ball", "Spark", "Wave", "Cluster", "Hook", "Swatch", "Bar", "Burst",
                                        "Jelly", "Rider", "Stripe", "Photo", "Dots", "Blob"}));
    const auto* wiggle = reportItem(out.report, "wiggle");
    ASSERT_TRUE(wiggle);
    EXPECT_EQ(wiggle->level, "exact");
    EXPECT_EQ(names(wiggle->layers), std::vector<std::string>{"Jelly"});
    // Nothing else is claimed for this sample.
    std::vector<QString> features;
    for (const auto& i : out.report) features.push_back(i.feature);
    EXPECT_EQ(names(features), (std::vector<std::string>{"effects", "transitions", "cornerList", "groupOpacity",
                                                         "morph", "animation", "shapes", "wiggle", "images"}));
    for (const auto& [feature, level, layer] :
         {std::tuple{"transitions", "approximated", "Scene"}, std::tuple{"groupOpacity", "approximated", "Cluster"},
          std::tuple{"morph", "approximated", "Blob"},
          std::tuple{"images", "exact", "Photo"}}) {
        const auto* i = reportItem(out.report, feature);
        ASSERT_TRUE(i) << feature;
        EXPECT_EQ(i->level, level) << feature;
        EXPECT_EQ(names(i->layers), std::vector<std::string>{layer}) << feature;
    }

    // The corner list is written as its largest radius, as the report says.
    const m::Json* cornerLayer = nullptr;
    for (const auto& l : out.animation["layers"])
        if (l["nm"] == "Corners") cornerLayer = &l;
    ASSERT_TRUE(cornerLayer);
    EXPECT_EQ((*cornerLayer)["shapes"][0]["it"][0]["r"]["k"], 12);
}
