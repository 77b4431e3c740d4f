/*
 * Draws any moment of a project from a scene that is kept between calls. render() and
 * renderFrame() only update the nodes: two frame slots, a backdrop, an overlay and an effect shape
 * in one container; draw() then paints them. A plain transition places both slots directly, while
 * a pixel effect captures each slot as an image and lets the effect shape draw the mix. The pixel
 * ratio has to be set before render(), because the captures are made there.
 */
#include "render/compositor.h"

#include "animation/easing.h"
#include "animation/timeline.h"
#include "base/numbers.h"
#include "render/camera.h"
#include "render/fills.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

namespace {

CanvasSize canvasSizeOf(const model::Canvas& c) { return {c.width, c.height}; }

// The size is held in both data and attrs, so code that resizes such a node writes both. The
// compositor creates its rectangles at 0 x 0 and sizes them when they are needed.
SceneNodePtr rectNode(double w, double h, const RenderFill& fill) {
    auto node = std::make_unique<SceneNode>(false);
    node->data.kind = RenderKind::Rect;
    node->data.width = w;
    node->data.height = h;
    node->data.fill = fill;
    node->attrs.width = w;
    node->attrs.height = h;
    node->attrs.listening = false;
    return node;
}

// Scene attributes of a placement: it turns the frame about the canvas centre.
NodeAttrs placementAttrs(const FramePlacement& p, CanvasSize canvas) {
    NodeAttrs a;
    // Position and offset cancel at scale 1 without rotation, so only p.x and p.y remain: on a
    // 1920 px canvas p.x = 100 gives x = 1060 and offsetX = 960, and the left edge lands at 100.
    a.x = canvas.width / 2 + p.x;
    a.y = canvas.height / 2 + p.y;
    a.offsetX = canvas.width / 2;
    a.offsetY = canvas.height / 2;
    a.rotation = p.rotation;
    a.scaleX = p.scale * p.scaleX;
    a.scaleY = p.scale * p.scaleY;
    a.opacity = p.opacity;
    return a;
}

}  // namespace

// ---------------------------------------------------------------- snapshot

const QImage& FrameSnapshot::capture(const SceneNode& node, CanvasSize canvas, double ratio) {
    const int w = std::max(1, int(base::roundHalfUp(canvas.width * ratio)));
    const int h = std::max(1, int(base::roundHalfUp(canvas.height * ratio)));
    // The image is reused while its size stays the same, so the frames of a running transition
    // need no new allocation.
    if (picture_.width() != w || picture_.height() != h)
        picture_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory could not be allocated, and a QPainter can't paint on it.
    if (picture_.isNull()) return picture_;
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales by the rounded size, not by the ratio, so the canvas fills the picture to its last
    // pixel: 333 units at 0.5 become 167 px and a scale of about 0.5015. The lower bound avoids a
    // division by zero.
    p.scale(w / std::max(1e-9, canvas.width), h / std::max(1e-9, canvas.height));
    const double saved = sceneCanvasPixelRatio();
    setSceneCanvasPixelRatio(ratio);
    const bool visible = node.visible;
    // The slot may be hidden when it is captured. Its visibility is forced on for this drawing
    // only and then put back, as is the shared scene pixel ratio.
    const_cast<SceneNode&>(node).visible = true;
    node.draw(p);
    const_cast<SceneNode&>(node).visible = visible;
    setSceneCanvasPixelRatio(saved);
    return picture_;
}

// ---------------------------------------------------------------- effect layer

TransitionEffectLayer::TransitionEffectLayer(SceneNode* shape) : shape_(shape) {
    shape_->visible = false;
    shape_->attrs.listening = false;
    // The function holds this, so the layer must stay at its address for as long as the shape can
    // be drawn. The placements are copied so that the backdrop can be left out without changing
    // the stored picture.
    shape_->sceneFunction = [this](QPainter& p) {
        if (!current_) return;
        TransitionPlacements pl = current_->placements;
        if (!current_->withBackdrop) pl.backdrop.reset();
        drawTransitionPicture(p, current_->from, current_->to, pl, current_->canvas, &pool_);
    };
}

void TransitionEffectLayer::show(TransitionPicture picture) {
    current_ = std::move(picture);
    shape_->visible = true;
}

// Resetting the picture also gives up its share of the snapshot images, so it doesn't force QImage
// to make a copy when the next capture paints into them.
void TransitionEffectLayer::hide() {
    current_.reset();
    shape_->visible = false;
}

void TransitionEffectLayer::destroy() {
    // Must come first, since hide() uses shape_. After destroy() neither show() nor hide() may be
    // called.
    hide();
    pool_.clear();
    if (shape_ && shape_->parent()) shape_->parent()->take(shape_);
    shape_ = nullptr;
}

// ---------------------------------------------------------------- frame slot

FrameSlot::FrameSlot(SceneNode* group) : group_(group) {
    // The background and the content are siblings so that the camera, which is set on content_
    // alone, leaves the background still.
    background_ = group_->add(rectNode(0, 0, model::Fill::solid("#ffffff")));
    content_ = group_->add(std::make_unique<SceneNode>(true));
    sync_ = std::make_unique<RenderNodeSync>(content_);
}

// Updates the slot's nodes without painting: the placement and clip go on the group, the camera on
// the content, and the layers are synced last. render() calls restoreSlots() before this, because
// that turns both groups on and would undo the visibility chosen here.
void FrameSlot::draw(const model::Frame& frame, const model::Canvas& canvas, double localMs,
                     const FramePlacement& placement, const RenderOptions& options, bool transparent) {
    const CanvasSize size = canvasSizeOf(canvas);
    const QRectF box(0, 0, canvas.width, canvas.height);
    FrameClipShape clip;
    if (placement.clip) {
        clip = *placement.clip;
    } else {
        clip.width = canvas.width;
        clip.height = canvas.height;
    }
    group_->attrs = placementAttrs(placement, size);
    group_->visible = !clip.isEmpty() && !placement.collapsed();
    if (clip.kind == FrameClipShape::Kind::Rect) {
        group_->clipRect = QRectF(clip.x, clip.y, clip.width, clip.height);
        // The group is reused, so a path clip from an earlier transition has to be cleared here.
        group_->clipFunction = nullptr;
    } else {
        group_->clipRect = box;
        const QPainterPath path = clip.path();
        // The path is captured by value because the function outlives this call.
        group_->clipFunction = [path] { return path; };
    }
    RenderOptions local = options;
    // Background and layers are resolved at frame-local time, whatever time the caller's options
    // carry.
    local.timeMs = localMs;
    background_->visible = !transparent;
    if (!transparent) {
        background_->data.width = canvas.width;
        background_->data.height = canvas.height;
        background_->attrs.width = canvas.width;
        background_->attrs.height = canvas.height;
        background_->data.fill = resolveFrameBackground(frame, local);
    }
    CameraTransform camera = identityCameraTransform;
    if (!options.designOnly && frame.camera) {
        const model::EasingFn ease = model::easingFunction(frame.camera->easing);
        camera = cameraTransformAt(frame.camera, canvas, localMs, ease);
    }
    const CameraContentAttrs ca = cameraContentAttrs(camera, canvas);
    NodeAttrs& c = content_->attrs;
    // Starts from defaults so that no attribute of the previous frame survives.
    c = NodeAttrs{};
    c.x = ca.x;
    c.y = ca.y;
    c.offsetX = ca.offsetX;
    c.offsetY = ca.offsetY;
    c.scaleX = ca.scaleX;
    c.scaleY = ca.scaleY;
    c.rotation = ca.rotation;
    sync_->sync(renderNodesForFrame(frame, local));
}

void FrameSlot::destroy() {
    // The synced nodes go while content_ still exists; taking the group out removes it.
    if (sync_) sync_->destroy();
    if (group_ && group_->parent()) group_->parent()->take(group_);
    group_ = background_ = content_ = nullptr;
}

// ---------------------------------------------------------------- compositor

ProjectCompositor::ProjectCompositor() {
    container_.attrs.listening = true;
    // Nodes are added from bottom to top: backdrop, slots, overlay, effect shape. render() later
    // raises some of them but never the backdrop, which therefore stays behind the frames.
    backdrop_ = container_.add(rectNode(0, 0, model::Fill::solid("#000000")));
    backdrop_->visible = false;
    for (auto& slot : slots_) slot = std::make_unique<FrameSlot>(container_.add(std::make_unique<SceneNode>(true)));
    overlay_ = container_.add(rectNode(0, 0, model::Fill::solid("#000000")));
    overlay_->visible = false;
    effect_ = std::make_unique<TransitionEffectLayer>(container_.add(std::make_unique<SceneNode>(false)));
}

// Members are destroyed in reverse order of declaration, so the effect layer and the slots go
// before container_, which owns the nodes they point to.
ProjectCompositor::~ProjectCompositor() = default;

// Undoes what an effect transition leaves behind: the effect shape showing and both slot groups
// hidden.
void ProjectCompositor::restoreSlots() {
    effect_->hide();
    for (auto& slot : slots_)
        if (slot->group()) slot->group()->visible = true;
}

void ProjectCompositor::render(const model::Project& project, double projectMs, const RenderOptions& options) {
    const auto at = model::frameAtTime(project, projectMs);
    if (!at || !at->frame) {
        restoreSlots();
        for (auto& slot : slots_) slot->hide();
        backdrop_->visible = overlay_->visible = false;
        return;
    }
    const CanvasSize canvas = canvasSizeOf(project.canvas);
    // Slots go by index parity. In a transition from frame 4 to frame 5 they use slots 0 and 1;
    // once 5 is current it is still in slot 1, so its nodes carry over, and slot 0 is free for
    // frame 6.
    FrameSlot& current = *slots_[std::size_t(at->index % 2)];
    FrameSlot& next = *slots_[std::size_t((at->index + 1) % 2)];
    if (!at->transition || !at->transition->to) {
        restoreSlots();
        current.draw(*at->frame, project.canvas, at->localMs, FramePlacement{}, options, options.transparent);
        next.hide();
        backdrop_->visible = overlay_->visible = false;
        return;
    }
    const auto& tr = *at->transition;
    const TransitionPlacements pl = transitionPlacements(tr.outgoing, tr.progress, canvas, at->frame->id);
    if (pl.from.effect || pl.to.effect) {
        restoreSlots();
        // Both frames are drawn with a default placement, because the effect applies the real
        // placements to their captured pictures.
        current.draw(*at->frame, project.canvas, at->localMs, FramePlacement{}, options, options.transparent);
        next.draw(*tr.to, project.canvas, tr.toLocalMs, FramePlacement{}, options, options.transparent);
        // A very small ratio is raised to 0.05, so a 1920 px canvas is captured at least 96 px
        // wide.
        const double ratio = std::max(0.05, pixelRatio_);
        TransitionPicture picture;
        picture.from = snapshots_[std::size_t(at->index % 2)].capture(*current.group(), canvas, ratio);
        picture.to = snapshots_[std::size_t((at->index + 1) % 2)].capture(*next.group(), canvas, ratio);
        picture.placements = pl;
        picture.canvas = canvas;
        picture.withBackdrop = !options.transparent;
        // The effect shape now shows both pictures, so the live groups would paint the frames a
        // second time.
        current.group()->visible = false;
        next.group()->visible = false;
        effect_->show(std::move(picture));
        backdrop_->visible = overlay_->visible = false;
        container_.moveToTop(effect_->shape());
        return;
    }
    restoreSlots();
    current.draw(*at->frame, project.canvas, at->localMs, pl.from, options, options.transparent);
    next.draw(*tr.to, project.canvas, tr.toLocalMs, pl.to, options, options.transparent);
    // Has to come before the overlay is raised below, so that the overlay covers both frames.
    container_.moveToTop(pl.fromOnTop ? current.group() : next.group());
    if (pl.backdrop && !options.transparent) {
        backdrop_->data.width = backdrop_->attrs.width = canvas.width;
        backdrop_->data.height = backdrop_->attrs.height = canvas.height;
        backdrop_->data.fill = model::Fill::solid(*pl.backdrop);
        backdrop_->visible = true;
    } else {
        backdrop_->visible = false;
    }
    if (pl.overlay) {
        const TransitionOverlay& o = *pl.overlay;
        overlay_->attrs.x = o.x;
        overlay_->attrs.y = o.y;
        overlay_->data.width = overlay_->attrs.width = o.width;
        overlay_->data.height = overlay_->attrs.height = o.height;
        overlay_->data.fill = model::Fill::solid(o.color);
        overlay_->attrs.opacity = o.opacity;
        overlay_->visible = o.width > 0 && o.height > 0;
        container_.moveToTop(overlay_);
    } else {
        overlay_->visible = false;
    }
}

void ProjectCompositor::renderFrame(const model::Project& project, int frameIndex, double localMs,
                                    const RenderOptions& options) {
    // Checked before the scene is touched, so a bad index leaves the last picture in place. An
    // empty entry in the frame list counts as missing too.
    if (frameIndex < 0 || frameIndex >= int(project.frames.size()) || !project.frames[std::size_t(frameIndex)])
        throw std::out_of_range(QString("Frame %1 does not exist").arg(frameIndex + 1).toStdString());
    restoreSlots();
    // Slot 0 is used whatever the index, and transitions are ignored.
    slots_[0]->draw(*project.frames[std::size_t(frameIndex)], project.canvas, localMs, FramePlacement{}, options,
                    options.transparent);
    slots_[1]->hide();
    backdrop_->visible = overlay_->visible = false;
}

void ProjectCompositor::draw(QPainter& painter) const {
    const double saved = sceneCanvasPixelRatio();
    // The ratio is shared by scene drawing, so it is set for this compositor and then put back for
    // whoever draws next.
    setSceneCanvasPixelRatio(pixelRatio_);
    container_.draw(painter);
    setSceneCanvasPixelRatio(saved);
}

void ProjectCompositor::destroy() {
    // Runs while the effect shape and the slot groups still exist, since it uses both.
    restoreSlots();
    if (backdrop_) container_.take(backdrop_);
    if (overlay_) container_.take(overlay_);
    backdrop_ = overlay_ = nullptr;
    effect_->destroy();
    for (auto& s : snapshots_) s.destroy();
    for (auto& slot : slots_) slot->destroy();
}

void renderProjectImage(ProjectCompositor& compositor, const model::Project& project, double projectMs, QImage& image,
                        const RenderOptions& options) {
    const double sx = project.canvas.width > 0 ? image.width() / project.canvas.width : 1;
    const double sy = project.canvas.height > 0 ? image.height() / project.canvas.height : 1;
    // The larger scale keeps captures sharp on both axes: a 1920 x 1080 canvas in a 320 x 320
    // image has scales of about 0.17 and 0.30, and 0.30 is used.
    compositor.setPixelRatio(std::max(sx, sy));
    compositor.render(project, projectMs, options);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(sx, sy);
    p.setClipRect(QRectF(0, 0, project.canvas.width, project.canvas.height));
    compositor.draw(p);
}

// ---------------------------------------------------------------- export renderer

CompositorExportRenderer::CompositorExportRenderer(model::ProjectPtr project, ExportSize size, RenderOptions options)
    : ExportRenderer(project ? project->canvas : model::Canvas{}, size), project_(std::move(project)),
      options_(std::move(options)) {
    // Reads project_ because the parameter has been moved from by now; the base class took its
    // canvas before that move.
    const model::Canvas c = project_ ? project_->canvas : model::Canvas{};
    compositor_.setPixelRatio(std::max(c.width > 0 ? size.width / c.width : 1, c.height > 0 ? size.height / c.height : 1));
}

void CompositorExportRenderer::drawProject(QPainter& painter, double projectMs, bool transparent) {
    if (!project_) return;
    // Works on a copy, so the flags of one call don't carry over to the next.
    RenderOptions o = options_;
    o.transparent = transparent;
    compositor_.render(*project_, projectMs, o);
    compositor_.draw(painter);
}

void CompositorExportRenderer::drawFrame(QPainter& painter, int frameIndex, double localMs, bool designOnly,
                                         bool transparent) {
    if (!project_) return;
    RenderOptions o = options_;
    o.transparent = transparent;
    o.designOnly = designOnly;
    compositor_.renderFrame(*project_, frameIndex, localMs, o);
    compositor_.draw(painter);
}

}  // namespace tovasco::engine
