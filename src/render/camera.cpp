/*
 * Works out how a camera move scales and shifts a frame's layers at a given time.
 * cameraTransformAt() turns the move into a scale and an offset, cameraContentAttrs() turns those
 * into a placement about the canvas centre, and cameraViewCorners() runs the same mapping
 * backwards to find what the camera sees. The functions share no state besides the constant preset
 * list.
 */
#include "render/camera.h"

#include "animation/easing.h"
#include "base/numbers.h"

#include <cmath>
#include <numbers>

namespace tovasco::engine {

const std::vector<CameraPreset>& cameraPresets() {
    static const std::vector<CameraPreset> presets = {
        {"zoom-in", "Slow zoom in", "Moves closer over time"},
        {"zoom-out", "Slow zoom out", "Starts close, pulls back"},
        {"push-in", "Push in", "A quicker, stronger zoom"},
        {"pan-left", "Pan left", "Slides the view to the left"},
        {"pan-right", "Pan right", "Slides the view to the right"},
        {"pan-up", "Pan up", "Slides the view up"},
        {"pan-down", "Pan down", "Slides the view down"},
    };
    return presets;
}

model::CameraMove defaultCameraMove(const model::Frame& frame, const QString& preset) {
    model::CameraMove move;
    move.preset = preset;
    move.strength = 0.15;
    move.startMs = 0;
    move.durationMs = frame.durationMs;
    move.easing = model::Easing::preset("sine-in-out");
    return move;
}

CameraTransform cameraTransformAt(const std::optional<model::CameraMove>& camera, const model::Canvas& canvas,
                                  double localMs, const EasingCurve& ease) {
    if (!camera) return identityCameraTransform;
    const double k = base::clampNumber(camera->strength, model::minCameraStrength, model::maxCameraStrength);
    const double duration = std::max(1.0, camera->durationMs);
    // Times before the move hold its start and times after it hold its end. With startMs 1000 and
    // durationMs 2000, a localMs of 2000 gives 0.5. The 1 ms floor on the duration keeps a
    // zero-length move from dividing by zero.
    const double p = base::clampNumber((localMs - camera->startMs) / duration, 0, 1);
    const double e = ease ? ease(p) : p;
    auto lerp = [e](double a, double b) { return a + (b - a) * e; };
    CameraTransform t;
    const QString& preset = camera->preset;
    if (preset == "zoom-in") {
        t.scale = lerp(1, 1 + k);
    } else if (preset == "zoom-out") {
        t.scale = lerp(1 + k, 1);
    } else if (preset == "push-in") {
        t.scale = lerp(1, 1 + 2 * k);
    } else {
        // A pan stays zoomed in so that there is spare picture to slide through. At k = 0.15 on a
        // 1920 px canvas the content overhangs by 144 px on each side and x runs between -144 and
        // 144, so its edge just meets the canvas edge. An id that matches no branch pans down.
        t.scale = 1 + k;
        const double dx = canvas.width * k / 2, dy = canvas.height * k / 2;
        if (preset == "pan-left") t.x = lerp(-dx, dx);
        else if (preset == "pan-right") t.x = lerp(dx, -dx);
        else if (preset == "pan-up") t.y = lerp(-dy, dy);
        else t.y = lerp(dy, -dy);
    }
    return t;
}

CameraTransform cameraTransformAt(const std::optional<model::CameraMove>& camera, const model::Canvas& canvas,
                                  double localMs) {
    if (!camera) return identityCameraTransform;
    return cameraTransformAt(camera, canvas, localMs, model::easingFunction(camera->easing));
}

QTransform CameraContentAttrs::transform() const {
    // Qt applies the last call first: a point is shifted by the offset, scaled, turned and then
    // placed.
    QTransform m;
    m.translate(x, y);
    m.rotate(rotation);
    m.scale(scaleX, scaleY);
    m.translate(-offsetX, -offsetY);
    return m;
}

CameraContentAttrs cameraContentAttrs(const CameraTransform& t, const model::Canvas& canvas) {
    CameraContentAttrs a;
    a.x = canvas.width / 2 + t.x;
    a.y = canvas.height / 2 + t.y;
    a.offsetX = canvas.width / 2;
    a.offsetY = canvas.height / 2;
    a.scaleX = t.scale;
    a.scaleY = t.scale;
    a.rotation = t.rotation;
    return a;
}

std::array<QPointF, 4> cameraViewCorners(const CameraTransform& t, const model::Canvas& canvas) {
    const double W = canvas.width, H = canvas.height;
    const double s = t.scale == 0 ? 1 : t.scale;
    const double theta = -t.rotation * std::numbers::pi / 180;
    const double c = std::cos(theta), sn = std::sin(theta);
    const QPointF corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    std::array<QPointF, 4> out;
    for (int i = 0; i < 4; ++i) {
        // Undoes the offset, then the scale; the negated angle undoes the turn. At scale 1.25 on a
        // 1000 x 800 canvas the corner (0, 0) gives u = -400 and v = -320, which is content point
        // (100, 80).
        const double u = (corners[i].x() - W / 2 - t.x) / s;
        const double v = (corners[i].y() - H / 2 - t.y) / s;
        out[static_cast<size_t>(i)] = QPointF(W / 2 + u * c - v * sn, H / 2 + u * sn + v * c);
    }
    return out;
}

}  // namespace tovasco::engine
