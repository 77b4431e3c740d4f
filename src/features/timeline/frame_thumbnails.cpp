/*
 * Keeps a map of small frame images up to date by drawing stale frames on a worker thread. Changes
 * to the project, fonts, assets or icon sets restart a timer; run() then collects the frames whose
 * cache entry is outdated and hands them to the pool, and finished() stores the results, rebuilds
 * the public map and emits the change. The cache and flags are touched on the object's own thread,
 * while the worker gets copies of its inputs and has the renderer to itself.
 */
#include "features/timeline/frame_thumbnails.h"

#include "document/history.h"
#include "document/ui_state.h"
#include "media/asset_store.h"
#include "render/icon_sets.h"

#include <QPainter>
#include <QtConcurrent>

namespace tovasco::ui {

QImage FrameThumbnailRenderer::render(const model::FramePtr& frame, const model::Canvas& canvas,
                                      const engine::RenderOptions& options, int width) {
    const QSize size = thumbnailSize(canvas, width);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without a frame or a positive canvas width the result is a blank transparent image; the
    // width check also protects the division below.
    if (!frame || canvas.width <= 0) return image;
    // Wrapping the frame in a project of its own lets the compositor draw it without its
    // neighbours.
    model::Project one;
    one.canvas = canvas;
    one.frames = {frame};
    engine::RenderOptions o = options;
    o.designOnly = true;
    o.timeMs = 0;
    compositor_.renderFrame(one, 0, 0, o);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1920 px wide canvas drawn 288 px wide gives 0.15. The clip set after scaling is therefore
    // in canvas units.
    const double r = double(width) / canvas.width;
    painter.scale(r, r);
    painter.setClipRect(QRectF(0, 0, canvas.width, canvas.height));
    compositor_.draw(painter);
    return image;
}

FrameThumbnails::FrameThumbnails(model::ProjectStore& store, model::EditorUiStore& ui, engine::AssetStore& assets,
                                 QObject* parent)
    : QObject(parent), store_(store), ui_(ui), assets_(assets) {
    // Jobs share renderer_, which serves one thread, so the pool must not grow beyond one.
    pool_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    timer_.setInterval(thumbnailDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { run(); });
    connect(&watcher_, &QFutureWatcherBase::finished, this, [this] { finished(); });
    seen_ = store.project();
    seenFonts_ = ui.state().fontsVersion;
    store.changed.connect(this, [this](const model::ProjectPtr& next) {
        // Frames are compared by their record handles, so an edit shows up as a new record; other
        // project changes start no drawing.
        const bool changed = !seen_ || !next || seen_->frames != next->frames || !(seen_->canvas == next->canvas);
        seen_ = next;
        if (changed) schedule();
    });
    ui.changed.connect(this, [this](const model::EditorUiState&) {
        if (ui_.state().fontsVersion == seenFonts_) return;
        seenFonts_ = ui_.state().fontsVersion;
        schedule();
    });
    assets.changed.connect(this, [this] { schedule(); });
    QPointer<FrameThumbnails> self(this);
    // The callback hops to this object's thread through a queued call before touching members. The
    // QPointer is checked again there, because the object may be gone by the time the call is
    // delivered.
    iconListener_ = engine::onIconSetsLoaded([self] {
        if (!self) return;
        QMetaObject::invokeMethod(self.data(), [self] {
            if (!self) return;
            ++self->iconSetsLoaded_;
            self->schedule();
        }, Qt::QueuedConnection);
    });
    schedule();
}

FrameThumbnails::~FrameThumbnails() {
    if (iconListener_) iconListener_();
    timer_.stop();
    // Disconnecting keeps finished() from running on a half-destroyed object. The waits must come
    // before destroy(), since a running job still uses renderer_.
    watcher_.disconnect(this);
    watcher_.waitForFinished();
    pool_.waitForDone();
    renderer_.destroy();
}

// Starting a running timer restarts its countdown, so a burst of changes leads to one run.
void FrameThumbnails::schedule() { timer_.start(); }

void FrameThumbnails::flush() {
    if (timer_.isActive()) {
        timer_.stop();
        run();
    }
    if (running_) watcher_.waitForFinished();
    // The watcher reports its finish through the event loop, so finished() is reached here rather
    // than inside the wait.
    QCoreApplication::processEvents();
}

// Covers what can change the look of all frames at once, so a new key outdates the whole cache.
// Edits to a single frame are caught by comparing its record in run().
QString FrameThumbnails::currentKey() const {
    const model::ProjectPtr& project = store_.project();
    ThumbnailInputs in;
    if (project) {
        in.canvasWidth = project->canvas.width;
        in.canvasHeight = project->canvas.height;
    }
    for (const engine::ImageAssetPtr& a : assets_.assets()) in.imageAssetIds << a->id;
    for (const engine::VideoAssetPtr& a : assets_.videoAssets()) in.videoAssetIds << a->id;
    in.fontsVersion = ui_.state().fontsVersion;
    in.iconSetsLoaded = iconSetsLoaded_;
    return thumbnailKey(in);
}

engine::RenderOptions FrameThumbnails::renderOptions() const {
    // The worker sees the assets as they are now.
    std::vector<engine::ImageAssetPtr> images = assets_.assets();
    std::vector<engine::VideoAssetPtr> videos = assets_.videoAssets();
    engine::RenderOptions o;
    o.designOnly = true;
    // The resolvers own copies of the asset lists, so the worker never reads the store while it
    // changes.
    o.resolveImage = [images](const QString& id) -> std::optional<engine::ImageAssetView> {
        for (const auto& a : images)
            if (a->id == id) return engine::ImageAssetView{a->image, double(a->width), double(a->height)};
        return std::nullopt;
    };
    o.resolveVideo = [videos](const QString& id) -> std::optional<engine::VideoAssetView> {
        for (const auto& a : videos)
            if (a->id == id)
                return engine::VideoAssetView{a->id, a->poster, double(a->width), double(a->height), a->durationMs};
        return std::nullopt;
    };
    return o;
}

void FrameThumbnails::run() {
    if (running_) {
        // However many requests arrive during a job, one more run follows it.
        again_ = true;
        return;
    }
    const model::ProjectPtr project = store_.project();
    if (!project) return;
    const QString key = currentKey();
    std::vector<model::FramePtr> due;
    for (const model::FramePtr& frame : project->frames) {
        auto it = cache_.find(frame->id);
        if (it != cache_.end() && it->second.frame == frame && it->second.key == key) continue;
        due.push_back(frame);
    }
    if (due.empty()) {
        // Even with nothing to draw, the map may have to lose deleted frames. running_ is false
        // here, so finished() skips the results part.
        finished();
        return;
    }
    running_ = true;
    // The key and records are kept as they were at the start. If the project changes during the
    // job, the stored entry no longer matches and the frame is drawn again.
    runningKey_ = key;
    runningFrames_ = due;
    const model::Canvas canvas = project->canvas;
    const engine::RenderOptions options = renderOptions();
    watcher_.setFuture(QtConcurrent::run(&pool_, [this, due, canvas, options] {
        std::vector<std::pair<QString, QImage>> out;
        out.reserve(due.size());
        for (const model::FramePtr& frame : due) out.emplace_back(frame->id, renderer_.render(frame, canvas, options));
        return out;
    }));
}

void FrameThumbnails::finished() {
    if (running_) {
        running_ = false;
        const auto results = watcher_.future().result();
        // Results come back in the order of runningFrames_, so the index pairs each image with the
        // record it was drawn from.
        for (std::size_t i = 0; i < results.size() && i < runningFrames_.size(); ++i) {
            cache_[results[i].first] = Entry{runningFrames_[i], runningKey_, results[i].second};
            renderCounts_[results[i].first] += 1;
        }
        runningFrames_.clear();
    }
    const model::ProjectPtr project = store_.project();
    // Built from the project as it is now: a frame deleted during the job drops out, and an edited
    // one keeps its older image until the next run.
    QHash<QString, QImage> next;
    if (project)
        for (const model::FramePtr& frame : project->frames) {
            auto it = cache_.find(frame->id);
            if (it != cache_.end()) next.insert(frame->id, it->second.image);
        }
    // Forget frames that are gone.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!next.contains(it->first)) it = cache_.erase(it);
        else ++it;
    }
    // With equal sizes, finding each new id in the old map proves the id sets match; cacheKey()
    // then tells whether an image was replaced without comparing pixels.
    const bool differs = next.size() != thumbnails_.size() ||
                         std::any_of(next.keyBegin(), next.keyEnd(), [&](const QString& id) {
                             return !thumbnails_.contains(id) ||
                                    next.value(id).cacheKey() != thumbnails_.value(id).cacheKey();
                         });
    thumbnails_ = std::move(next);
    if (differs) changed.emit();
    if (again_) {
        // Cleared before run(), which may call finished() directly and would otherwise loop.
        again_ = false;
        run();
    }
}

}  // namespace tovasco::ui
