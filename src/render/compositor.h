#pragma once
// The project compositor: any moment of a project (one frame, or two frames
// through their transition, each with its own camera move) drawn from the
// retained scene. The stage, previews, thumbnails and exports all draw
// through it. One compositor serves one drawing thread; compositors of
// different threads share nothing mutable.

#include "document/records.h"
#include "features/export/export_renderer.h"
#include "render/render_list.h"
#include "render/scene.h"
#include "render/transitions.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovasco::engine {

// The frame picture of one slot, drawn off-screen for transitions with a
// pixel effect.
class FrameSnapshot {
public:
    // Draws the node over a canvas-sized picture at the pixel ratio.
    const QImage& capture(const SceneNode& node, CanvasSize canvas, double pixelRatio);
    const QImage& picture() const { return picture_; }
    void destroy() { picture_ = QImage(); }

private:
    QImage picture_;
};

// The picture of an effect transition.
struct TransitionPicture {
    QImage from;
    QImage to;
    TransitionPlacements placements;
    CanvasSize canvas;
    bool withBackdrop = true;
};

class TransitionEffectLayer {
public:
    explicit TransitionEffectLayer(SceneNode* shape);
    void show(TransitionPicture picture);
    void hide();
    const std::optional<TransitionPicture>& current() const { return current_; }
    SceneNode* shape() const { return shape_; }
    void destroy();

private:
    SceneNode* shape_;
    std::optional<TransitionPicture> current_;
    ScratchCanvasPool pool_;
};

// One frame's group: its background and its layers under the camera.
class FrameSlot {
public:
    explicit FrameSlot(SceneNode* group);
    void draw(const model::Frame& frame, const model::Canvas& canvas, double localMs, const FramePlacement& placement,
              const RenderOptions& options, bool transparent = false);
    void hide() { group_->visible = false; }
    SceneNode* group() const { return group_; }
    SceneNode* content() const { return content_; }
    RenderNodeSync& nodes() { return *sync_; }
    void destroy();

private:
    SceneNode* group_;
    SceneNode* background_;
    SceneNode* content_;
    std::unique_ptr<RenderNodeSync> sync_;
};

class ProjectCompositor {
public:
    ProjectCompositor();
    ~ProjectCompositor();
    ProjectCompositor(const ProjectCompositor&) = delete;
    ProjectCompositor& operator=(const ProjectCompositor&) = delete;

    // Device pixels per canvas unit of the drawing that follows (snapshots
    // are made at this ratio, not above).
    void setPixelRatio(double ratio) { pixelRatio_ = ratio > 0 ? ratio : 1; }
    double pixelRatio() const { return pixelRatio_; }

    void render(const model::Project& project, double projectMs, const RenderOptions& options = {});
    // Throws std::out_of_range "Frame N does not exist" (N = index + 1).
    void renderFrame(const model::Project& project, int frameIndex, double localMs, const RenderOptions& options = {});

    // Draws the scene with the painter mapping canvas units to its device.
    void draw(QPainter& painter) const;

    SceneNode& container() { return container_; }
    TransitionEffectLayer& effectLayer() { return *effect_; }
    SceneNode* slotGroup(int index) const { return slots_[std::size_t(index & 1)]->group(); }
    FrameSlot& slot(int index) { return *slots_[std::size_t(index & 1)]; }
    struct DecorationNodes {
        SceneNode* overlay;
        SceneNode* backdrop;
    };
    DecorationNodes decorations() const { return {overlay_, backdrop_}; }
    void destroy();

private:
    void restoreSlots();

    SceneNode container_;
    SceneNode* backdrop_ = nullptr;
    SceneNode* overlay_ = nullptr;
    std::array<std::unique_ptr<FrameSlot>, 2> slots_;
    std::unique_ptr<TransitionEffectLayer> effect_;
    std::array<FrameSnapshot, 2> snapshots_;
    double pixelRatio_ = 1;
};

// Draws a moment of a project into an image of any size (the canvas
// stretched over it). Convenience for thumbnails and tests.
void renderProjectImage(ProjectCompositor& compositor, const model::Project& project, double projectMs,
                        QImage& image, const RenderOptions& options = {});

// The export renderer that draws through a compositor of its own.
class CompositorExportRenderer : public ExportRenderer {
public:
    CompositorExportRenderer(model::ProjectPtr project, ExportSize size, RenderOptions options = {});

protected:
    void drawProject(QPainter& painter, double projectMs, bool transparent) override;
    void drawFrame(QPainter& painter, int frameIndex, double localMs, bool designOnly, bool transparent) override;

private:
    model::ProjectPtr project_;
    RenderOptions options_;
    ProjectCompositor compositor_;
};

}  // namespace tovasco::engine
