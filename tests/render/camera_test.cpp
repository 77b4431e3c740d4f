/*
 * Checks the camera maths without drawing: a move, a canvas size and a time go in, and the
 * resulting scale and offset are compared with hand-worked numbers. Where an easing function is
 * passed, it replaces the move's own curve so that progress is known exactly. The last test
 * follows a transform on into content attributes and back to the part of the canvas it shows.
 */
#include "render/camera.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
using tovasco::model::CameraMove;
using tovasco::model::Canvas;

namespace {

// With the default start 0 and duration 1000, a time of 500 is a progress of 0.5. The easing is
// not set here, so tests pass or assign one.
CameraMove move(const char* preset, double strength, double start = 0, double duration = 1000) {
    CameraMove m;
    m.preset = preset;
    m.strength = strength;
    m.startMs = start;
    m.durationMs = duration;
    return m;
}

const EasingCurve linear = [](double p) { return p; };

Canvas canvas(double w, double h) {
    Canvas c;
    c.width = w;
    c.height = h;
    return c;
}

}  // namespace

TEST(Camera, PresetsInOrder) {
    const auto& p = cameraPresets();
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0].id, "zoom-in");
    EXPECT_EQ(p[0].label, "Slow zoom in");
    EXPECT_EQ(p[2].hint, "A quicker, stronger zoom");
    EXPECT_EQ(p[6].id, "pan-down");
}

TEST(Camera, NoCameraIsIdentity) {
    EXPECT_EQ(cameraTransformAt(std::nullopt, canvas(1080, 1080), 500, linear), identityCameraTransform);
}

TEST(Camera, ZoomsAndPans) {
    const Canvas c = canvas(1080, 1920);
    // Half way, 1 + 0.15 × 0.5 = 1.075. The zoom-out below begins at its full 1.15, and push-in
    // doubles its strength: 1 + 2 × 0.2 = 1.4.
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-in", 0.15), c, 500, linear).scale, 1.075);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-out", 0.15), c, 0, linear).scale, 1.15);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("push-in", 0.2), c, 1000, linear).scale, 1.4);

    const auto start = cameraTransformAt(move("pan-left", 0.2), c, 0, linear);
    const auto end = cameraTransformAt(move("pan-left", 0.2), c, 1000, linear);
    // A pan enlarges the content to 1.2, which leaves 1080 × 0.2 / 2 = 108 spare pixels on each
    // side. The offset runs from one limit to the other, so no content edge comes into view.
    EXPECT_DOUBLE_EQ(start.x, -108);
    EXPECT_DOUBLE_EQ(end.x, 108);
    EXPECT_DOUBLE_EQ(start.scale, 1.2);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("pan-right", 0.2), c, 0, linear).x, 108);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("pan-up", 0.2), c, 0, linear).y, -192);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("pan-down", 0.2), c, 0, linear).y, 192);
    // An unknown preset still moves: it ends 1920 × 0.2 / 2 = 192 up.
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("something", 0.2), c, 1000, linear).y, -192);
}

TEST(Camera, StrengthIsClampedAndTimeHeld) {
    const Canvas c = canvas(1000, 1000);
    // Strength is held between 0.05 and 0.5, so 0.9 gives 1 + 0.5 and 0.01 gives 1 + 0.05.
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-in", 0.9), c, 1000, linear).scale, 1.5);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-in", 0.01), c, 1000, linear).scale, 1.05);
    // Before the start the start state, after the end the end state.
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-in", 0.2, 500, 1000), c, 100, linear).scale, 1);
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-in", 0.2, 500, 1000), c, 9000, linear).scale, 1.2);
    // The easing curve shapes the progress.
    const EasingCurve square = [](double p) { return p * p; };
    EXPECT_DOUBLE_EQ(cameraTransformAt(move("zoom-in", 0.2), c, 500, square).scale, 1.05);
}

TEST(Camera, UsesTheMovesOwnEasing) {
    CameraMove m = move("zoom-in", 0.2);
    m.easing = tovasco::model::Easing::preset("linear");
    EXPECT_DOUBLE_EQ(cameraTransformAt(m, canvas(100, 100), 250).scale, 1.05);
    m.easing = tovasco::model::Easing::preset("sine-in-out");
    const double eased = cameraTransformAt(m, canvas(100, 100), 250).scale;
    EXPECT_GT(eased, 1.0);
    EXPECT_LT(eased, 1.05);  // slow at the start
    EXPECT_DOUBLE_EQ(cameraTransformAt(m, canvas(100, 100), 500).scale, 1.1);
}

TEST(Camera, ClampMove) {
    auto clamp = [](double start, double duration, double frame) {
        const CameraMove m = tovasco::model::clampCameraMove(move("zoom-in", 0.2, start, duration), frame);
        return std::pair{m.startMs, m.durationMs};
    };
    // The start is clamped to the frame, then the duration is cut to what is left: 3000 - 2500 =
    // 500.
    EXPECT_EQ(clamp(2500, 2000, 3000), (std::pair{2500.0, 500.0}));
    // The 100 ms minimum wins over the frame end: 2950 + 100 = 3050.
    EXPECT_EQ(clamp(2950, 10, 3000), (std::pair{2950.0, 100.0}));
    EXPECT_EQ(clamp(-50, 1000, 3000), (std::pair{0.0, 1000.0}));
    EXPECT_EQ(clamp(5000, 1000, 3000), (std::pair{3000.0, 100.0}));
}

TEST(Camera, DefaultMove) {
    tovasco::model::Frame frame;
    frame.durationMs = 4200;
    const CameraMove m = defaultCameraMove(frame, "pan-up");
    EXPECT_EQ(m.preset, "pan-up");
    EXPECT_EQ(m.strength, 0.15);
    EXPECT_EQ(m.startMs, 0);
    EXPECT_EQ(m.durationMs, 4200);
    EXPECT_EQ(m.easing.name, "sine-in-out");
}

TEST(Camera, ContentAttrsAndViewCorners) {
    const Canvas c = canvas(1000, 500);
    const CameraTransform t{20, -10, 2, 0};
    const CameraContentAttrs a = cameraContentAttrs(t, c);
    // The position is the canvas centre plus the camera offset, 500 + 20 and 250 - 10. offsetX
    // stays at the unmoved centre, so scaling and turning pivot there.
    EXPECT_EQ(a.x, 520);
    EXPECT_EQ(a.y, 240);
    EXPECT_EQ(a.offsetX, 500);
    EXPECT_EQ(a.scaleY, 2);
    // The canvas centre of the content lands on the moved centre.
    EXPECT_EQ(a.transform().map(QPointF(500, 250)), QPointF(520, 240));

    const auto identity = cameraViewCorners(identityCameraTransform, c);
    EXPECT_EQ(identity[0], QPointF(0, 0));
    EXPECT_EQ(identity[2], QPointF(1000, 500));
    // A zoom of 2 halves the visible part: 1000 / 2 = 500 wide and centred, so x runs from 250 to
    // 750. Corners go clockwise from the top left.
    const auto zoomed = cameraViewCorners(CameraTransform{0, 0, 2, 0}, c);
    EXPECT_EQ(zoomed[0], QPointF(250, 125));
    EXPECT_EQ(zoomed[1], QPointF(750, 125));
    EXPECT_EQ(zoomed[2], QPointF(750, 375));
    EXPECT_EQ(zoomed[3], QPointF(250, 375));
    // The corners are where the content transform puts the canvas corners.
    const CameraTransform turned{30, 40, 1.5, 20};
    const auto corners = cameraViewCorners(turned, c);
    const QTransform m = cameraContentAttrs(turned, c).transform();
    EXPECT_NEAR(m.map(corners[1]).x(), 1000, 1e-9);
    EXPECT_NEAR(m.map(corners[1]).y(), 0, 1e-9);
}
