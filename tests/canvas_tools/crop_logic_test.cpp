/*
 * Checks the crop arithmetic on rectangles given as fractions of the picture, so 1 is its full
 * width or height. Clamping is tried on its own first, then through the move and resize functions,
 * whose results must come out clamped as well. The preview size and the spoken area text are
 * checked last. The functions are called with plain values and nothing is kept between tests, so
 * their order is free.
 */
#include "features/stage/crop_logic.h"

#include <gtest/gtest.h>

using namespace tovasco;
using ui::clampCrop;

namespace {

model::CropRect crop(double x, double y, double w, double h) { return model::CropRect{x, y, w, h, {}}; }

// The tolerance absorbs rounding, since sums such as 0.2 + 0.1 are not exact in binary.
void expectCrop(const model::CropRect& got, const model::CropRect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.width, want.width, 1e-12) << what;
    EXPECT_NEAR(got.height, want.height, 1e-12) << what;
}

TEST(CropLogic, ClampKeepsTheCropInsideThePictureAndAtLeastTheMinimum) {
    struct Case {
        const char* what;
        model::CropRect in, out;
    };
    // Size is limited before position: a width of 1.5 becomes 1, and only x = 0 then fits. In the
    // same way 0.98 + 0.04 passes the edge, so x moves back to 0.96 and the width stays.
    const Case cases[] = {
        {"too wide", crop(0.3, 0, 1.5, 1), crop(0, 0, 1, 1)},
        {"too small", crop(0.2, 0.2, 0.01, 0.01), crop(0.2, 0.2, 0.04, 0.04)},
        {"past the right edge", crop(0.98, 0.5, 0.04, 0.2), crop(0.96, 0.5, 0.04, 0.2)},
        {"past the bottom", crop(0.1, 0.9, 0.5, 0.5), crop(0.1, 0.5, 0.5, 0.5)},
        {"negative corner", crop(-0.2, -0.1, 0.5, 0.5), crop(0, 0, 0.5, 0.5)},
        {"negative size", crop(0.5, 0.5, -1, -1), crop(0.5, 0.5, 0.04, 0.04)},
        {"already inside", crop(0.1, 0.2, 0.3, 0.4), crop(0.1, 0.2, 0.3, 0.4)},
    };
    for (const Case& c : cases) expectCrop(clampCrop(c.in), c.out, c.what);
    expectCrop(clampCrop(crop(0, 0, 0.01, 0.01), 0.1), crop(0, 0, 0.1, 0.1), "own minimum");
}

TEST(CropLogic, MovingAndResizingClampTheResult) {
    expectCrop(ui::moveCrop(crop(0.2, 0.2, 0.5, 0.5), 0.1, -0.1), crop(0.3, 0.1, 0.5, 0.5), "move");
    expectCrop(ui::moveCrop(crop(0.2, 0.2, 0.5, 0.5), 0.6, 0.6), crop(0.5, 0.5, 0.5, 0.5), "move to the corner");
    expectCrop(ui::resizeCropFromBottomRight(crop(0.2, 0.2, 0.5, 0.5), 0.1, 0.2), crop(0.2, 0.2, 0.6, 0.7), "grow");
    expectCrop(ui::resizeCropFromBottomRight(crop(0.2, 0.2, 0.5, 0.5), -0.9, -0.9), crop(0.2, 0.2, 0.04, 0.04),
               "shrink past the corner");
    // 0.5 + 0.9 is cut to 1, which also pulls the upper left corner from 0.2 to 0.
    expectCrop(ui::resizeCropFromBottomRight(crop(0.2, 0.2, 0.5, 0.5), 0.9, 0.9), crop(0, 0, 1, 1),
               "grow past the picture");
}

TEST(CropLogic, TopLeftResizeKeepsTheLowerRightCornerAndNeverInverts) {
    // Dragged past the fixed corner: it stops at the smallest crop there.
    expectCrop(ui::resizeCropFromTopLeft(crop(0.2, 0.2, 0.5, 0.5), 0.7, 0.7), crop(0.66, 0.66, 0.04, 0.04),
               "past the corner");
    // The lower right corner stays at 0.7, 0.7, so moving x to 0.3 leaves a width of 0.4.
    expectCrop(ui::resizeCropFromTopLeft(crop(0.2, 0.2, 0.5, 0.5), 0.1, -0.1), crop(0.3, 0.1, 0.4, 0.6), "inside");
    expectCrop(ui::resizeCropFromTopLeft(crop(0.2, 0.2, 0.5, 0.5), -0.5, -0.5), crop(0, 0, 0.7, 0.7),
               "past the picture's corner");
    expectCrop(ui::resizeCropFromTopLeft(crop(0.2, 0.2, 0.5, 0.5), 0.7, -0.1), crop(0.66, 0.1, 0.04, 0.6),
               "one axis past");
}

TEST(CropLogic, PreviewSizeFollowsTheWorkspaceAndThePicture) {
    struct Case {
        const char* what;
        double sw, sh, ww, wh, w, h;
    };
    // The expected sizes fit margins of 48 across and 150 down: 600 − 48 = 552, and 650 − 150 =
    // 500. Without a picture size the preview is square.
    const Case cases[] = {
        // A portrait picture in a short workspace keeps the smallest width.
        {"portrait, short workspace", 1000, 2000, 800, 400, 180, 360},
        {"limited by the width", 1600, 900, 600, 1000, 552, 310.5},
        {"limited by the height", 1000, 1000, 1200, 650, 500, 500},
        {"widest", 4000, 1000, 2000, 2000, 760, 190},
        {"no picture size", 0, 0, 1000, 600, 450, 450},
    };
    for (const Case& c : cases) {
        const QSizeF s = ui::cropPreviewSize(c.sw, c.sh, c.ww, c.wh);
        EXPECT_DOUBLE_EQ(s.width(), c.w) << c.what;
        EXPECT_DOUBLE_EQ(s.height(), c.h) << c.what;
    }
}

TEST(CropLogic, AreaTextAndWholePicture) {
    EXPECT_EQ(ui::cropAreaText(crop(0, 0, 1, 1)), "100 percent wide by 100 percent high");
    // Percentages round to the nearest whole number, halves upwards: 62.5 gives 63.
    EXPECT_EQ(ui::cropAreaText(crop(0.1, 0.1, 0.625, 0.334)), "63 percent wide by 33 percent high");
    EXPECT_EQ(ui::cropAreaText(crop(0, 0, 0.04, 0.045)), "4 percent wide by 5 percent high");
    EXPECT_TRUE(ui::isWholePicture(crop(0, 0, 1, 1)));
    EXPECT_FALSE(ui::isWholePicture(crop(0, 0, 1, 0.99)));
}

}  // namespace
