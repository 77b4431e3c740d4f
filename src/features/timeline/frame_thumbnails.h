#pragma once
// Frame thumbnails: each frame of the open project drawn as designed (time 0,
// no animation, no live video) by the shared compositor on a worker thread,
// 288 px wide. Thumbnails are cached per frame record with the key they were
// drawn with; 300 ms after the last change, only frames whose record or key
// changed are drawn again, and the map is replaced in one step.

#include "base/signal.h"
#include "document/records.h"
#include "features/timeline/frames_strip_logic.h"
#include "render/compositor.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tovasco::model {
class ProjectStore;
class EditorUiStore;
}  // namespace tovasco::model
namespace tovasco::engine {
class AssetStore;
}

namespace tovasco::ui {

// Draws one frame at a time; one renderer serves one thread.
class FrameThumbnailRenderer {
public:
    QImage render(const model::FramePtr& frame, const model::Canvas& canvas, const engine::RenderOptions& options,
                  int width = thumbnailWidth);
    void destroy() { compositor_.destroy(); }

private:
    engine::ProjectCompositor compositor_;
};

class FrameThumbnails final : public QObject {
    Q_OBJECT
public:
    FrameThumbnails(model::ProjectStore& store, model::EditorUiStore& ui, engine::AssetStore& assets,
                    QObject* parent = nullptr);
    ~FrameThumbnails() override;

    // The thumbnail of a frame id; a null image until it is drawn.
    QImage thumbnail(const QString& frameId) const { return thumbnails_.value(frameId); }
    const QHash<QString, QImage>& thumbnails() const { return thumbnails_; }
    // How many times that frame has been drawn (for tests and benchmarks).
    int renderCount(const QString& frameId) const { return renderCounts_.value(frameId); }
    bool busy() const { return running_ || timer_.isActive(); }
    // Draws what is due now instead of after the delay (benchmarks).
    void flush();

    // The map was replaced.
    base::Signal<> changed;

private:
    struct Entry {
        model::FramePtr frame;
        QString key;
        QImage image;
    };
    struct Job {
        std::vector<model::FramePtr> frames;
        model::Canvas canvas;
        engine::RenderOptions options;
    };
    void schedule();
    void run();
    void finished();
    QString currentKey() const;
    engine::RenderOptions renderOptions() const;

    model::ProjectStore& store_;
    model::EditorUiStore& ui_;
    engine::AssetStore& assets_;
    QTimer timer_;
    QThreadPool pool_;
    FrameThumbnailRenderer renderer_;  // used only on the pool's thread
    QFutureWatcher<std::vector<std::pair<QString, QImage>>> watcher_;
    std::map<QString, Entry> cache_;
    QHash<QString, QImage> thumbnails_;
    QHash<QString, int> renderCounts_;
    QString runningKey_;
    std::vector<model::FramePtr> runningFrames_;
    bool running_ = false;
    bool again_ = false;
    int iconSetsLoaded_ = 0;
    std::function<void()> iconListener_;
    model::ProjectPtr seen_;
    int seenFonts_ = 0;
};

}  // namespace tovasco::ui
