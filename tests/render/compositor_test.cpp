/*
 * Renders small projects into 100 × 100 images and reads single pixels to check how frames,
 * transitions, the camera and render options are combined. The common project has a red frame with
 * a green square followed by an empty blue frame, so a pixel's colour tells which frame it came
 * from. Transition tests first search for the time at which the wanted progress is reached, then
 * render that time. A compositor keeps state between renders, which is why some tests reuse one
 * and the thread test gives each thread its own.
 */
#include "render/compositor.h"

#include "animation/timeline.h"
#include "document/edit.h"
#include "document/factories.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

m::LayerPtr rect(const char* id, double x, double y, double w, double h, const char* color) {
    m::Layer l;
    l.id = id;
    l.name = id;
    l.type = m::LayerType::Rect;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    l.fill = m::Fill::solid(color);
    return m::freeze(std::move(l));
}

// The transition belongs to the first frame and overlaps it with the second. Its easing is linear,
// so the progress can be used directly as a share of the picture. A null direction leaves the
// field as createFrame set it.
m::ProjectPtr twoFrames(const char* transitionType, const char* direction = nullptr) {
    return m::createProject([&](m::Project& p) {
        p.canvas.width = 100;
        p.canvas.height = 100;
        // Drops whatever frames createProject starts with, so that index 0 is f1 and index 1 is
        // f2.
        p.frames.clear();
        p.frames.push_back(m::createFrame([&](m::Frame& f) {
            f.id = "f1";
            f.durationMs = 1000;
            f.background = m::Fill::solid("#ff0000");
            f.layers = {rect("a", 10, 10, 20, 20, "#00ff00")};
            f.transitionOut.type = transitionType;
            f.transitionOut.durationMs = 400;
            f.transitionOut.easing = m::Easing::preset("linear");
            if (direction) f.transitionOut.direction = direction;
        }));
        p.frames.push_back(m::createFrame([&](m::Frame& f) {
            f.id = "f2";
            f.durationMs = 1000;
            f.background = m::Fill::solid("#0000ff");
            f.layers = {};
        }));
    });
}

// QImage does not initialise its pixels, so the checks rely on the renderer writing the whole
// image, including transparent areas.
QImage render(ProjectCompositor& c, const m::Project& p, double ms, RenderOptions o = {}) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    renderProjectImage(c, p, ms, image, o);
    return image;
}

}  // namespace

TEST(Compositor, FrameWithoutTransition) {
    const auto p = twoFrames("none");
    ProjectCompositor c;
    const QImage img = render(c, *p, 100);
    EXPECT_EQ(img.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(20, 20), QColor(0, 255, 0));
    const QImage second = render(c, *p, 1500);
    EXPECT_EQ(second.pixelColor(50, 50), QColor(0, 0, 255));
}

TEST(Compositor, RenderFrameRangeError) {
    const auto p = twoFrames("none");
    ProjectCompositor c;
    try {
        c.renderFrame(*p, 5, 0);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        // The index counts from 0 but the message from 1, so index 5 is reported as frame 6.
        EXPECT_STREQ(e.what(), "Frame 6 does not exist");
    }
    EXPECT_THROW(c.renderFrame(*p, -1, 0), std::out_of_range);
    EXPECT_NO_THROW(c.renderFrame(*p, 1, 0));
}

TEST(Compositor, TransitionsAtThreeProgresses) {
    const auto wipe = twoFrames("wipe", "right");
    ProjectCompositor c;
    const double start = 0;
    (void)start;
    // Where does the overlap begin? Find the first time the incoming frame shows.
    for (double s : {0.25, 0.5, 0.75}) {
        const auto at = m::frameAtTime(*wipe, 0);
        (void)at;
        double ms = -1;
        // Progress grows by 1 / 400 = 0.0025 per millisecond, so a tolerance of 0.003 is wide
        // enough for a whole millisecond to match. A smaller tolerance or a shorter transition
        // could miss the target.
        for (double t = 0; t < 2000; t += 1) {
            auto a = m::frameAtTime(*wipe, t);
            if (a && a->transition && std::abs(a->transition->progress - s) < 0.003) {
                ms = t;
                break;
            }
        }
        ASSERT_GE(ms, 0) << s;
        const QImage img = render(c, *wipe, ms);
        // The band of the incoming (blue) frame grows from the left.
        const int edge = int(100 * s);
        // At 0.25 the edge is at x = 25, so x = 22 must be blue and x = 28 red. The 3 px margin
        // absorbs the progress tolerance and edge smoothing, and y = 60 lies below the green
        // square, which ends at 30.
        EXPECT_EQ(img.pixelColor(std::max(0, edge - 3), 60), QColor(0, 0, 255)) << s;
        EXPECT_EQ(img.pixelColor(std::min(99, edge + 3), 60), QColor(255, 0, 0)) << s;
    }
    const auto dip = twoFrames("dip");
    for (double t = 0; t < 2000; t += 1) {
        auto a = m::frameAtTime(*dip, t);
        if (a && a->transition && std::abs(a->transition->progress - 0.5) < 0.003) {
            const QImage img = render(c, *dip, t);
            // Half way through a dip the picture is the dip colour itself, neither the red nor the
            // blue of the frames.
            EXPECT_NEAR(img.pixelColor(50, 50).red(), 0x0f, 3);
            EXPECT_NEAR(img.pixelColor(50, 50).blue(), 0x2a, 3);
            break;
        }
    }
    // A pixel-effect transition draws both frames through snapshots.
    const auto dissolve = twoFrames("pixel-dissolve");
    for (double t = 0; t < 2000; t += 1) {
        auto a = m::frameAtTime(*dissolve, t);
        if (a && a->transition && std::abs(a->transition->progress - 0.5) < 0.003) {
            const QImage img = render(c, *dissolve, t);
            int red = 0, blue = 0;
            // Starting at 40 keeps the green square out of the count. The area holds 60 × 60 =
            // 3600 pixels, and more than 300 of each colour shows that both frames are present
            // without fixing the dissolve pattern.
            for (int y = 40; y < 100; ++y)
                for (int x = 40; x < 100; ++x) {
                    red += img.pixelColor(x, y).red() > 200;
                    blue += img.pixelColor(x, y).blue() > 200;
                }
            EXPECT_GT(red, 300);
            EXPECT_GT(blue, 300);
            EXPECT_TRUE(c.effectLayer().current().has_value());
            break;
        }
    }
    // Back to a plain frame: the effect layer is hidden again.
    render(c, *dissolve, 100);
    EXPECT_FALSE(c.effectLayer().current().has_value());
}

TEST(Compositor, TransparentFlipHasNoBackdrop) {
    const auto p = twoFrames("flip");
    ProjectCompositor c;
    for (double t = 0; t < 2000; t += 1) {
        auto a = m::frameAtTime(*p, t);
        if (a && a->transition && std::abs(a->transition->progress - 0.25) < 0.003) {
            const QImage opaque = render(c, *p, t);
            EXPECT_EQ(opaque.pixelColor(2, 50), QColor(0, 0, 0));  // black beside the narrowed frame
            RenderOptions o;
            o.transparent = true;
            // The same moment rendered as transparent must leave the area beside the frame empty
            // instead of black.
            const QImage clear = render(c, *p, t, o);
            EXPECT_EQ(clear.pixelColor(2, 50).alpha(), 0);
            break;
        }
    }
}

TEST(Compositor, CameraZoomMovesLayersNotBackground) {
    auto p = m::createProject([&](m::Project& pr) {
        pr.canvas.width = 100;
        pr.canvas.height = 100;
        pr.frames = {m::createFrame([&](m::Frame& f) {
            f.id = "f";
            f.durationMs = 1000;
            f.background = m::Fill::solid("#ffffff");
            f.layers = {rect("a", 40, 40, 20, 20, "#000000")};
            m::CameraMove cam;
            cam.preset = "zoom-in";
            cam.strength = 0.5;
            cam.startMs = 0;
            cam.durationMs = 1000;
            cam.easing = m::Easing::preset("linear");
            f.camera = cam;
        })};
    });
    ProjectCompositor c;
    const QImage start = render(c, *p, 0);
    // 999 is the last whole millisecond inside the 1000 ms frame, where the scale is almost 1.5.
    const QImage end = render(c, *p, 999);
    int darkStart = 0, darkEnd = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            darkStart += start.pixelColor(x, y).red() < 100;
            darkEnd += end.pixelColor(x, y).red() < 100;
        }
    // The black square covers 20 × 20 = 400 pixels unzoomed. At about 1.5 it covers roughly 30 ×
    // 30 = 900, well over the 480 or so asked for below.
    EXPECT_NEAR(darkStart, 400, 40);
    EXPECT_GT(darkEnd, darkStart * 1.2);  // the layer grew with the zoom
    EXPECT_EQ(end.pixelColor(1, 1), QColor(255, 255, 255));
    RenderOptions design;
    // With designOnly the camera is ignored, so the square keeps its 400 pixels even at the end of
    // the move.
    design.designOnly = true;
    const QImage still = render(c, *p, 999, design);
    int darkStill = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) darkStill += still.pixelColor(x, y).red() < 100;
    EXPECT_NEAR(darkStill, 400, 40);
}

TEST(Compositor, SamePictureFromSeveralThreads) {
    const auto p = twoFrames("push", "left");
    std::vector<double> times = {100, 700, 750, 800, 950, 1500};
    std::vector<QImage> expected;
    {
        ProjectCompositor c;
        for (double t : times) expected.push_back(render(c, *p, t));
    }
    std::vector<std::future<bool>> results;
    // k is captured by value because it changes while the tasks run. The project, times and
    // expected images are shared by reference and only read, and the futures are waited for before
    // they go out of scope.
    for (int k = 0; k < 4; ++k)
        results.push_back(std::async(std::launch::async, [&, k] {
            ProjectCompositor c;
            bool same = true;
            for (std::size_t i = 0; i < times.size(); ++i) {
                // Each thread starts at a different time and wraps round: with k = 2 the order is
                // 750, 800, 950, 1500, 100, 700. A picture that depended on the one rendered
                // before it would differ from the expected one.
                const std::size_t j = (i + std::size_t(k)) % times.size();
                same = same && render(c, *p, times[j]) == expected[j];
            }
            return same;
        }));
    for (auto& r : results) EXPECT_TRUE(r.get());
}

TEST(Compositor, ExportRendererDrawsThroughTheCompositor) {
    const auto p = twoFrames("none");
    // Exporting 100 × 100 at 50 × 50 halves the coordinates: the green square from 10 to 30 lands
    // on 5 to 15, so (10, 10) is inside it and (25, 25) is background.
    CompositorExportRenderer r(p, ExportSize{50, 50});
    r.renderAt(100);
    EXPECT_EQ(r.canvas().pixelColor(25, 25), QColor(255, 0, 0));
    EXPECT_EQ(r.canvas().pixelColor(10, 10), QColor(0, 255, 0));
    // renderAt takes a time in the project, while this takes a frame index and a time within that
    // frame.
    r.renderFrame(1, 0);
    EXPECT_EQ(r.canvas().pixelColor(25, 25), QColor(0, 0, 255));
}
