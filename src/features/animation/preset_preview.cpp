/*
 * Renders the small preview of a preset, moving or still. Starting playback gives the widget a
 * stage of its own, which draws a sample design through the render engine into an image; a timer
 * then redraws it for the time elapsed, and painting just copies the finished image. When playback
 * stops the stage is dropped and the widget shows a still, cached by sample kind and pixel ratio
 * and shared between previews. With reduced motion, playback shows one fixed frame instead.
 */
#include "features/animation/preset_preview.h"

#include "render/render_list.h"
#include "render/scene.h"
#include "text/font_engine.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <optional>

namespace tovasco::ui::animation {

// ---------------------------------------------------------------- sample picture

namespace {

const char kSamplePictureSvg[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">)svg"
    R"svg(<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">)svg"
    R"svg(<stop offset="0" stop-color="#38bdf8"/><stop offset="1" stop-color="#fde68a"/></linearGradient></defs>)svg"
    R"svg(<rect width="160" height="160" fill="url(#sky)"/>)svg"
    R"svg(<circle cx="112" cy="52" r="20" fill="#f97316"/>)svg"
    R"svg(<path d="M0 118 Q40 80 80 112 T160 100 V160 H0 Z" fill="#16a34a"/>)svg"
    R"svg(<path d="M0 140 Q60 112 160 136 V160 H0 Z" fill="#14532d"/>)svg"
    R"svg(</svg>)svg";

}  // namespace

const QImage& presetSamplePicture() {
    // Rendered from the SVG on the first call and reused for every later one.
    static const QImage picture = [] {
        QImage image(previewPictureSide, previewPictureSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer{QByteArray(kSamplePictureSvg)};
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, previewPictureSide, previewPictureSide));
        return image;
    }();
    return picture;
}

// ---------------------------------------------------------------- reduced motion

namespace {

// Unwraps the nested variants the portal answers with.
QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

std::function<bool()>& motionSource() {
    static std::function<bool()> source;
    return source;
}

}  // namespace

namespace {

// The portal's answer, asked once without waiting: until it comes (or when
// there is no session bus or no portal) the previews animate.
struct DesktopMotion {
    bool asked = false;
    bool reduced = false;
};

DesktopMotion& desktopMotion() {
    static DesktopMotion motion;
    return motion;
}

}  // namespace

void askDesktopMotion() {
    DesktopMotion& motion = desktopMotion();
    // Without an application object nothing is marked as asked, so a later call can still send the
    // question.
    if (motion.asked || !QCoreApplication::instance()) return;
    // Set before the bus is checked, so a missing bus is not tried again on each call.
    motion.asked = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // The call returns at once and gives up after 2000 ms. The watcher belongs to the application,
    // so the answer does not depend on any preview still existing.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error, a timeout or an empty answer leaves reduced at false.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const QVariant value = unwrap(reply.arguments().first());
        // The setting says whether animations are enabled, so the value is inverted: false means
        // reduced motion. Other types are ignored.
        if (value.typeId() == QMetaType::Bool) desktopMotion().reduced = !value.toBool();
    });
}

// Returns what is known now, without waiting. The call that sends the question therefore gives
// false, and a later one gives the portal's answer once it has arrived.
bool desktopPrefersReducedMotion() {
    askDesktopMotion();
    return desktopMotion().reduced;
}

void setReducedMotionSource(std::function<bool()> source) { motionSource() = std::move(source); }

bool prefersReducedMotion() {
    const auto& source = motionSource();
    // A source that was set replaces the desktop setting entirely; setting an empty function
    // brings the desktop setting back.
    return source ? source() : desktopPrefersReducedMotion();
}

// ---------------------------------------------------------------- stage

namespace {

engine::RenderOptions previewRenderOptions(double timeMs, bool designOnly) {
    engine::RenderOptions o;
    o.timeMs = timeMs;
    o.designOnly = designOnly;
    o.transparent = true;
    o.resolveImage = [](const QString& id) -> std::optional<engine::ImageAssetView> {
        // The sample photo is the one image a preview can resolve; any other id yields no image.
        if (id != previewPhotoId) return std::nullopt;
        return engine::ImageAssetView{presetSamplePicture(), double(previewPictureSide), double(previewPictureSide)};
    };
    return o;
}

void loadSampleFont() {
    // The static makes this a single attempt, even if loading fails.
    static const bool loaded = engine::loadFont(QStringLiteral("Inter"));
    (void)loaded;
}

}  // namespace

// What a stage keeps between frames. The root node owns the group, and sync updates the nodes
// under that group, so sync must be finished with before root goes away.
struct PresetPreviewStage::Parts {
    PresetPreviewDesign design;
    engine::SceneNode root{true};
    engine::SceneNode* group = nullptr;
    std::unique_ptr<engine::RenderNodeSync> sync;
    double ratio = 1;
    QImage image;

    void draw(double timeMs, bool designOnly) {
        sync->sync(engine::renderNodesForFrame(*design.frame, previewRenderOptions(timeMs, designOnly)));
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The painter maps the 40 px box onto the picture's device pixels itself.
        const double saved = engine::sceneCanvasPixelRatio();
        // One design unit covers previewScale × ratio device pixels here. The ratio is set for the
        // scene engine as a whole, not for this painter, so the earlier value is put back after
        // drawing.
        engine::setSceneCanvasPixelRatio(previewScale * ratio);
        root.draw(p);
        engine::setSceneCanvasPixelRatio(saved);
    }
};

PresetPreviewStage::PresetPreviewStage(const model::AnimationPreset& preset, double devicePixelRatio)
    : parts_(std::make_unique<Parts>()) {
    loadSampleFont();
    parts_->design = presetPreviewDesign(preset);
    // A zero or negative ratio would give an image without pixels, so it counts as 1.
    parts_->ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    auto group = std::make_unique<engine::SceneNode>(true);
    group->attrs.scaleX = group->attrs.scaleY = previewScale;
    group->clipRect = QRectF(0, 0, previewDesignSide, previewDesignSide);
    parts_->group = parts_->root.add(std::move(group));
    parts_->sync = std::make_unique<engine::RenderNodeSync>(parts_->group);
    // Rounded up so that a fractional ratio still covers the whole box: 40 px at 1.33 is 53.2,
    // which gives 54 device pixels.
    const int side = int(std::ceil(previewBoxSide * parts_->ratio));
    parts_->image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    parts_->image.setDevicePixelRatio(parts_->ratio);
    parts_->image.fill(Qt::transparent);
}

PresetPreviewStage::~PresetPreviewStage() {
    // Runs while parts_ is still whole, so the nodes that sync works on still exist.
    if (parts_ && parts_->sync) parts_->sync->destroy();
}

double PresetPreviewStage::passMs() const { return parts_->design.passMs; }
PreviewSample PresetPreviewStage::sample() const { return parts_->design.sample; }

// Returns the stage's own image, which the next draw overwrites; copy it to keep a frame.
const QImage& PresetPreviewStage::drawAt(double timeMs) {
    parts_->draw(timeMs, false);
    return parts_->image;
}

const QImage& PresetPreviewStage::drawDesign() {
    parts_->draw(0, true);
    return parts_->image;
}

const QImage& PresetPreviewStage::image() const { return parts_->image; }

// ---------------------------------------------------------------- stills

namespace {

QMutex stillsMutex;
std::map<std::pair<int, int>, QImage>& stills() {
    static std::map<std::pair<int, int>, QImage> cache;
    return cache;
}

// Any preset of the sample kind: the still shows the design without animation.
const model::AnimationPreset* presetOfSample(PreviewSample sample) {
    for (const model::AnimationPreset& preset : model::animationPresets())
        if (previewSampleKind(preset) == sample) return &preset;
    return nullptr;
}

}  // namespace

QImage presetStillPicture(PreviewSample sample, double devicePixelRatio) {
    // The ratio is keyed in whole hundredths, which avoids comparing floating-point values: 1.25
    // becomes 125, and anything below 1 becomes 100.
    const int ratioKey = int(std::round(std::max(1.0, devicePixelRatio) * 100));
    const std::pair<int, int> key{int(sample), ratioKey};
    {
        QMutexLocker lock(&stillsMutex);
        auto it = stills().find(key);
        if (it != stills().end()) return it->second;
    }
    QImage image;
    // Drawn without holding the lock, so other callers are not kept waiting. The stage uses the
    // rounded ratio, so the picture matches its key. If no preset has this sample kind, the null
    // image is cached.
    if (const model::AnimationPreset* preset = presetOfSample(sample)) {
        PresetPreviewStage stage(*preset, ratioKey / 100.0);
        image = stage.drawDesign();
    }
    QMutexLocker lock(&stillsMutex);
    // If another thread stored the same key in the meantime, emplace() keeps that picture and this
    // one is dropped.
    return stills().emplace(key, image).first->second;
}

int presetStillPictureCount() {
    QMutexLocker lock(&stillsMutex);
    return int(stills().size());
}

// ---------------------------------------------------------------- widget

PresetPreview::PresetPreview(const model::AnimationPreset& preset, QWidget* parent)
    : QWidget(parent), preset_(preset), sample_(previewSampleKind(preset)) {
    setFixedSize(previewBoxSide, previewBoxSide);
    // Lets the pointer through to the parent, so hovering or clicking the picture counts for the
    // tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, &PresetPreview::step);
}

PresetPreview::~PresetPreview() = default;

void PresetPreview::setPlaying(bool playing) {
    if (playing_ == playing) return;
    playing_ = playing;
    if (!playing) {
        timer_.stop();
        // Frees the scene and its image, so an idle preview costs no more than the shared still.
        stage_.reset();
        drawn_.reset();
        update();
        return;
    }
    stage_ = std::make_unique<PresetPreviewStage>(preset_, devicePixelRatioF());
    // Checked once at each start. The timer stays off, but playing_ remains true, so isPlaying()
    // callers see no difference.
    if (prefersReducedMotion()) {
        drawn_ = previewStillMs(stage_->passMs());
        stage_->drawAt(*drawn_);
        update();
        return;
    }
    // The clock starts after the stage is built, so a slow build does not cut off the beginning of
    // the animation.
    since_.start();
    drawn_ = 0;
    stage_->drawAt(0);
    timer_.start();
    update();
}

void PresetPreview::step() {
    if (!stage_) return;
    // Time comes from the clock, not from counting ticks, so late ticks skip frames and do not
    // slow the animation down.
    const double t = previewTimeMs(double(since_.elapsed()), stage_->passMs());
    if (drawn_ && *drawn_ == t) return;  // still during the lead-in and hold
    drawn_ = t;
    stage_->drawAt(t);
    update();
}

void PresetPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, previewBoxSide, previewBoxSide);
    if (stage_) {
        // Drawn into the box in logical pixels, so an image with more device pixels keeps its size
        // and gains detail.
        p.drawImage(box, stage_->image());
    } else {
        p.drawImage(box, presetStillPicture(sample_, devicePixelRatioF()));
    }
}

}  // namespace tovasco::ui::animation
