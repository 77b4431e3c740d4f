/*
 * Keeps the scene tree of one page, draws it with its overlays and handles input on the pivot,
 * motion-path and transformer handles. render shows layers and renderProject the composited
 * project; setSelection looks up the nodes from which the transformer box, pivot and path editor
 * are derived. A press on a draggable handle fills drag_, moves update it, and a release or
 * cancelDrag empties it before the result is reported through callbacks. Other presses are
 * returned as unhandled, except on the path line. The scene is drawn through the artboard's
 * transform, the overlays in client pixels.
 */
#include "features/stage/stage_controller.h"

#include "animation/evaluate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovasco::ui {

using engine::RenderKind;
using engine::RenderNode;
using engine::SceneNode;

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

QColor marqueeFillColor() { return QColor(101, 163, 13, int(std::lround(0.08 * 255))); }

// These nodes do not listen, as they are page decoration and not layers.
std::unique_ptr<SceneNode> shapeNode(const QString& name) {
    auto node = std::make_unique<SceneNode>(false);
    node->attrs.name = name;
    node->attrs.listening = false;
    node->data.kind = RenderKind::Rect;
    return node;
}

std::unique_ptr<SceneNode> groupNode(const QString& name) {
    auto node = std::make_unique<SceneNode>(true);
    node->attrs.name = name;
    return node;
}

QImage gridTile() {
    const int t = int(stage_style::gridTile);
    QImage tile(t, t, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::white);
    QPainter p(&tile);
    const QColor dark(stage_style::gridDark);
    p.fillRect(0, 0, t / 2, t / 2, dark);
    p.fillRect(t / 2, t / 2, t / 2, t / 2, dark);
    return tile;
}

// The box in the node's own coordinates. An ellipse has its origin in the centre, so 100 by 40
// gives (-50, -20, 100, 40); everything else starts at (0, 0).
QRectF ownBox(const SceneNode& node) {
    const double w = node.attrs.width, h = node.attrs.height;
    if (!node.isGroup() && node.attrs.layerKind == RenderKind::Ellipse) return {-w / 2, -h / 2, w, h};
    return {0, 0, w, h};
}

// The order is a contract: callers take [1] - [0] as the top edge and [3] - [0] as the left edge.
std::array<QPointF, 4> corners(const QRectF& r, const QTransform& t) {
    return {t.map(r.topLeft()), t.map(r.topRight()), t.map(r.bottomRight()), t.map(r.bottomLeft())};
}

double length(QPointF v) { return std::hypot(v.x(), v.y()); }
double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }

// The projection is clamped to the ends of the segment. For a = (0, 0), b = (10, 0) and p = (13,
// 4), t is cut from 1.3 to 1 and the distance is 5. A segment without length measures to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double l2 = dot(ab, ab);
    const double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0;
    return length(p - (a + ab * t));
}

// Searches depth first. The pointer leads into the given vector and dies when that vector is
// replaced.
const RenderNode* findIn(const std::vector<RenderNode>& nodes, const QString& id) {
    for (const RenderNode& n : nodes) {
        if (n.id == id) return &n;
        if (const RenderNode* c = findIn(n.children, id)) return c;
    }
    return nullptr;
}

// The pen of a line that keeps its screen width; dashes in screen pixels.
QPen screenPen(const QColor& color, double width, std::initializer_list<double> dash = {}) {
    QPen pen(color, width);
    pen.setCosmetic(false);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (dash.size() > 0) {
        QList<qreal> pattern;
        // Qt counts dashes in pen widths, so a dash of 8 pixels on a 2 pixel pen is stored as 4.
        for (double d : dash) pattern << d / width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

// No anchor means the rotate anchor.
QString cursorForAnchor(std::optional<Anchor> anchor, double rotation) {
    if (!anchor) return "crosshair";
    // The anchor's direction from the box centre, turned with the box.
    const QPointF f = anchorFraction(*anchor) - QPointF(0.5, 0.5);
    double angle = std::atan2(f.y(), f.x()) * kDegrees + rotation;
    // Opposite directions share a cursor, so the angle is folded into 0 to 180. The second fmod
    // deals with negative angles: -135 becomes 45, which gives "nwse-resize".
    angle = std::fmod(std::fmod(angle, 180.0) + 180.0, 180.0);
    if (angle < 22.5 || angle >= 157.5) return "ew-resize";
    if (angle < 67.5) return "nwse-resize";
    if (angle < 112.5) return "ns-resize";
    return "nesw-resize";
}

}  // namespace

StageController::StageController() {
    root_.attrs.name = "stage";
    // The tree owns the nodes; the members are plain pointers into it and last as long as root_
    // does.
    artboard_ = root_.add(groupNode("artboard"));
    shadow_ = artboard_->add(shapeNode("artboard-shadow"));
    shadow_->data.fill = model::Fill::solid("#ffffff");
    shadow_->data.shadow.enabled = true;
    shadow_->data.shadow.color = "#0000002e";  // black at 0.18
    grid_ = artboard_->add(shapeNode("transparency-grid"));
    grid_->sceneFunction = [this](QPainter& p) {
        // The tile is built on the first paint and shared by all controllers.
        static const QImage tile = gridTile();
        QBrush brush(tile);
        p.fillRect(QRectF(0, 0, canvas_.width(), canvas_.height()), brush);
    };
    background_ = artboard_->add(shapeNode("artboard-background"));
    content_ = artboard_->add(groupNode("artboard-content"));
    project_ = artboard_->add(groupNode("artboard-project"));
    // The starting visibility has to agree with the initial showingProject_, because showProject
    // returns early when the mode does not change.
    project_->visible = false;
    project_->attrs.listening = false;
    project_->sceneFunction = [this](QPainter& p) { compositor_.draw(p); };
    sync_ = std::make_unique<engine::RenderNodeSync>(content_);
    setArtboard(1, 1, model::Fill::solid("#ffffff"));
    setViewport(viewport_);
}

StageController::~StageController() { destroy(); }

// Can run twice, for instance by an explicit call and then the destructor. The transformer's node
// pointers are dropped before sync_, which manages those nodes. render must not be called
// afterwards, since it uses sync_ unchecked.
void StageController::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    drag_.reset();
    transformerNodes_.clear();
    if (sync_) sync_->destroy();
    sync_.reset();
    compositor_.destroy();
    onRedraw = nullptr;
    onCursor = nullptr;
}

// ---------------------------------------------------------------- what is shown

void StageController::resize(double width, double height) {
    size_ = QSizeF(std::max(1.0, width), std::max(1.0, height));
    requestRedraw();
}

void StageController::setDevicePixelRatio(double ratio) {
    const double next = ratio > 0 ? ratio : 1;
    if (next == dpr_) return;
    dpr_ = next;
    requestRedraw();
}

// A zoom of zero or less counts as 1, here and wherever else positions are converted, so the
// transform can be inverted.
void StageController::setViewport(const model::Viewport& viewport) {
    viewport_ = viewport;
    const double z = viewport.zoom > 0 ? viewport.zoom : 1;
    engine::NodeAttrs& a = artboard_->attrs;
    a.x = viewport.x;
    a.y = viewport.y;
    a.scaleX = a.scaleY = z;
    // The artboard's scale multiplies these values by z; dividing first keeps the shadow the same
    // size on screen at every zoom.
    shadow_->data.shadow.blur = stage_style::pageShadowBlur / z;
    shadow_->data.shadow.offsetX = 0;
    shadow_->data.shadow.offsetY = stage_style::pageShadowOffsetY / z;
    refreshTransformer();
}

void StageController::setArtboard(double canvasWidth, double canvasHeight, const engine::RenderFill& background,
                                  const engine::AssetResolver& assets) {
    (void)assets;  // pictures are resolved into the fill before they get here
    canvas_ = QSizeF(canvasWidth, canvasHeight);
    for (SceneNode* n : {shadow_, grid_, background_}) {
        n->data.width = n->attrs.width = canvasWidth;
        n->data.height = n->attrs.height = canvasHeight;
    }
    background_->data.fill = background;
    const QRectF box(0, 0, canvasWidth, canvasHeight);
    // Layers and project are both cut off at the page edge.
    content_->clipRect = box;
    project_->clipRect = box;
    requestRedraw();
}

// The order matters: applySelection looks up scene nodes by id and reads motion paths from
// currentRenderNodes_, so both must be up to date before it runs. The assignment also ends the
// life of pointers from findRenderNode.
void StageController::render(const std::vector<RenderNode>& nodes) {
    showProject(false);
    currentRenderNodes_ = nodes;
    sync_->sync(nodes);
    applySelection();
    requestRedraw();
}

// Without a project the mode still changes and the camera view goes, but the compositor is not
// asked for a new picture.
void StageController::renderProject(const model::ProjectPtr& project, double projectMs,
                                    const engine::RenderOptions& options) {
    showProject(true);
    cameraView_.reset();
    if (project) compositor_.render(*project, projectMs, options);
    requestRedraw();
}

void StageController::setCameraView(const std::optional<std::array<QPointF, 4>>& corners) {
    cameraView_ = corners;
    requestRedraw();
}

void StageController::showProject(bool project) {
    if (showingProject_ == project) return;
    showingProject_ = project;
    content_->visible = !project;
    background_->visible = !project;
    project_->visible = project;
    // The flag is already set here, so the updates inside cancelDrag, and a cancel callback, see
    // the new mode.
    if (project) cancelDrag();
    updatePivotHandle();
    updateMotionPathEditor();
    requestRedraw();
}

void StageController::setSelection(const std::vector<QString>& ids) {
    // The active point is an index into the path of the old selection. Setting the same ids in the
    // same order keeps it.
    if (ids != selectedIds_) activePathPoint_.reset();
    selectedIds_ = ids;
    applySelection();
    requestRedraw();
}

void StageController::setPivotHandleSuppressed(bool suppressed) {
    if (pivotSuppressed_ == suppressed) return;
    pivotSuppressed_ = suppressed;
    updatePivotHandle();
}

// A handle that is not interactive is still drawn, but targetAt passes over it; a suppressed one
// is hidden altogether.
void StageController::setPivotHandleInteractive(bool interactive) {
    if (pivotInteractive_ == interactive) return;
    pivotInteractive_ = interactive;
    // Without this the handle's cursor would stay until the next pointer move.
    if (!interactive && cursor_ == "move") setCursor("");
    requestRedraw();
}

// Layers without a node, or whose node does not listen, stay in selectedIds_ but get no part in
// the transformer box. The node pointers come from the current tree, so this has to run again
// after each sync.
void StageController::applySelection() {
    transformerNodes_.clear();
    std::vector<RenderKind> kinds;
    for (const QString& id : selectedIds_) {
        SceneNode* n = getLayerNode(id);
        if (!n || !n->attrs.listening) continue;
        transformerNodes_.push_back(n);
        kinds.push_back(n->attrs.layerKind);
    }
    anchors_ = transformerNodes_.empty() ? std::vector<Anchor>{} : anchorsForKinds(kinds);
    // Counts usable nodes, not ids: with two ids of which one has no node, the rotate anchor shows
    // while the pivot handle, which needs a single id, does not.
    rotateEnabled_ = transformerNodes_.size() == 1;
    updatePivotHandle();
    updateMotionPathEditor();
}

void StageController::refreshTransformer() { requestRedraw(); }

void StageController::updatePivotHandle() {
    pivotVisible_ = false;
    if (selectedIds_.size() == 1 && !showingProject_ && !pivotSuppressed_) {
        const SceneNode* n = getLayerNode(selectedIds_.front());
        if (n && n->attrs.listening) {
            // The pivot is the node's offset point in its own coordinates, carried up through its
            // parents. Working it out again also discards a position left by dragging.
            pivotPosition_ = nodeToArtboard(n).map(QPointF(n->attrs.offsetX, n->attrs.offsetY));
            pivotVisible_ = true;
        }
    }
    requestRedraw();
}

// Starts from no editor, so each early return leaves none. Those returns ask for no redraw; the
// callers do that.
void StageController::updateMotionPathEditor() {
    pathEditor_.reset();
    if (selectedIds_.size() != 1 || showingProject_) return;
    const QString& id = selectedIds_.front();
    const SceneNode* n = getLayerNode(id);
    const RenderNode* rn = findRenderNode(id);
    if (!n || !n->attrs.listening || !rn || !rn->motionPath) return;
    PathEditor e;
    e.layerId = id;
    e.path = *rn->motionPath;
    e.rest = QPointF(rn->restX, rn->restY);
    // Path points are offsets from the rest position in the space of the layer's parent. Directly
    // under content_ that space is the artboard itself, hence the identity.
    const SceneNode* placed = placementNode(id);
    e.parentToArtboard = placed && placed->parent() && placed->parent() != content_
                             ? nodeToArtboard(placed->parent())
                             : QTransform();
    // The samples are stored in artboard coordinates, so drawing and hit testing need just the
    // step to client pixels.
    for (const model::MotionPathSample& s : model::sampleMotionPath(e.path).samples)
        e.samples.push_back(e.parentToArtboard.map(e.rest + QPointF(s.x, s.y)));
    pathEditor_ = std::move(e);
    requestRedraw();
}

const RenderNode* StageController::findRenderNode(const QString& id) const {
    return findIn(currentRenderNodes_, id);
}

// ---------------------------------------------------------------- nodes

SceneNode* StageController::getLayerNode(const QString& id) const { return sync_ ? sync_->getNode(id) : nullptr; }

// Several nested nodes can carry one layer's id. This climbs to the outermost of them, whose
// attributes place the layer as a whole, and gives null for an unknown id.
SceneNode* StageController::placementNode(const QString& id) const {
    SceneNode* n = getLayerNode(id);
    while (n && n->parent() && n->parent() != content_ && n->parent()->attrs.id == n->attrs.id) n = n->parent();
    return n;
}

// Lists layer ids from the innermost outwards, with neighbouring nodes of the same id counted
// once. A node that is not below content_ gives an empty list.
std::vector<QString> StageController::layerPathForTarget(const SceneNode* node) const {
    std::vector<QString> path;
    const SceneNode* n = node;
    while (n && n != content_) {
        const QString& id = n->attrs.id;
        if (n->attrs.name == "layer" && !id.isEmpty() && (path.empty() || path.back() != id)) path.push_back(id);
        n = n->parent();
    }
    if (n != content_) return {};
    return path;
}

// For the path text, inner, outer: nothing entered gives outer, entered outer gives inner, and
// entered inner gives text. An entered id that is not on the path, or is itself the innermost,
// falls back to the outermost layer.
std::optional<QString> StageController::layerIdForTarget(const SceneNode* node,
                                                         const std::optional<QString>& entered) const {
    const std::vector<QString> path = layerPathForTarget(node);
    if (path.empty()) return std::nullopt;
    if (entered) {
        const auto it = std::find(path.begin(), path.end(), *entered);
        if (it != path.end() && it != path.begin()) return *(it - 1);
    }
    return path.back();
}

QTransform StageController::nodeToArtboard(const SceneNode* node) const {
    QTransform t;
    // Qt applies the left factor first, so each parent is multiplied on the right. The walk stops
    // below the artboard, which keeps pan and zoom out of the result.
    for (const SceneNode* n = node; n && n != content_ && n != artboard_; n = n->parent()) t = t * n->attrs.transform();
    return t;
}

// The result is upright even for a turned layer: a square of 100 turned by 45 degrees gives a box
// about 141 wide.
std::optional<model::Rect> StageController::layerBounds(const QString& id) const {
    const SceneNode* n = getLayerNode(id);
    if (!n) return std::nullopt;
    const QRectF r = nodeToArtboard(n).mapRect(ownBox(*n));
    return model::Rect{r.x(), r.y(), r.width(), r.height()};
}

// Has to match the attributes that setViewport gives the artboard, or presses would miss what is
// drawn. With x = 50 and zoom 2, canvas 10 lies at client 70.
QTransform StageController::artboardTransform() const {
    QTransform t;
    t.translate(viewport_.x, viewport_.y);
    const double z = viewport_.zoom > 0 ? viewport_.zoom : 1;
    t.scale(z, z);
    return t;
}

QPointF StageController::clientToArtboard(QPointF client) const {
    return artboardTransform().inverted().map(client);
}

QPointF StageController::artboardToClient(QPointF canvas) const { return artboardTransform().map(canvas); }

// ---------------------------------------------------------------- overlays

void StageController::showGuides(const SnapGuides& guides, const std::vector<SnapGap>& gaps) {
    guides_ = guides;
    gaps_ = gaps;
    requestRedraw();
}

void StageController::hideGuides() {
    // A redraw is requested only if something was showing, so repeated calls cost nothing.
    const bool had = !guides_.empty() || !gaps_.empty();
    guides_ = {};
    gaps_.clear();
    if (had) requestRedraw();
}

void StageController::showMarquee(const std::optional<model::Rect>& rect) {
    marquee_ = rect;
    requestRedraw();
}

void StageController::setCursor(const QString& cursor) {
    if (cursor_ == cursor) return;
    cursor_ = cursor;
    if (onCursor) onCursor(cursor);
}

void StageController::drawAll() { requestRedraw(); }

void StageController::requestRedraw() {
    if (onRedraw) onRedraw();
}

// ---------------------------------------------------------------- transformer

std::optional<std::array<QPointF, 4>> StageController::transformerBox() const {
    // A single layer gives a box that turns with it; several give the upright box around them all.
    // The corners are in artboard coordinates.
    if (transformerNodes_.empty()) return std::nullopt;
    if (transformerNodes_.size() == 1) {
        const SceneNode* n = transformerNodes_.front();
        return corners(ownBox(*n), nodeToArtboard(n));
    }
    QRectF all;
    for (const SceneNode* n : transformerNodes_) {
        const QRectF r = nodeToArtboard(n).mapRect(ownBox(*n));
        all = all.isNull() ? r : all.united(r);
    }
    return corners(all, QTransform());
}

// Read from the top edge, so the turns of parent groups are included. Several layers share an
// upright box, whose rotation is 0.
double StageController::boxRotation() const {
    const auto box = transformerBox();
    if (!box || transformerNodes_.size() != 1) return 0;
    const QPointF d = (*box)[1] - (*box)[0];
    return std::atan2(d.y(), d.x()) * kDegrees;
}

std::optional<QPointF> StageController::anchorPosition(std::optional<Anchor> anchor) const {
    const auto box = transformerBox();
    if (!box) return std::nullopt;
    std::array<QPointF, 4> c;
    // The corners go to client pixels first, so the rotate anchor's distance from the box does not
    // change with the zoom.
    for (int i = 0; i < 4; ++i) c[size_t(i)] = artboardToClient((*box)[size_t(i)]);
    const QPointF ux = c[1] - c[0];
    const QPointF uy = c[3] - c[0];
    if (anchor) {
        const QPointF f = anchorFraction(*anchor);
        return c[0] + ux * f.x() + uy * f.y();
    }
    // The rotate anchor stands off the top edge, away from the box.
    const QPointF top = c[0] + ux * 0.5;
    const double h = length(uy);
    QPointF up = h > 0 ? -uy / h : QPointF(0, -1);
    // A box without height has no side edge to follow, so up is taken at a right angle to the top
    // edge. A box without any size uses straight up from the line before.
    if (h == 0 && length(ux) > 0) up = QPointF(ux.y(), -ux.x()) / length(ux);
    return top + up * kRotateAnchorOffset;
}

void StageController::restoreTransformStart() {
    if (!drag_) return;
    // By id: the transformer's nodes may have changed since the press.
    for (const engine::NodeAttrs& start : drag_->startAttrs)
        if (SceneNode* p = placementNode(start.id)) p->attrs = start;
}

// change maps the box at the press to the new box, in artboard coordinates. It is applied to the
// attributes saved at the press, not to the current ones, so rounding and earlier moves never add
// up. Needs a running drag.
void StageController::applyBoxChange(const QTransform& change) {
    for (const engine::NodeAttrs& start : drag_->startAttrs) {
        SceneNode* pn = placementNode(start.id);
        if (!pn) continue;
        const QTransform parent =
            pn->parent() && pn->parent() != content_ ? nodeToArtboard(pn->parent()) : QTransform();
        QTransform offset;
        offset.translate(start.offsetX, start.offsetY);
        // Read from left to right: from the pivot through the layer's start transform and its
        // parents to the artboard, through the change, and back into the parent's space. The
        // leading offset puts the origin at the pivot, so dx and dy are the new x and y.
        const QTransform local = offset * start.transform() * parent * change * parent.inverted();
        double rotation = std::atan2(local.m12(), local.m11()) * kDegrees;
        double sx = std::hypot(local.m11(), local.m12());
        // The determinant gives sy its sign, since sx is a length and cannot be negative. Just
        // position, rotation and scale are written back.
        double sy = sx > 0 ? (local.m11() * local.m22() - local.m12() * local.m21()) / sx : 0;
        // A mirrored layer must stay mirrored in the same way. Scale (-1, 1) at rotation 0 is read
        // as scale (1, -1) at 180; this turns it into (-1, 1) at 360, and the next step makes the
        // rotation 0 again.
        if ((start.scaleX < 0) != (sx < 0)) {
            sx = -sx;
            sy = -sy;
            rotation += 180;
        }
        // Picks the full turn nearest to the start, so the value does not jump: from 350, a
        // measured -5 becomes 355.
        rotation = start.rotation + std::remainder(rotation - start.rotation, 360.0);
        engine::NodeAttrs& a = pn->attrs;
        a.x = local.dx();
        a.y = local.dy();
        a.rotation = rotation;
        a.scaleX = sx;
        a.scaleY = sy;
    }
}

// Works from the box at the press and the present pointer, in artboard coordinates, so the result
// does not depend on the moves between. Needs a drag that began on a transformer anchor.
void StageController::transformTo(QPointF p, Qt::KeyboardModifiers modifiers) {
    (void)modifiers;
    const std::array<QPointF, 4>& b = drag_->startBox;
    if (!drag_->target.anchor) {
        const QPointF c = (b[0] + b[2]) / 2;
        // The rotate anchor stands above the box, so 90 is added: a pointer straight above the
        // centre measures -90 and means rotation 0.
        const double angle = snapRotation(std::atan2(p.y() - c.y(), p.x() - c.x()) * kDegrees + 90);
        // Takes the shorter way round: from 170 to -170 is a turn of 20, not -340.
        const double delta = std::remainder(angle - drag_->startRotation, 360.0);
        QTransform change;
        // Qt applies the last call first: the centre goes to the origin, the turn happens there,
        // and the centre goes back.
        change.translate(c.x(), c.y());
        change.rotate(delta);
        change.translate(-c.x(), -c.y());
        applyBoxChange(change);
        refreshTransformer();
        return;
    }
    const Anchor anchor = *drag_->target.anchor;
    const QPointF ex = b[1] - b[0], ey = b[3] - b[0];
    const double w = length(ex), h = length(ey);
    // A box without width or height has no direction to scale along and would divide by zero.
    if (w <= 0 || h <= 0) return;
    const QPointF ux = ex / w, uy = ey / h;
    // The pointer in the box's own axes, measured from its top-left corner, so a turned box is
    // resized along its own edges.
    const QPointF local(dot(p - b[0], ux), dot(p - b[0], uy));
    const QPointF f = anchorFraction(anchor);
    double x0 = 0, x1 = w, y0 = 0, y1 = h;
    if (isCornerAnchor(anchor)) {
        // The opposite corner stays; the box keeps its proportions.
        const QPointF fixed((1 - f.x()) * w, (1 - f.y()) * h);
        const QPointF diag(f.x() * w - fixed.x(), f.y() * h - fixed.y());
        // The pointer is projected onto the diagonal from the fixed corner. For a 200 by 100 box
        // held at its top-left with the pointer at (150, 50), s is 35000 / 50000 = 0.7, giving 140
        // by 70.
        const double s = dot(local - fixed, diag) / dot(diag, diag);
        const QPointF moved = fixed + diag * s;
        x0 = std::min(fixed.x(), moved.x());
        x1 = std::max(fixed.x(), moved.x());
        y0 = std::min(fixed.y(), moved.y());
        y1 = std::max(fixed.y(), moved.y());
        if (s <= 0) return;  // no flipping
    } else {
        // An edge anchor moves one side. Its other fraction is neither 0 nor 1, so that axis keeps
        // its full extent.
        if (f.x() == 0) x0 = local.x();
        if (f.x() == 1) x1 = local.x();
        if (f.y() == 0) y0 = local.y();
        if (f.y() == 1) y1 = local.y();
    }
    const double z = viewport_.zoom > 0 ? viewport_.zoom : 1;
    const double nw = x1 - x0, nh = y1 - y0;
    // The box is checked as it shows on screen; a refused box keeps the last one.
    if (nw <= 0 || nh <= 0 || !acceptsBox(nw * z, nh * z)) return;
    const QTransform toCanvas(ux.x(), ux.y(), uy.x(), uy.y(), b[0].x(), b[0].y());
    // Maps the old box onto the new one in the box's axes. The next line wraps it in the way from
    // the artboard to those axes and back.
    const QTransform scale(nw / w, 0, 0, nh / h, x0, y0);
    applyBoxChange(toCanvas.inverted() * scale * toCanvas);
    refreshTransformer();
}

// ---------------------------------------------------------------- pointer input

StageTarget StageController::targetAt(QPointF client) const {
    // The order of the tests is the priority: pivot, path points and handles, path line,
    // transformer anchors, layers, then the inside of the box. In project mode nothing can be hit.
    StageTarget t;
    const double z = viewport_.zoom > 0 ? viewport_.zoom : 1;
    if (!showingProject_) {
        if (pivotVisible_ && pivotInteractive_ &&
            length(artboardToClient(pivotPosition_) - client) <= stage_style::pivotRadius + 1) {
            t.kind = StageTarget::Kind::PivotHandle;
            return t;
        }
        if (pathEditor_) {
            const PathEditor& e = *pathEditor_;
            const auto& pts = e.path.points;
            // Later points are drawn over earlier ones, so they are tested first.
            for (int i = int(pts.size()) - 1; i >= 0; --i) {
                const model::PathPoint& pt = pts[size_t(i)];
                const QPointF anchorAt = e.rest + QPointF(pt.x, pt.y);
                // The anchor is drawn over its handles.
                if (length(artboardToClient(e.parentToArtboard.map(anchorAt)) - client) <= (5 + 2) * z) {
                    t.kind = StageTarget::Kind::MotionPathAnchor;
                    t.point = i;
                    return t;
                }
                for (bool incoming : {true, false}) {
                    // The first point has no incoming handle and the last no outgoing one;
                    // paintPathEditor leaves out the same two.
                    if (incoming && i == 0) continue;
                    if (!incoming && i == int(pts.size()) - 1) continue;
                    const QPointF off = incoming ? QPointF(pt.inX, pt.inY) : QPointF(pt.outX, pt.outY);
                    const QPointF at = artboardToClient(e.parentToArtboard.map(anchorAt + off));
                    if (length(at - client) <= (4 + 1.5) * z) {
                        t.kind = StageTarget::Kind::MotionPathHandle;
                        t.point = i;
                        t.incoming = incoming;
                        return t;
                    }
                }
            }
            for (size_t i = 1; i < e.samples.size(); ++i)
                if (distanceToSegment(client, artboardToClient(e.samples[i - 1]), artboardToClient(e.samples[i])) <=
                    7 * z) {
                    t.kind = StageTarget::Kind::MotionPathLine;
                    return t;
                }
        }
        if (!transformerNodes_.empty()) {
            // Anchors have a fixed size on screen, so this reach ignores the zoom, unlike the path
            // editor's, which grows with it.
            const double reach = kAnchorSize / 2 + 2;
            if (rotateEnabled_) {
                const auto at = anchorPosition(std::nullopt);
                if (at && length(*at - client) <= reach) {
                    t.kind = StageTarget::Kind::TransformerAnchor;
                    return t;
                }
            }
            for (Anchor a : anchors_) {
                const auto at = anchorPosition(a);
                if (at && std::abs(at->x() - client.x()) <= reach && std::abs(at->y() - client.y()) <= reach) {
                    t.kind = StageTarget::Kind::TransformerAnchor;
                    t.anchor = a;
                    return t;
                }
            }
        }
        // Layers come before the inside of the box, so a press within the selection can still
        // reach another layer. The inside is reported where no layer is hit, such as between two
        // selected layers.
        if (const StageTarget layer = layerTargetAt(client); layer.kind == StageTarget::Kind::Layer) return layer;
        if (const auto box = transformerBox()) {
            QPolygonF poly;
            for (const QPointF& c : *box) poly << artboardToClient(c);
            if (poly.containsPoint(client, Qt::OddEvenFill)) {
                t.kind = StageTarget::Kind::TransformerInner;
                return t;
            }
        }
    }
    return t;
}

StageTarget StageController::layerTargetAt(QPointF client) const {
    StageTarget t;
    if (showingProject_) return t;
    if (const SceneNode* hit = content_->hitTest(clientToArtboard(client))) {
        t.kind = StageTarget::Kind::Layer;
        // The node still belongs to the tree, so the target should not be kept across a sync.
        t.node = hit;
    }
    return t;
}

// True means the press was used here; on false the caller may treat it as a press on a layer or
// the empty stage.
bool StageController::pointerDown(QPointF client, Qt::KeyboardModifiers modifiers) {
    (void)modifiers;
    // A second press during a drag is swallowed and leaves the drag as it is.
    if (drag_) return true;
    const StageTarget t = targetAt(client);
    using K = StageTarget::Kind;
    // Taken without starting a drag. Adding a point there is left to doubleClick.
    if (t.kind == K::MotionPathLine) return true;
    if (t.kind != K::PivotHandle && t.kind != K::TransformerAnchor && t.kind != K::MotionPathAnchor &&
        t.kind != K::MotionPathHandle)
        return false;
    Drag d;
    d.target = t;
    d.startClient = client;
    d.current = clientToArtboard(client);
    if (t.kind == K::TransformerAnchor) {
        for (const SceneNode* n : transformerNodes_) {
            const SceneNode* p = placementNode(n->attrs.id);
            // The attributes come from the outermost node of the layer, the one applyBoxChange
            // will write to. The layer id is stored with them so that the node can be found again.
            engine::NodeAttrs start = p ? p->attrs : n->attrs;
            start.id = n->attrs.id;
            d.startAttrs.push_back(std::move(start));
        }
        // The box exists here, because targetAt reports a transformer anchor only while there are
        // transformer nodes.
        d.startBox = *transformerBox();
        d.startRotation = boxRotation();
    }
    if (t.kind == K::MotionPathAnchor) {
        // Pressing an anchor is enough to make it the point that the delete keys remove; pressing
        // a handle does not change it.
        activePathPoint_ = t.point;
        if (onFocusRequest) onFocusRequest();
    }
    if ((t.kind == K::MotionPathAnchor || t.kind == K::MotionPathHandle) && pathEditor_)
        d.pathLayerId = pathEditor_->layerId;
    drag_ = std::move(d);
    return true;
}

bool StageController::pointerMove(QPointF client, Qt::KeyboardModifiers modifiers) {
    if (!drag_) {
        const StageTarget t = targetAt(client);
        if (t.kind == StageTarget::Kind::PivotHandle) setCursor("move");
        else if (t.kind == StageTarget::Kind::TransformerAnchor) setCursor(cursorForAnchor(t.anchor, boxRotation()));
        else if (cursor_ == "move" || cursor_.endsWith("resize") || cursor_ == "crosshair") setCursor("");
        return false;
    }
    using K = StageTarget::Kind;
    // The first path point cannot be dragged. Its drag takes the moves but never counts as moved,
    // so the release reports nothing.
    const bool fixedAnchor = drag_->target.kind == K::MotionPathAnchor && drag_->target.point == 0;
    if (fixedAnchor) return true;
    if (!drag_->moved) {
        if (client == drag_->startClient) return true;
        drag_->moved = true;
        // Reported once, on the first real movement and before any node changes, so the listener
        // can still read the starting state. A plain click on an anchor reports nothing.
        if (drag_->target.kind == K::TransformerAnchor && onTransformStart) onTransformStart();
    }
    drag_->current = clientToArtboard(client);
    switch (drag_->target.kind) {
    case K::TransformerAnchor: transformTo(drag_->current, modifiers); break;
    case K::PivotHandle: pivotPosition_ = drag_->current; break;
    default: break;
    }
    requestRedraw();
    return true;
}

// Runs a last move first, so the release position counts even if no move event came before it.
bool StageController::pointerUp(QPointF client, Qt::KeyboardModifiers modifiers) {
    if (!drag_) return false;
    pointerMove(client, modifiers);
    // The drag is taken out before the callbacks run: a listener that renders or cancels then
    // finds no drag and cannot undo the result.
    Drag d = std::move(*drag_);
    drag_.reset();
    using K = StageTarget::Kind;
    if (!d.moved) {
        requestRedraw();
        return true;
    }
    switch (d.target.kind) {
    case K::TransformerAnchor:
        if (onTransformEnd) onTransformEnd();
        break;
    case K::PivotHandle:
        if (selectedIds_.size() == 1 && onPivotChange_) {
            if (const SceneNode* n = getLayerNode(selectedIds_.front())) {
                // The drop point goes back into the layer's own coordinates, where an ellipse is
                // measured from its centre.
                const QPointF local = nodeToArtboard(n).inverted().map(d.current);
                const bool ellipse = !n->isGroup() && n->attrs.layerKind == RenderKind::Ellipse;
                onPivotChange_(selectedIds_.front(), pivotFromDrop(local, n->attrs.width, n->attrs.height, ellipse));
            }
        }
        // Puts the handle where the node now says the pivot is, whether or not the listener took
        // the change.
        updatePivotHandle();
        break;
    case K::MotionPathAnchor:
    case K::MotionPathHandle:
        // The path may have changed under the drag (an undo): a point that is
        // gone, or another layer's path, takes nothing.
        if (pathEditor_ && onMotionPathChange_ && pathEditor_->layerId == d.pathLayerId && d.target.point >= 0 &&
            d.target.point < static_cast<int>(pathEditor_->path.points.size())) {
            const PathEditor& e = *pathEditor_;
            // Undoes the mapping used for drawing: out of the artboard into the parent's space,
            // then relative to the rest position.
            const QPointF inParent = e.parentToArtboard.inverted().map(d.current) - e.rest;
            model::MotionPath next;
            if (d.target.kind == K::MotionPathAnchor) {
                next = moveMotionPathPoint(e.path, d.target.point, inParent);
            } else {
                const model::PathPoint& pt = e.path.points[size_t(d.target.point)];
                // A handle is stored relative to its point: for a point at (100, 0), a release at
                // (130, 20) gives (30, 20).
                next = setMotionPathHandle(e.path, d.target.point, d.target.incoming,
                                           inParent - QPointF(pt.x, pt.y), modifiers.testFlag(Qt::AltModifier));
            }
            // Copied because the listener may render again, which replaces pathEditor_ and leaves
            // e dangling.
            const QString id = e.layerId;
            onMotionPathChange_(id, next);
        }
        updateMotionPathEditor();
        break;
    default: break;
    }
    requestRedraw();
    return true;
}

// The saved attributes live in drag_, so they are restored before it is cleared, and the listener
// is told after that. A cancel is reported just for transforms that moved, the ones whose start
// was reported. Other drags changed nothing but the display, which the updates below rebuild.
void StageController::cancelDrag() {
    if (!drag_) return;
    const bool transform = drag_->target.kind == StageTarget::Kind::TransformerAnchor && drag_->moved;
    if (transform) restoreTransformStart();
    drag_.reset();
    if (transform && onTransformCancel) onTransformCancel();
    updatePivotHandle();
    updateMotionPathEditor();
    requestRedraw();
}

// True means the click belongs to the motion path, even if no point was added, as on an existing
// anchor or handle.
bool StageController::doubleClick(QPointF client) {
    const StageTarget t = targetAt(client);
    if (t.kind != StageTarget::Kind::MotionPathLine || !pathEditor_ || !onMotionPathChange_) {
        return t.kind == StageTarget::Kind::MotionPathAnchor || t.kind == StageTarget::Kind::MotionPathHandle ||
               t.kind == StageTarget::Kind::MotionPathLine;
    }
    const PathEditor& e = *pathEditor_;
    const QPointF point = e.parentToArtboard.inverted().map(clientToArtboard(client)) - e.rest;
    const QString id = e.layerId;
    onMotionPathChange_(id, insertMotionPathPoint(e.path, point));
    return true;
}

// Tries the removal without applying it, so it can be asked whether the key would be used. keyDown
// relies on these checks when it uses the render node and the new path without testing them.
bool StageController::deletesPathPoint(int key) const {
    if (key != Qt::Key_Delete && key != Qt::Key_Backspace) return false;
    if (!activePathPoint_ || !onMotionPathChange_ || selectedIds_.size() != 1) return false;
    const RenderNode* rn = findRenderNode(selectedIds_.front());
    return rn && rn->motionPath && removeMotionPathPoint(*rn->motionPath, *activePathPoint_);
}

bool StageController::keyDown(int key) {
    if (!deletesPathPoint(key)) return false;
    const RenderNode* rn = findRenderNode(selectedIds_.front());
    const auto next = removeMotionPathPoint(*rn->motionPath, *activePathPoint_);
    // Cleared before the listener runs, as the index no longer names the removed point.
    activePathPoint_.reset();
    onMotionPathChange_(selectedIds_.front(), *next);
    return true;
}

// ---------------------------------------------------------------- drawing

QImage& StageController::baseImage() {
    const int w = std::max(1, int(std::ceil(size_.width() * dpr_)));
    const int h = std::max(1, int(std::ceil(size_.height() * dpr_)));
    // The key lists what the cached shadow, grid and background depend on; anything new that
    // changes their look must be added, or a stale image is shown. Pan and zoom use 17 digits so
    // that tiny changes count.
    const QString key = QString("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                            .arg(w)
                            .arg(h)
                            .arg(dpr_)
                            .arg(viewport_.x, 0, 'g', 17)
                            .arg(viewport_.y, 0, 'g', 17)
                            .arg(viewport_.zoom, 0, 'g', 17)
                            .arg(canvas_.width())
                            .arg(canvas_.height())
                            .arg(showingProject_)
                            .arg(engine::fillCssBackground(
                                std::holds_alternative<model::Fill>(background_->data.fill)
                                    ? std::get<model::Fill>(background_->data.fill)
                                    : model::Fill::solid("#000000")));
    // A picture fill is not described by the key, so with one the base is drawn afresh each time.
    const bool picture = std::holds_alternative<engine::PictureFill>(background_->data.fill);
    if (key == baseKey_ && !picture && !base_.isNull()) return base_;
    baseKey_ = key;
    if (base_.width() != w || base_.height() != h) base_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    base_.setDevicePixelRatio(dpr_);
    base_.fill(Qt::transparent);
    QPainter p(&base_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Layers and project are hidden while the tree is drawn, which leaves the parts that belong in
    // the cache.
    const bool contentShown = content_->visible, projectShown = project_->visible;
    content_->visible = project_->visible = false;
    // The ratio is shared engine state, so the former value is put back after drawing.
    const double saved = engine::sceneCanvasPixelRatio();
    engine::setSceneCanvasPixelRatio(viewport_.zoom * dpr_);
    root_.draw(p);
    engine::setSceneCanvasPixelRatio(saved);
    content_->visible = contentShown;
    project_->visible = projectShown;
    return base_;
}

void StageController::paint(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(0, 0), baseImage());
    const bool shadow = shadow_->visible, grid = grid_->visible, bg = background_->visible;
    // These three are already in the base image. They are hidden so that the second pass adds just
    // the content, and shown again below for the next base drawing.
    shadow_->visible = grid_->visible = background_->visible = false;
    const double saved = engine::sceneCanvasPixelRatio();
    engine::setSceneCanvasPixelRatio(viewport_.zoom * dpr_);
    compositor_.setPixelRatio(viewport_.zoom * dpr_);
    root_.draw(p);
    engine::setSceneCanvasPixelRatio(saved);
    shadow_->visible = shadow;
    grid_->visible = grid;
    background_->visible = bg;
    p.restore();
    paintOverlay(p);
}

QImage StageController::image() {
    const int w = std::max(1, int(std::ceil(size_.width() * dpr_)));
    const int h = std::max(1, int(std::ceil(size_.height() * dpr_)));
    if (frame_.width() != w || frame_.height() != h) frame_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(dpr_);
    frame_.fill(Qt::transparent);
    {
        // The block ends the painter before the image is returned, as Qt requires painting to be
        // finished by then.
        QPainter p(&frame_);
        paint(p);
    }
    return frame_;
}

// Draws in client pixels over the finished scene, so most line widths stay the same at any zoom,
// while positions go through toClient.
void StageController::paintOverlay(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double z = viewport_.zoom > 0 ? viewport_.zoom : 1;
    const auto toClient = [this](QPointF c) { return artboardToClient(c); };
    // Overlay group: camera view, guides, gap markers, marquee.
    if (cameraView_) {
        QPolygonF poly;
        for (const QPointF& c : *cameraView_) poly << toClient(c);
        p.setBrush(Qt::NoBrush);
        p.setPen(screenPen(QColor(stage_style::cameraView), stage_style::cameraViewWidth, {8, 5}));
        p.drawPolygon(poly);
    }
    const QColor guide(stage_style::guide);
    p.setPen(screenPen(guide, 1, {4, 4}));
    // Guides run across the whole page, not just between the boxes that matched.
    for (double x : guides_.x) p.drawLine(toClient({x, 0}), toClient({x, canvas_.height()}));
    for (double y : guides_.y) p.drawLine(toClient({0, y}), toClient({canvas_.width(), y}));
    if (!gaps_.empty()) {
        QFont font(QStringList{"Inter", "sans-serif"});
        // At least 1, because Qt does not accept a pixel size of 0, which a small zoom could round
        // to.
        font.setPixelSize(std::max(1, int(std::lround(stage_style::gapLabelSize * z))));
        p.setFont(font);
        for (const SnapGap& g : gaps_) {
            const QPointF from(g.from.x, g.from.y), to(g.to.x, g.to.y);
            // The end ticks stand at right angles to the gap. Their length is in canvas pixels and
            // so grows with the zoom.
            const QPointF across = g.axis == "x" ? QPointF(0, stage_style::gapTick / 2) : QPointF(stage_style::gapTick / 2, 0);
            QPolygonF line;
            // One stroke draws the whole marker: first tick, back to its middle, along the gap,
            // second tick.
            line << toClient(from - across) << toClient(from + across) << toClient(from) << toClient(to)
                 << toClient(to - across) << toClient(to + across);
            p.setPen(screenPen(guide, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(line);
            const QPointF mid = (from + to) / 2 + QPointF(4, -12);
            const QPointF at = toClient(mid);
            p.setPen(guide);
            p.drawText(QRectF(at, QSizeF(200, stage_style::gapLabelSize * z * 1.4)), Qt::AlignLeft | Qt::AlignTop,
                       gapLabel(g.size));
        }
    }
    if (marquee_) {
        const QRectF r(toClient({marquee_->x, marquee_->y}),
                       toClient({marquee_->x + marquee_->width, marquee_->y + marquee_->height}));
        p.setBrush(marqueeFillColor());
        p.setPen(screenPen(QColor(stage_style::selection), 1));
        // Normalized so that a rectangle with a negative width or height is drawn as well.
        p.drawRect(r.normalized());
    }
    // Pivot overlay group: the motion-path editor, then the pivot handle.
    if (!showingProject_) {
        paintPathEditor(p);
        if (pivotVisible_) {
            p.setPen(screenPen(QColor(stage_style::selection), stage_style::pivotStrokeWidth));
            p.setBrush(Qt::white);
            p.drawEllipse(toClient(pivotPosition_), stage_style::pivotRadius, stage_style::pivotRadius);
        }
    }
    paintTransformer(p);
    p.restore();
}

void StageController::paintPathEditor(QPainter& p) const {
    if (!pathEditor_) return;
    const PathEditor& e = *pathEditor_;
    const double z = viewport_.zoom > 0 ? viewport_.zoom : 1;
    const QColor line(stage_style::motionPath);
    QPolygonF samples;
    for (const QPointF& s : e.samples) samples << artboardToClient(s);
    p.setBrush(Qt::NoBrush);
    p.setPen(screenPen(line, 2 * z, {7 * z, 4 * z}));
    p.drawPolyline(samples);
    const auto& pts = e.path.points;
    // During a drag the stored path does not change: the dashed curve stays and just the dragged
    // anchor or handle follows the pointer until the release.
    const bool draggingPath = drag_ && drag_->moved;
    for (int i = 0; i < int(pts.size()); ++i) {
        const model::PathPoint& pt = pts[size_t(i)];
        QPointF anchorAt = e.parentToArtboard.map(e.rest + QPointF(pt.x, pt.y));
        if (draggingPath && drag_->target.kind == StageTarget::Kind::MotionPathAnchor && drag_->target.point == i)
            anchorAt = drag_->current;
        for (bool incoming : {true, false}) {
            if (incoming && i == 0) continue;
            if (!incoming && i == int(pts.size()) - 1) continue;
            const QPointF off = incoming ? QPointF(pt.inX, pt.inY) : QPointF(pt.outX, pt.outY);
            // Measured from the stored point, so while an anchor is dragged its handles stay put
            // and their lines stretch to it.
            QPointF at = e.parentToArtboard.map(e.rest + QPointF(pt.x, pt.y) + off);
            if (draggingPath && drag_->target.kind == StageTarget::Kind::MotionPathHandle &&
                drag_->target.point == i && drag_->target.incoming == incoming)
                at = drag_->current;
            p.setPen(screenPen(line, 1 * z));
            p.drawLine(artboardToClient(anchorAt), artboardToClient(at));
            p.setPen(screenPen(line, 1.5 * z));
            p.setBrush(QColor(stage_style::motionPathHandleFill));
            p.drawEllipse(artboardToClient(at), 4 * z, 4 * z);
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(screenPen(QColor(stage_style::motionPathAnchorStroke), 2 * z));
        p.setBrush(Qt::white);
        p.drawEllipse(artboardToClient(anchorAt), 5 * z, 5 * z);
        p.setBrush(Qt::NoBrush);
    }
}

void StageController::paintTransformer(QPainter& p) const {
    const auto box = transformerBox();
    if (!box || showingProject_) return;
    const QColor sel(stage_style::selection);
    QPolygonF poly;
    for (const QPointF& c : *box) poly << artboardToClient(c);
    p.setPen(screenPen(sel, kBorderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly);
    const double rotation = boxRotation();
    const auto drawAnchor = [&](QPointF at) {
        p.save();
        p.translate(at);
        // Each anchor square is turned about its own centre to line up with the box.
        p.rotate(rotation);
        p.setPen(screenPen(sel, 1));
        p.setBrush(Qt::white);
        const double s = kAnchorSize;
        p.drawRoundedRect(QRectF(-s / 2, -s / 2, s, s), std::min(kAnchorCornerRadius, s / 2),
                          std::min(kAnchorCornerRadius, s / 2));
        p.restore();
    };
    for (Anchor a : anchors_)
        if (const auto at = anchorPosition(a)) drawAnchor(*at);
    if (rotateEnabled_)
        if (const auto at = anchorPosition(std::nullopt)) drawAnchor(*at);
}

}  // namespace tovasco::ui
