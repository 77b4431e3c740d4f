// One 1080 × 1920 frame of the typical and the heavy sample on one core: our
// compositor against plain QPainter drawing the same evaluated shapes (the
// render list of the same moment) with the same blurs. The reference is
// what a Qt program without our renderer would do: each shape filled and
// stroked with QPainter, shadows, blurred layers and frosted glass blurred
// with Qt's own image blur (the one QGraphicsDropShadowEffect and
// QGraphicsBlurEffect use), text through the same text drawing as ours.
//
// The two are timed in turn (A B A B ...) in one run and compared by the CPU
// time of the whole process, so work that the raster engine hands to other
// threads counts too. The process is kept on the core it starts on.
// Target: ratio (ours / QPainter) at most 1. With TOVASCO_BENCH_PICTURES
// naming a folder, the last frame of each is saved there for a look.

#include "render/colors.h"
#include "render/compositor.h"
#include "render/fills.h"
#include "render/render_list.h"
#include "render/scene.h"
#include "support/samples.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <sched.h>
#include <time.h>

#include <cmath>

// Qt's image blur (QtWidgets; exported, declared in a private header).
void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace m = tovasco::model;
using namespace tovasco::engine;
using tovasco::bench::Sample;

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void stayOnThisCore() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

// ---------------------------------------------------------------- the reference

QPainterPath outlineOf(const RenderNode& n) {
    QPainterPath p;
    if (n.kind == RenderKind::Ellipse) {
        p.addEllipse(QPointF(0, 0), n.width / 2, n.height / 2);
    } else {
        const double r = std::clamp(n.cornerRadius[0], 0.0, std::min(n.width, n.height) / 2);
        p.addRoundedRect(QRectF(0, 0, n.width, n.height), r, r);
    }
    return p;
}

// A picture of what `draw` paints (device pixels) around `deviceBox`, grown
// by `margin`, drawn back blurred by `radius` at `offset`.
void drawBlurred(QPainter& p, const QRectF& deviceBox, double margin, double radius, QPointF offset, bool alphaOnly,
                 const QColor& tint, const std::function<void(QPainter&)>& draw) {
    const QRect box = deviceBox.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (box.isEmpty()) return;
    QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter q(&img);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(-box.x(), -box.y());
        draw(q);
    }
    p.save();
    p.resetTransform();
    p.translate(box.topLeft() + offset);
    if (alphaOnly) {
        // Qt's drop shadow: blur the alpha, then paint it in the colour.
        QImage blurred(img.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.fill(Qt::transparent);
        {
            QPainter b(&blurred);
            qt_blurImage(&b, img, radius, false, true);
            b.setCompositionMode(QPainter::CompositionMode_SourceIn);
            b.fillRect(blurred.rect(), tint);
        }
        p.drawImage(0, 0, blurred);
    } else {
        qt_blurImage(&p, img, radius, false, false);
    }
    p.restore();
}

void drawPlainNode(QPainter& p, const RenderNode& n) {
    if (n.kind == RenderKind::Group) {
        p.save();
        p.setTransform(groupNodeAttrs(n).transform(), true);
        for (const RenderNode& c : n.children) drawPlainNode(p, c);
        p.restore();
        return;
    }
    p.save();
    p.setTransform(renderNodeAttrs(n).transform(), true);
    p.setOpacity(p.opacity() * n.opacity);
    if (n.kind != RenderKind::Rect && n.kind != RenderKind::Ellipse) {
        drawShapeNode(p, n);  // text: the same drawing as ours
        p.restore();
        return;
    }
    const QPainterPath outline = outlineOf(n);
    const QRectF box = n.kind == RenderKind::Ellipse ? QRectF(-n.width / 2, -n.height / 2, n.width, n.height)
                                                     : QRectF(0, 0, n.width, n.height);
    const FillAttrs fill = fillAttrs(n.fill, box);
    const QPainterPath device = p.deviceTransform().map(outline);
    QPen pen(Qt::NoPen);
    if (n.stroke.enabled && n.stroke.width > 0) {
        pen = QPen(colorFromText(n.stroke.color), n.stroke.width);
        pen.setCosmetic(true);
    }
    if (n.backdropBlur > 0) {
        // Frosted glass: what lies beneath, blurred, inside the shape.
        QImage* target = static_cast<QImage*>(p.device());
        const double m = 2 * n.backdropBlur;
        const QRect region = device.boundingRect().adjusted(-m, -m, m, m).toAlignedRect() & target->rect();
        QImage copy = target->copy(region);
        p.save();
        p.resetTransform();
        p.setClipPath(device);
        p.translate(region.topLeft());
        qt_blurImage(&p, copy, n.backdropBlur, false, false);
        p.restore();
    }
    auto shapeItself = [&](QPainter& q) {
        q.fillPath(outline, fill.brush());
        if (pen.style() != Qt::NoPen) q.strokePath(outline, pen);
    };
    if (n.shadow.enabled) {
        const QColor color = colorFromText(n.shadow.color);
        drawBlurred(p, device.boundingRect(), 1.5 * n.shadow.blur, n.shadow.blur,
                    QPointF(n.shadow.offsetX, n.shadow.offsetY), true, color,
                    [&](QPainter& q) { q.fillPath(device, Qt::black); });
    }
    if (n.blur > 0) {
        const QTransform t = p.deviceTransform();
        drawBlurred(p, device.boundingRect(), 2 * n.blur + 2, n.blur, {}, false, {}, [&](QPainter& q) {
            q.setTransform(t, true);
            shapeItself(q);
        });
    } else {
        shapeItself(p);
    }
    p.restore();
}

struct PlainFrame {
    std::vector<RenderNode> nodes;
    RenderFill background;
};

PlainFrame evaluate(const m::Project& project, double ms) {
    RenderOptions o;
    o.timeMs = ms;
    const m::Frame& frame = *project.frames.front();
    return {renderNodesForFrame(frame, o), resolveFrameBackground(frame, o)};
}

void drawPlain(const m::Project& project, const PlainFrame& frame, QImage& image) {
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF canvas(0, 0, project.canvas.width, project.canvas.height);
    p.scale(image.width() / canvas.width(), image.height() / canvas.height());
    p.setClipRect(canvas);
    p.fillRect(canvas, fillAttrs(frame.background, canvas).brush());
    for (const RenderNode& n : frame.nodes) drawPlainNode(p, n);
}

// ---------------------------------------------------------------- the benchmark

void BM_FrameOneCore(benchmark::State& state) {
    installTextMeasurer();
    stayOnThisCore();
    const m::ProjectPtr project = tovasco::bench::sampleProject(Sample(state.range(0)));
    ProjectCompositor compositor;
    QImage ours(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    QImage plain(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    double oursSeconds = 0, plainSeconds = 0;
    int rounds = 0;
    int step = 0;
    for (auto _ : state) {
        // Moving times, so nothing is drawn twice at the same moment.
        const double ms = tovasco::bench::sampleStillMs + (step++ % 30) * (1000.0 / 30);
        double t0 = processCpuSeconds();
        renderProjectImage(compositor, *project, ms, ours);
        double t1 = processCpuSeconds();
        const PlainFrame frame = evaluate(*project, ms);
        drawPlain(*project, frame, plain);
        double t2 = processCpuSeconds();
        benchmark::DoNotOptimize(ours.constBits());
        benchmark::DoNotOptimize(plain.constBits());
        oursSeconds += t1 - t0;
        plainSeconds += t2 - t1;
        ++rounds;
    }
    const QString pictures = qEnvironmentVariable("TOVASCO_BENCH_PICTURES");
    if (!pictures.isEmpty()) {
        ours.save(QString("%1/frame-%2-ours.png").arg(pictures).arg(state.range(0)));
        plain.save(QString("%1/frame-%2-qpainter.png").arg(pictures).arg(state.range(0)));
    }
    state.counters["ours_ms"] = 1000 * oursSeconds / std::max(1, rounds);
    state.counters["qpainter_ms"] = 1000 * plainSeconds / std::max(1, rounds);
    state.counters["ratio"] = plainSeconds > 0 ? oursSeconds / plainSeconds : 0;
}

}  // namespace

BENCHMARK(BM_FrameOneCore)->ArgName("sample")->Arg(int(Sample::Typical))->Arg(int(Sample::Heavy))
    ->MinTime(3)->Unit(benchmark::kMillisecond);
