/*
 * Checks the arithmetic of fitting, zooming and panning the canvas view, first on plain viewport
 * values and then through commands that change the UI store. A canvas point p appears at offset +
 * p * zoom, and nearly all expected values follow from that. Zoom stays between 0.05 and 8
 * throughout. The fitted flag is set by a fit and dropped by a zoom or pan.
 */
#include "features/stage/viewport.h"

#include "document/factories.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tovasco;
using model::Viewport;

namespace {

TEST(FitViewport, CentresTheCanvasInsideTheMargin) {
    // A margin of 48 on each side leaves 904 x 704. The width would allow 904 / 1080 = 0.837, the
    // height 704 / 1920 = 0.367, and the smaller one wins so that both fit.
    const Viewport v = ui::fitViewport({1000, 800}, 1080, 1920);
    EXPECT_NEAR(v.zoom, 0.366667, 1e-6);  // 704 / 1920
    EXPECT_DOUBLE_EQ(v.zoom, 704.0 / 1920.0);
    EXPECT_NEAR(v.x, 302, 1e-9);  // (1000 − 1080 × zoom) / 2
    EXPECT_NEAR(v.y, 48, 1e-9);
    EXPECT_TRUE(v.fitted);
}

TEST(FitViewport, ATinyWorkspaceStillFitsAboveTheSmallestZoom) {
    // The margins are larger than the workspace, so the space left is held at 1 px instead of
    // going negative. 1 / 100 is raised to 0.05, and the canvas, then 5 px wide, is still centred.
    // For a canvas of 10, 1 / 10 = 0.1 is above the limit and stays.
    const Viewport v = ui::fitViewport({60, 40}, 100, 100);
    EXPECT_DOUBLE_EQ(v.zoom, 0.05);  // 1 px available is below the limit
    EXPECT_DOUBLE_EQ(v.x, (60 - 5) / 2.0);
    const Viewport big = ui::fitViewport({60, 40}, 10, 10);
    EXPECT_DOUBLE_EQ(big.zoom, 0.1);
}

TEST(ZoomViewportAt, KeepsThePointUnderThePointerAndClamps) {
    const Viewport start{0.5, 100, 40, true};
    struct Case {
        double zoom;
        double expected;
    };
    // The second and third cases are cut to the limits. The offset has to be worked out from the
    // cut zoom: the point under the pointer is canvas (400, 320), so at zoom 8 x is 300 - 3200 =
    // -2900. Using the requested 100 would make the point jump.
    for (const Case& c : {Case{2, 2}, Case{100, 8}, Case{0.001, 0.05}}) {
        const Viewport v = ui::zoomViewportAt(start, c.zoom, 300, 200);
        EXPECT_DOUBLE_EQ(v.zoom, c.expected);
        EXPECT_FALSE(v.fitted);
        // The canvas point under (300, 200) before is under it after.
        const double cx = (300 - start.x) / start.zoom, cy = (200 - start.y) / start.zoom;
        EXPECT_NEAR(v.x + cx * v.zoom, 300, 1e-9);
        EXPECT_NEAR(v.y + cy * v.zoom, 200, 1e-9);
    }
}

TEST(Wheel, OneNotchIs120UnitsOfTheOppositeSign) {
    const ui::WheelDelta down = ui::wheelDeltaFromAngle(QPoint(0, -120));  // towards the person
    EXPECT_DOUBLE_EQ(down.deltaY, 120);
    EXPECT_DOUBLE_EQ(down.deltaX, 0);
    EXPECT_DOUBLE_EQ(ui::wheelDeltaFromAngle(QPoint(240, 0)).deltaX, -240);
    // The factor is exp(-0.25) for 100 units, so a positive delta zooms out.
    EXPECT_NEAR(ui::wheelZoomFactor(100), 0.7788007831, 1e-9);
}

TEST(Wheel, CtrlZoomsAboutThePointShiftPansSideways) {
    const Viewport start{1, 10, 20, true};
    struct Case {
        const char* what;
        ui::WheelDelta delta;
        ui::WheelModifiers modifiers;
        Viewport expected;
    };
    const double z = std::exp(-0.25);
    // Viewports are zoom, x, y, fitted; modifiers are ctrl, then shift. A pan subtracts the delta:
    // 20 - 30 = -10. Shift moves a purely vertical delta to x, 10 - 30 = -20, but leaves a delta
    // alone that already has a sideways part. With ctrl the pointer is over canvas (190, 80),
    // which gives 200 - 190z and 100 - 80z.
    const Case cases[] = {
        {"plain wheel pans", {0, 30}, {}, {1, 10, -10, false}},
        {"both axes pan", {5, 30}, {}, {1, 5, -10, false}},
        {"shift pans sideways", {0, 30}, {false, true}, {1, -20, 20, false}},
        {"shift with a sideways delta pans as it is", {4, 30}, {false, true}, {1, 6, -10, false}},
        {"ctrl zooms about the pointer", {0, 100}, {true, false}, {z, 200 - 190 * z, 100 - 80 * z, false}},
    };
    for (const Case& c : cases) {
        const Viewport v = ui::wheelViewport(start, c.delta, c.modifiers, QPointF(200, 100));
        EXPECT_NEAR(v.zoom, c.expected.zoom, 1e-12) << c.what;
        EXPECT_NEAR(v.x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-9) << c.what;
        EXPECT_FALSE(v.fitted) << c.what;
    }
}

TEST(ViewportCommands, StepLimitAndFitAgain) {
    model::ProjectStore project(model::createProject([](model::Project& p) {
        p.canvas.width = 1080;
        p.canvas.height = 1920;
    }));
    model::EditorUiStore ui;
    // The fit reads the workspace size from the UI state, so it is set first.
    ui.setWorkspaceSize({1000, 800});
    ui::zoomToFit(ui, project);
    EXPECT_NEAR(ui.state().viewport.zoom, 0.366667, 1e-6);
    EXPECT_TRUE(ui.state().viewport.fitted);

    ui::zoomIn(ui);
    EXPECT_NEAR(ui.state().viewport.zoom, 0.366667 * 1.25, 1e-6);
    EXPECT_FALSE(ui.state().viewport.fitted);
    // The workspace centre stays put.
    const Viewport& v = ui.state().viewport;
    // 198 / 0.366667 = 540, the middle of the 1080 wide canvas, which the fit had placed at the
    // workspace centre of 500.
    const double cx = (500 - 302) / (704.0 / 1920);
    EXPECT_NEAR(v.x + cx * v.zoom, 500, 1e-9);

    ui::setZoom(ui, 1);
    EXPECT_DOUBLE_EQ(ui.state().viewport.zoom, 1);
    // Nine steps of 1.25 from 1 reach about 7.45 and the tenth would pass 8, so the remaining
    // steps test that the limit holds.
    for (int i = 0; i < 20; ++i) ui::zoomIn(ui);
    EXPECT_DOUBLE_EQ(ui.state().viewport.zoom, 8);
    for (int i = 0; i < 40; ++i) ui::zoomOut(ui);
    EXPECT_DOUBLE_EQ(ui.state().viewport.zoom, 0.05);

    ui::panViewport(ui, 5, -5);
    EXPECT_FALSE(ui.state().viewport.fitted);
    // Fitting works from any viewport, here from the smallest zoom after a pan, and sets the flag
    // again.
    ui::zoomToFit(ui, project);
    EXPECT_TRUE(ui.state().viewport.fitted);
}

TEST(ZoomText, RoundsToWholePercent) {
    // 704 / 1920 is 36.67 percent, which rounds up to 37.
    EXPECT_EQ(ui::zoomPercentText(704.0 / 1920), "37%");
    EXPECT_EQ(ui::zoomPercentText(1), "100%");
    EXPECT_EQ(ui::zoomPercentText(0.125), "13%");  // 12.5 rounds up
    EXPECT_EQ(ui::zoomPercentText(0.05), "5%");
}

}  // namespace
