/*
 * Turns mouse and key input into calls on the pen state and draws that state over the workspace.
 * Client positions are converted to canvas coordinates before they are stored, so points stay in
 * place when the viewport pans or zooms and just need repainting. Closing, Enter and a
 * double-click all end in finish(), which hands the contour to the project and switches the tool.
 * After each edit changed() refreshes both the picture and the accessible hint.
 */
#include "features/stage/pen_tool.h"
#include "features/stage/workspace_overlay.h"

#include "document/path_geometry.h"
#include "features/stage/path_point_logic.h"
#include "shell/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovasco::ui {

PenToolOverlay::PenToolOverlay(model::ProjectStore& project, model::EditorUiStore& ui, QWidget* parent)
    : QWidget(parent), project_(project), ui_(ui) {
    setAccessibleName("Draw a path");
    setAccessibleDescription(hint());
    // Moves must arrive with no button held, since the dashed preview and the closing cursor
    // follow the hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    connections_.push_back(ui_.changed.connect([this](const model::EditorUiState& before) {
        // The points are in canvas coordinates, so of the UI state only the viewport affects where
        // they are drawn.
        if (before.viewport != ui_.state().viewport) update();
    }));
    coverWorkspace(this);
    show();
    raise();
}

PenToolOverlay::~PenToolOverlay() {
    uncoverWorkspace(this);
    connections_.clear();
}

// A zoom that is not positive counts as 1, which keeps the division in toCanvas defined.
double PenToolOverlay::zoom() const {
    const double z = ui_.state().viewport.zoom;
    return z > 0 ? z : 1;
}

// With the viewport at (50, 20) and zoom 2, client (150, 120) becomes canvas (50, 50).
QPointF PenToolOverlay::toCanvas(QPointF client) const {
    const model::Viewport& v = ui_.state().viewport;
    return (client - QPointF(v.x, v.y)) / zoom();
}

void PenToolOverlay::updateCursor(QPointF client) {
    setCursor(penWouldClose(state_, toCanvas(client), zoom()) ? Qt::PointingHandCursor : Qt::CrossCursor);
}

void PenToolOverlay::changed() {
    setAccessibleDescription(hint());
    update();
}

void PenToolOverlay::finish(bool closed) {
    // penFinish empties the state first, so the repaint in changed() already shows no points. With
    // fewer than two points there is no contour and no layer is added, but the tool still
    // switches.
    const auto contour = penFinish(state_, closed);
    changed();
    if (contour) model::addPenPath(project_, ui_, {*contour});
    // This overlay goes away with the pen.
    ui_.setTool("select");
}

// ---------------------------------------------------------------- pointer

void PenToolOverlay::mousePressEvent(QMouseEvent* e) {
    // Other buttons are accepted too, so Qt does not pass them on to the workspace beneath.
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // Both coordinates are needed: canvas for where the point goes, client for measuring the drag
    // threshold in unzoomed pixels.
    if (penPress(state_, toCanvas(e->position()), e->position(), zoom()) == PenPress::Closes) {
        finish(true);
        return;
    }
    changed();
}

void PenToolOverlay::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    penMove(state_, toCanvas(e->position()), e->position());
    updateCursor(e->position());
    changed();
}

void PenToolOverlay::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    penRelease(state_);
    changed();
}

void PenToolOverlay::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // The drag ends before the point list is shortened, because it refers to its point by index.
    penRelease(state_);
    penDropDoubleClickPoint(state_, zoom());
    finish(false);
}

// ---------------------------------------------------------------- keys

bool PenToolOverlay::keyPressed(int key) {
    switch (key) {
    case Qt::Key_Escape:
        // Escape works in two stages: the first press discards the points, and one with nothing
        // placed leaves the pen.
        if (state_.points.empty()) {
            ui_.setTool("select");
        } else {
            state_.points.clear();
            state_.drag.reset();
            changed();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: finish(false); return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        penRemoveLast(state_);
        changed();
        return true;
    default: return false;
    }
}

bool PenToolOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (QKeyEvent* key = overlayKey(this, watched, event)) {
        // While a text field has the focus, Enter, Backspace and the rest belong to it and must
        // pass through.
        if (isEditableTarget(QApplication::focusWidget())) return false;
        return keyPressed(key->key());
    }
    return QWidget::eventFilter(watched, event);
}

bool PenToolOverlay::event(QEvent* e) {
    // A lost grab or a hidden overlay may mean no release arrives. The drag ends here so that
    // later moves don't keep bending the point; the placed points stay.
    if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::Hide) penRelease(state_);
    return QWidget::event(e);
}

// ---------------------------------------------------------------- drawing

void PenToolOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color(kPathToolColor);
    const model::Viewport& v = ui_.state().viewport;
    const double z = zoom();
    const auto screen = [&](QPointF canvas) { return QPointF(v.x, v.y) + canvas * z; };
    const auto& points = state_.points;

    if (!points.empty()) {
        QPainterPath path(screen({points.front().x, points.front().y}));
        for (size_t i = 1; i < points.size(); ++i) {
            const model::PathPoint& a = points[i - 1];
            const model::PathPoint& b = points[i];
            // A corner's zero handles put the control points on the anchors, which makes the
            // segment straight between two corners.
            path.cubicTo(screen({a.x + a.outX, a.y + a.outY}), screen({b.x + b.inX, b.y + b.inY}),
                         screen({b.x, b.y}));
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 2));
        p.drawPath(path);
        // The preview is left out during a drag, when the pointer is shaping a handle instead of
        // choosing the next point.
        if (!state_.drag && state_.hover) {
            QPen dash(color, 1);
            dash.setDashPattern({4, 4});
            p.setPen(dash);
            p.drawLine(screen({points.back().x, points.back().y}), screen(*state_.hover));
        }
    }
    for (const model::PathPoint& pt : points) {
        // penMove sets both handles as mirror images, so testing the outgoing one covers the pair.
        if (pt.outX == 0 && pt.outY == 0) continue;
        const QPointF out = screen({pt.x + pt.outX, pt.y + pt.outY});
        const QPointF in = screen({pt.x + pt.inX, pt.y + pt.inY});
        p.setPen(QPen(color, 1));
        p.drawLine(in, out);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(in, 3, 3);
        p.drawEllipse(out, 3, 3);
    }
    // Uses the same test as the press, so the enlarged first point appears exactly where a click
    // would close the path.
    const bool closes = state_.hover && penWouldClose(state_, *state_.hover, z);
    for (size_t i = 0; i < points.size(); ++i) {
        const double r = i == 0 && closes ? 7 : 5;
        p.setBrush(Qt::white);
        p.setPen(QPen(color, 2));
        p.drawEllipse(screen({points[i].x, points[i].y}), r, r);
    }

    drawOverlayHint(p, *this, hint());
}

}  // namespace tovasco::ui
