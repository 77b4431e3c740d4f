#pragma once
// The stage: the page of the active frame laid on the workspace at the
// viewport, drawn from the same retained scene as exports, with what is drawn
// over it while editing: the selection transformer, the pivot handle, the
// motion-path editor, snap guides and gap markers, the marquee and the
// camera view. It draws at display resolution (zoom × device pixel ratio).
// It decides nothing about gestures: the pointer controller calls it. Its own
// handles (transformer, pivot, motion path) are dragged here.

#include "document/layer_tree.h"
#include "document/records.h"
#include "document/ui_state.h"
#include "features/stage/snapping.h"
#include "features/stage/stage_geometry.h"
#include "render/compositor.h"
#include "render/render_list.h"
#include "render/scene.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::ui {

// Colours and sizes of what the stage draws over the page.
namespace stage_style {
inline const char* const selection = "#65a30d";
inline const char* const marqueeFill = "rgba(101, 163, 13, 0.08)";
inline const char* const guide = "#f43f5e";
inline const char* const cameraView = "#0ea5e9";
inline constexpr double cameraViewWidth = 1.5;
inline const char* const motionPath = "#f59e0b";
inline const char* const motionPathAnchorStroke = "#d97706";
inline const char* const motionPathHandleFill = "#fff7ed";
inline constexpr double pivotRadius = 6;  // screen px
inline constexpr double pivotStrokeWidth = 2;
inline constexpr double gapTick = 10;  // canvas units
inline constexpr double gapLabelSize = 11;
inline constexpr double pageShadowOpacity = 0.18;
inline constexpr double pageShadowBlur = 24;  // screen px
inline constexpr double pageShadowOffsetY = 6;
inline constexpr double gridTile = 24;
inline const char* const gridDark = "#e7e7e7";
}  // namespace stage_style

// What lies under a point of the stage, topmost first.
struct StageTarget {
    enum class Kind {
        None,              // the empty stage (also outside the page)
        Layer,             // a layer's node
        TransformerAnchor, // a resize anchor or the rotate anchor
        TransformerInner,  // inside the transformer's box, on no layer
        PivotHandle,
        MotionPathLine,
        MotionPathAnchor,
        MotionPathHandle,
    };
    Kind kind = Kind::None;
    const engine::SceneNode* node = nullptr;  // Layer
    std::optional<Anchor> anchor;             // TransformerAnchor; none for the rotate anchor
    int point = -1;                           // motion path point
    bool incoming = false;                    // motion path handle
    bool isTransformer() const { return kind == Kind::TransformerAnchor || kind == Kind::TransformerInner; }
};

class StageController {
public:
    StageController();
    ~StageController();
    StageController(const StageController&) = delete;
    StageController& operator=(const StageController&) = delete;

    // ---- what is shown
    void resize(double width, double height);
    QSizeF size() const { return size_; }
    void setDevicePixelRatio(double ratio);
    double devicePixelRatio() const { return dpr_; }
    void setViewport(const model::Viewport& viewport);
    const model::Viewport& viewport() const { return viewport_; }
    void setArtboard(double canvasWidth, double canvasHeight, const engine::RenderFill& background,
                     const engine::AssetResolver& assets = {});
    QSizeF canvasSize() const { return canvas_; }
    void render(const std::vector<engine::RenderNode>& nodes);
    void renderProject(const model::ProjectPtr& project, double projectMs, const engine::RenderOptions& options = {});
    void setCameraView(const std::optional<std::array<QPointF, 4>>& corners);
    void showProject(bool project);
    void setSelection(const std::vector<QString>& ids);
    const std::vector<QString>& selectedIds() const { return selectedIds_; }
    const std::vector<engine::RenderNode>& currentRenderNodes() const { return currentRenderNodes_; }

    using PivotHandler = std::function<void(const QString& layerId, model::Point pivot)>;
    using MotionPathHandler = std::function<void(const QString& layerId, const model::MotionPath& path)>;
    void setPivotHandler(PivotHandler handler) { onPivotChange_ = std::move(handler); }
    void setMotionPathHandler(MotionPathHandler handler) { onMotionPathChange_ = std::move(handler); }
    void setPivotHandleSuppressed(bool suppressed);
    void setPivotHandleInteractive(bool interactive);
    void updatePivotHandle();
    void updateMotionPathEditor();
    void applySelection();
    void refreshTransformer();

    // ---- the layers' nodes
    engine::SceneNode* getLayerNode(const QString& id) const;
    // The node that carries a layer's placement (its wrapper when it has one).
    engine::SceneNode* placementNode(const QString& id) const;
    std::vector<QString> layerPathForTarget(const engine::SceneNode* node) const;
    std::optional<QString> layerIdForTarget(const engine::SceneNode* node,
                                            const std::optional<QString>& enteredGroupId) const;
    // The node's box in canvas coordinates, strokes and shadows left out.
    std::optional<model::Rect> layerBounds(const QString& id) const;
    // Local point of the node to canvas coordinates.
    QTransform nodeToArtboard(const engine::SceneNode* node) const;
    QPointF clientToArtboard(QPointF client) const;
    QPointF artboardToClient(QPointF canvas) const;

    // ---- overlays
    void showGuides(const SnapGuides& guides, const std::vector<SnapGap>& gaps = {});
    void hideGuides();
    const SnapGuides& guides() const { return guides_; }
    const std::vector<SnapGap>& gaps() const { return gaps_; }
    void showMarquee(const std::optional<model::Rect>& rect);
    const std::optional<model::Rect>& marquee() const { return marquee_; }
    void setCursor(const QString& cursor);
    const QString& cursor() const { return cursor_; }
    void drawAll();

    bool cameraViewVisible() const { return cameraView_.has_value(); }
    bool showingProject() const { return showingProject_; }
    bool pivotHandleInteractive() const { return pivotInteractive_; }
    bool pivotHandleVisible() const { return pivotVisible_; }
    // The pivot handle's centre in canvas coordinates (while visible).
    QPointF pivotHandlePosition() const { return pivotPosition_; }
    bool motionPathEditorVisible() const { return pathEditor_.has_value(); }
    std::optional<int> activePathPoint() const { return activePathPoint_; }

    // ---- the transformer
    const std::vector<engine::SceneNode*>& transformerNodes() const { return transformerNodes_; }
    const std::vector<Anchor>& enabledAnchors() const { return anchors_; }
    bool rotateEnabled() const { return rotateEnabled_; }
    // The transformer's box corners in canvas coordinates (top-left first,
    // clockwise), none without nodes.
    std::optional<std::array<QPointF, 4>> transformerBox() const;
    // An anchor's centre in client coordinates (the rotate anchor for none).
    std::optional<QPointF> anchorPosition(std::optional<Anchor> anchor) const;
    // Told when the transformer's own drag starts and ends (not when cancelled).
    std::function<void()> onTransformStart;
    std::function<void()> onTransformEnd;
    // Told when a started transform is cancelled (the nodes are back).
    std::function<void()> onTransformCancel;

    // ---- pointer input on the stage's own handles (client coordinates)
    StageTarget targetAt(QPointF client) const;
    // The layer drawn at a point, whatever handles lie over it (drops aim
    // at the design, not at the editing handles).
    StageTarget layerTargetAt(QPointF client) const;
    // True when the press starts one of the stage's own drags, or lands on
    // the motion-path editor (such presses go no further).
    bool pointerDown(QPointF client, Qt::KeyboardModifiers modifiers);
    bool pointerMove(QPointF client, Qt::KeyboardModifiers modifiers);
    bool pointerUp(QPointF client, Qt::KeyboardModifiers modifiers);
    // A double-click on the motion path line inserts a point; true when it did.
    bool doubleClick(QPointF client);
    // Ends the stage's own drag without its effect.
    void cancelDrag();
    bool dragging() const { return drag_.has_value(); }
    // Delete or Backspace removes the active motion-path point; true when consumed.
    bool keyDown(int key);
    // Whether keyDown would take that key now.
    bool deletesPathPoint(int key) const;
    // Pressing a motion-path anchor focuses the stage element.
    std::function<void()> onFocusRequest;

    // ---- drawing
    // Asks for a repaint (the panel's widget calls paint when it can).
    std::function<void()> onRedraw;
    std::function<void(const QString& cursor)> onCursor;
    // Draws the whole stage; the painter maps stage pixels to its device at
    // the device pixel ratio.
    void paint(QPainter& painter);
    // The stage drawn into an image at display resolution.
    QImage image();

    engine::SceneNode& artboard() { return *artboard_; }
    engine::SceneNode* contentGroup() const { return content_; }
    engine::SceneNode* projectGroup() const { return project_; }
    engine::ProjectCompositor& compositor() { return compositor_; }

    void destroy();

private:
    struct PathEditor {
        QString layerId;
        model::MotionPath path;
        QPointF rest;
        QTransform parentToArtboard;
        std::vector<QPointF> samples;  // canvas coordinates
    };
    struct Drag {
        StageTarget target;
        QPointF startClient;
        QPointF current;  // canvas coordinates
        bool moved = false;
        // transformer
        std::vector<engine::NodeAttrs> startAttrs;
        std::array<QPointF, 4> startBox{};
        double startRotation = 0;
        // motion path: the layer whose path was pressed
        QString pathLayerId;
    };
    void transformTo(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    void restoreTransformStart();
    void applyBoxChange(const QTransform& change);
    double boxRotation() const;
    void paintOverlay(QPainter& p) const;
    void paintTransformer(QPainter& p) const;
    void paintPathEditor(QPainter& p) const;
    const engine::RenderNode* findRenderNode(const QString& id) const;
    void requestRedraw();
    QTransform artboardTransform() const;
    QImage& baseImage();

    QSizeF size_{1, 1};
    double dpr_ = 1;
    model::Viewport viewport_;
    QSizeF canvas_{1, 1};
    engine::SceneNode root_;
    engine::SceneNode* artboard_ = nullptr;
    engine::SceneNode* shadow_ = nullptr;
    engine::SceneNode* grid_ = nullptr;
    engine::SceneNode* background_ = nullptr;
    engine::SceneNode* content_ = nullptr;
    engine::SceneNode* project_ = nullptr;
    std::unique_ptr<engine::RenderNodeSync> sync_;
    engine::ProjectCompositor compositor_;
    bool showingProject_ = false;

    std::vector<QString> selectedIds_;
    std::vector<engine::RenderNode> currentRenderNodes_;
    std::vector<engine::SceneNode*> transformerNodes_;
    std::vector<Anchor> anchors_;
    bool rotateEnabled_ = true;
    std::optional<int> activePathPoint_;
    bool pivotSuppressed_ = false;
    bool pivotInteractive_ = false;
    bool pivotVisible_ = false;
    QPointF pivotPosition_;
    std::optional<PathEditor> pathEditor_;
    PivotHandler onPivotChange_;
    MotionPathHandler onMotionPathChange_;

    std::optional<std::array<QPointF, 4>> cameraView_;
    SnapGuides guides_;
    std::vector<SnapGap> gaps_;
    std::optional<model::Rect> marquee_;
    QString cursor_;
    std::optional<Drag> drag_;

    // The page's shadow, grid and background at screen resolution, kept
    // while the viewport, sizes and background stay the same.
    QImage base_;
    QString baseKey_;
    QImage frame_;
    bool destroyed_ = false;
};

}  // namespace tovasco::ui
