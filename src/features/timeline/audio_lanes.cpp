#include "features/timeline/audio_lanes.h"

#include "document/audio_clips_store.h"
#include "document/layer_tree.h"
#include "features/timeline/frame_tracks.h"
#include "features/timeline/waveform.h"
#include "media/asset_store.h"
#include "media/beats.h"
#include "media/canvas_placement.h"
#include "media/media_import.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QUrl>
#include <cmath>

namespace tovasco::ui {

namespace {

constexpr int kTrim = 8;

class ClipTrimHandle final : public QWidget {
public:
    ClipTrimHandle(AudioClipBox* box, DragMode mode) : QWidget(box), mode_(mode) {
        setCursor(Qt::SizeHorCursor);
        setToolTip(mode == DragMode::Start ? QStringLiteral("Drag to trim the start")
                                           : QStringLiteral("Drag to trim the end"));
    }
    DragMode mode() const { return mode_; }

private:
    DragMode mode_;
};

int activeIndex(Editor& editor) { return model::activeFrameIndex(editor.project(), editor.ui()); }

double playheadMs(Editor& editor) {
    const model::ProjectPtr& project = editor.project().project();
    if (!project) return 0;
    return engine::playheadProjectTimeMs(editor.playback().state(), *project, std::max(0, activeIndex(editor)));
}

}  // namespace

model::AudioAssetLookup audioAssetLookup(engine::AssetStore& assets) {
    return [&assets](const QString& id) -> std::optional<model::AudioAssetInfo> {
        const engine::AudioAssetPtr a = assets.getAudioAsset(id);
        if (!a) return std::nullopt;
        return model::AudioAssetInfo{a->id, a->name, a->durationMs};
    };
}

std::vector<model::AudioClip> dropAudioOnLane(Editor& editor, const QMimeData& data, double timeMs,
                                              std::optional<int> lane) {
    std::vector<model::AudioClip> placed;
    model::AudioClipCommands commands(editor.project(), editor.ui(), audioAssetLookup(editor.assets()));
    const double playhead = playheadMs(editor);
    if (data.hasFormat(audioDragType)) {
        const QString id = QString::fromUtf8(data.data(audioDragType));
        if (auto clip = commands.addAudioClip(id, playhead, std::max(0.0, timeMs), lane)) placed.push_back(*clip);
        return placed;
    }
    std::vector<engine::MediaFile> files;
    const QMimeDatabase mimes;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            editor.toasts().error(QStringLiteral("Couldn't import a file"),
                                  QFileInfo(file).fileName() + " couldn't be read.");
            continue;
        }
        engine::MediaFile media;
        media.name = QFileInfo(file).fileName();
        media.type = mimes.mimeTypeForFile(QFileInfo(file)).name();
        media.bytes = file.readAll();
        files.push_back(std::move(media));
    }
    if (files.empty()) return placed;
    const engine::MediaImportResult result = engine::importFiles(files, editor.assets());
    engine::reportImportErrors(result, [&editor](const QString& title, const QString& description) {
        editor.toasts().error(title, description);
    });
    if (result.audio.empty()) return placed;
    model::TransactionGuard guard(editor.project());
    double at = std::max(0.0, timeMs);
    for (const engine::AudioAssetPtr& sound : result.audio) {
        auto clip = commands.addAudioClip(sound->id, playhead, at, lane);
        if (!clip) continue;
        placed.push_back(*clip);
        at = clip->startMs + clip->durationMs;
    }
    guard.commit();
    return placed;
}

// ---------------------------------------------------------------- clip box

AudioClipBox::AudioClipBox(AudioLanes* lanes, QString clipId) : QWidget(lanes), lanes_(lanes), clipId_(std::move(clipId)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    waveform_ = new Waveform(this);
    waveform_->setAttribute(Qt::WA_TransparentForMouseEvents);
    startHandle_ = new ClipTrimHandle(this, DragMode::Start);
    endHandle_ = new ClipTrimHandle(this, DragMode::End);
    startHandle_->installEventFilter(this);
    endHandle_->installEventFilter(this);
    setCursor(Qt::OpenHandCursor);
}

void AudioClipBox::setClip(const model::AudioClip& clip, bool missing, bool selected, const std::vector<float>& peaks,
                           double sourceDurationMs, double visibleMs, double pxPerMs) {
    const bool becameSelected = selected && !selected_;
    clip_ = clip;
    missing_ = missing;
    selected_ = selected;
    pxPerMs_ = pxPerMs;
    visibleMs_ = visibleMs;
    setAccessibleName(clipAccessibleName(clip, missing));
    setProperty("pressed", selected);
    startHandle_->setAccessibleName(clip.name + " start");
    endHandle_->setAccessibleName(clip.name + " end");
    waveform_->setVisible(!missing);
    if (!missing) {
        if (waveform_->peaks() != peaks) waveform_->setPeaks(peaks);
        const SourceSlice slice = clipWaveformSlice(clip, visibleMs, sourceDurationMs);
        waveform_->setRange(slice.from, slice.to);
        waveform_->setMuted(clip.muted);
    }
    if (becameSelected) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(this, 16, 0);
                break;
            }
    }
    update();
}

void AudioClipBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    waveform_->setGeometry(kTrim, 14, std::max(0, width() - 2 * kTrim), std::max(0, height() - 16));
    startHandle_->setGeometry(0, 0, kTrim, height());
    endHandle_->setGeometry(width() - kTrim, 0, kTrim, height());
}

void AudioClipBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    if (clip_.muted) p.setOpacity(0.55);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill(14, 165, 233);
    fill.setAlphaF(selected_ ? 0.42 : 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 5, 5);
    if (missing_) paintStripes(p, box, QColor(245, 158, 11, 60));
    // Fades from each end.
    const double v = std::max(1.0, visibleMs_);
    auto fade = [&](double ms, bool fromLeft) {
        if (ms <= 0) return;
        const double w = std::min(1.0, ms / v) * box.width();
        QLinearGradient g(fromLeft ? box.left() : box.right(), 0, fromLeft ? box.left() + w : box.right() - w, 0);
        g.setColorAt(0, QColor(15, 23, 42, 110));
        g.setColorAt(1, QColor(15, 23, 42, 0));
        p.setBrush(g);
        p.drawRect(fromLeft ? QRectF(box.left(), box.top(), w, box.height())
                            : QRectF(box.right() - w, box.top(), w, box.height()));
    };
    fade(clip_.fadeInMs, true);
    fade(clip_.fadeOutMs, false);
    // Beats inside the visible part.
    p.setBrush(QColor(245, 158, 11));
    for (double t : engine::clipBeatTimes(clip_)) {
        const double local = t - clip_.startMs;
        if (local < 0 || local > visibleMs_) continue;
        p.drawRect(QRectF(box.left() + local * pxPerMs_ - 0.75, box.bottom() - 6, 1.5, 5));
    }
    QColor outline = missing_ ? QColor(245, 158, 11) : (selected_ ? theme.foreground : QColor(14, 165, 233));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(outline, selected_ || missing_ ? 1.5 : 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(theme.foreground);
    double textLeft = box.left() + kTrim + 2;
    if (clip_.muted) {
        // A small speaker with a cross.
        QPainterPath speaker;
        const double y = box.top() + 3;
        speaker.moveTo(textLeft, y + 3);
        speaker.lineTo(textLeft + 2.5, y + 3);
        speaker.lineTo(textLeft + 5.5, y);
        speaker.lineTo(textLeft + 5.5, y + 9);
        speaker.lineTo(textLeft + 2.5, y + 6);
        speaker.lineTo(textLeft, y + 6);
        speaker.closeSubpath();
        p.fillPath(speaker, theme.foreground);
        p.drawLine(QPointF(textLeft + 7, y + 2), QPointF(textLeft + 11, y + 7));
        p.drawLine(QPointF(textLeft + 11, y + 2), QPointF(textLeft + 7, y + 7));
        textLeft += 14;
    }
    const QString text = missing_ ? QStringLiteral("Missing audio · ") + clip_.name : clip_.name;
    const QRectF textBox(textLeft, box.top() + 1, box.right() - kTrim - textLeft, 13);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(text, Qt::ElideRight, int(std::max(0.0, textBox.width()))));
    if (width() > 3 * kTrim) {
        p.setPen(Qt::NoPen);
        p.setBrush(outline);
        p.drawRoundedRect(QRectF(2.5, box.center().y() - 5, 2, 10), 1, 1);
        p.drawRoundedRect(QRectF(box.right() - 4.5, box.center().y() - 5, 2, 10), 1, 1);
    }
}

void AudioClipBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    lanes_->clipPressed(this, DragMode::Move, lanes_->mapFromGlobal(event->globalPosition()));
}

void AudioClipBox::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        lanes_->clipMoved(this, lanes_->mapFromGlobal(event->globalPosition()), event->modifiers());
}

void AudioClipBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) lanes_->clipReleased(this);
}

bool AudioClipBox::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = dynamic_cast<ClipTrimHandle*>(watched);
    if (!handle) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        setFocus(Qt::MouseFocusReason);
        lanes_->clipPressed(this, handle->mode(), lanes_->mapFromGlobal(e->globalPosition()));
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton)
            lanes_->clipMoved(this, lanes_->mapFromGlobal(e->globalPosition()), e->modifiers());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) lanes_->clipReleased(this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AudioClipBox::keyPressEvent(QKeyEvent* event) { lanes_->clipKey(this, event); }

void AudioClipBox::contextMenuEvent(QContextMenuEvent* event) {
    lanes_->clipMenu(this, event->globalPos());
    event->accept();
}

void AudioClipBox::focusOutEvent(QFocusEvent* event) {
    if (lanes_->gestureActive() && event->reason() != Qt::PopupFocusReason) lanes_->cancelGesture();
    QWidget::focusOutEvent(event);
}

// ---------------------------------------------------------------- lanes

AudioLanes::AudioLanes(Editor& editor, FrameTracksTrack* track)
    : QWidget(track), editor_(editor), track_(track), gesture_(editor.project()) {
    setAccessibleName(QStringLiteral("Audio lanes"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    auto* hint = new QLabel(QStringLiteral("Drop audio here, or add it from Media"), this);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = hint->font();
    f.setPixelSize(11);
    hint->setFont(f);
    QPalette pal = hint->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    hint->setPalette(pal);
    hint_ = hint;
}

void AudioLanes::refresh() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const auto& ui = editor_.ui().state();
    laneCount_ = visibleLaneCount(project->audioClips);
    const double S = track_->spanMs();
    const double W = track_->trackWidth();
    const double pxPerMs = W / S;
    QHash<QString, AudioClipBox*> kept;
    boxList_.clear();
    for (const model::AudioClip& clip : project->audioClips) {
        AudioClipBox* box = boxes_.take(clip.id);
        if (!box) {
            box = new AudioClipBox(this, clip.id);
            box->show();
        }
        const engine::AudioAssetPtr asset = editor_.assets().getAudioAsset(clip.assetId);
        const double visible = clipVisibleLengthMs(clip, S);
        box->setGeometry(int(std::lround(track_->trackLeft() + clip.startMs * pxPerMs)),
                         int(clip.lane) * int(laneHeightPx) + int(clipBoxTop), std::max(2, int(std::lround(visible * pxPerMs))),
                         int(clipBoxHeight));
        box->setVisible(visible > 0);
        static const std::vector<float> noPeaks;
        box->setClip(clip, !asset, ui.selectedAudioClipId == clip.id, asset ? asset->peaks : noPeaks,
                     asset ? asset->durationMs : 0, visible, pxPerMs);
        kept.insert(clip.id, box);
        boxList_.push_back(box);
    }
    for (AudioClipBox* stale : std::as_const(boxes_)) {
        if (stale == dragBox_) {
            gesture_.cancel();
            dragBox_ = nullptr;
            guide_.reset();
        }
        stale->hide();
        stale->deleteLater();
    }
    boxes_ = std::move(kept);
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    hint_->setPalette(pal);
    hint_->setVisible(project->audioClips.empty());
    hint_->adjustSize();
    hint_->move(track_->trackLeft() + 10, (int(laneHeightPx) - hint_->height()) / 2);
    update();
}

void AudioLanes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ThemeVariables& theme = currentTheme();
    const model::ProjectPtr& project = editor_.project().project();
    QPen dashed(theme.border, 1, Qt::DashLine);
    p.setPen(dashed);
    for (int lane = 0; lane < laneCount_; ++lane) {
        const double y = lane * laneHeightPx + 0.5;
        p.drawLine(QPointF(track_->trackLeft(), y), QPointF(track_->trackLeft() + track_->trackWidth(), y));
    }
    if (project) {
        const double endX = track_->xAt(model::projectDurationMs(*project));
        p.fillRect(QRectF(endX, 0, track_->trackLeft() + track_->trackWidth() - endX, laneCount_ * laneHeightPx),
                   timelineShadeColor());
    }
    if (guide_) p.fillRect(QRectF(track_->xAt(*guide_), 0, 1, height()), theme.ring);
}

void AudioLanes::mousePressEvent(QMouseEvent* event) {
    // Empty lane area seeks like the rest of the track.
    event->ignore();
}

void AudioLanes::clipPressed(AudioClipBox* box, DragMode mode, QPointF pos) {
    editor_.ui().selectAudioClip(box->clipId());
    dragBox_ = box;
    dragClip_ = box->clip();
    dragMode_ = mode;
    const model::ProjectPtr& project = editor_.project().project();
    dragTargets_ = project ? audioSnapTargets(*project, dragClip_.id, playheadMs(editor_), {editor_.ui().state().snapToBeats})
                           : std::vector<double>{};
    gesture_.press(pos);
}

void AudioLanes::clipMoved(AudioClipBox* box, QPointF pos, Qt::KeyboardModifiers modifiers) {
    if (box != dragBox_) return;
    const bool wasStarted = gesture_.started();
    if (!gesture_.move(pos, dragThresholdPx, true)) return;
    if (!wasStarted) track_->freezeSpan();
    const double S = track_->spanMs();
    const double W = track_->trackWidth();
    AudioClipDragInput in;
    in.mode = dragMode_;
    in.clip = dragClip_;
    in.deltaMs = (pos.x() - gesture_.origin().x()) / W * S;
    in.snapTargets = dragTargets_;
    in.snapThresholdMs = snapThresholdMs(S, W);
    in.snapping = !(modifiers & Qt::AltModifier);
    const AudioClipDragResult r = audioClipDrag(in);
    guide_ = r.snappedTo;
    model::AudioClipCommands commands(editor_.project(), editor_.ui(), audioAssetLookup(editor_.assets()));
    if (dragMode_ == DragMode::Move) {
        const model::ProjectPtr& project = editor_.project().project();
        const int lanes = project ? visibleLaneCount(project->audioClips) : 1;
        commands.moveAudioClip(dragClip_.id, r.timeMs, laneAtY(pos.y(), laneHeightPx, lanes));
    } else {
        commands.trimAudioClip(dragClip_.id, dragMode_ == DragMode::Start ? model::TrimEdge::Start : model::TrimEdge::End,
                               r.timeMs);
    }
    update();
}

void AudioLanes::clipReleased(AudioClipBox* box) {
    if (box != dragBox_) return;
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    dragBox_ = nullptr;
    guide_.reset();
    track_->releaseSpan();
    update();
}

void AudioLanes::cancelGesture() {
    const bool had = gesture_.started();
    gesture_.cancel();
    guide_.reset();
    track_->releaseSpan();
    if (had) update();
}

void AudioLanes::clipKey(AudioClipBox* box, QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (gesture_.started()) cancelGesture();
        else editor_.ui().selectAudioClip(std::nullopt);
        event->accept();
        return;
    }
    if (gesture_.started()) return event->accept();
    model::AudioClipCommands commands(editor_.project(), editor_.ui(), audioAssetLookup(editor_.assets()));
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        commands.deleteAudioClip(box->clipId());
        return;
    }
    if (event->key() == Qt::Key_D && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->accept();
        commands.duplicateAudioClip(box->clipId());
        return;
    }
    event->ignore();
}

void AudioLanes::clipMenu(AudioClipBox* box, QPoint globalPos) {
    editor_.ui().selectAudioClip(box->clipId());
    const QString id = box->clipId();
    const bool muted = box->clip().muted;
    auto* menu = new ContextMenuContent(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* duplicate = menu->addItem(QStringLiteral("Duplicate"), QStringLiteral("Ctrl+D"));
    QAction* mute = menu->addItem(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    menu->addMenuSeparator();
    QAction* remove = menu->addItem(QStringLiteral("Delete"), QStringLiteral("Del"), MenuItemVariant::Destructive);
    auto commands = [this] {
        return model::AudioClipCommands(editor_.project(), editor_.ui(), audioAssetLookup(editor_.assets()));
    };
    connect(duplicate, &QAction::triggered, this, [commands, id] { commands().duplicateAudioClip(id); });
    connect(mute, &QAction::triggered, this, [commands, id, muted] {
        model::AudioClipChanges changes;
        changes.muted = !muted;
        commands().updateAudioClip(id, changes);
    });
    connect(remove, &QAction::triggered, this, [commands, id] { commands().deleteAudioClip(id); });
    menu->popup(contextMenuPosition(globalPos));
}

void AudioLanes::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && editor_.ui().state().selectedAudioClipId) {
        editor_.ui().selectAudioClip(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AudioLanes::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AudioLanes::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AudioLanes::dropEvent(QDropEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QPointF pos = event->position();
    const double t = std::max(0.0, track_->timeAt(mapTo(track_, pos.toPoint()).x(), true));
    const int lane = laneAtY(pos.y(), laneHeightPx, laneCount_);
    dropAudioOnLane(editor_, *event->mimeData(), t, lane);
}

}  // namespace tovasco::ui
