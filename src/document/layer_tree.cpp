/*
 * Works on a frame's layer tree: measures and maps layer geometry, finds and removes layers in
 * nested groups, and turns editor commands into project changes. Queries start from the active
 * frame, which falls back to the first frame when the stored id matches none. Commands pass a
 * recipe to `store.apply`, which runs it on a working copy of the project; layers are shared as
 * const objects, so an edit puts a new layer in place of the old one. Selection, the entered group
 * and the text being edited live in the UI store by id, so commands that delete or lock layers
 * bring that state in line afterwards.
 */
#include "document/layer_tree.h"

#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/text_layout.h"
#include "document/ui_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace tovasco::model {

using base::clampNumber;
using base::roundToHundredths;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

bool contains(const std::vector<QString>& ids, const QString& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// ---------------------------------------------------------------- geometry

Point rotatePoint(Point point, Point centre, double degrees) {
    // A positive angle turns +x towards +y: 90 degrees about (0, 0) takes (1, 0) to (0, 1).
    const double a = degrees * kDegToRad;
    const double c = std::cos(a), s = std::sin(a);
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    return Point{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

// Scales and mirrors the box about its pivot, then rotates it about the same point. The corners
// keep the order of the unturned box, so with a horizontal flip the first result is drawn on the
// right.
std::array<Point, 4> layerCorners(const Layer& layer) {
    const Point pv = layer.pivotOrCenter();
    const Point origin{layer.x + layer.width * pv.x, layer.y + layer.height * pv.y};
    // A flip is a negative scale on its axis, so it mirrors about the pivot and not about the
    // middle of the box.
    const double sx = layer.scale * (layer.flippedX() ? -1 : 1);
    const double sy = layer.scale * (layer.flippedY() ? -1 : 1);
    const Point raw[4] = {{layer.x, layer.y},
                          {layer.x + layer.width, layer.y},
                          {layer.x + layer.width, layer.y + layer.height},
                          {layer.x, layer.y + layer.height}};
    std::array<Point, 4> out;
    for (int i = 0; i < 4; ++i) {
        const Point scaled{origin.x + (raw[i].x - origin.x) * sx, origin.y + (raw[i].y - origin.y) * sy};
        out[static_cast<size_t>(i)] = rotatePoint(scaled, origin, layer.rotation);
    }
    return out;
}

Rect boundsOfPoints(const std::vector<Point>& points) {
    // No points give a default `Rect`, which a caller can't tell from a real one; `unionBounds`
    // returns nullopt for its empty case instead.
    if (points.empty()) return Rect{};
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

Rect transformedBounds(const Layer& layer) {
    const auto c = layerCorners(layer);
    return boundsOfPoints({c.begin(), c.end()});
}

std::optional<Rect> unionBounds(const std::vector<Rect>& rects) {
    if (rects.empty()) return std::nullopt;
    double minX = rects[0].x, minY = rects[0].y, maxX = rects[0].x + rects[0].width,
           maxY = rects[0].y + rects[0].height;
    for (const Rect& r : rects) {
        minX = std::min(minX, r.x);
        minY = std::min(minY, r.y);
        maxX = std::max(maxX, r.x + r.width);
        maxY = std::max(maxY, r.y + r.height);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

// The comparisons are inclusive, so rectangles that only share an edge or a corner count as
// intersecting, and so does a zero-size rectangle that touches the other.
bool rectsIntersect(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The points may be any two opposite corners, in either order, so a drag up or to the left still
// gives a non-negative size.
Rect rectFromPoints(Point p, Point q) {
    return Rect{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
}

// Brings an angle into the range above -180 up to and including 180: 270 becomes -90, and -180
// becomes 180.
double normalizeAngle(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    // Turns a negative zero, which `fmod` gives for -360, into a plain 0.
    return r == 0 ? 0.0 : r;
}

// Bakes a transform into width and height for layers that are resized and not scaled. The result's
// scale includes the scale the layer already has, so that is divided out: width 100 at scale 2
// with a result of 3 becomes 150. The sign is dropped, so a negative scale gives no negative size.
BoxFromTransform boxFromTransform(const Layer& layer, const TransformResult& result, double minSize) {
    const double s = layer.scale == 0 ? 1 : layer.scale;
    const double width = std::max(minSize, layer.width * std::fabs(result.scaleX / s));
    const double height = std::max(minSize, layer.height * std::fabs(result.scaleY / s));
    const Point pv = layer.pivotOrCenter();
    // The corner is worked out from the clamped size, so the pivot stays at the result's centre
    // even when `minSize` takes effect.
    return BoxFromTransform{result.centerX - width * pv.x, result.centerY - height * pv.y, width, height,
                            normalizeAngle(result.rotation)};
}

// ---------------------------------------------------------------- tree

namespace {

// Searches depth first, with `ancestors` as the path of open groups, outermost first. A group is
// pushed before its children are searched and popped when they hold no match, so at a hit the path
// is exactly the chain above the layer.
bool locate(const LayerList& layers, const QString& id, const LayerPtr& parent, std::vector<LayerPtr>& ancestors,
            LayerLocation& out) {
    for (size_t i = 0; i < layers.size(); ++i) {
        const LayerPtr& l = layers[i];
        if (l->id == id) {
            // The location keeps the address of the list that holds the layer, so it is only
            // usable while that list lives; the ancestors are copied.
            out = LayerLocation{l, parent, &layers, i, ancestors};
            return true;
        }
        if (l->isGroup()) {
            ancestors.push_back(l);
            if (locate(l->children, id, l, ancestors, out)) return true;
            ancestors.pop_back();
        }
    }
    return false;
}

// Puts a group before its own children and otherwise keeps list order.
void flattenInto(const LayerList& layers, std::vector<LayerPtr>& out) {
    for (const LayerPtr& l : layers) {
        out.push_back(l);
        if (l->isGroup()) flattenInto(l->children, out);
    }
}

void outlineInto(const LayerList& layers, int depth, const std::optional<QString>& parentId,
                 std::vector<OutlineRow>& out) {
    // Rows run from the last layer to the first, the reverse of the stored order. A collapsed
    // group gets its own row but none for its contents.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        out.push_back(OutlineRow{*it, depth, parentId});
        if ((*it)->isGroup() && !(*it)->collapsed.value_or(false))
            outlineInto((*it)->children, depth + 1, (*it)->id, out);
    }
}

}  // namespace

std::optional<LayerLocation> findLayerLocation(const LayerList& layers, const QString& id) {
    std::vector<LayerPtr> ancestors;
    LayerLocation loc;
    if (locate(layers, id, nullptr, ancestors, loc)) return loc;
    return std::nullopt;
}

LayerPtr findLayer(const LayerList& layers, const QString& id) {
    auto loc = findLayerLocation(layers, id);
    return loc ? loc->layer : nullptr;
}

std::vector<LayerPtr> flattenLayers(const LayerList& layers) {
    std::vector<LayerPtr> out;
    flattenInto(layers, out);
    return out;
}

std::vector<OutlineRow> layerOutlineRows(const LayerList& layers) {
    std::vector<OutlineRow> out;
    outlineInto(layers, 0, std::nullopt, out);
    return out;
}

// Drops the given ids at any depth, and a removed group takes its whole subtree with it. Groups on
// the way to a removed layer are replaced by changed copies, while untouched branches keep their
// pointers. A group that loses its last child stays as an empty group.
LayerList removeLayers(const LayerList& layers, const std::vector<QString>& ids) {
    LayerList out;
    bool changed = false;
    for (const LayerPtr& l : layers) {
        if (contains(ids, l->id)) {
            changed = true;
            continue;
        }
        if (l->isGroup() && !l->children.empty()) {
            LayerList kids = removeLayers(l->children, ids);
            // The lists are compared by layer pointer, which is enough because a subtree without
            // removals comes back with the same pointers.
            if (kids != l->children) {
                // Looks only at the group's own last child, and has to look at the old list. With
                // children A, B, C, removing C clears the mask; removing A, or a layer nested
                // inside C, keeps it.
                const bool topRemoved = contains(ids, l->children.back()->id);
                out.push_back(update(l, [&](Layer& g) {
                    g.children = std::move(kids);
                    if (topRemoved) g.mask.reset();
                }));
                changed = true;
                continue;
            }
        }
        out.push_back(l);
    }
    return changed ? out : layers;
}

bool isSameOrDescendant(const LayerList& layers, const QString& id, const QString& ancestorId) {
    // Equal ids answer true before the tree is searched, even if the layer isn't in `layers`.
    if (id == ancestorId) return true;
    auto loc = findLayerLocation(layers, id);
    if (!loc) return false;
    return std::any_of(loc->ancestors.begin(), loc->ancestors.end(),
                       [&](const LayerPtr& a) { return a->id == ancestorId; });
}

// ---------------------------------------------------------------- transforms

LayerTransform layerTransform(const Layer& layer) {
    // The `center` of a transform is the pivot's position, which is the middle of the box only for
    // a pivot of (0.5, 0.5).
    const Point pv = layer.pivotOrCenter();
    return LayerTransform{{layer.x + layer.width * pv.x, layer.y + layer.height * pv.y}, layer.rotation, layer.scale};
}

// Carries a transform from a group's inner space, whose origin is the corner of the group's
// unscaled box, out to the space the group lies in. A group at (100, 100), 200 by 100, with a
// centred pivot and scale 2 takes the inner point (110, 50) to (220, 150): 10 right of the pivot
// becomes 20.
LayerTransform transformToParent(const LayerTransform& t, const Layer& group) {
    const Point pv = group.pivotOrCenter();
    const Point localPivot{group.width * pv.x, group.height * pv.y};
    const LayerTransform g = layerTransform(group);
    const Point offset{(t.center.x - localPivot.x) * group.scale, (t.center.y - localPivot.y) * group.scale};
    const Point turned = rotatePoint(offset, Point{0, 0}, group.rotation);
    return LayerTransform{{g.center.x + turned.x, g.center.y + turned.y}, t.rotation + group.rotation,
                          t.scale * group.scale};
}

// Undoes `transformToParent` in reverse order: first the shift to the group's pivot, then the
// rotation, then the scale. A scale of 0 counts as 1 to avoid dividing by zero.
LayerTransform transformToGroup(const LayerTransform& t, const Layer& group) {
    const Point pv = group.pivotOrCenter();
    const Point localPivot{group.width * pv.x, group.height * pv.y};
    const LayerTransform g = layerTransform(group);
    const double s = group.scale == 0 ? 1 : group.scale;
    const Point back = rotatePoint(Point{t.center.x - g.center.x, t.center.y - g.center.y}, Point{0, 0},
                                   -group.rotation);
    return LayerTransform{{back.x / s + localPivot.x, back.y / s + localPivot.y}, t.rotation - group.rotation,
                          t.scale / s};
}

LayerTransform layerWorldTransform(const Layer& layer, const std::vector<LayerPtr>& ancestors) {
    LayerTransform t = layerTransform(layer);
    // Ancestors are stored outermost first, so going outwards means walking them backwards;
    // `worldToLocal` walks them forwards.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) t = transformToParent(t, **it);
    return t;
}

LayerTransform worldToLocal(const LayerTransform& transform, const std::vector<LayerPtr>& ancestors) {
    LayerTransform t = transform;
    for (const LayerPtr& a : ancestors) t = transformToGroup(t, *a);
    return t;
}

// The inverse of `layerTransform`: sets the corner so that the pivot lands on `t.center`. Width
// and height stay as they are.
Layer withTransform(const Layer& layer, const LayerTransform& t) {
    Layer out = layer;
    const Point pv = layer.pivotOrCenter();
    out.x = t.center.x - layer.width * pv.x;
    out.y = t.center.y - layer.height * pv.y;
    out.rotation = t.rotation;
    out.scale = t.scale;
    return out;
}

// Converts a movement, not a position, so the groups' pivots and offsets play no part. Only the
// ancestors count, not the layer's own rotation and scale. Inside one group turned by 90 degrees
// at scale 2, a move of (10, 0) becomes (0, -5). An unknown id returns the move unchanged.
Point deltaToParentSpace(const LayerList& layers, const QString& id, double dx, double dy) {
    auto loc = findLayerLocation(layers, id);
    if (!loc) return Point{dx, dy};
    double rotation = 0, scale = 1;
    // Group scales are the same on both axes, so rotations can be summed and scales multiplied
    // without regard to order.
    for (const LayerPtr& a : loc->ancestors) {
        rotation += a->rotation;
        scale *= a->scale == 0 ? 1 : a->scale;
    }
    const Point back = rotatePoint(Point{dx, dy}, Point{0, 0}, -rotation);
    return Point{back.x / scale, back.y / scale};
}

namespace {

// Places a frame-space layer inside the innermost of `ancestors` so that it is
// drawn where it was given, also when groups on the way are mirrored: a flip of
// a group mirrors the offset and the turn of the child, and the child carries
// the same flip so that the two cancel.
Layer placeIntoGroups(const Layer& layer, const std::vector<LayerPtr>& ancestors) {
    Layer out = layer;
    LayerTransform t = layerTransform(layer);
    for (const LayerPtr& group : ancestors) {
        // This step leaves the group's flips out, so they are applied to its result below, in the
        // group's own inner space.
        t = transformToGroup(t, *group);
        const bool fx = group->flippedX(), fy = group->flippedY();
        if (fx || fy) {
            const Point pv = group->pivotOrCenter();
            const Point localPivot{group->width * pv.x, group->height * pv.y};
            // Mirrors about the group's pivot: in a group 200 wide with a centred pivot, 130
            // becomes 70.
            if (fx) t.center.x = 2 * localPivot.x - t.center.x;
            if (fy) t.center.y = 2 * localPivot.y - t.center.y;
            // One mirror reverses the direction of a turn; two mirrors make a half turn, which
            // leaves it as it was.
            if (fx != fy) t.rotation = -t.rotation;
            if (fx) out.flipX = !out.flippedX();
            if (fy) out.flipY = !out.flippedY();
        }
    }
    Layer placed = withTransform(out, t);
    // An unflipped layer holds no value here rather than an explicit false, so a flip that
    // cancelled out is cleared.
    if (placed.flipX && !*placed.flipX) placed.flipX.reset();
    if (placed.flipY && !*placed.flipY) placed.flipY.reset();
    return placed;
}

}  // namespace

// ---------------------------------------------------------------- active frame and selection

FramePtr findFrame(const Project& project, const QString& frameId) {
    for (const FramePtr& f : project.frames)
        if (f->id == frameId) return f;
    return nullptr;
}

// A missing id and one that no longer matches a frame both lead to the first frame; null means the
// project has no frames.
FramePtr findFrameOrFirst(const Project& project, const std::optional<QString>& frameId) {
    if (frameId)
        if (FramePtr f = findFrame(project, *frameId)) return f;
    return project.frames.empty() ? nullptr : project.frames.front();
}

FramePtr getActiveFrame(const ProjectStore& store, const EditorUiStore& ui) {
    return findFrameOrFirst(*store.project(), ui.state().activeFrameId);
}

LayerPtr findActiveLayer(const ProjectStore& store, const EditorUiStore& ui, const QString& id) {
    FramePtr frame = getActiveFrame(store, ui);
    return frame ? findLayer(frame->layers, id) : nullptr;
}

// The list the user is working in: the children of the entered group, or the frame's top level
// when none is entered or the id doesn't name a group. The reference points into the frame's tree,
// so the caller must keep the frame alive while using it.
const LayerList& currentLayerList(const EditorUiStore& ui, const Frame& frame) {
    const auto& entered = ui.state().enteredGroupId;
    if (entered)
        if (LayerPtr g = findLayer(frame.layers, *entered); g && g->isGroup()) return g->children;
    return frame.layers;
}

std::vector<LayerPtr> selectableLayers(const EditorUiStore& ui, const Frame& frame) {
    std::vector<LayerPtr> out;
    for (const LayerPtr& l : currentLayerList(ui, frame))
        if (l->visible && !l->locked) out.push_back(l);
    return out;
}

// Keeps the first occurrence of each id, so the selection has no duplicates and follows the order
// given.
void selectLayers(EditorUiStore& ui, const std::vector<QString>& ids) {
    std::vector<QString> unique;
    for (const QString& id : ids)
        if (!contains(unique, id)) unique.push_back(id);
    ui.setSelection(std::move(unique));
}

// Flips each id on its own: with A and B selected, toggling B and C leaves A and C.
void toggleLayerSelection(EditorUiStore& ui, const std::vector<QString>& ids) {
    std::vector<QString> sel = ui.state().selectedLayerIds;
    for (const QString& id : ids) {
        auto it = std::find(sel.begin(), sel.end(), id);
        if (it != sel.end()) sel.erase(it);
        else sel.push_back(id);
    }
    ui.setSelection(std::move(sel));
}

void clearSelection(EditorUiStore& ui) {
    if (!ui.state().selectedLayerIds.empty()) ui.setSelection({});
}

void selectAllLayers(const ProjectStore& store, EditorUiStore& ui) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    std::vector<QString> ids;
    for (const LayerPtr& l : selectableLayers(ui, *frame)) ids.push_back(l->id);
    ui.setSelection(std::move(ids));
}

// Returns the selected layers that may be edited, in selection order and not in drawing order. Ids
// that aren't in the active frame are skipped, as are locked layers and those inside a locked
// group; hidden layers stay in.
std::vector<LayerPtr> getSelectedLayers(const ProjectStore& store, const EditorUiStore& ui) {
    std::vector<LayerPtr> out;
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return out;
    for (const QString& id : ui.state().selectedLayerIds) {
        auto loc = findLayerLocation(frame->layers, id);
        if (!loc || loc->layer->locked) continue;
        if (std::any_of(loc->ancestors.begin(), loc->ancestors.end(), [](const LayerPtr& a) { return a->locked; }))
            continue;
        out.push_back(loc->layer);
    }
    return out;
}

// Drops UI references to layers that the active frame doesn't hold. Call it after a change that
// can remove layers. Without a frame nothing exists, so the selection, the entered group and the
// text edit are all cleared.
void pruneEditorState(const ProjectStore& store, EditorUiStore& ui) {
    FramePtr frame = findFrameOrFirst(*store.project(), ui.state().activeFrameId);
    auto exists = [&](const QString& id) { return frame && findLayer(frame->layers, id) != nullptr; };
    const auto& sel = ui.state().selectedLayerIds;
    std::vector<QString> kept;
    for (const QString& id : sel)
        if (exists(id)) kept.push_back(id);
    // `kept` is a subset of the selection, so equal sizes mean nothing was dropped and the store
    // needn't be set.
    if (kept.size() != sel.size()) ui.setSelection(std::move(kept));
    if (ui.state().enteredGroupId && !exists(*ui.state().enteredGroupId)) ui.setEnteredGroupId(std::nullopt);
    if (ui.state().editingTextId && !exists(*ui.state().editingTextId)) ui.setEditingTextId(std::nullopt);
}

// ---------------------------------------------------------------- commands

namespace {

// Runs a recipe on the active frame of the working copy.
void onActiveFrame(const EditorUiStore& ui, Project& p, const FrameRecipe& recipe) {
    // Looks the frame up in the working copy and not in the store, so the recipe sees changes
    // already made to `p`. Holding the pointer keeps the id valid while the frame is replaced.
    FramePtr active = findFrameOrFirst(p, ui.state().activeFrameId);
    if (active) updateFrameById(p, active->id, recipe);
}

// Trims before cutting, so leading spaces don't use up the limit, which counts UTF-16 units.
QString cutTrimmed(const QString& name, int limit) { return name.trimmed().left(limit); }

}  // namespace

void renameProject(ProjectStore& store, const QString& name) {
    const QString next = cutTrimmed(name, 100);
    // A blank or unchanged name ends here, before the store is touched.
    if (next.isEmpty() || next == store.project()->name) return;
    store.apply([&](Project& p) { p.name = next; });
}

// Runs the recipe without `normalizeLayer`, which suits names and flags. Changes to size, font or
// stroke belong in `updateLayers`.
void updateLayerInActiveFrame(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                              const LayerRecipe& recipe) {
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) { f.layers = updateLayerById(f.layers, layerId, recipe); });
    });
}

void renameLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& name) {
    const QString next = cutTrimmed(name, 80);
    if (next.isEmpty()) return;
    updateLayerInActiveFrame(store, ui, layerId, [&](Layer& l) { l.name = next; });
}

void setLayerVisible(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, bool visible) {
    updateLayerInActiveFrame(store, ui, layerId, [&](Layer& l) { l.visible = visible; });
}

void setLayerLocked(ProjectStore& store, EditorUiStore& ui, const QString& layerId, bool locked) {
    updateLayerInActiveFrame(store, ui, layerId, [&](Layer& l) { l.locked = locked; });
    const auto& editing = ui.state().editingTextId;
    if (locked && editing) {
        FramePtr frame = getActiveFrame(store, ui);
        // Locking a group also locks what is inside it, so a text edit ends when the edited layer
        // is the locked one or a descendant of it.
        if (frame && isSameOrDescendant(frame->layers, *editing, layerId)) ui.setEditingTextId(std::nullopt);
    }
}

// Restores the rules that tie a layer's fields together after an edit. `previousWidth` is the
// width before the edit, for fitting text; without it the current width is used. Types not listed
// are left alone.
void normalizeLayer(Layer& layer, std::optional<double> previousWidth) {
    switch (layer.type) {
        case LayerType::Text:
            // Must come before the fit, which has to work with the final font size.
            layer.font.size = clampNumber(layer.font.size, 4, 800);
            fitTextBox(layer, previousWidth.value_or(layer.width));
            break;
        case LayerType::Line: {
            // A line's height follows from its stroke and heads, so the box is resized about its
            // middle to keep the line in place: y 10 and height 20 with a new height of 6 give y
            // 17.
            const double centre = layer.y + layer.height / 2;
            layer.height = lineBoxHeight(layer.stroke.width, layer.startHead, layer.endHead);
            layer.y = centre - layer.height / 2;
            break;
        }
        case LayerType::Rect:
        case LayerType::Image:
        case LayerType::Video: {
            // A radius can be at most half the shorter side, so 20 for a box of 100 by 40. The
            // outer `max` keeps the range valid if a side is negative.
            const double limit = std::max(0.0, std::min(layer.width, layer.height) / 2);
            layer.cornerRadius = clampNumber(layer.cornerRadius, 0, limit);
            if (layer.corners)
                for (double& c : *layer.corners) c = clampNumber(c, 0, limit);
            break;
        }
        default: break;
    }
}

void updateLayers(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds,
                  const LayerRecipe& recipe) {
    if (layerIds.empty()) return;
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) {
            f.layers = mapLayers(
                f.layers, [&](const Layer& l) { return contains(layerIds, l.id); },
                [&](Layer& l) {
                    // The width has to be read before the recipe runs, since the recipe may change
                    // it.
                    const double before = l.width;
                    recipe(l);
                    normalizeLayer(l, before);
                });
        });
    });
}

// Moves the pivot and shifts the box so that the layer is drawn where it was. Scale, flips and
// rotation act about the pivot, so changing the pivot alone would make a turned or scaled layer
// jump.
void movePivotKeepingDrawing(Layer& layer, Point pivot) {
    const Point old = layer.pivotOrCenter();
    // The pivot may lie outside the box, by at most one box size on each side.
    const double nx = clampNumber(pivot.x, -1, 2), ny = clampNumber(pivot.y, -1, 2);
    const double w = layer.width, h = layer.height;
    const double c = (nx - old.x) * w, l = (ny - old.y) * h;
    const double u = layer.scale * (layer.flippedX() ? -1 : 1), d = layer.scale * (layer.flippedY() ? -1 : 1);
    const double a = layer.rotation * kDegToRad;
    // (c, l) is the pivot's move in the plain box, and (p, m) is the same move as drawn, scaled,
    // flipped and rotated. The box shifts by the difference. For a 100 by 100 box turned by 90
    // degrees, going from the centre to (1, 0.5) gives (50, 0) and (0, 50), so x drops by 50 and y
    // grows by 50. Without turn, scale or flip the two are equal and nothing shifts.
    const double p = std::cos(a) * u * c - std::sin(a) * d * l;
    const double m = std::sin(a) * u * c + std::cos(a) * d * l;
    layer.x += p - c;
    layer.y += m - l;
    layer.pivot = Point{nx, ny};
}

void setLayerPivot(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds, Point pivot) {
    if (layerIds.empty()) return;
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) {
            f.layers = mapLayers(
                f.layers, [&](const Layer& l) { return contains(layerIds, l.id); },
                [&](Layer& l) { movePivotKeepingDrawing(l, pivot); });
        });
    });
}

void resetLayerPivot(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds) {
    setLayerPivot(store, ui, layerIds, Point{0.5, 0.5});
}

void updateActiveFrame(ProjectStore& store, const EditorUiStore& ui, const FrameRecipe& recipe) {
    store.apply([&](Project& p) { onActiveFrame(ui, p, recipe); });
}

void setActiveFrameDuration(ProjectStore& store, const EditorUiStore& ui, double ms) {
    // Rounds first and clamps last, so the stored duration can't leave the limits.
    const double d = clampNumber(base::roundHalfUp(ms), minFrameDurationMs, maxFrameDurationMs);
    updateActiveFrame(store, ui, [&](Frame& f) { f.durationMs = d; });
}

// Counts layers at any depth that are called `base` or start with `base` and a space. With "Text"
// and "Text 2" present the count is 2 and the result is "Text 3"; with no match the base is used
// as it is.
QString uniqueLayerName(const Frame& frame, const QString& base) {
    int n = 0;
    const QString prefix = base + u' ';
    for (const LayerPtr& l : flattenLayers(frame.layers))
        if (l->name == base || l->name.startsWith(prefix)) ++n;
    return n == 0 ? base : base + u' ' + QString::number(n + 1);
}

// Takes a layer in frame coordinates and appends it to the entered group, or to the frame if no
// group is entered. Returns the added layer, now selected, or null when there is no frame.
LayerPtr addLayer(ProjectStore& store, EditorUiStore& ui, Layer layer) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return nullptr;
    layer.name = uniqueLayerName(*frame, layer.name);
    std::optional<QString> groupId;
    const auto& entered = ui.state().enteredGroupId;
    if (entered) {
        auto loc = findLayerLocation(frame->layers, *entered);
        if (loc && loc->layer->isGroup()) {
            // `placeIntoGroups` needs the whole chain, outermost first and ending with the group
            // that receives the layer.
            std::vector<LayerPtr> chain = loc->ancestors;
            chain.push_back(loc->layer);
            layer = placeIntoGroups(layer, chain);
            groupId = loc->layer->id;
        }
    }
    LayerPtr added = std::make_shared<const Layer>(std::move(layer));
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) {
            if (groupId) f.layers = updateLayerById(f.layers, *groupId, [&](Layer& g) { g.children.push_back(added); });
            else f.layers.push_back(added);
        });
    });
    // Selected only after the change is applied, so the id already names a layer in the project.
    selectLayers(ui, {added->id});
    return added;
}

// Writes positions and sizes in the space of each layer's parent. Optional parts that are absent
// keep their value. `normalizeLayer` isn't run, so callers that resize lines have to follow up.
void setLayerBoxes(ProjectStore& store, const EditorUiStore& ui, const std::vector<LayerBox>& boxes) {
    if (boxes.empty()) return;
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) {
            for (const LayerBox& b : boxes) {
                f.layers = updateLayerById(f.layers, b.id, [&](Layer& l) {
                    l.x = roundToHundredths(b.x);
                    l.y = roundToHundredths(b.y);
                    if (b.width) l.width = roundToHundredths(*b.width);
                    if (b.height) l.height = roundToHundredths(*b.height);
                    if (b.rotation) l.rotation = roundToHundredths(*b.rotation);
                });
            }
        });
    });
}

void deleteSelection(ProjectStore& store, EditorUiStore& ui) {
    std::vector<QString> ids;
    for (const LayerPtr& l : getSelectedLayers(store, ui)) ids.push_back(l->id);
    if (ids.empty()) return;
    store.apply([&](Project& p) { onActiveFrame(ui, p, [&](Frame& f) { f.layers = removeLayers(f.layers, ids); }); });
    // Has to follow the removal: the deleted ids are still selected, and the entered group or the
    // edited text may have gone with them.
    pruneEditorState(store, ui);
}

// Makes a deep copy with new ids for the layer, its animation blocks and, for a group, each
// descendant, so the copy can sit in the same tree as its source.
Layer cloneLayer(const Layer& layer) {
    Layer out = layer;
    out.id = createId();
    for (AnimationBlock& b : out.animations) b.id = createId();
    if (out.isGroup()) {
        for (LayerPtr& child : out.children) child = std::make_shared<const Layer>(cloneLayer(*child));
        // A copy of a main component must not be a second main, so the flag is cleared while the
        // rest of the link stays.
        if (out.component && out.component->main) out.component->main = false;
    }
    return out;
}

// Only the outer layer is shifted; the children of a group are placed relative to it and move
// along.
Layer cloneLayerAt(const Layer& layer, double offset) {
    Layer out = cloneLayer(layer);
    out.x += offset;
    out.y += offset;
    return out;
}

// Writes the outcome of a transform back, by layer type: groups take it as scale, texts as font
// size or width, the others as box size. The original geometry is read from `layers`, so that list
// has to hold the layers the results were computed from. Results for unknown ids are skipped.
void applyTransformResults(ProjectStore& store, const EditorUiStore& ui, const std::vector<TransformResult>& results,
                           const LayerList& layers) {
    std::vector<std::pair<TransformResult, LayerPtr>> texts, groups, others;
    for (const TransformResult& r : results) {
        LayerPtr l = findLayer(layers, r.id);
        if (!l) continue;
        if (l->type == LayerType::Text) texts.emplace_back(r, l);
        else if (l->isGroup()) groups.emplace_back(r, l);
        else others.emplace_back(r, l);
    }
    // The steps below call `store.apply` several times; the guard holds them in one transaction
    // until `commit`.
    TransactionGuard tx(store);

    std::vector<LayerBox> boxes;
    std::vector<QString> lines;
    for (const auto& [r, l] : others) {
        const BoxFromTransform b = boxFromTransform(*l, r, 1);
        boxes.push_back(LayerBox{l->id, b.x, b.y, b.width, b.height, b.rotation});
        if (l->type == LayerType::Line) lines.push_back(l->id);
    }
    setLayerBoxes(store, ui, boxes);

    for (const auto& [r, l] : groups) {
        const Point pv = l->pivotOrCenter();
        const double x = r.centerX - l->width * pv.x, y = r.centerY - l->height * pv.y;
        // Groups keep their width and height, so the result's scale is stored as it is, without
        // dividing by the old one. Groups have one scale, taken from x, with 0.01 as the lowest
        // value.
        const double rotation = normalizeAngle(r.rotation), scale = std::max(0.01, std::fabs(r.scaleX));
        updateLayers(store, ui, {l->id}, [&](Layer& g) {
            g.x = x;
            g.y = y;
            g.rotation = rotation;
            g.scale = scale;
        });
    }

    // The empty recipe is there for the `normalizeLayer` call that follows it: `setLayerBoxes`
    // stored a stretched height, and this brings it back to what stroke and heads need, about the
    // same middle.
    if (!lines.empty()) updateLayers(store, ui, lines, [](Layer&) {});

    for (const auto& [r, l] : texts) {
        const double s = l->scale == 0 ? 1 : l->scale;
        const double sx = std::fabs(r.scaleX / s), sy = std::fabs(r.scaleY / s);
        // Equal factors on both axes scale the font: size 20 at 1.5 becomes 30. Unequal ones keep
        // the font size and change only the width, which turns `autoWidth` off.
        const bool uniform = std::fabs(sx - sy) < 0.001;
        const Point pv = l->pivotOrCenter();
        const double y = r.centerY - l->height * sy * pv.y;
        const double rotation = normalizeAngle(r.rotation);
        const double oldWidth = l->width;
        updateLayers(store, ui, {l->id}, [&](Layer& t) {
            t.rotation = rotation;
            if (uniform) {
                t.font.size = clampNumber(l->font.size * sx, 4, 800);
                t.font.letterSpacing = l->font.letterSpacing * sx;
                if (!t.autoWidth) t.width = oldWidth * sx;
                t.x = r.centerX - (t.autoWidth ? oldWidth * sx : t.width) * pv.x;
            } else {
                t.autoWidth = false;
                t.width = std::max(1.0, oldWidth * sx);
                t.x = r.centerX - t.width * pv.x;
            }
            t.y = y;
        });
        // Fitting may have given the text another width than the one `x` was based on, so the
        // layer is read back and `x` set again to keep the pivot on the result's centre.
        if (FramePtr frame = getActiveFrame(store, ui))
            if (LayerPtr fitted = findLayer(frame->layers, l->id)) {
                const double x = r.centerX - fitted->width * pv.x;
                updateLayers(store, ui, {l->id}, [&](Layer& t) { t.x = x; });
            }
    }
    tx.commit();
}

int activeFrameIndex(const ProjectStore& store, const EditorUiStore& ui) {
    const ProjectPtr& p = store.project();
    FramePtr active = getActiveFrame(store, ui);
    for (size_t i = 0; i < p->frames.size(); ++i)
        if (p->frames[i] == active) return static_cast<int>(i);
    return 0;
}

// ---------------------------------------------------------------- the layers panel and the playhead

void selectLayerInList(EditorUiStore& ui, LayerListAnchor& anchor, const QString& layerId, LayerListClick click,
                       const std::vector<QString>& orderedIds) {
    auto indexOf = [&](const QString& id) { return std::find(orderedIds.begin(), orderedIds.end(), id); };
    const auto from = anchor.layerId ? indexOf(*anchor.layerId) : orderedIds.end();
    const auto to = indexOf(layerId);
    if (click.shift && from != orderedIds.end() && to != orderedIds.end()) {
        std::vector<QString> ids = click.toggle ? ui.state().selectedLayerIds : std::vector<QString>{};
        for (auto it = std::min(from, to); it <= std::max(from, to); ++it)
            if (!contains(ids, *it)) ids.push_back(*it);
        // The anchor isn't moved here, so further shift clicks start from the same row: with rows
        // A to D and anchor B, a shift click on D selects B, C, D, and one on A then selects A, B.
        ui.setSelection(std::move(ids));
        return;
    }
    anchor.layerId = layerId;
    if (!click.toggle) {
        ui.setSelection({layerId});
        return;
    }
    toggleLayerSelection(ui, {layerId});
}

double activeFrameTimeMs(const ProjectStore& store, const EditorUiStore& ui, const PlaybackReading& clock) {
    // Outside project scope the clock already counts in the frame's own time.
    if (!clock.projectScope) return clock.timeMs;
    const ProjectPtr& project = store.project();
    FramePtr frame = getActiveFrame(store, ui);
    if (!project || !frame) return 0;
    // The project time can lie outside the active frame, so the local time is held between 0 and
    // the frame's duration.
    return clampNumber(frameLocalTimeMs(*project, activeFrameIndex(store, ui), clock.timeMs), 0.0, frame->durationMs);
}

bool isProjectPlaying(const PlaybackReading& clock) { return clock.projectScope && clock.playing; }

}  // namespace tovasco::model
