#pragma once
// The canvas panel: the region "Canvas" with the workspace that shows the
// stage, its pan and zoom (wheel, zoom control and the View commands), drops
// of library items, pictures, videos and files, and a footer with the
// frame's name, the canvas size and the zoom control.

#include "base/signal.h"
#include "document/records.h"
#include "features/library/library_items.h"
#include "features/stage/layer_render_cache.h"
#include "features/stage/pointer_controller.h"
#include "features/stage/stage_controller.h"
#include "media/media_files.h"
#include "render/render_list.h"
#include "render/video_uses.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QPushButton;

namespace tovasco::engine {
class AssetStore;
struct MediaImportResult;
class PlaybackClock;
class TransitionPreview;
class VideoAssetSnapshot;
class VideoPlaybackManager;
}  // namespace tovasco::engine
namespace tovasco::model {
class Notices;
}

namespace tovasco::ui {

class Editor;
class DropdownMenuContent;

// The canvas takes library items (libraryItemDragType), pictures and videos
// of the asset store, each carrying one id as text, and files.

struct CanvasPanelDependencies {
    // Inserts the library item of that id at a canvas point; unknown ids do nothing.
    std::function<void(const QString& itemId, model::Point at)> insertLibraryItem;
    // Shows an error toast (title, description); default: the editor's toasts.
    std::function<void(const QString& title, const QString& description)> errorToast;
    // Makes the video playback manager (off in tests that have no use for it).
    bool videoPlayback = true;
};

// The stores the stage is drawn from.
struct StageSources {
    model::ProjectStore* project = nullptr;
    model::EditorUiStore* ui = nullptr;
    engine::PlaybackClock* clock = nullptr;
    engine::TransitionPreview* preview = nullptr;
    engine::AssetStore* assets = nullptr;
};

// The render options of the editor's stage: pictures and videos from the asset store.
engine::RenderOptions stageRenderOptions(const engine::AssetStore& assets);

// What the stage shows now: the transition preview or the playing project
// (through the compositor), else the active frame at its playhead for editing.
void renderStage(StageController* stage, const StageSources& sources, LayerRenderCache& cache, int inputsVersion);
// The video uses the stage shows now.
std::vector<engine::VideoUse> stageVideoUses(const StageSources& sources);

// A file dropped from the system, read for import. Files larger than the
// largest import limit are read only far enough for the import to refuse them.
std::optional<engine::MediaFile> readDroppedFile(const QString& path);

// Every font the project's text uses: for each text layer of each frame
// (a group before its children) its font, then for each of its marks the
// layer's font with the mark's style laid over it.
std::vector<model::FontSpec> projectFonts(const model::Project& project);
// The families of those fonts without duplicates, sorted, joined with "|".
QString projectFontFamiliesKey(const model::Project& project);

// The zoom control: "Zoom out", the zoom level menu, "Zoom in", "Fit to screen".
class ZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit ZoomControl(model::EditorUiStore& ui, model::ProjectStore& project, QWidget* parent = nullptr);
    ~ZoomControl() override;
    void refresh();
    QPushButton* levelButton() const { return level_; }
    DropdownMenuContent* menu() const { return menu_; }

private:
    model::EditorUiStore& ui_;
    model::ProjectStore& project_;
    QPushButton* out_ = nullptr;
    QPushButton* level_ = nullptr;
    QPushButton* in_ = nullptr;
    QPushButton* fit_ = nullptr;
    DropdownMenuContent* menu_ = nullptr;
    std::vector<base::Connection> connections_;
};

class StageWorkspace;
class CropOverlay;
class PathPointEditor;
class PenToolOverlay;
class TextEditor;

class CanvasPanel : public QWidget {
    Q_OBJECT
public:
    CanvasPanel(Editor& editor, CanvasPanelDependencies dependencies = {}, QWidget* parent = nullptr);
    ~CanvasPanel() override;

    StageController& stage() { return *stage_; }
    PointerController& pointer() { return *pointer_; }
    QWidget* workspace() const;
    ZoomControl* zoomControl() const { return zoom_; }
    QString footerText() const;
    LayerRenderCache& renderCache() { return cache_; }
    // The on-canvas text editor over the workspace.
    TextEditor* textEditor() const { return textEditor_; }

    // Draws what is pending now (the workspace otherwise does it when it paints).
    void flush();
    // Asks for the stage to be drawn again at the next paint.
    void requestRender();

    // The crop request of a layer ("tovasco:crop"): taken for an image or
    // video layer of the active frame, which is selected.
    void requestCrop(const QString& layerId);
    const std::optional<QString>& cropLayerId() const { return cropLayerId_; }
    void endCrop();

    // ---- what the workspace reports
    void workspaceResized(QSize size);
    // A press anywhere in the workspace stops a running transition preview.
    void workspacePressed();
    // A right click: the layer menu over a layer (selecting it alone unless
    // it is selected), else the canvas menu. Nothing while the project plays.
    void openContextMenu(QPointF client, QPoint global);
    void wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers, QPointF at);
    // The drop highlight: the box of the layer under a drag (screen), or none.
    std::optional<QRectF> dropHighlight() const { return dropHighlight_; }
    bool dragHovering() const { return dragHover_; }
    bool acceptsDrag(const QMimeData& mime) const;
    void dragOver(const QMimeData& mime, QPointF at);
    void dragLeft();
    // True when the drop was taken. Dropped files are decoded away from the
    // window and placed when ready (dropImported).
    bool drop(const QMimeData& mime, QPointF at);
    bool importingDrop() const { return importsRunning_ > 0; }

protected:
    // Alt anywhere in the window makes the pivot handle draggable.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void cropRequested(const QString& layerId);
    void cropEnded();
    void dropImported();

private:
    void renderNow();
    void placeDroppedFiles(engine::AssetStore& staging, const engine::MediaImportResult& result, model::Point point);
    void updateArtboard();
    void updateFooter();
    void onUiChanged(const model::EditorUiState& previous);
    void onClockChanged();
    model::LayerPtr layerUnder(QPointF at) const;
    StageSources sources() const;
    void watchFonts();
    // Crop, point editor and pen overlays over the workspace.
    void showCropOverlay(const QString& layerId);
    void updateToolOverlays();

    std::shared_ptr<engine::VideoAssetSnapshot> videoAssets_;
    Editor& editor_;
    CanvasPanelDependencies deps_;
    std::unique_ptr<StageController> stage_;
    std::unique_ptr<PointerController> pointer_;
    std::unique_ptr<engine::VideoPlaybackManager> videos_;
    LayerRenderCache cache_;
    int inputsVersion_ = 0;
    bool renderPending_ = true;
    bool stageShowsPlayback_ = false;
    StageWorkspace* workspace_ = nullptr;
    QLabel* footer_ = nullptr;
    ZoomControl* zoom_ = nullptr;
    std::optional<QRectF> dropHighlight_;
    int importsRunning_ = 0;
    bool dragHover_ = false;
    std::optional<QString> cropLayerId_;
    QPointer<CropOverlay> cropOverlay_;
    QPointer<PathPointEditor> pointEditor_;
    QPointer<PenToolOverlay> penTool_;
    TextEditor* textEditor_ = nullptr;
    QString fontFamilies_;
    std::vector<base::Connection> connections_;
    std::function<void()> removeIconListener_;
};

}  // namespace tovasco::ui
