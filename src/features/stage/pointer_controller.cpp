/*
 * Decides what a pointer gesture on the stage means: the stage's own handles get the press first,
 * then it becomes a move of the selected layers or a marquee. A press fills gesture_, moveTo
 * previews the effect once the pointer has travelled far enough, and end() either commits or
 * cancels it. During a move just the scene nodes change; the document is written at the end from
 * delta_. Resizing and rotating take a separate path through the stage's transform callbacks, with
 * their own start values and guard.
 */
#include "features/stage/pointer_controller.h"

#include "document/arrange.h"
#include "document/layer_tree.h"
#include "document/path_geometry.h"
#include "document/text_commands.h"

#include <QLineF>
#include <algorithm>

namespace tovasco::ui {

using model::LayerPtr;

namespace {

bool contains(const std::vector<QString>& list, const QString& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

NodePlacement placementOf(const engine::NodeAttrs& a) { return {a.x, a.y, a.scaleX, a.scaleY, a.rotation}; }

}  // namespace

PointerController::PointerController(StageController& stage, PointerDependencies dependencies)
    : stage_(stage), deps_(std::move(dependencies)) {
    // Missing text and path editors get defaults that work on the document directly. The crop
    // callback has none and is tested before use.
    if (!deps_.editText)
        deps_.editText = [this](const QString& id) { model::startTextEditing(*deps_.project, *deps_.ui, id); };
    if (!deps_.editPath)
        deps_.editPath = [this](const QString& id) {
            if (model::canEditPathPoints(*deps_.project, *deps_.ui, id)) deps_.ui->setEditingPathId(id);
        };
    stage_.onTransformStart = [this] { transformStarted(); };
    stage_.onTransformEnd = [this] { transformEnded(); };
    stage_.onTransformCancel = [this] { transformCancelled(); };
}

// Open gestures are cancelled while the stage and its callbacks are still connected. The callbacks
// capture this controller, so they must be cleared before it is gone.
PointerController::~PointerController() {
    end(false);
    stage_.cancelDrag();
    transformCancelled();
    stage_.onTransformStart = nullptr;
    stage_.onTransformEnd = nullptr;
    stage_.onTransformCancel = nullptr;
    stage_.setPivotHandleSuppressed(false);
    stage_.setPivotHandleInteractive(false);
}

model::FramePtr PointerController::activeFrame() const { return model::getActiveFrame(*deps_.project, *deps_.ui); }

// ---------------------------------------------------------------- press

void PointerController::pointerDown(QPointF client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // A second press during a gesture is ignored, so it cannot replace the start values the
    // running gesture depends on.
    if (button != Qt::LeftButton || playing() || gestureActive()) return;
    if (stage_.pointerDown(client, modifiers)) return;  // the stage's own handles
    const StageTarget target = stage_.targetAt(client);
    const QPointF canvas = stage_.clientToArtboard(client);
    model::EditorUiStore& ui = *deps_.ui;

    // The entered group is left when the press lands outside it or on nothing. This comes before
    // the layer lookup below, which uses the entered group to choose which layer the press stands
    // for.
    std::optional<QString> entered = ui.state().enteredGroupId;
    if (entered && target.kind == StageTarget::Kind::Layer) {
        const auto path = stage_.layerPathForTarget(target.node);
        if (!contains(path, *entered)) {
            ui.setEnteredGroupId(std::nullopt);
            entered.reset();
        }
    } else if (entered && target.kind == StageTarget::Kind::None) {
        ui.setEnteredGroupId(std::nullopt);
        entered.reset();
    }

    const std::vector<QString> before = ui.state().selectedLayerIds;
    std::optional<QString> pressed;
    if (target.kind == StageTarget::Kind::Layer) pressed = stage_.layerIdForTarget(target.node, entered);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (pressed) {
        // Without Shift, pressing a layer that is already selected keeps the whole selection, so
        // several layers can be dragged together.
        if (shift) model::toggleLayerSelection(ui, {*pressed});
        else if (!contains(ui.state().selectedLayerIds, *pressed)) model::selectLayers(ui, {*pressed});
    }
    const bool nowSelected = pressed && contains(ui.state().selectedLayerIds, *pressed);
    // A Shift press that has just deselected its layer starts no gesture. A press inside the
    // transformer moves the selection even when no layer was hit.
    if (nowSelected || target.kind == StageTarget::Kind::TransformerInner) {
        startMove(canvas, client);
    } else if (!pressed) {
        startMarquee(canvas, client, shift);
        // Set after startMarquee, which replaces the whole gesture. Cancelling a marquee that has
        // moved returns to this selection.
        gesture_->selectionAtPress = before;
    }
}

// Records where the selected nodes stand at the press. The lists layers and nodeStarts run in
// parallel, so an entry must go into both or neither; hidden layers and those without a node are
// left out.
void PointerController::startMove(QPointF canvas, QPointF client) {
    Gesture g;
    g.kind = Kind::Move;
    g.start = canvas;
    g.startClient = client;
    std::vector<model::Rect> boxes;
    for (const LayerPtr& l : model::getSelectedLayers(*deps_.project, *deps_.ui)) {
        if (!l->visible) continue;
        const engine::SceneNode* node = stage_.placementNode(l->id);
        if (!node) continue;
        g.layers.push_back(l->id);
        g.nodeStarts.emplace_back(node->attrs.x, node->attrs.y);
        if (const auto b = stage_.layerBounds(l->id)) boxes.push_back(*b);
    }
    g.startBounds = model::unionBounds(boxes);
    gesture_ = std::move(g);
}

void PointerController::startMarquee(QPointF canvas, QPointF client, bool additive) {
    Gesture g;
    g.kind = Kind::Marquee;
    g.start = canvas;
    g.startClient = client;
    g.additive = additive;
    if (additive) g.initialSelection = deps_.ui->state().selectedLayerIds;
    gesture_ = std::move(g);
}

// ---------------------------------------------------------------- move

void PointerController::pointerMove(QPointF client, Qt::KeyboardModifiers modifiers) {
    // Without a gesture of its own the controller still forwards moves to the stage, as it does
    // while the stage is dragging one of its handles.
    if (stage_.dragging() || !gesture_) {
        stage_.pointerMove(client, modifiers);
        return;
    }
    moveTo(client, modifiers);
}

// Places the nodes from their positions at the press plus the total delta, so repeated moves don't
// add up. The delta is in canvas units and is converted for each layer's parent, which may have a
// transform of its own.
void PointerController::placeNodes(QPointF delta) {
    const model::FramePtr frame = activeFrame();
    if (!frame) return;
    for (size_t i = 0; i < gesture_->layers.size(); ++i) {
        engine::SceneNode* node = stage_.placementNode(gesture_->layers[i]);
        if (!node) continue;
        const model::Point d = model::deltaToParentSpace(frame->layers, gesture_->layers[i], delta.x(), delta.y());
        node->attrs.x = gesture_->nodeStarts[i].x() + d.x;
        node->attrs.y = gesture_->nodeStarts[i].y() + d.y;
    }
    stage_.updatePivotHandle();
    stage_.refreshTransformer();
}

void PointerController::moveTo(QPointF client, Qt::KeyboardModifiers modifiers) {
    Gesture& g = *gesture_;
    if (!g.moved) {
        // Below the threshold nothing happens, so a slightly shaky click remains a click. Once
        // passed, moved stays set even if the pointer returns to its start.
        if (QLineF(g.startClient, client).length() < kDragThreshold) return;
        g.moved = true;
        if (g.kind == Kind::Move) {
            stage_.setPivotHandleSuppressed(true);
            StageController* stage = &stage_;
            std::vector<QString> layers = g.layers;
            std::vector<QPointF> starts = g.nodeStarts;
            // The restore function holds copies of the ids and positions, not a reference to the
            // gesture, because end() moves the gesture out of gesture_ before cancelling.
            g.guard = std::make_unique<GestureGuard>(deps_.project, [stage, layers, starts] {
                for (size_t i = 0; i < layers.size(); ++i)
                    if (engine::SceneNode* node = stage->placementNode(layers[i])) {
                        node->attrs.x = starts[i].x();
                        node->attrs.y = starts[i].y();
                    }
                stage->refreshTransformer();
            });
        } else {
            std::vector<QString> restore = g.selectionAtPress;
            model::EditorUiStore* ui = deps_.ui;
            g.guard = std::make_unique<GestureGuard>(nullptr, [ui, restore] { model::selectLayers(*ui, restore); });
        }
    }
    const QPointF canvas = stage_.clientToArtboard(client);
    const model::FramePtr frame = activeFrame();
    if (g.kind == Kind::Move) {
        QPointF delta = canvas - g.start;
        // Holding Alt turns snapping off and hides the guides.
        if (g.startBounds && !modifiers.testFlag(Qt::AltModifier) && frame) {
            std::vector<model::Rect> others;
            for (const LayerPtr& l : model::selectableLayers(*deps_.ui, *frame)) {
                // The layers being moved are excluded, otherwise the box would snap to itself.
                if (contains(g.layers, l->id)) continue;
                if (const auto b = stage_.layerBounds(l->id)) others.push_back(*b);
            }
            // The box is built from the bounds at the press and the unsnapped delta, so an earlier
            // snap does not hold the layer in place.
            model::Rect box = *g.startBounds;
            box.x += delta.x();
            box.y += delta.y();
            const double zoom = deps_.ui->state().viewport.zoom > 0 ? deps_.ui->state().viewport.zoom : 1;
            const QSizeF canvasSize = stage_.canvasSize();
            const MoveSnap snap =
                snapMove(box, snapTargets(canvasSize.width(), canvasSize.height(), others), kSnapScreenDistance / zoom);
            // A delta of (50, 10) with a snap of (-3, 0) becomes (47, 10). This corrected value is
            // both shown and kept in delta_ for the commit.
            delta += QPointF(snap.dx, snap.dy);
            stage_.showGuides(snap.guides, snap.gaps);
        } else {
            stage_.hideGuides();
        }
        placeNodes(delta);
        delta_ = delta;
        return;
    }
    const model::Rect rect = model::rectFromPoints({g.start.x(), g.start.y()}, {canvas.x(), canvas.y()});
    stage_.showMarquee(rect);
    // The selection is rebuilt on every move, so layers drop out again when the marquee shrinks.
    // With Shift it starts from the layers selected at the press.
    std::vector<QString> ids = g.additive ? g.initialSelection : std::vector<QString>{};
    if (frame)
        for (const LayerPtr& l : model::selectableLayers(*deps_.ui, *frame)) {
            const auto b = stage_.layerBounds(l->id);
            if (b && model::rectsIntersect(*b, rect) && !contains(ids, l->id)) ids.push_back(l->id);
        }
    model::selectLayers(*deps_.ui, ids);
}

// ---------------------------------------------------------------- end

void PointerController::pointerUp(QPointF client, Qt::KeyboardModifiers modifiers) {
    if (stage_.dragging()) {
        stage_.pointerUp(client, modifiers);
        return;
    }
    if (!gesture_) return;
    // Applies the release position first, so the committed result matches where the pointer was
    // let go, even if no move event came just before.
    moveTo(client, modifiers);
    end(true);
}

void PointerController::pointerCancel() {
    if (stage_.dragging()) stage_.cancelDrag();
    end(false);
}

void PointerController::end(bool commit) {
    if (!gesture_) return;
    // The gesture is taken out before anything else runs, so gesture_ is already empty during the
    // calls below and a nested end() returns at once.
    Gesture g = std::move(*gesture_);
    gesture_.reset();
    stage_.hideGuides();
    stage_.showMarquee(std::nullopt);
    if (g.kind == Kind::Move) {
        if (g.moved && commit) {
            const model::FramePtr frame = activeFrame();
            std::vector<model::LayerBox> boxes;
            if (frame)
                for (const QString& id : g.layers) {
                    const LayerPtr layer = model::findLayer(frame->layers, id);
                    if (!layer) continue;
                    // The new position starts from the document's layer, not the previewed node,
                    // with the delta turned into the parent's space. Under an untransformed
                    // parent, x 20 and a delta of 15 give 35.
                    const model::Point d = model::deltaToParentSpace(frame->layers, id, delta_.x(), delta_.y());
                    boxes.push_back({id, layer->x + d.x, layer->y + d.y, {}, {}, {}});
                }
            model::setLayerBoxes(*deps_.project, *deps_.ui, boxes);
            // The guard is committed after the boxes are written. Cancelling instead runs its
            // restore function, which puts the nodes back.
            if (g.guard) g.guard->commit();
        } else if (g.guard) {
            g.guard->cancel();
        }
        delta_ = {};
        stage_.setPivotHandleSuppressed(false);
        stage_.updatePivotHandle();
        return;
    }
    if (!g.moved) {
        // A plain click on empty canvas clears; Escape, a lost grab or focus keep the selection.
        if (commit && !g.additive) model::clearSelection(*deps_.ui);
    } else if (g.guard) {
        if (commit) g.guard->commit();
        else g.guard->cancel();
    }
}

// ---------------------------------------------------------------- keys

bool PointerController::keyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The press of Alt itself may not yet be reported among the modifiers, so the key is tested as
    // well.
    stage_.setPivotHandleInteractive(modifiers.testFlag(Qt::AltModifier) || key == Qt::Key_Alt);
    if (key == Qt::Key_Escape && gestureActive()) {
        if (stage_.dragging()) stage_.cancelDrag();
        end(false);
        return true;
    }
    // The stage's keys are withheld during a gesture, so they cannot change what is being dragged.
    if (!gestureActive() && stage_.keyDown(key)) return true;
    return false;
}

void PointerController::keyUp(int key, Qt::KeyboardModifiers modifiers) {
    // The release of Alt may still carry the Alt modifier, so that key is excluded explicitly.
    stage_.setPivotHandleInteractive(modifiers.testFlag(Qt::AltModifier) && key != Qt::Key_Alt);
}

// After a loss of focus the release of Alt may never arrive, so the pivot handle is reset here and
// any running gesture is cancelled.
void PointerController::blur() {
    stage_.setPivotHandleInteractive(false);
    pointerCancel();
}

// Opens whatever editor fits the layer under the pointer, once the stage has declined the
// double-click. The layer is looked up relative to the entered group, so nested groups are opened
// one level at a time.
void PointerController::doubleClick(QPointF client, Qt::KeyboardModifiers modifiers) {
    (void)modifiers;
    if (playing()) return;
    if (stage_.doubleClick(client)) return;
    const StageTarget target = stage_.targetAt(client);
    if (target.kind != StageTarget::Kind::Layer) return;
    const std::optional<QString> entered = deps_.ui->state().enteredGroupId;
    const std::optional<QString> id = stage_.layerIdForTarget(target.node, entered);
    if (!id) return;
    const engine::SceneNode* node = stage_.getLayerNode(*id);
    if (!node) return;
    switch (node->attrs.layerKind) {
    case engine::RenderKind::Group:
        // The second lookup treats the group as already entered and so finds the layer inside it
        // that was hit.
        model::enterGroup(*deps_.project, *deps_.ui, *id, stage_.layerIdForTarget(target.node, *id));
        break;
    case engine::RenderKind::Text: deps_.editText(*id); break;
    case engine::RenderKind::Image:
        if (deps_.crop) deps_.crop(*id);
        break;
    case engine::RenderKind::Path: deps_.editPath(*id); break;
    default: break;
    }
}

// ---------------------------------------------------------------- transform

void PointerController::transformStarted() {
    stage_.setPivotHandleSuppressed(true);
    // Start placements are kept by layer id, so transformEnded can match them whatever order the
    // nodes come in.
    transformStarts_.clear();
    for (const engine::SceneNode* n : stage_.transformerNodes())
        if (const engine::SceneNode* p = stage_.placementNode(n->attrs.id))
            transformStarts_[n->attrs.id] = placementOf(p->attrs);
    transformGuard_ = std::make_unique<GestureGuard>(deps_.project, nullptr);
}

// Turns the difference between each node's start and end placement into a result for its layer,
// then applies the results in one call. A node with no recorded start, or whose layer is no longer
// in the frame, is skipped.
void PointerController::transformEnded() {
    const model::FramePtr frame = activeFrame();
    std::vector<model::TransformResult> results;
    for (const engine::SceneNode* n : stage_.transformerNodes()) {
        engine::SceneNode* p = stage_.placementNode(n->attrs.id);
        const auto rec = transformStarts_.find(n->attrs.id);
        if (!p || rec == transformStarts_.end() || !frame) continue;
        const LayerPtr layer = model::findLayer(frame->layers, n->attrs.id);
        if (!layer) continue;
        results.push_back(transformEndResult(*layer, rec->second, placementOf(p->attrs)));
        // The scale goes back to its start value only after the result has read it. Resetting it
        // earlier would make the transform look as if nothing had been scaled.
        p->attrs.scaleX = rec->second.scaleX;
        p->attrs.scaleY = rec->second.scaleY;
    }
    transformStarts_.clear();
    if (frame && !results.empty()) model::applyTransformResults(*deps_.project, *deps_.ui, results, frame->layers);
    // The commit must come before the reset, since letting go of an uncommitted guard cancels it.
    if (transformGuard_) transformGuard_->commit();
    transformGuard_.reset();
    stage_.setPivotHandleSuppressed(false);
}

// Also called from the destructor when no transform is running; the map and guard are then empty
// and clearing them has no effect.
void PointerController::transformCancelled() {
    transformStarts_.clear();
    transformGuard_.reset();  // cancels
    stage_.setPivotHandleSuppressed(false);
}

}  // namespace tovasco::ui
