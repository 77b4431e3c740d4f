#pragma once
// Camera moves: a slow zoom or pan over a frame's layers during a span of the
// frame's time. The camera moves the layers only, never the frame background
// or the frame's clip.

#include "document/frame_commands.h"
#include "document/records.h"

#include <QPointF>
#include <QString>
#include <QTransform>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::engine {

struct CameraPreset {
    QString id;
    QString label;
    QString hint;
};

// The seven presets in the order the inspector offers them.
const std::vector<CameraPreset>& cameraPresets();

struct CameraTransform {
    double x = 0;  // offset in px
    double y = 0;
    double scale = 1;
    double rotation = 0;  // degrees
    bool operator==(const CameraTransform&) const = default;
};
inline constexpr CameraTransform identityCameraTransform{0, 0, 1, 0};

// Progress 0..1 to eased progress.
using EasingCurve = std::function<double(double)>;

// A new camera move for a frame: strength 0.15 over the whole frame, eased
// "sine-in-out".
model::CameraMove defaultCameraMove(const model::Frame& frame, const QString& preset);

// The camera at a frame-local time, eased by the move's easing; the
// identity without a camera.
CameraTransform cameraTransformAt(const std::optional<model::CameraMove>& camera, const model::Canvas& canvas,
                                  double localMs);
// The same with a given curve in place of the move's easing.
CameraTransform cameraTransformAt(const std::optional<model::CameraMove>& camera, const model::Canvas& canvas,
                                  double localMs, const EasingCurve& ease);

// Placement of the group that holds a frame's layers: scaled and turned about
// the canvas centre, then moved.
struct CameraContentAttrs {
    double x = 0, y = 0;              // position (W/2 + x, H/2 + y)
    double offsetX = 0, offsetY = 0;  // origin offset (W/2, H/2)
    double scaleX = 1, scaleY = 1;
    double rotation = 0;
    // The same placement as a matrix from content to canvas coordinates.
    QTransform transform() const;
    bool operator==(const CameraContentAttrs&) const = default;
};
CameraContentAttrs cameraContentAttrs(const CameraTransform& transform, const model::Canvas& canvas);

// The content points the camera shows at the canvas corners (0, 0), (W, 0),
// (W, H), (0, H), in that order.
std::array<QPointF, 4> cameraViewCorners(const CameraTransform& transform, const model::Canvas& canvas);

}  // namespace tovasco::engine
