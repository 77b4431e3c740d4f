/*
 * Runs the editing stage: it feeds project, editor state, playback and assets into the stage
 * controller and turns workspace input into edits. Changes arrive through signals and only mark
 * the picture as due; the workspace's next paint calls flush, which renders once and then paints
 * the stage. What is drawn is a transition preview, else the playing project, else the active
 * frame, and the search for visible videos takes the same order. Crop, point editor and pen lie
 * over the workspace as child widgets and close during project or preview playback. Dropped files
 * are read on a worker thread and join the project back on the window's thread.
 */
#include "features/stage/canvas_panel.h"

#include "animation/easing.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "features/stage/crop_logic.h"
#include "features/stage/crop_overlay.h"
#include "features/stage/path_point_editor.h"
#include "features/stage/pen_tool.h"
#include "features/stage/text_editor.h"
#include "features/stage/viewport.h"
#include "media/asset_store.h"
#include "media/canvas_placement.h"
#include "media/media_import.h"
#include "media/project_media.h"
#include "media/video_playback.h"
#include "render/camera.h"
#include "render/icon_sets.h"
#include "render/playback_clock.h"
#include "text/font_engine.h"
#include "shell/context_menus.h"
#include "shell/editor.h"
#include "shell/primitives/button.h"
#include "shell/primitives/menu.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace tovasco::ui {

using model::LayerPtr;
using model::LayerType;

namespace {

// Longest id text taken from a drag (ids are short; anything longer is not ours).
constexpr int kMaxDragIdLength = 256;

// Returns the id only when the format is present and holds 1 to 256 bytes that aren't just white
// space. The size is checked before decoding, so oversized data is never converted to text.
std::optional<QString> dragId(const QMimeData& mime, const QString& t) {
    if (!mime.hasFormat(t)) return std::nullopt;
    const QByteArray data = mime.data(t);
    if (data.isEmpty() || data.size() > kMaxDragIdLength) return std::nullopt;
    const QString id = QString::fromUtf8(data).trimmed();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

bool isProjectFile(const QString& path) { return path.endsWith(".tovmo", Qt::CaseInsensitive); }

// Keeps local files and leaves out project files, so a drag holding nothing but project files
// yields an empty list and acceptsDrag refuses it.
std::vector<QString> droppedFiles(const QMimeData& mime) {
    std::vector<QString> out;
    if (!mime.hasUrls()) return out;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile() && !isProjectFile(url.toLocalFile())) out.push_back(url.toLocalFile());
    return out;
}

bool takesVideoFill(const model::Layer& layer) { return model::acceptsVideoFill(layer); }

// An image layer takes a dropped picture only while it is a placeholder; one that already shows a
// picture is left alone and the drop adds a new layer instead. Shapes and text take the picture as
// their fill.
bool takesPicture(const model::Layer& layer) {
    if (layer.type == LayerType::Image) return layer.placeholder.value_or(false);
    switch (layer.type) {
    case LayerType::Rect:
    case LayerType::Ellipse:
    case LayerType::Polygon:
    case LayerType::Star:
    case LayerType::Path:
    case LayerType::Text: return true;
    default: return false;
    }
}

// Maps CSS-style cursor names to Qt shapes; a name that isn't listed gives the arrow.
Qt::CursorShape cursorShape(const QString& cursor) {
    if (cursor == "move") return Qt::SizeAllCursor;
    if (cursor == "ew-resize") return Qt::SizeHorCursor;
    if (cursor == "ns-resize") return Qt::SizeVerCursor;
    if (cursor == "nwse-resize") return Qt::SizeFDiagCursor;
    if (cursor == "nesw-resize") return Qt::SizeBDiagCursor;
    if (cursor == "crosshair") return Qt::CrossCursor;
    return Qt::ArrowCursor;
}

}  // namespace

// ---------------------------------------------------------------- stage drawing

engine::RenderOptions stageRenderOptions(const engine::AssetStore& assets) {
    // The resolvers read from the asset store that is passed in, so renderStage, stageVideoUses
    // and updateArtboard look pictures and videos up the same way.
    engine::RenderOptions o;
    const engine::AssetResolver resolver = engine::liveAssetResolver(assets);
    o.resolveImage = resolver.image;
    o.resolveVideo = resolver.video;
    return o;
}

namespace {

model::PlaybackReading readingOf(const engine::PlaybackClock& clock) {
    const auto& s = clock.state();
    return {s.timeMs, s.playing, s.scope == engine::PlaybackScope::Project};
}

// The project or a transition preview plays: crop, point editor and pen step aside.
bool projectOrTransitionPlaying(Editor& editor) {
    return model::isProjectPlaying(readingOf(editor.playback())) || editor.context().transitionPreview().isPlaying();
}

// Takes an overlay off the workspace; it goes once its events are done.
template <class Overlay>
void closeOverlay(QPointer<Overlay>& overlay) {
    // The pointer is cleared at once although the widget lives on until the event loop deletes it.
    // updateToolOverlays relies on this: it closes the editor of one path and creates the next in
    // the same call. The delayed deletion also lets an overlay close itself from its own callback.
    if (!overlay) return;
    overlay->hide();
    overlay->deleteLater();
    overlay.clear();
}

}  // namespace

// The first source that applies wins: preview, then project playback, then the active frame. The
// two playing cases draw the whole project at a time and return, so the camera outline, the hidden
// text layer and the render cache concern only the editing view.
void renderStage(StageController* stage, const StageSources& src, LayerRenderCache& cache, int inputsVersion) {
    if (!stage || !src.project || !src.ui) return;
    const model::ProjectPtr project = src.project->project();
    if (!project) return;
    engine::RenderOptions options = src.assets ? stageRenderOptions(*src.assets) : engine::RenderOptions{};
    if (src.preview && src.preview->isPlaying())
        if (const auto t = src.preview->time()) {
            stage->renderProject(project, *t, options);
            return;
        }
    if (src.clock && model::isProjectPlaying(readingOf(*src.clock))) {
        stage->renderProject(project, src.clock->state().timeMs, options);
        return;
    }
    const model::FramePtr frame = model::getActiveFrame(*src.project, *src.ui);
    if (!frame) return;
    const double localMs =
        src.clock ? model::activeFrameTimeMs(*src.project, *src.ui, readingOf(*src.clock)) : 0.0;
    options.timeMs = localMs;
    // A video background shows a different picture at each time, so it is resolved again here with
    // timeMs set. Other backgrounds are set by updateArtboard when the project, frame or assets
    // change.
    if (frame->background.type == model::FillType::Video)
        stage->setArtboard(project->canvas.width, project->canvas.height,
                           engine::resolveFrameBackground(*frame, options));
    if (frame->camera) {
        const engine::CameraTransform camera = engine::cameraTransformAt(frame->camera, project->canvas, localMs);
        stage->setCameraView(engine::cameraViewCorners(camera, project->canvas));
    } else {
        // Without this the outline of a previously shown frame's camera would stay on the stage.
        stage->setCameraView(std::nullopt);
    }
    // The layer whose text is being edited is left out of the drawn frame.
    if (const auto editing = src.ui->state().editingTextId) options.hiddenIds.insert(*editing);
    // Assets, fonts and icon sets can change while the frame itself stays the same, so their
    // version goes into the cache along with the frame.
    stage->render(cache.build(*frame, options, inputsVersion));
}

// Must choose its source in the same order as renderStage, otherwise videos would be decoded for a
// picture that isn't the one drawn. The playback manager calls it to learn which videos are
// visible.
std::vector<engine::VideoUse> stageVideoUses(const StageSources& src) {
    if (!src.project || !src.ui || !src.project->project()) return {};
    const model::ProjectPtr project = src.project->project();
    const engine::RenderOptions options = src.assets ? stageRenderOptions(*src.assets) : engine::RenderOptions{};
    const engine::AssetResolver assets = options.assets();
    if (src.preview && src.preview->isPlaying())
        if (const auto t = src.preview->time()) return engine::videoUsesAt(*project, *t, assets);
    if (src.clock && model::isProjectPlaying(readingOf(*src.clock)))
        return engine::videoUsesAt(*project, src.clock->state().timeMs, assets);
    const model::FramePtr frame = model::getActiveFrame(*src.project, *src.ui);
    if (!frame) return {};
    const double localMs =
        src.clock ? model::activeFrameTimeMs(*src.project, *src.ui, readingOf(*src.clock)) : 0.0;
    return engine::frameVideoUses(*frame, localMs, assets);
}

namespace {

// Adds the layer's own font and one more spec for each text mark, then goes into the children. A
// text in weight 400 with one mark that sets weight 700 gives two specs, the second equal to the
// first except for the weight. Duplicates are kept.
void collectFonts(const model::LayerList& layers, std::vector<model::FontSpec>& out) {
    for (const LayerPtr& l : layers) {
        if (!l) continue;
        if (l->type == LayerType::Text) {
            out.push_back(l->font);
            if (l->marks)
                for (const model::TextMark& m : *l->marks) {
                    model::FontSpec f = l->font;
                    if (m.style.family) f.family = *m.style.family;
                    if (m.style.weight) f.weight = *m.style.weight;
                    if (m.style.italic) f.italic = *m.style.italic;
                    if (m.style.size) f.size = *m.style.size;
                    out.push_back(f);
                }
        }
        collectFonts(l->children, out);
    }
}

}  // namespace

std::vector<model::FontSpec> projectFonts(const model::Project& project) {
    std::vector<model::FontSpec> out;
    for (const model::FramePtr& f : project.frames)
        if (f) collectFonts(f->layers, out);
    return out;
}

// Each family appears once and in sorted order, so moving layers or changing a weight or size
// leaves the key as it was. watchFonts compares the key and later splits it at "|" to get the
// families back.
QString projectFontFamiliesKey(const model::Project& project) {
    QStringList families;
    for (const model::FontSpec& f : projectFonts(project))
        if (!families.contains(f.family)) families << f.family;
    families.sort();
    return families.join('|');
}

// Fails only when the file can't be opened. The type comes from Qt's MIME database, which may look
// at the content as well as the name.
std::optional<engine::MediaFile> readDroppedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    engine::MediaFile m;
    m.name = QFileInfo(path).fileName();
    m.type = QMimeDatabase().mimeTypeForFile(path).name();
    // The largest limit is the video's; one byte past it is enough to refuse.
    m.bytes = file.read(engine::maxVideoBytes + 1);
    return m;
}

// ---------------------------------------------------------------- workspace

class StageWorkspace : public QWidget {
public:
    // Mouse tracking delivers moves without a pressed button. The opaque attribute tells Qt not to
    // clear the background first, so paintEvent has to cover the whole widget, which its first
    // fill does.
    StageWorkspace(CanvasPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
        setAccessibleName("Canvas workspace");
        setFocusPolicy(Qt::ClickFocus);
        setMouseTracking(true);
        setAcceptDrops(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            // What the stage takes in while it is brought up to date is painted now.
            painting_ = true;
            // The pixel ratio is set before the flush so that the pending render already uses it,
            // for instance after the window moved to another screen.
            panel_.stage().setDevicePixelRatio(devicePixelRatioF());
            panel_.flush();
            painting_ = false;
        }
        QPainter p(this);
        const ThemeVariables& theme = currentTheme();
        p.fillRect(rect(), theme.background);
        // The workspace's dotted ground: one dot every 20 px.
        p.setPen(Qt::NoPen);
        p.setBrush(theme.border);
        // Starting at 10 centres each dot in its 20 px cell, so the dots sit at 10, 30, 50 and so
        // on.
        for (int y = 10; y < height(); y += 20)
            for (int x = 10; x < width(); x += 20) p.drawEllipse(QPointF(x, y), 1, 1);
        panel_.stage().paint(p);
        if (panel_.dragHovering()) {
            QPen ring(theme.ring, 2);
            p.setPen(ring);
            p.setBrush(Qt::NoBrush);
            // The ring is 2 px wide and centred on the rectangle's edge; moving the edge in by 1
            // px keeps the full width inside the widget.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        if (const auto box = panel_.dropHighlight()) {
            QColor fill = theme.ring;
            fill.setAlphaF(0.12);
            p.setBrush(fill);
            p.setPen(QPen(theme.ring, 2));
            p.drawRect(*box);
        }
    }
    void resizeEvent(QResizeEvent*) override { panel_.workspaceResized(size()); }
    void mousePressEvent(QMouseEvent* e) override {
        // Ends a running preview before the pointer controller sees the press.
        panel_.workspacePressed();
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) setFocus(Qt::MouseFocusReason);
        panel_.pointer().pointerDown(e->position(), e->button(), e->modifiers());
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        panel_.pointer().pointerMove(e->position(), e->modifiers());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) panel_.pointer().pointerUp(e->position(), e->modifiers());
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) panel_.pointer().doubleClick(e->position(), e->modifiers());
        e->accept();
    }
    void wheelEvent(QWheelEvent* e) override {
        panel_.wheel(e->angleDelta(), e->modifiers(), e->position());
        e->accept();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        panel_.openContextMenu(e->pos(), e->globalPos());
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // A key the controller doesn't use goes to the base class, which leaves it unaccepted so
        // that it can travel on to the parent.
        if (panel_.pointer().keyDown(e->key(), e->modifiers())) e->accept();
        else QWidget::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        panel_.pointer().keyUp(e->key(), e->modifiers());
        QWidget::keyReleaseEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        panel_.pointer().blur();
        QWidget::focusOutEvent(e);
    }
    bool event(QEvent* e) override {
        // A lost mouse grab, a deactivated window or a hidden widget may mean the release never
        // arrives, so the gesture is cancelled here instead of staying open.
        if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide)
            panel_.pointer().pointerCancel();
        if (e->type() == QEvent::ShortcutOverride) {
            // Escape and Delete belong to a running gesture or the motion path first.
            auto* k = static_cast<QKeyEvent*>(e);
            // Accepting a ShortcutOverride makes Qt send the key to this widget as an ordinary key
            // press instead of triggering a shortcut bound to it. Keys that fit neither case stay
            // available as shortcuts.
            if ((k->key() == Qt::Key_Escape && panel_.pointer().gestureActive()) ||
                panel_.stage().deletesPathPoint(k->key())) {
                e->accept();
                return true;
            }
        }
        return QWidget::event(e);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Refusing on enter and on move keeps the no-drop cursor for data that drop would turn
        // down. The action is set to copy so that the drag source isn't told to move its files.
        if (!panel_.acceptsDrag(*e->mimeData())) return e->ignore();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        panel_.dragOver(*e->mimeData(), e->position());
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (!panel_.acceptsDrag(*e->mimeData())) return e->ignore();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        panel_.dragOver(*e->mimeData(), e->position());
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { panel_.dragLeft(); }
    void dropEvent(QDropEvent* e) override {
        // A true result means the data was taken, even when nothing changed on the canvas; only
        // false hands the drop back as ignored.
        if (panel_.drop(*e->mimeData(), e->position())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }

public:
    bool painting() const { return painting_; }

private:
    CanvasPanel& panel_;
    bool painting_ = false;
};

// ---------------------------------------------------------------- zoom control

ZoomControl::ZoomControl(model::EditorUiStore& ui, model::ProjectStore& project, QWidget* parent)
    : QWidget(parent), ui_(ui), project_(project) {
    // The buttons and the menu write the viewport into the editor state and never touch the label;
    // the label follows through the change signal, so zooming with the wheel updates it too.
    setAccessibleName("Zoom");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto iconButton = [this, row](const QString& text, const QString& name, const QString& hint,
                                        ButtonSize size = ButtonSize::IconSm) {
        auto* b = new Button(text, ButtonVariant::Ghost, size, this);
        b->setAccessibleName(name);
        auto* tip = new Tooltip(b, name);
        if (!hint.isEmpty()) tip->setShortcut(hint);
        row->addWidget(b);
        return b;
    };
    out_ = iconButton(QString::fromUtf8("\u2212"), "Zoom out", "Ctrl+Scroll");
    level_ = new Button(QString(), ButtonVariant::Ghost, ButtonSize::Sm, this);
    level_->setMinimumWidth(56);
    menu_ = new DropdownMenuContent(this);
    QAction* fit = menu_->addItem("Fit to screen", "Shift+1");
    connect(fit, &QAction::triggered, this, [this] { zoomToFit(ui_, project_); });
    menu_->addMenuSeparator();
    for (double z : kZoomPresets) {
        // The preset is captured by value, because the loop variable is gone by the time the menu
        // entry is chosen.
        QAction* a = menu_->addItem(zoomPercentText(z));
        connect(a, &QAction::triggered, this, [this, z] { setZoom(ui_, z); });
    }
    attachDropdownMenu(level_, menu_);
    row->addWidget(level_);
    in_ = iconButton("+", "Zoom in", "Ctrl+Scroll");
    fit_ = iconButton("Fit", "Fit to screen", "Shift+1", ButtonSize::Sm);
    connect(out_, &QPushButton::clicked, this, [this] { zoomOut(ui_); });
    connect(in_, &QPushButton::clicked, this, [this] { zoomIn(ui_); });
    connect(fit_, &QPushButton::clicked, this, [this] { zoomToFit(ui_, project_); });
    connections_.push_back(ui_.changed.connect([this](const model::EditorUiState& previous) {
        // Panning changes the viewport as well, so only a different zoom leads to a refresh.
        if (previous.viewport.zoom != ui_.state().viewport.zoom) refresh();
    }));
    refresh();
}

ZoomControl::~ZoomControl() = default;

void ZoomControl::refresh() {
    const double z = ui_.state().viewport.zoom;
    const QString text = zoomPercentText(z);
    level_->setText(text);
    level_->setAccessibleName("Zoom level " + text);
    // At either end of the range the button that would go further is disabled.
    out_->setEnabled(z > kMinZoom);
    in_->setEnabled(z < kMaxZoom);
}

// ---------------------------------------------------------------- panel

CanvasPanel::CanvasPanel(Editor& editor, CanvasPanelDependencies dependencies, QWidget* parent)
    : QWidget(parent), editor_(editor), deps_(std::move(dependencies)) {
    setAccessibleName("Canvas");
    // A caller may pass its own error display; without one, import errors go to the editor's
    // toasts.
    if (!deps_.errorToast)
        deps_.errorToast = [this](const QString& title, const QString& description) {
            editor_.toasts().error(title, description);
        };
    stage_ = std::make_unique<StageController>();
    model::ProjectStore& project = editor_.project();
    model::EditorUiStore& ui = editor_.ui();
    // Both stage handlers hold the stores by reference, so the editor has to outlive the stage.
    // They write the stage's edits to the project, and the resulting change signal brings the new
    // picture back.
    stage_->setPivotHandler([&project, &ui](const QString& id, model::Point pivot) {
        model::setLayerPivot(project, ui, {id}, pivot);
    });
    stage_->setMotionPathHandler([&project, &ui](const QString& id, const model::MotionPath& path) {
        model::updateLayers(project, ui, {id}, [&path](model::Layer& l) { l.motionPath = path; });
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    workspace_ = new StageWorkspace(*this, this);
    column->addWidget(workspace_, 1);
    // The text editor is a child of the workspace and so is placed in its coordinates, above the
    // painted stage.
    textEditor_ = new TextEditor(editor_, workspace_);
    auto* footer = new QWidget(this);
    footer->setObjectName("canvas-footer");
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 4, 8, 4);
    footer_ = new QLabel(footer);
    row->addWidget(footer_, 1);
    zoom_ = new ZoomControl(ui, project, footer);
    row->addWidget(zoom_);
    column->addWidget(footer);

    stage_->onRedraw = [this] {
        // The stage may ask for a redraw while paintEvent is bringing it up to date; that change
        // is painted in the same pass, and scheduling another update would make painting trigger
        // itself.
        if (workspace_ && !workspace_->painting()) workspace_->update();
    };
    stage_->onCursor = [this](const QString& c) {
        if (workspace_) workspace_->setCursor(cursorShape(c));
    };
    stage_->onFocusRequest = [this] {
        if (workspace_) workspace_->setFocus(Qt::OtherFocusReason);
    };

    engine::PlaybackClock* clock = &editor_.playback();
    engine::TransitionPreview* preview = &editor_.context().transitionPreview();
    PointerDependencies pd;
    pd.project = &project;
    pd.ui = &ui;
    pd.projectPlaying = [clock] { return model::isProjectPlaying(readingOf(*clock)); };
    pd.crop = [this](const QString& id) { requestCrop(id); };
    // The controller works on the stage by reference, so it must be destroyed before the stage;
    // the destructor does so explicitly.
    pointer_ = std::make_unique<PointerController>(*stage_, std::move(pd));

    if (deps_.videoPlayback) {
        engine::VideoPlaybackOptions vo;
        vo.store = &engine::editorVideoFrames();
        // Evaluated at each call rather than captured once, so the manager sees the frame, time
        // and preview as they are at that moment.
        vo.visible = [this] { return stageVideoUses(sources()); };
        vo.playing = [clock, preview] { return clock->state().playing || preview->isPlaying(); };
        vo.onFrame = [this] { requestRender(); };
        // The decoding thread reads videos from a copy of the store's list.
        videoAssets_ = std::make_shared<engine::VideoAssetSnapshot>(editor_.assets());
        // The lambda shares ownership of the snapshot, so the lookup stays valid on the decoding
        // thread without touching the store. The asset signal below refreshes the snapshot.
        vo.findAsset = [videos = videoAssets_](const QString& id) { return videos->find(id); };
        videos_ = std::make_unique<engine::VideoPlaybackManager>(std::move(vo));
    }

    connections_.push_back(project.changed.connect([this](const model::ProjectPtr& previous) {
        const model::ProjectPtr& now = editor_.project().project();
        // A changed canvas size moves the fitted zoom. It is fitted again only if the user hadn't
        // left the fitted view and the workspace already has a width.
        if (!previous || !now || previous->canvas.width != now->canvas.width ||
            previous->canvas.height != now->canvas.height) {
            if (editor_.ui().state().viewport.fitted && editor_.ui().state().workspaceSize.width > 0)
                zoomToFit(editor_.ui(), editor_.project());
        }
        updateArtboard();
        updateFooter();
        // Runs at each project change but returns quickly while the set of font families stays the
        // same.
        watchFonts();
        requestRender();
    }));
    connections_.push_back(ui.changed.connect([this](const model::EditorUiState& previous) { onUiChanged(previous); }));
    connections_.push_back(editor_.theme().changed.connect([this] { updateFooter(); }));
    connections_.push_back(editor_.assets().changed.connect([this] {
        if (videoAssets_) videoAssets_->refresh(editor_.assets());
        // Raising the version tells the render cache that the same frame can now look different,
        // for example once a picture has arrived.
        ++inputsVersion_;
        updateArtboard();
        requestRender();
    }));
    connections_.push_back(clock->changed.connect(
        [this](const engine::PlaybackClockState&, const engine::PlaybackClockState&) { onClockChanged(); }));
    // The preview has a clock of its own, so both clocks lead to the same handler.
    connections_.push_back(preview->clock().changed.connect(
        [this](const engine::PlaybackClockState&, const engine::PlaybackClockState&) { onClockChanged(); }));

    // Icons are drawn empty while their set loads; the stage is built again once it is there.
    QPointer<CanvasPanel> self(this);
    // The listener is registered outside the panel, so it holds a guarded pointer and checks it;
    // the returned function takes the listener off again in the destructor.
    removeIconListener_ = engine::onIconSetsLoaded([self] {
        if (!self) return;
        ++self->inputsVersion_;
        self->requestRender();
    });

    // The filter sits on the application because the Alt key must be noticed even when the focus
    // is in another widget of the window.
    qApp->installEventFilter(this);
    // Signals report only later changes, so the state that already exists is applied once by hand.
    stage_->setViewport(ui.state().viewport);
    stage_->setSelection(ui.state().selectedLayerIds);
    updateArtboard();
    updateFooter();
    watchFonts();
    requestRender();
    connect(this, &CanvasPanel::cropRequested, this, &CanvasPanel::showCropOverlay);
    updateToolOverlays();
}

CanvasPanel::~CanvasPanel() {
    // Everything that could call into the panel is cut off first: icon listener, event filter and
    // store connections. Then go the pointer controller, which refers to the stage, and the video
    // manager, whose callbacks use the panel. The stage comes last.
    if (removeIconListener_) removeIconListener_();
    qApp->removeEventFilter(this);
    connections_.clear();
    pointer_.reset();
    if (videos_) videos_->dispose();
    videos_.reset();
    stage_->destroy();
}

QWidget* CanvasPanel::workspace() const { return workspace_; }

StageSources CanvasPanel::sources() const {
    return StageSources{&editor_.project(), &editor_.ui(), &editor_.playback(),
                        &editor_.context().transitionPreview(), &editor_.assets()};
}

void CanvasPanel::requestRender() {
    // Several requests before the next paint collapse into one render, because they set a flag and
    // Qt merges the updates. During a paint the flag is still set but no further update is
    // scheduled.
    renderPending_ = true;
    if (workspace_ && !workspace_->painting()) workspace_->update();
}

void CanvasPanel::flush() {
    if (!renderPending_) return;
    renderNow();
}

void CanvasPanel::renderNow() {
    // Cleared before rendering, so a request made while rendering is kept for later instead of
    // being wiped out at the end.
    renderPending_ = false;
    // The video manager is brought up to date with the visible videos before the stage is drawn.
    if (videos_) videos_->update();
    // Folds two counters into one version, so that raising either alone changes it: 3 input
    // changes and fonts version 2 give 3 + 2 × 7919 = 15841, and one more font change gives 23760.
    renderStage(stage_.get(), sources(), cache_, inputsVersion_ + editor_.ui().state().fontsVersion * 7919);
}

// Sends the canvas size and the active frame's background to the stage; without a frame the
// artboard is white. It must run whenever one of these changes, because the ordinary render sets
// the artboard only for video backgrounds.
void CanvasPanel::updateArtboard() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    engine::RenderOptions options = stageRenderOptions(editor_.assets());
    const engine::RenderFill background =
        frame ? engine::resolveFrameBackground(*frame, options) : engine::RenderFill(model::Fill::solid("#ffffff"));
    stage_->setArtboard(project->canvas.width, project->canvas.height, background);
}

QString CanvasPanel::footerText() const { return footer_ ? footer_->text() : QString(); }

// The text reads like "Intro · 1920 × 1080". The style is set again each time, since a theme
// change calls this method to pick up the new muted colour.
void CanvasPanel::updateFooter() {
    const model::ProjectPtr& project = editor_.project().project();
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    if (!project || !footer_) return;
    const QColor muted = themeVariables(editor_.theme().effective()).mutedForeground;
    footer_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(muted.name()));
    footer_->setText((frame ? frame->name : QString()) + QString::fromUtf8(" \u00b7 ") +
                     QString::number(project->canvas.width) + QString::fromUtf8(" \u00d7 ") +
                     QString::number(project->canvas.height));
}

// Compares the previous state with the current one and does only the work that the changed fields
// need. zoomToFit writes to the same store, so this method can be entered again from within
// itself.
void CanvasPanel::onUiChanged(const model::EditorUiState& previous) {
    const model::EditorUiState& now = editor_.ui().state();
    const bool playing = editor_.playback().state().playing;
    if (now.viewport != previous.viewport) {
        stage_->setViewport(now.viewport);
        workspace_->update();
    }
    // A fresh editor state (a new, opened or recovered project) says "fitted"
    // with the default zoom: it is fitted here.
    const model::Canvas& canvas = editor_.project().project()->canvas;
    // Fits the view when "fitted" was just switched on, when the workspace changed size, or when
    // the viewport differs from the one that would fit. The comparison with fitViewport is what
    // ends the repetition: once the viewport is the fitted one, the third condition is false. A
    // workspace with no width yet is never fitted.
    const bool refit = now.viewport.fitted && now.workspaceSize.width > 0 &&
                       (now.viewport.fitted != previous.viewport.fitted || now.workspaceSize != previous.workspaceSize ||
                        (now.viewport != previous.viewport &&
                         now.viewport != fitViewport(now.workspaceSize, canvas.width, canvas.height)));
    if (refit) zoomToFit(editor_.ui(), editor_.project());
    // While playing, the selection frame stays hidden; onClockChanged shows the current selection
    // when playback ends.
    if (now.selectedLayerIds != previous.selectedLayerIds && !playing) stage_->setSelection(now.selectedLayerIds);
    if (now.activeFrameId != previous.activeFrameId) {
        updateArtboard();
        updateFooter();
    }
    if (now.activeFrameId != previous.activeFrameId || now.editingTextId != previous.editingTextId ||
        now.fontsVersion != previous.fontsVersion)
        requestRender();
    if (now.tool != previous.tool || now.editingPathId != previous.editingPathId ||
        now.activeFrameId != previous.activeFrameId)
        updateToolOverlays();
}

// The clock also signals when only the time advances, so stageShowsPlayback_ makes sure the
// selection is hidden or restored just once at each start and stop. Playing a single frame hides
// the selection too, whereas the crop ends only for the project or a transition preview.
void CanvasPanel::onClockChanged() {
    const bool playing = editor_.playback().state().playing || editor_.context().transitionPreview().isPlaying();
    if (playing != stageShowsPlayback_) {
        stageShowsPlayback_ = playing;
        if (playing) {
            // A drag still running when playback starts is cancelled before its handles vanish.
            pointer_->pointerCancel();
            stage_->setSelection({});
        } else {
            stage_->setSelection(editor_.ui().state().selectedLayerIds);
        }
    }
    if (cropLayerId_ && projectOrTransitionPlaying(editor_)) endCrop();
    updateToolOverlays();
    requestRender();
}

void CanvasPanel::workspaceResized(QSize size) {
    // The stage gets its new size first, because storing the workspace size can refit the view
    // straight away through onUiChanged.
    stage_->resize(size.width(), size.height());
    editor_.ui().setWorkspaceSize({double(size.width()), double(size.height())});
}

// Loads the fonts of the project when its set of families changes. The new key is stored before
// loading starts, so further project changes with the same families return early and don't queue
// the work again.
void CanvasPanel::watchFonts() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const QString key = projectFontFamiliesKey(*project);
    if (key == fontFamilies_) return;
    fontFamilies_ = key;
    // Loaded after the change is handled; a newer set or the panel's end drops it.
    QTimer::singleShot(0, this, [this, key] {
        // If the families changed before the timer fired, a newer timer is on its way and this one
        // has nothing to do.
        if (key != fontFamilies_) return;
        for (const QString& family : key.split('|', Qt::SkipEmptyParts)) engine::loadFont(family);
        // Checked again after loading, so only the timer for the current set clears the layouts
        // and raises the version.
        if (key != fontFamilies_) return;
        // Layouts measured with a substitute font have to go before the version is raised, because
        // the raise requests the render that measures the text anew.
        model::clearTextLayoutCache();
        editor_.ui().bumpFontsVersion();
    });
}

// Picks the layer menu or the canvas menu by what lies under the pointer. A hit on the selection's
// own frame or anchors counts as the first selected layer, so a right click there still reaches
// that layer. Nothing opens while the project plays or a gesture runs.
void CanvasPanel::openContextMenu(QPointF client, QPoint global) {
    if (model::isProjectPlaying(readingOf(editor_.playback())) || pointer().gestureActive()) return;
    const StageTarget target = stage().targetAt(client);
    std::optional<QString> id;
    if (target.kind == StageTarget::Kind::Layer)
        id = stage().layerIdForTarget(target.node, editor_.ui().state().enteredGroupId);
    else if ((target.kind == StageTarget::Kind::TransformerInner || target.kind == StageTarget::Kind::TransformerAnchor) &&
             !editor_.ui().state().selectedLayerIds.empty())
        id = editor_.ui().state().selectedLayerIds.front();
    if (id) openLayerContextMenu(editor_, *id, global, this);
    else openCanvasContextMenu(editor_, global, this);
}

void CanvasPanel::workspacePressed() {
    engine::TransitionPreview& preview = editor_.context().transitionPreview();
    if (preview.isPlaying()) preview.stop();
}

// Watches keys for the whole application and only observes them: the event goes on to its receiver
// either way. Keys in other windows, such as dialogs, are left out by comparing the window.
bool CanvasPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Whether the modifier flags already include the Alt key being pressed or released can
            // differ, so the key itself decides: pressing Alt counts as held even without the
            // flag, and releasing it counts as not held even if the flag is still set.
            const bool alt = type == QEvent::KeyPress ? key->modifiers().testFlag(Qt::AltModifier) ||
                                                            key->key() == Qt::Key_Alt
                                                      : key->modifiers().testFlag(Qt::AltModifier) &&
                                                            key->key() != Qt::Key_Alt;
            stage_->setPivotHandleInteractive(alt);
        }
    } else if (type == QEvent::ApplicationDeactivate && watched == qApp) {
        // The application lost the focus, so key releases may never arrive; the controller is told
        // as if the workspace itself had lost it.
        pointer_->blur();
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasPanel::wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers, QPointF at) {
    WheelModifiers m;
    // Ctrl and Meta count as the same modifier for the wheel.
    m.ctrl = modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
    m.shift = modifiers.testFlag(Qt::ShiftModifier);
    editor_.ui().setViewport(wheelViewport(editor_.ui().state().viewport, wheelDeltaFromAngle(angleDelta), m, at));
}

// ---------------------------------------------------------------- crop

void CanvasPanel::requestCrop(const QString& layerId) {
    // Crops only an image or video layer found in the active frame; other ids are ignored. The id
    // is stored before the signal goes out, because the connected showCropOverlay creates an
    // overlay whose callbacks end in endCrop, and endCrop does nothing without an id.
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    if (!frame) return;
    const LayerPtr layer = model::findLayer(frame->layers, layerId);
    if (!layer || (layer->type != LayerType::Image && layer->type != LayerType::Video)) return;
    model::selectLayers(editor_.ui(), {layerId});
    cropLayerId_ = layerId;
    Q_EMIT cropRequested(layerId);
}

void CanvasPanel::endCrop() {
    // Makes a second call harmless: save, cancel and a starting playback can each end the crop,
    // and cropEnded is sent once.
    if (!cropLayerId_) return;
    cropLayerId_.reset();
    closeOverlay(cropOverlay_);
    Q_EMIT cropEnded();
}

// ---------------------------------------------------------------- crop, point editor and pen overlays

void CanvasPanel::showCropOverlay(const QString& layerId) {
    // An overlay from an earlier request is closed first, so there is at most one.
    closeOverlay(cropOverlay_);
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    const LayerPtr layer = frame ? model::findLayer(frame->layers, layerId) : nullptr;
    if (!layer) return;
    pointer_->pointerCancel();
    // Stays empty when the asset is missing or has no picture yet, and the overlay is still
    // created. A video is cropped on its poster, with the width and height of the video.
    std::optional<CropSource> source;
    if (layer->type == LayerType::Image) {
        if (const engine::ImageAssetPtr a = editor_.assets().getImageAsset(layer->assetId); a && !a->image.isNull())
            source = CropSource{a->image, double(a->width), double(a->height)};
    } else if (const engine::VideoAssetPtr v = editor_.assets().getVideoAsset(layer->assetId);
               v && !v->poster.isNull()) {
        source = CropSource{v->poster, double(v->width), double(v->height)};
    }
    // The id is captured by value, since the lambda outlives this call. A crop that covers the
    // whole picture is stored as no crop, so an untouched layer and a reset one look the same in
    // the project.
    const auto save = [this, layerId](const model::CropRect& crop) {
        model::updateLayers(editor_.project(), editor_.ui(), {layerId}, [&crop](model::Layer& l) {
            if (isWholePicture(crop)) l.crop.reset();
            else l.crop = crop;
        });
        endCrop();
    };
    const QSizeF size(workspace_->width(), workspace_->height());
    cropOverlay_ = new CropOverlay(*layer, source, size, save, [this] { endCrop(); }, workspace_);
}

// Brings the point editor and the pen in line with the current state, however often it is called;
// clock signals lead here too, so it changes nothing when the right overlays are already open.
void CanvasPanel::updateToolOverlays() {
    const model::EditorUiState& state = editor_.ui().state();
    const bool playing = projectOrTransitionPlaying(editor_);
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    LayerPtr path;
    if (frame && state.editingPathId)
        for (const LayerPtr& l : frame->layers)
            if (l && l->id == *state.editingPathId) path = l;
    const bool editPoints = !playing && path && path->type == LayerType::Path;
    // Also closes the editor when another path is being edited, so that the next step opens one
    // for the new layer. The order of the tests matters: path is read only once editPoints has
    // shown that it exists.
    if (!editPoints || (pointEditor_ && pointEditor_->layerId() != path->id)) closeOverlay(pointEditor_);
    if (editPoints && !pointEditor_) {
        pointer_->pointerCancel();
        pointEditor_ = new PathPointEditor(editor_.project(), editor_.ui(), path->id, workspace_);
    }
    const bool pen = !playing && state.tool == QLatin1String("pen");
    if (!pen) closeOverlay(penTool_);
    if (pen && !penTool_) {
        // Opening the pen takes over the mouse, so a gesture of the normal tools is cancelled
        // first. The overlay then gets the focus, which sends it the keys.
        pointer_->pointerCancel();
        penTool_ = new PenToolOverlay(editor_.project(), editor_.ui(), workspace_);
        penTool_->setFocus(Qt::OtherFocusReason);
    }
    // A newly created child lies above its older siblings, so the crop overlay is lifted back to
    // the top.
    if (cropOverlay_) cropOverlay_->raise();
}

// ---------------------------------------------------------------- drops

model::LayerPtr CanvasPanel::layerUnder(QPointF at) const {
    // Resolves the hit in two steps: the drawn node under the point, then the layer it stands for
    // given the group that is currently entered. The result is null when either step fails or the
    // layer isn't in the active frame.
    const StageTarget t = stage_->layerTargetAt(at);
    if (t.kind != StageTarget::Kind::Layer) return nullptr;
    const auto id = stage_->layerIdForTarget(t.node, editor_.ui().state().enteredGroupId);
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    if (!id || !frame) return nullptr;
    return model::findLayer(frame->layers, *id);
}

bool CanvasPanel::acceptsDrag(const QMimeData& mime) const {
    // Looks at the formats only, not at the ids inside; drop checks those. Enter, move and drop
    // all use this test, so they agree on what is taken.
    return mime.hasFormat(libraryItemDragType) || mime.hasFormat(engine::imageAssetDragType) ||
           mime.hasFormat(engine::videoAssetDragType) || !droppedFiles(mime).empty();
}

// Called for each move. The highlight is dropped and worked out anew every time, so it disappears
// once the pointer leaves a suitable layer. Only dragged assets highlight a layer; library items
// and files just show the ring around the workspace.
void CanvasPanel::dragOver(const QMimeData& mime, QPointF at) {
    dragHover_ = true;
    dropHighlight_.reset();
    const bool video = mime.hasFormat(engine::videoAssetDragType);
    const bool picture = mime.hasFormat(engine::imageAssetDragType);
    if (video || picture) {
        const LayerPtr layer = layerUnder(at);
        if (layer && (video ? takesVideoFill(*layer) : takesPicture(*layer)))
            if (const auto box = stage_->layerBounds(layer->id)) {
                // The bounds are in artboard units, so both corners are converted to workspace
                // pixels; with zoom and pan applied, the rectangle is then put in normal order.
                const QPointF a = stage_->artboardToClient({box->x, box->y});
                const QPointF b = stage_->artboardToClient({box->x + box->width, box->y + box->height});
                dropHighlight_ = QRectF(a, b).normalized();
            }
    }
    workspace_->update();
}

void CanvasPanel::dragLeft() {
    dragHover_ = false;
    dropHighlight_.reset();
    workspace_->update();
}

bool CanvasPanel::drop(const QMimeData& mime, QPointF at) {
    // Qt sends no leave event after a drop, so the ring and the highlight are removed here.
    dragLeft();
    if (!acceptsDrag(mime)) return false;
    const QPointF c = stage_->clientToArtboard(at);
    const model::Point point{c.x(), c.y()};
    model::ProjectStore& project = editor_.project();
    model::EditorUiStore& ui = editor_.ui();
    engine::AssetStore& assets = editor_.assets();
    // Formats are tried in a fixed order: library item, video asset, image asset, then files. A
    // library drag without a usable id falls through to the later ones and ends as false when none
    // fits.
    if (const auto id = dragId(mime, libraryItemDragType)) {
        if (deps_.insertLibraryItem) deps_.insertLibraryItem(*id, point);
        return true;
    }
    if (mime.hasFormat(engine::videoAssetDragType)) {
        const auto id = dragId(mime, QString::fromLatin1(engine::videoAssetDragType));
        const engine::VideoAssetPtr video = id ? assets.getVideoAsset(*id) : nullptr;
        if (!video) return true;  // not one of ours: nothing happens
        const LayerPtr layer = layerUnder(at);
        // Over a layer that can take it, the video becomes its fill; anywhere else it becomes a
        // new layer at the drop point.
        if (layer && takesVideoFill(*layer)) {
            model::setLayerVideoFill(project, layer->id, video->id);
            model::selectLayers(ui, {layer->id});
        } else {
            const model::VideoAssetInfo info{video->id, video->name, double(video->width), double(video->height),
                                             video->durationMs};
            model::addVideoLayer(project, ui, editor_.context().notices(), info, point);
        }
        return true;
    }
    if (mime.hasFormat(engine::imageAssetDragType)) {
        const auto id = dragId(mime, QString::fromLatin1(engine::imageAssetDragType));
        if (!id) return true;
        const engine::ImageAssetPtr image = assets.getImageAsset(*id);
        const LayerPtr layer = layerUnder(at);
        // A placeholder turns into a real image layer by taking the asset's id and name and losing
        // its placeholder mark. If the asset is unknown, the layer is only selected.
        if (layer && layer->type == LayerType::Image && layer->placeholder.value_or(false)) {
            if (image)
                model::updateLayers(project, ui, {layer->id}, [&image](model::Layer& l) {
                    l.assetId = image->id;
                    l.placeholder.reset();
                    l.name = image->name;
                });
            model::selectLayers(ui, {layer->id});
        } else if (!image) {
            return true;
        } else if (layer && takesPicture(*layer)) {
            engine::setLayerImageFill(project, ui, assets, layer->id, image->id);
            model::selectLayers(ui, {layer->id});
        } else {
            engine::insertImageLayerById(project, ui, assets, image->id, point);
        }
        return true;
    }
    const std::vector<QString> paths = droppedFiles(mime);
    if (paths.empty()) return false;
    // The files are read and decoded away from the window, in a store of
    // their own; they join the project's store and land on the canvas on
    // the window's thread.
    auto staging = std::make_shared<engine::AssetStore>();
    // Guards against the panel being closed during the import. The worker merely carries this
    // pointer; it is tested later on the window's thread, where the panel is also destroyed.
    QPointer<CanvasPanel> self(this);
    // Raised here and lowered in placeDroppedFiles, both on the window's thread, so the counter
    // needs no lock.
    ++importsRunning_;
    (void)QtConcurrent::run([self, paths, staging, point] {
        std::vector<engine::MediaFile> files;
        QStringList unreadable;
        for (const QString& path : paths) {
            // A file that can't be read adds a message and the others carry on, so one bad file
            // doesn't stop the drop.
            if (auto f = readDroppedFile(path)) files.push_back(std::move(*f));
            else unreadable << QFileInfo(path).fileName() + " could not be read.";
        }
        auto result = std::make_shared<engine::MediaImportResult>(engine::importFiles(files, *staging));
        // Unreadable files come first in the list, before the errors of the import itself.
        result->errors = unreadable + result->errors;
        // The result is posted to the application object, which outlives the panel in normal
        // running; the queued call moves the work from the worker to the window's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, staging, result, point] {
                if (!self) return;
                self->placeDroppedFiles(*staging, *result, point);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CanvasPanel::placeDroppedFiles(engine::AssetStore& staging, const engine::MediaImportResult& result,
                                    model::Point point) {
    --importsRunning_;
    // The assets have to be in the project's store before layers are placed, because the new
    // layers refer to them by id.
    editor_.assets().takeFrom(staging);
    model::ProjectStore& project = editor_.project();
    model::EditorUiStore& ui = editor_.ui();
    model::Notices& notices = editor_.context().notices();
    // Captures this call's locals by reference, so it is only usable until this method returns.
    const engine::VideoLayerAdder addVideo = [&](const engine::VideoAsset& v, std::optional<model::Point> p,
                                                 bool offer) {
        const model::VideoAssetInfo info{v.id, v.name, double(v.width), double(v.height), v.durationMs};
        model::AddVideoOptions o;
        o.offerMatch = offer;
        model::addVideoLayer(project, ui, notices, info, p, o);
    };
    engine::placeImportOnCanvas(project, ui, result, point, addVideo);
    // Errors are reported after the good files have been placed, and the signal goes out last,
    // when canvas and messages are both complete.
    engine::reportImportErrors(result, deps_.errorToast);
    Q_EMIT dropImported();
}

}  // namespace tovasco::ui
