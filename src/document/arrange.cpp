/*
 * Changes the order, grouping and placement of layers in the active frame. Most commands read a
 * snapshot of that frame, work out new sibling lists or boxes from it, and write the result
 * through the store, whose recipes look the active frame up again in the project being edited.
 * Layers are shared and immutable, so an edit builds new layers and a pointer taken earlier keeps
 * showing the old state. Coordinates of a child are relative to its group, so moves between groups
 * convert through frame space. Commands whose preconditions fail return without touching the
 * project.
 */
#include "document/arrange.h"

#include "base/numbers.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/ui_state.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tovasco::model {

using base::roundToHundredths;

namespace {

bool contains(const std::vector<QString>& ids, const QString& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

FramePtr activeFrameOf(const EditorUiStore& ui, const Project& p) {
    return findFrameOrFirst(p, ui.state().activeFrameId);
}

// Looks the frame up in the project under edit, not in the caller's snapshot, and does nothing if
// there is none.
void onActiveFrame(const EditorUiStore& ui, Project& p, const FrameRecipe& recipe) {
    if (FramePtr f = activeFrameOf(ui, p)) updateFrameById(p, f->id, recipe);
}

// Replaces the list that holds `parentId`'s children (or the frame's list).
void setSiblingList(Frame& f, const std::optional<QString>& parentId, LayerList list) {
    if (!parentId) {
        f.layers = std::move(list);
        return;
    }
    f.layers = updateLayerById(f.layers, *parentId, [&](Layer& g) { g.children = std::move(list); });
}

// No value means the frame's own list, which lets two layers be compared for having the same
// parent even at the top level.
std::optional<QString> parentIdOf(const LayerLocation& loc) {
    return loc.parent ? std::optional<QString>(loc.parent->id) : std::nullopt;
}

Layer groupStyled(Layer g) {
    g.type = LayerType::Group;
    g.fill = Fill::solid("#000000");
    g.stroke = Stroke{false, "#000000", 0, Json::object()};
    g.shadow = Shadow{false, "#00000000", 0, 0, 0, Json::object()};
    return g;
}

Layer groupAround(const LayerList& members, const QString& name) {
    std::vector<Rect> boxes;
    for (const LayerPtr& l : members) boxes.push_back(transformedBounds(*l));
    // An empty member list has no bounds, so the group falls back to a 1 by 1 box at the origin.
    const Rect box = unionBounds(boxes).value_or(Rect{0, 0, 1, 1});
    Layer g;
    g.id = createId();
    g.name = name;
    g.visible = true;
    g.locked = false;
    g.x = box.x;
    g.y = box.y;
    // A flat member such as a horizontal line gives a box of height 0, and the group still gets a
    // size of at least 1.
    g.width = std::max(1.0, box.width);
    g.height = std::max(1.0, box.height);
    g.rotation = 0;
    g.scale = 1;
    g.opacity = 1;
    g = groupStyled(std::move(g));
    // The group has no rotation and a scale of 1, so subtracting its origin is enough to keep the
    // members in place. With a box starting at x = 20, a member at 50 moves to 30.
    for (const LayerPtr& l : members)
        g.children.push_back(update(l, [&](Layer& c) {
            c.x -= box.x;
            c.y -= box.y;
        }));
    return g;
}

}  // namespace

// ---------------------------------------------------------------- stacking

void reorderLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, int index) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    auto loc = findLayerLocation(frame->layers, layerId);
    if (!loc) return;
    LayerList list = *loc->siblings;
    // The list holds at least the layer itself, so the upper bound is never below 0.
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (to == static_cast<int>(loc->index)) return;
    list.erase(list.begin() + static_cast<long>(loc->index));
    // The target index is that of the finished list, after the removal: moving A to 2 in A, B, C,
    // D gives B, C, A, D.
    list.insert(list.begin() + to, loc->layer);
    const auto parent = parentIdOf(*loc);
    store.apply([&](Project& p) { onActiveFrame(ui, p, [&](Frame& f) { setSiblingList(f, parent, list); }); });
}

namespace {

// The end of a list is its front. Selected layers keep their order among themselves in all four
// directions, and an unknown direction returns the list as it was.
LayerList arrangedList(const LayerList& list, const std::set<QString>& sel, const QString& direction) {
    LayerList out = list;
    auto isSel = [&](const LayerPtr& l) { return sel.count(l->id) > 0; };
    if (direction == QLatin1String("front") || direction == QLatin1String("back")) {
        LayerList selected, others;
        for (const LayerPtr& l : list) (isSel(l) ? selected : others).push_back(l);
        out = direction == QLatin1String("front") ? others : selected;
        const LayerList& rest = direction == QLatin1String("front") ? selected : others;
        out.insert(out.end(), rest.begin(), rest.end());
    } else if (direction == QLatin1String("forward")) {
        // Runs from the front down, so a selected layer moves at most one step and neighbours move
        // as a block. With A and B selected in A, B, C, first B passes C, then A passes C, giving
        // C, A, B.
        for (int i = static_cast<int>(out.size()) - 2; i >= 0; --i)
            if (isSel(out[size_t(i)]) && !isSel(out[size_t(i) + 1])) std::swap(out[size_t(i)], out[size_t(i) + 1]);
    } else if (direction == QLatin1String("backward")) {
        // The mirror image of the pass above: it runs from the back up for the same reason.
        for (size_t i = 1; i < out.size(); ++i)
            if (isSel(out[i]) && !isSel(out[i - 1])) std::swap(out[i], out[i - 1]);
    }
    return out;
}

// Every sibling list of the tree with the id of its owner (nothing: the frame).
void collectLists(const LayerList& list, const std::optional<QString>& owner,
                  std::vector<std::pair<std::optional<QString>, LayerList>>& out) {
    // An owner's list is recorded before the lists inside it, and arrangeSelectedLayers depends on
    // this. Writing an outer list puts back the old group pointers, which would undo a change
    // already made to an inner list.
    out.emplace_back(owner, list);
    for (const LayerPtr& l : list)
        if (l->isGroup()) collectLists(l->children, l->id, out);
}

}  // namespace

bool arrangeSelectedLayers(ProjectStore& store, const EditorUiStore& ui, const QString& direction) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return false;
    const auto& ids = ui.state().selectedLayerIds;
    const std::set<QString> sel(ids.begin(), ids.end());
    std::vector<std::pair<std::optional<QString>, LayerList>> lists;
    collectLists(frame->layers, std::nullopt, lists);
    bool moved = false;
    TransactionGuard tx(store);
    for (const auto& [owner, list] : lists) {
        if (std::none_of(list.begin(), list.end(), [&](const LayerPtr& l) { return sel.count(l->id); })) continue;
        LayerList next = arrangedList(list, sel, direction);
        // The lists are compared by layer identity, so a layer already at the front or back causes
        // no edit and doesn't count as moved.
        if (next == list) continue;
        moved = true;
        store.apply([&](Project& p) { onActiveFrame(ui, p, [&](Frame& f) { setSiblingList(f, owner, next); }); });
    }
    tx.commit();
    return moved;
}

// ---------------------------------------------------------------- groups

Layer makeGroupLayer(const LayerList& layers, const QString& name) { return groupAround(layers, name); }

// Groups the selection only if its layers share one parent and none is locked; otherwise it
// returns null and changes nothing. Selected ids not found in the active frame are ignored.
LayerPtr groupSelectedLayers(ProjectStore& store, EditorUiStore& ui) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return nullptr;
    std::vector<LayerLocation> members;
    for (const QString& id : ui.state().selectedLayerIds)
        if (auto loc = findLayerLocation(frame->layers, id)) members.push_back(*loc);
    if (members.empty()) return nullptr;
    const auto parent = parentIdOf(members[0]);
    for (const auto& m : members)
        if (parentIdOf(m) != parent || m.layer->locked) return nullptr;
    // The selection may be in click order, and sorting by index makes the group keep the stacking
    // order instead.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    LayerList memberLayers;
    std::vector<QString> memberIds;
    for (const auto& m : members) {
        memberLayers.push_back(m.layer);
        memberIds.push_back(m.layer->id);
    }
    auto group = std::make_shared<const Layer>(groupAround(memberLayers, uniqueLayerName(*frame, "Group")));
    const LayerList& siblings = *members[0].siblings;
    LayerList rest;
    for (const LayerPtr& l : siblings)
        if (!contains(memberIds, l->id)) rest.push_back(l);
    // The group takes the place of its frontmost member, less the other members removed below it.
    // Grouping B and D in A, B, C, D, E leaves A, C, E with an index of 3 - 1 = 2, so the result
    // is A, C, group, E.
    const size_t at = members.back().index - (members.size() - 1);
    rest.insert(rest.begin() + static_cast<long>(std::min(at, rest.size())), group);
    store.apply([&](Project& p) { onActiveFrame(ui, p, [&](Frame& f) { setSiblingList(f, parent, rest); }); });
    selectLayers(ui, {group->id});
    return group;
}

LayerPtr maskSelectedLayers(ProjectStore& store, EditorUiStore& ui) {
    const auto& ids = ui.state().selectedLayerIds;
    // A mask needs at least two layers, and the number of layers found must match the number of
    // selected ids.
    if (ids.size() < 2 || getSelectedLayers(store, ui).size() != ids.size()) return nullptr;
    // Spans both the grouping and the mask setting. If grouping is refused, no edit has been
    // applied when the function returns.
    TransactionGuard tx(store);
    LayerPtr group = groupSelectedLayers(store, ui);
    if (!group) return nullptr;
    updateLayerInActiveFrame(store, ui, group->id, [](Layer& g) { g.mask = GroupMask{false}; });
    tx.commit();
    // Looked up again because the pointer from groupSelectedLayers still shows the group without
    // its mask.
    return findActiveLayer(store, ui, group->id);
}

void releaseMask(ProjectStore& store, const EditorUiStore& ui, const QString& groupId) {
    updateLayerInActiveFrame(store, ui, groupId, [](Layer& g) { g.mask.reset(); });
}

// Rewrites a child so that it can stand in the group's parent with the group's flip, transform,
// opacity and visibility folded into it. The mirroring is resolved first, in the group's own
// space, before the transform is carried to the parent.
Layer carryOutOfGroup(const Layer& child, const Layer& group) {
    Layer out = child;
    LayerTransform t = layerTransform(child);
    const bool fx = group.flippedX(), fy = group.flippedY();
    if (fx || fy) {
        const Point pv = group.pivotOrCenter();
        const Point localPivot{group.width * pv.x, group.height * pv.y};
        // Mirrors the centre about the group's pivot: in a group 100 wide with its pivot at 0.5, a
        // child centred at 20 goes to 2 * 50 - 20 = 80.
        if (fx) t.center.x = 2 * localPivot.x - t.center.x;
        if (fy) t.center.y = 2 * localPivot.y - t.center.y;
        // One mirroring reverses the sense of rotation, while two cancel out, so the angle changes
        // sign only when exactly one axis is flipped.
        if (fx != fy) t.rotation = -t.rotation;
        if (fx) out.flipX = !out.flippedX();
        if (fy) out.flipY = !out.flippedY();
        // A flip that cancels out is stored as unset, not as an explicit false.
        if (out.flipX && !*out.flipX) out.flipX.reset();
        if (out.flipY && !*out.flipY) out.flipY.reset();
    }
    out = withTransform(out, transformToParent(t, group));
    // Opacities multiply: 0.5 in a group of 0.8 becomes 0.4. The child stays visible only if both
    // were.
    out.opacity = child.opacity * group.opacity;
    out.visible = child.visible && group.visible;
    return out;
}

std::vector<QString> ungroupLayer(ProjectStore& store, EditorUiStore& ui, const QString& groupId) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return {};
    auto loc = findLayerLocation(frame->layers, groupId);
    if (!loc || !loc->layer->isGroup()) return {};
    const Layer& g = *loc->layer;
    LayerList freed;
    std::vector<QString> ids;
    for (const LayerPtr& c : g.children) {
        freed.push_back(std::make_shared<const Layer>(carryOutOfGroup(*c, g)));
        ids.push_back(c->id);
    }
    LayerList list = *loc->siblings;
    list.erase(list.begin() + static_cast<long>(loc->index));
    // The children take over the group's index in their existing order, so layers below and above
    // the group stay there.
    list.insert(list.begin() + static_cast<long>(loc->index), freed.begin(), freed.end());
    const auto parent = parentIdOf(*loc);
    store.apply([&](Project& p) { onActiveFrame(ui, p, [&](Frame& f) { setSiblingList(f, parent, list); }); });
    const auto& entered = ui.state().enteredGroupId;
    // The test uses the old frame snapshot, because the group no longer exists in the project. If
    // the user was inside the group or deeper, editing moves out to its parent.
    if (entered && isSameOrDescendant(frame->layers, *entered, groupId)) ui.setEnteredGroupId(parent);
    selectLayers(ui, ids);
    return ids;
}

std::vector<QString> ungroupLayers(ProjectStore& store, EditorUiStore& ui, const std::vector<QString>& groupIds) {
    std::vector<QString> all;
    TransactionGuard tx(store);
    // ungroupLayer reads the active frame anew for each id, so later ids see the earlier changes.
    // Ids that are not groups add nothing.
    for (const QString& id : groupIds) {
        auto freed = ungroupLayer(store, ui, id);
        all.insert(all.end(), freed.begin(), freed.end());
    }
    tx.commit();
    // Each call above selected only the layers it freed, so the combined selection is set at the
    // end.
    selectLayers(ui, all);
    return all;
}

void setGroupCollapsed(ProjectStore& store, const EditorUiStore& ui, const QString& groupId, bool collapsed) {
    updateLayerInActiveFrame(store, ui, groupId, [&](Layer& g) { g.collapsed = collapsed; });
}

// ---------------------------------------------------------------- moving between groups

void reparentLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                   const std::optional<QString>& newParentId, int index) {
    // Moves a layer to another parent, or to the frame itself when no parent is given, without
    // changing where it appears. The index is clamped to the target list.
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    auto loc = findLayerLocation(frame->layers, layerId);
    if (!loc) return;
    std::vector<LayerPtr> chain;
    if (newParentId) {
        // A layer can't go into itself or its own descendant, since removing it would take the
        // target away too.
        if (isSameOrDescendant(frame->layers, *newParentId, layerId)) return;
        auto target = findLayerLocation(frame->layers, *newParentId);
        if (!target || !target->layer->isGroup()) return;
        // The chain runs from the outermost group to the new parent, and stays empty for the
        // frame.
        chain = target->ancestors;
        chain.push_back(target->layer);
    }
    // The frame-space transform is taken under the old ancestors and then expressed under the new
    // chain, which is what keeps the layer in place.
    const LayerTransform world = layerWorldTransform(*loc->layer, loc->ancestors);
    auto moved = std::make_shared<const Layer>(withTransform(*loc->layer, worldToLocal(world, chain)));
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) {
            // Removal comes first, so the index counts the list without the layer: moving A to 2
            // within A, B, C inserts into B, C and gives B, C, A.
            f.layers = removeLayers(f.layers, {layerId});
            auto insertInto = [&](LayerList& list) {
                const int at = std::clamp(index, 0, static_cast<int>(list.size()));
                list.insert(list.begin() + at, moved);
            };
            if (!newParentId) insertInto(f.layers);
            else f.layers = updateLayerById(f.layers, *newParentId, [&](Layer& g) { insertInto(g.children); });
        });
    });
}

void dropLayerOnto(ProjectStore& store, const EditorUiStore& ui, const QString& draggedId, const QString& targetId) {
    if (draggedId == targetId) return;
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    auto target = findLayerLocation(frame->layers, targetId);
    auto dragged = findLayerLocation(frame->layers, draggedId);
    if (!target || !dragged) return;
    if (target->layer->isGroup()) {
        if (isSameOrDescendant(frame->layers, targetId, draggedId)) return;
        // Dropping on a group puts the layer at the front of its children. If it was already a
        // child, the index is one too high after removal and reparentLayer clamps it.
        reparentLayer(store, ui, draggedId, targetId, static_cast<int>(target->layer->children.size()));
        return;
    }
    if (parentIdOf(*target) == parentIdOf(*dragged)) {
        // Within one list the dragged layer takes the target's index, which shifts the target by
        // one.
        reorderLayer(store, ui, draggedId, static_cast<int>(target->index));
        return;
    }
    // Refuses a target that lies inside the dragged layer.
    if (target->parent && isSameOrDescendant(frame->layers, target->parent->id, draggedId)) return;
    // Counted after the dragged layer left its list: the target's index is unchanged (different lists).
    reparentLayer(store, ui, draggedId, parentIdOf(*target), static_cast<int>(target->index) + 1);
}

void enterGroup(const ProjectStore& store, EditorUiStore& ui, const QString& groupId,
                const std::optional<QString>& childId) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    LayerPtr g = findLayer(frame->layers, groupId);
    if (!g || !g->isGroup()) return;
    // A group that belongs to a component can be entered only if it is marked as main.
    if (g->component && !g->component->main) return;
    ui.setEnteredGroupId(groupId);
    if (childId) selectLayers(ui, {*childId});
}

bool leaveGroup(const ProjectStore& store, EditorUiStore& ui) {
    // Copied, not referenced, because the state it comes from is changed before the id is used for
    // the selection.
    const auto entered = ui.state().enteredGroupId;
    if (!entered) return false;
    FramePtr frame = getActiveFrame(store, ui);
    auto loc = frame ? findLayerLocation(frame->layers, *entered) : std::nullopt;
    // If the entered group is no longer in the active frame, editing returns to the top level.
    ui.setEnteredGroupId(loc ? parentIdOf(*loc) : std::nullopt);
    selectLayers(ui, {*entered});
    return true;
}

// ---------------------------------------------------------------- placement

void alignSelectedLayers(ProjectStore& store, const EditorUiStore& ui, const QString& mode) {
    const auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    FramePtr frame = getActiveFrame(store, ui);
    std::vector<Rect> boxes;
    for (const LayerPtr& l : selected) boxes.push_back(transformedBounds(*l));
    Rect ref;
    // A single layer aligns to its parent group, or to the canvas at the top level; several layers
    // align to their common bounds.
    if (selected.size() == 1) {
        auto loc = findLayerLocation(frame->layers, selected[0]->id);
        if (loc && loc->parent) ref = Rect{0, 0, loc->parent->width, loc->parent->height};
        else ref = Rect{0, 0, store.project()->canvas.width, store.project()->canvas.height};
    } else {
        ref = *unionBounds(boxes);
    }
    std::vector<LayerBox> moves;
    for (size_t i = 0; i < selected.size(); ++i) {
        const Rect& b = boxes[i];
        double dx = 0, dy = 0;
        // The offset is measured on the transformed bounds and then added to the layer's own
        // position, so a rotated layer aligns by its visible edge. With x = 10, bounds starting at
        // 5 and a reference at 0, dx is -5 and x becomes 5.
        if (mode == QLatin1String("left")) dx = ref.x - b.x;
        else if (mode == QLatin1String("center-x")) dx = (ref.x + ref.width / 2) - (b.x + b.width / 2);
        else if (mode == QLatin1String("right")) dx = (ref.x + ref.width) - (b.x + b.width);
        else if (mode == QLatin1String("top")) dy = ref.y - b.y;
        else if (mode == QLatin1String("center-y")) dy = (ref.y + ref.height / 2) - (b.y + b.height / 2);
        else if (mode == QLatin1String("bottom")) dy = (ref.y + ref.height) - (b.y + b.height);
        moves.push_back(LayerBox{selected[i]->id, roundToHundredths(selected[i]->x + dx),
                                 roundToHundredths(selected[i]->y + dy), std::nullopt, std::nullopt, std::nullopt});
    }
    setLayerBoxes(store, ui, moves);
}

void distributeSelectedLayers(ProjectStore& store, const EditorUiStore& ui, const QString& axis) {
    const auto selected = getSelectedLayers(store, ui);
    // The outermost two stay where they are, so there must be a third layer to move.
    if (selected.size() < 3) return;
    const bool x = axis == QLatin1String("x");
    struct Item {
        LayerPtr layer;
        double start, size;
    };
    std::vector<Item> items;
    for (const LayerPtr& l : selected) {
        const Rect b = transformedBounds(*l);
        items.push_back({l, x ? b.x : b.y, x ? b.width : b.height});
    }
    // Ordered by centre, with ties left in selection order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.start + a.size / 2 < b.start + b.size / 2; });
    double total = 0;
    for (const Item& it : items) total += it.size;
    // Items at 0, 20 and 70 with sizes 10, 10 and 30 span 100 and fill 50, so the gap is 25 and
    // the starts become 0, 35 and 70. If the sizes exceed the span, the gap is negative and the
    // items overlap evenly.
    const double gap = (items.back().start + items.back().size - items.front().start - total) /
                       static_cast<double>(items.size() - 1);
    double cursor = items.front().start;
    std::vector<LayerBox> moves;
    for (const Item& it : items) {
        const double d = cursor - it.start;
        moves.push_back(LayerBox{it.layer->id, roundToHundredths(it.layer->x + (x ? d : 0)),
                                 roundToHundredths(it.layer->y + (x ? 0 : d)), std::nullopt, std::nullopt,
                                 std::nullopt});
        cursor += it.size + gap;
    }
    setLayerBoxes(store, ui, moves);
}

void nudgeSelection(ProjectStore& store, const EditorUiStore& ui, double dx, double dy) {
    const auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    FramePtr frame = getActiveFrame(store, ui);
    std::vector<LayerBox> moves;
    for (const LayerPtr& l : selected) {
        // The step is given in frame space, but the position is stored in the parent's space, so
        // the delta is converted separately for each layer.
        const Point d = deltaToParentSpace(frame->layers, l->id, dx, dy);
        moves.push_back(LayerBox{l->id, l->x + d.x, l->y + d.y, std::nullopt, std::nullopt, std::nullopt});
    }
    setLayerBoxes(store, ui, moves);
}

// Mirrors the selection as a whole: layers swap sides about the middle of their common box, and
// each one's own flip flag is toggled.
void flipSelection(ProjectStore& store, const EditorUiStore& ui, const QString& direction) {
    const auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    FramePtr frame = getActiveFrame(store, ui);
    const bool horizontal = direction == QLatin1String("horizontal");
    struct Item {
        LayerPtr layer;
        std::vector<LayerPtr> ancestors;
        LayerTransform world;
    };
    std::vector<Item> items;
    std::vector<Point> corners;
    for (const LayerPtr& l : selected) {
        auto loc = findLayerLocation(frame->layers, l->id);
        if (!loc) continue;
        items.push_back({l, loc->ancestors, layerWorldTransform(*l, loc->ancestors)});
        // Corners carried into frame space through the groups.
        for (Point c : layerCorners(*l)) {
            // Goes from the innermost group outwards. The corner is passed as the centre of an
            // unrotated transform of scale 1, because only its position matters.
            for (auto it = loc->ancestors.rbegin(); it != loc->ancestors.rend(); ++it) {
                LayerTransform t{c, 0, 1};
                c = transformToParent(t, **it).center;
            }
            corners.push_back(c);
        }
    }
    if (items.empty()) return;
    const Rect box = boundsOfPoints(corners);
    const double axis = horizontal ? box.x + box.width / 2 : box.y + box.height / 2;
    store.apply([&](Project& p) {
        onActiveFrame(ui, p, [&](Frame& f) {
            for (const Item& it : items) {
                LayerTransform t = it.world;
                // For a box from 0 to 100 the axis is 50, so a centre at 20 moves to 80.
                if (horizontal) t.center.x = 2 * axis - t.center.x;
                else t.center.y = 2 * axis - t.center.y;
                // Mirrored in frame space, then brought back under the ancestors, so layers in
                // different groups share one axis.
                const LayerTransform local = worldToLocal(t, it.ancestors);
                f.layers = updateLayerById(f.layers, it.layer->id, [&](Layer& l) {
                    const Point pv = l.pivotOrCenter();
                    // The transform's centre is the pivot point, so the pivot offset is subtracted
                    // to get the corner: centre 80, width 40 and pivot 0.5 give x = 60.
                    l.x = local.center.x - l.width * pv.x;
                    l.y = local.center.y - l.height * pv.y;
                    if (horizontal) l.flipX = !l.flippedX();
                    else l.flipY = !l.flippedY();
                });
            }
        });
    });
}

}  // namespace tovasco::model
