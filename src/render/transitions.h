#pragma once
// Frame transitions: where the outgoing ("from") and incoming ("to") frame
// pictures go at a progress, and drawing two pictures through a transition.

#include "document/records.h"
#include "document/transition_types.h"
#include "render/pixel_effects.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <optional>
#include <vector>

namespace tovasco::engine {

using model::getTransitionType;
using model::isTransitionType;
using model::normalizeTransitionDirection;
using model::transitionLabel;
using model::transitionTypes;

// A clip of a frame picture in the frame's own coordinates.
struct FrameClipShape {
    enum class Kind { Rect, Circle, Polygon, Sector, Rects };
    Kind kind = Kind::Rect;
    double x = 0, y = 0, width = 0, height = 0;  // rect
    double radius = 0;                           // circle, sector (centre x, y)
    double start = 0, end = 0;                   // sector, radians
    std::vector<double> points;                  // polygon: flat x, y list
    std::vector<QRectF> rects;                   // rects

    bool isEmpty() const;
    QPainterPath path() const;
    bool operator==(const FrameClipShape&) const = default;
};

struct FramePlacement {
    double x = 0, y = 0;
    double opacity = 1;
    double scale = 1, scaleX = 1, scaleY = 1;
    double rotation = 0;  // degrees
    std::optional<FrameClipShape> clip;
    std::optional<FrameEffect> effect;

    // About the canvas centre: to (W/2 + x, H/2 + y), rotate, scale, back by (W/2, H/2).
    QTransform transform(CanvasSize canvas) const;
    bool collapsed() const;
};

struct TransitionOverlay {
    QString color;
    double x = 0, y = 0, width = 0, height = 0;
    double opacity = 1;
};

struct TransitionPlacements {
    FramePlacement from;
    FramePlacement to;
    std::optional<TransitionOverlay> overlay;
    std::optional<QString> backdrop;
    bool fromOnTop = false;
};

TransitionPlacements transitionPlacements(const model::FrameTransition& transition, double progress,
                                          CanvasSize canvas, const QString& seedKey = "transition");

// Draws the two pictures through the placements in canvas coordinates
// (the painter maps canvas units to its device). Without a pool, frame
// effects are skipped.
void drawTransitionPicture(QPainter& painter, const QImage& fromPicture, const QImage& toPicture,
                           const TransitionPlacements& placements, CanvasSize canvas, ScratchCanvasPool* pool);

}  // namespace tovasco::engine
