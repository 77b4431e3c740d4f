/*
 * Edits the points of one path layer on top of the workspace. The layer is looked up by id on each
 * use, so drawing and hit tests follow the current project and viewport. A press on a point or
 * handle opens a drag; moves past a threshold write new contours to the store under a
 * GestureGuard, and the release commits them. Lost focus, a lost grab, hiding or leaving the
 * editor cancels the drag instead. Double click and Delete change the path in one step. Project
 * changes come back through the changed signal as repaints.
 */
#include "features/stage/path_point_editor.h"
#include "features/stage/workspace_overlay.h"

#include "document/layer_tree.h"
#include "document/path_geometry.h"
#include "shell/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tovasco::ui {

namespace {

QPointF anchorOf(const model::PathPoint& p) { return {p.x, p.y}; }

// Handles are offsets from their anchor, so a control point is the sum of the two in layer units,
// and only then mapped to the screen. A closed contour of 4 points gives 4 segments, the last from
// point 3 back to point 0; an open one gives 3. Empty contours are skipped first, because n - 1
// would wrap round at zero.
QPainterPath outlineOf(const Contours& contours, const LayerSpace& s) {
    QPainterPath path;
    for (const model::PathContour& c : contours) {
        if (c.points.empty()) continue;
        path.moveTo(s.toScreen(anchorOf(c.points.front())));
        const size_t n = c.points.size();
        const size_t segments = c.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const model::PathPoint& a = c.points[i];
            const model::PathPoint& b = c.points[(i + 1) % n];
            path.cubicTo(s.toScreen({a.x + a.outX, a.y + a.outY}), s.toScreen({b.x + b.inX, b.y + b.inY}),
                         s.toScreen(anchorOf(b)));
        }
        if (c.closed) path.closeSubpath();
    }
    return path;
}

}  // namespace

PathPointEditor::PathPointEditor(model::ProjectStore& project, model::EditorUiStore& ui, QString layerId,
                                 QWidget* parent)
    : QWidget(parent), project_(project), ui_(ui), layerId_(std::move(layerId)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (const model::LayerPtr l = layer()) setAccessibleName(pointEditorLabel(*l));
    setAccessibleDescription(QString::fromUtf8(kPointEditorHint));
    connections_.push_back(project_.changed.connect([this](const model::ProjectPtr&) {
        if (const model::LayerPtr l = layer()) setAccessibleName(pointEditorLabel(*l));
        update();
    }));
    connections_.push_back(ui_.changed.connect([this](const model::EditorUiState& before) {
        if (before.viewport != ui_.state().viewport) update();
    }));
    coverWorkspace(this);
    show();
    raise();
}

PathPointEditor::~PathPointEditor() {
    uncoverWorkspace(this);
    // The connections go before the drag: cancelling its transaction may change the project, and
    // the callback would then run on an editor that is being destroyed.
    connections_.clear();
    drag_.reset();  // a drag still open is dropped
}

// Null when there is no active frame, the id is not found or the layer is not a path. contours()
// is then empty and nothing is painted.
model::LayerPtr PathPointEditor::layer() const {
    const model::FramePtr frame = model::getActiveFrame(project_, ui_);
    if (!frame) return nullptr;
    const model::LayerPtr l = model::findLayer(frame->layers, layerId_);
    return l && l->type == model::LayerType::Path ? l : nullptr;
}

Contours PathPointEditor::contours() const {
    const model::LayerPtr l = layer();
    return l ? model::pathLayerContours(*l) : Contours{};
}

LayerSpace PathPointEditor::space() const {
    const model::LayerPtr l = layer();
    return l ? layerSpaceOf(*l, ui_.state().viewport) : LayerSpace{};
}

std::optional<QPointF> PathPointEditor::screenPosition(PointTarget target) const {
    const Contours c = contours();
    if (!isValidRef(c, target.ref)) return std::nullopt;
    const model::PathPoint& p = c[size_t(target.ref.contour)].points[size_t(target.ref.point)];
    QPointF at = anchorOf(p);
    if (target.part == PointPart::In) at += QPointF(p.inX, p.inY);
    if (target.part == PointPart::Out) at += QPointF(p.outX, p.outY);
    return space().toScreen(at);
}

// An open drag is dropped first, while this layer is still the one being edited. The editing id is
// cleared only if it is still this layer's, so the edit of another layer is left alone.
void PathPointEditor::stopEditing() {
    cancelDrag();
    if (ui_.state().editingPathId == layerId_) ui_.setEditingPathId(std::nullopt);
}

void PathPointEditor::cancelDrag() {
    if (!drag_) return;
    // drag_ is emptied before the guard cancels, so an event that arrives during the cancel finds
    // no drag.
    auto drag = std::move(drag_);
    drag_.reset();
    if (drag->guard) drag->guard->cancel();
    update();
}

// ---------------------------------------------------------------- pointer

void PathPointEditor::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || drag_) return;
    const Contours c = contours();
    const LayerSpace s = space();
    const auto target = pointTargetAt(c, s, e->position());
    if (!target) {
        stopEditing();
        return;
    }
    selected_ = target;
    // Contours and space are kept as they are at the press, and moves are worked out from these
    // copies, so each move replaces the one before rather than adding to it. The guard stays null
    // until the threshold is passed, so a plain click selects without opening a transaction.
    drag_ = Drag{*target, e->position(), c, s, nullptr};
    update();
}

void PathPointEditor::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (!drag_) {
        setCursor(pointTargetAt(contours(), space(), e->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    if (!drag_->guard) {
        if (QLineF(drag_->pressClient, e->position()).length() < kPointDragThreshold) return;
        drag_->guard = std::make_unique<GestureGuard>(&project_, nullptr);
    }
    const QPointF to = drag_->space.fromScreen(e->position());
    const bool alt = e->modifiers().testFlag(Qt::AltModifier);
    model::setPathLayerContours(project_, ui_, layerId_, dragPointPart(drag_->start, drag_->target, to, alt), false);
}

void PathPointEditor::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || !drag_) return;
    auto drag = std::move(drag_);
    drag_.reset();
    if (!drag->guard) return;
    // The contours already in the store are written once more with true as the last argument, as
    // the one-step edits do. This comes before commit so that the write belongs to the same
    // transaction.
    model::setPathLayerContours(project_, ui_, layerId_, contours(), true);
    drag->guard->commit();
}

void PathPointEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // An open drag is dropped before contours() is read, so the toggle does not start from a
    // half-finished move.
    cancelDrag();
    const Contours c = contours();
    const auto target = pointTargetAt(c, space(), e->position());
    if (!target || target->part != PointPart::Anchor) return;
    selected_ = target;
    model::setPathLayerContours(project_, ui_, layerId_, togglePointCurve(c, target->ref), true);
}

// ---------------------------------------------------------------- keys and focus

bool PathPointEditor::keyPressed(int key) {
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        stopEditing();
        return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        // Only anchors can be deleted, and not during a drag. The selection is cleared because the
        // indexes after the removed point shift down: with point 2 gone, the old point 3 becomes
        // point 2. The key counts as handled even when nothing is removed.
        if (selected_ && selected_->part == PointPart::Anchor && !drag_) {
            if (const auto rest = removePathPoint(contours(), selected_->ref)) {
                selected_.reset();
                model::setPathLayerContours(project_, ui_, layerId_, *rest, true);
            }
        }
        return true;
    }
    return false;
}

bool PathPointEditor::eventFilter(QObject* watched, QEvent* event) {
    if (QKeyEvent* key = overlayKey(this, watched, event)) {
        // While a text field has the focus the key is left to it, so Backspace there deletes text
        // and not a point.
        if (isEditableTarget(QApplication::focusWidget())) return false;
        return keyPressed(key->key());
    }
    if (event->type() == QEvent::ApplicationDeactivate && watched == qApp) cancelDrag();
    return QWidget::eventFilter(watched, event);
}

bool PathPointEditor::event(QEvent* e) {
    const QEvent::Type t = e->type();
    // After these events the release may not arrive, and the transaction would stay open.
    // Following a normal release, drag_ is already empty and the call does nothing.
    if (t == QEvent::UngrabMouse || t == QEvent::FocusOut || t == QEvent::WindowDeactivate || t == QEvent::Hide)
        cancelDrag();
    return QWidget::event(e);
}

// ---------------------------------------------------------------- drawing

void PathPointEditor::paintEvent(QPaintEvent*) {
    const Contours c = contours();
    if (c.empty()) return;
    const LayerSpace s = space();
    const QColor color(kPathToolColor);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.5));
    p.drawPath(outlineOf(c, s));

    for (size_t ci = 0; ci < c.size(); ++ci)
        for (const model::PathPoint& pt : c[ci].points) {
            const QPointF a = s.toScreen(anchorOf(pt));
            for (const QPointF h : {QPointF(pt.inX, pt.inY), QPointF(pt.outX, pt.outY)}) {
                // A zero offset means there is no handle on that side; its dot would lie on the
                // anchor itself.
                if (h.isNull()) continue;
                const QPointF end = s.toScreen(anchorOf(pt) + h);
                p.setPen(QPen(color, 1));
                p.drawLine(a, end);
                p.setBrush(Qt::white);
                p.setPen(QPen(color, 1.5));
                p.drawEllipse(end, kHandleDotRadius, kHandleDotRadius);
                p.setBrush(Qt::NoBrush);
            }
        }

    // Anchors get a second pass after all the handles, so no handle dot covers an anchor.
    for (size_t ci = 0; ci < c.size(); ++ci)
        for (size_t i = 0; i < c[ci].points.size(); ++i) {
            const model::PathPoint& pt = c[ci].points[i];
            const QPointF a = s.toScreen(anchorOf(pt));
            const bool selected = selected_ && selected_->part == PointPart::Anchor &&
                                  selected_->ref == PointRef{int(ci), int(i)};
            p.setBrush(selected ? color : QColor(Qt::white));
            p.setPen(QPen(color, 2));
            const double half = kPointAnchorSize / 2;
            const double radius = hasHandles(pt) ? 5 : 1;
            p.drawRoundedRect(QRectF(a.x() - half, a.y() - half, kPointAnchorSize, kPointAnchorSize), radius, radius);
        }

    drawOverlayHint(p, *this, QString::fromUtf8(kPointEditorHint));
}

}  // namespace tovasco::ui
