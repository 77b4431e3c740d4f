/*
 * Shows a project's audio clips as painted boxes on lanes under the timeline and turns mouse,
 * keyboard, menu and drop input into clip commands. refresh() rebuilds clips_ from the project,
 * carrying drawn waveforms over by clip id; hit testing, painting, tooltips and accessibility then
 * read that list. Commands change the project rather than the boxes, so a pointer or index into
 * clips_ holds only until the next refresh(). A drag starts with a snapshot of the clip at the
 * press, edits the project on each move, and ends in a commit or a cancel. Dropped files are read
 * and decoded on a worker thread and placed later on the window's thread.
 */
#include "features/timeline/audio_lanes.h"

#include "document/audio_clips_store.h"
#include "document/layer_tree.h"
#include "features/timeline/frame_tracks.h"
#include "features/timeline/media_panel.h"
#include "features/timeline/painted_accessible.h"
#include "features/timeline/waveform.h"
#include "media/asset_store.h"
#include "media/beats.h"
#include "media/canvas_placement.h"
#include "media/media_import.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <map>

namespace tovasco::ui {

namespace {

// Width in pixels of the trim handle at each end of a clip. The waveform and the name are inset by
// the same amount, so they stay clear of the handles.
constexpr int kTrim = 8;
// The waveform is drawn in pieces this wide around what is shown, so small
// scrolls reuse the drawn piece.
constexpr int kWaveformPiece = 512;

int activeIndex(Editor& editor) { return model::activeFrameIndex(editor.project(), editor.ui()); }

// Gives 0 without a project. A negative active frame index is raised to 0, so the time is then
// measured from the first frame.
double playheadMs(Editor& editor) {
    const model::ProjectPtr& project = editor.project().project();
    if (!project) return 0;
    return engine::playheadProjectTimeMs(editor.playback().state(), *project, std::max(0, activeIndex(editor)));
}

// Shared by the tooltips and the accessible descriptions, so both say the same.
QString startTitle() { return QStringLiteral("Drag to trim the start"); }
QString endTitle() { return QStringLiteral("Drag to trim the end"); }

// ---------------------------------------------------------------- accessibility

// A clip box (piece 0) or one of its trim handles (1 start, 2 end).
class ClipPartAccessible final : public PaintedPartAccessible {
public:
    // Keeps the clip's id instead of a pointer to its box, because refresh() replaces the boxes
    // while this object lives on.
    ClipPartAccessible(AudioLanes* lanes, QString clipId, int part)
        : PaintedPartAccessible(lanes), clipId_(std::move(clipId)), part_(part) {}
    bool isValid() const override { return box() != nullptr; }
    QString text(QAccessible::Text t) const override {
        const ClipBox* b = box();
        if (!b) return {};
        if (t == QAccessible::Name)
            return part_ == 0 ? b->name : b->clip.name + (part_ == 1 ? " start" : " end");
        if (t == QAccessible::Description) return part_ == 0 ? QString() : part_ == 1 ? startTitle() : endTitle();
        return {};
    }
    QRect rect() const override {
        const ClipBox* b = box();
        if (!b) return {};
        return onScreen(part_ == 0 ? b->rect : part_ == 1 ? AudioLanes::startHandleRect(*b) : AudioLanes::endHandleRect(*b));
    }
    QAccessible::Role role() const override { return part_ == 0 ? QAccessible::Button : QAccessible::Grip; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = part_ == 0;
        // The widget as a whole holds the keyboard focus, so the selected clip counts as the
        // focused one while the widget has it.
        if (const ClipBox* b = box(); b && part_ == 0) {
            s.pressed = b->selected;
            s.focused = b->selected && view_->hasFocus();
        }
        return s;
    }

private:
    // Looked up afresh on each call; null once the widget or the clip is gone, which the callers
    // answer with empty values.
    const ClipBox* box() const { return view_ ? static_cast<AudioLanes*>(view_.data())->clip(clipId_) : nullptr; }
    QString clipId_;
    int part_;
};

class LanesAccessible final : public PaintedPartsAccessible {
public:
    // Three parts for each clip: the box, its start handle and its end handle, matching the part
    // numbers of ClipPartAccessible.
    explicit LanesAccessible(AudioLanes* lanes) : PaintedPartsAccessible(lanes, 3) {}

protected:
    AudioLanes* lanes() const { return static_cast<AudioLanes*>(widget()); }
    int itemCount() const override { return int(lanes()->clips().size()); }
    QString itemId(int item) const override { return lanes()->clips()[std::size_t(item)].clip.id; }
    QAccessibleInterface* makePart(const QString& id, int part) const override {
        return new ClipPartAccessible(lanes(), id, part);
    }
};

// Null for other classes lets Qt go on to its other accessibility factories.
QAccessibleInterface* lanesAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tovasco::ui::AudioLanes") && object && object->isWidgetType())
        return new LanesAccessible(static_cast<AudioLanes*>(object));
    return nullptr;
}

}  // namespace

// The returned function holds the store by reference, so the store must outlive it. An unknown id
// gives an empty answer.
model::AudioAssetLookup audioAssetLookup(engine::AssetStore& assets) {
    return [&assets](const QString& id) -> std::optional<model::AudioAssetInfo> {
        const engine::AudioAssetPtr a = assets.getAudioAsset(id);
        if (!a) return std::nullopt;
        return model::AudioAssetInfo{a->id, a->name, a->durationMs};
    };
}

namespace {

// Reads dropped files up to the largest import limit plus one byte (a bigger
// file is refused by the import without being read whole). Runs away from
// the window.
std::vector<engine::MediaFile> readDroppedFiles(const QStringList& paths, QStringList& unreadable) {
    std::vector<engine::MediaFile> files;
    const QMimeDatabase mimes;
    for (const QString& path : paths) {
        QFile file(path);
        const QFileInfo info(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // One unreadable file adds a message and is skipped; the rest are still read.
            unreadable << info.fileName() + " couldn't be read.";
            continue;
        }
        engine::MediaFile media;
        media.name = info.fileName();
        media.type = mimes.mimeTypeForFile(info).name();
        media.bytes = file.read(engine::maxVideoBytes + 1);
        files.push_back(std::move(media));
    }
    return files;
}

}  // namespace

// Returns just the clips placed during the call. Dropped files give an empty list even when they
// work, because their clips arrive after the import. A clip dragged within the program takes
// precedence over files in the same data.
std::vector<model::AudioClip> dropAudioOnLane(Editor& editor, QObject* owner, const QMimeData& data, double timeMs,
                                              std::optional<int> lane) {
    std::vector<model::AudioClip> now;
    if (data.hasFormat(audioDragType)) {
        model::AudioClipCommands commands(editor.project(), editor.ui(), audioAssetLookup(editor.assets()));
        const QString id = QString::fromUtf8(data.data(audioDragType));
        if (auto clip = commands.addAudioClip(id, playheadMs(editor), std::max(0.0, timeMs), lane)) now.push_back(*clip);
        return now;
    }
    const QStringList paths = droppedFilePaths(&data);
    if (paths.isEmpty()) return now;
    // Decoding happens in a store of its own; the sounds join the project's
    // store and the lanes on the window's thread.
    auto staging = std::make_shared<engine::AssetStore>();
    // The guard is tested on the window's thread before the editor is touched. The editor itself
    // is a plain pointer, so `owner` must not outlive it.
    QPointer<QObject> guard(owner);
    Editor* target = &editor;
    const double at = std::max(0.0, timeMs);
    (void)QtConcurrent::run([guard, target, staging, paths, at, lane] {
        QStringList unreadable;
        const std::vector<engine::MediaFile> files = readDroppedFiles(paths, unreadable);
        auto result = std::make_shared<engine::MediaImportResult>(engine::importFiles(files, *staging));
        result->errors = unreadable + result->errors;
        // Queued to the application object, so this part runs on its thread, where the project and
        // the widgets may be used.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, target, staging, result, at, lane] {
                if (!guard) return;  // the timeline went away: nothing is placed
                Editor& editor = *target;
                // Must come before the clips are added: addAudioClip looks the sounds up in the
                // editor's store, not in the staging one.
                editor.assets().takeFrom(*staging);
                engine::reportImportErrors(*result, [&editor](const QString& title, const QString& description) {
                    editor.toasts().error(title, description);
                });
                if (!result->audio.empty()) {
                    model::AudioClipCommands commands(editor.project(), editor.ui(), audioAssetLookup(editor.assets()));
                    // Read after the import, so it is the playhead of this moment and not of the
                    // drop.
                    const double playhead = playheadMs(editor);
                    // One transaction holds the clips of the whole drop.
                    model::TransactionGuard transaction(editor.project());
                    // The sounds are laid end to end from the drop time. If the first lands at
                    // 1000 ms and lasts 2000 ms, the next is asked for at 3000 ms. The returned
                    // clip is used because it says where the sound really went; a sound that gives
                    // no clip leaves the start unchanged for the next one.
                    double start = at;
                    for (const engine::AudioAssetPtr& sound : result->audio) {
                        auto clip = commands.addAudioClip(sound->id, playhead, start, lane);
                        if (!clip) continue;
                        start = clip->startMs + clip->durationMs;
                    }
                    transaction.commit();
                }
            },
            Qt::QueuedConnection);
    });
    return now;
}

// ---------------------------------------------------------------- lanes

AudioLanes::AudioLanes(Editor& editor, FrameTracksTrack* track)
    : QWidget(track), editor_(editor), track_(track), waveform_(std::make_unique<Waveform>()),
      gesture_(editor.project()) {
    // A function static, so the factory is installed once however many lanes are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(lanesAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Audio lanes"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves with no button down would not arrive and the cursor could not change
    // over clips and handles.
    setMouseTracking(true);
    auto* hint = new QLabel(QStringLiteral("Drop audio here, or add it from Media"), this);
    // The hint lies over the lanes; this lets clicks on it reach them.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = hint->font();
    f.setPixelSize(11);
    hint->setFont(f);
    hint_ = hint;
}

AudioLanes::~AudioLanes() = default;

// Null when there is no such clip. The pointer is into clips_, so look it up again after anything
// that may refresh.
const ClipBox* AudioLanes::clip(const QString& clipId) const {
    for (const ClipBox& b : clips_)
        if (b.clip.id == clipId) return &b;
    return nullptr;
}

QRect AudioLanes::startHandleRect(const ClipBox& box) { return QRect(box.rect.left(), box.rect.top(), kTrim, box.rect.height()); }
// QRect::right() is the last pixel inside, hence the + 1. A box at 100 and 50 wide has right()
// 149, and its handle covers 142 to 149.
QRect AudioLanes::endHandleRect(const ClipBox& box) {
    return QRect(box.rect.right() + 1 - kTrim, box.rect.top(), kTrim, box.rect.height());
}

// Redraws the box's waveform image only if something it depends on has changed. It is called from
// refresh() and again from paintEvent(), since scrolling changes the shown part without a refresh.
// A missing asset or a box with no room drops the image.
void AudioLanes::updateWaveform(ClipBox& box) {
    const QSize size(std::max(0, box.rect.width() - 2 * kTrim), std::max(0, box.rect.height() - 16));
    if (box.missing || !box.peaks || size.isEmpty()) {
        box.waveform = QImage();
        box.waveformKey.clear();
        return;
    }
    // The part of the waveform's area on show, widened to whole pieces.
    const int areaLeft = box.rect.left() + kTrim;
    const QRect shown = visibleRegion().boundingRect();
    // With nothing on show yet, the first two pieces are drawn.
    int from = 0, to = std::min(size.width(), 2 * kWaveformPiece);
    if (!shown.isEmpty()) {
        // Rounds the shown part out to whole pieces and adds one on each side. With an area 3000
        // wide and 700 to 1500 on show, the start goes down to 512 and then 0, the end up to 1536
        // and then 2048, so 0 to 2048 is drawn. The clamps keep the result inside the area.
        from = std::clamp(shown.left() - areaLeft, 0, size.width()) / kWaveformPiece * kWaveformPiece;
        const int end = std::clamp(shown.right() + 1 - areaLeft, 0, size.width());
        to = std::min(size.width(), (end + kWaveformPiece - 1) / kWaveformPiece * kWaveformPiece + kWaveformPiece);
        from = std::max(0, from - kWaveformPiece);
    }
    if (to <= from) {
        box.waveform = QImage();
        box.waveformKey.clear();
        return;
    }
    const double ratio = devicePixelRatioF();
    const QColor colour = currentTheme().foreground;
    // Names each input of the image; a new input must be added here or a stale picture stays. The
    // address of the peaks can stand for their content because refresh() keeps the same pointer
    // while the peaks are equal.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5|%6|%7|%8|%9-%10")
                            .arg(quintptr(box.peaks.get()))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(box.slice.from)
                            .arg(box.slice.to)
                            .arg(box.clip.muted)
                            .arg(ratio)
                            .arg(colour.name())
                            .arg(from)
                            .arg(to);
    if (key == box.waveformKey) return;
    QPalette pal = waveform_->palette();
    pal.setColor(waveform_->foregroundRole(), colour);
    waveform_->setPalette(pal);
    waveform_->resize(to - from, size.height());
    waveform_->setPeaks(*box.peaks);
    const double span = box.slice.to - box.slice.from;
    // Maps the drawn pixels to their share of the slice. For a slice of 1000 to 5000 over 2048
    // pixels, drawing 512 to 1024 sets the range 2000 to 3000.
    waveform_->setRange(box.slice.from + span * from / size.width(), box.slice.from + span * to / size.width());
    waveform_->setMuted(box.clip.muted);
    box.waveform = waveform_->renderImage(ratio);
    // The image has `ratio` device pixels per logical one; setting this makes it paint at its
    // logical size.
    box.waveform.setDevicePixelRatio(ratio);
    box.waveformLeft = from;
    box.waveformKey = key;
}

namespace {
// updateText() measures with this font, and paintEvent() sets the same size and weight. If they
// differed, the shortened names would no longer fit their boxes.
QFont clipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(10);
    f.setWeight(QFont::Medium);
    return f;
}
}  // namespace

void AudioLanes::updateText(ClipBox& box) {
    // The 14 pixels make room for the muted sign; paintClip() shifts the text by the same amount,
    // so the two must agree.
    box.textLeft = kTrim + 2 + (box.clip.muted ? 14 : 0);
    const int room = box.rect.width() - kTrim - int(box.textLeft);
    const QString full = box.missing ? QStringLiteral("Missing audio · ") + box.clip.name : box.clip.name;
    const QFont f = clipFont(font());
    // A name needs more than 8 pixels of room. A muted box 40 wide has 40 - 8 - 24 = 8 and stays
    // blank, while an unmuted one has 22 and shows a shortened name.
    const QString text = room > 8 ? QFontMetrics(f).elidedText(full, Qt::ElideRight, room) : QString();
    // Laying out the text is skipped while the shortened string is the same.
    if (box.text.text() == text) return;
    box.text.setText(text);
    box.text.setTextFormat(Qt::PlainText);
    box.text.prepare(QTransform(), f);
}

// Rebuilds the boxes in the project's clip order, which is also the painting order. Without a
// project the old boxes stay as they are.
void AudioLanes::refresh() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const auto& ui = editor_.ui().state();
    laneCount_ = visibleLaneCount(project->audioClips);
    const double S = track_->spanMs();
    const double W = track_->trackWidth();
    const double pxPerMs = W / S;
    std::vector<ClipBox> next;
    std::optional<QString> newlySelected;
    for (const model::AudioClip& c : project->audioClips) {
        ClipBox box;
        if (const ClipBox* old = clip(c.id)) box = *old;  // keeps the drawn waveform
        else if (ui.selectedAudioClipId == c.id) newlySelected = c.id;
        // box.selected still holds the state of the last refresh here, so this test must run
        // before the box takes its new state.
        if (box.selected != (ui.selectedAudioClipId == c.id) && ui.selectedAudioClipId == c.id) newlySelected = c.id;
        box.clip = c;
        const engine::AudioAssetPtr asset = editor_.assets().getAudioAsset(c.assetId);
        box.missing = !asset;
        box.selected = ui.selectedAudioClipId == c.id;
        box.visibleMs = clipVisibleLengthMs(c, S);
        box.sourceDurationMs = asset ? asset->durationMs : 0;
        // Compares content, so equal peaks keep their pointer and the waveform key still matches.
        // A new pointer forces a redraw.
        if (!asset) box.peaks.reset();
        else if (!box.peaks || *box.peaks != asset->peaks) box.peaks = std::make_shared<const std::vector<float>>(asset->peaks);
        box.slice = clipWaveformSlice(c, box.visibleMs, box.sourceDurationMs);
        box.name = clipAccessibleName(c, box.missing);
        // With the track at 100 and 0.1 pixels per ms, a clip starting at 2000 ms with 1500 ms
        // visible gets left 300 and width 150. Very short clips keep a width of 2 so that they can
        // be seen.
        box.rect = QRect(int(std::lround(track_->trackLeft() + c.startMs * pxPerMs)),
                         int(c.lane) * int(laneHeightPx) + int(clipBoxTop),
                         std::max(2, int(std::lround(box.visibleMs * pxPerMs))), int(clipBoxHeight));
        // An empty rectangle takes the clip out of painting and hit testing, but it stays in the
        // list.
        if (box.visibleMs <= 0) box.rect = QRect();
        updateWaveform(box);
        updateText(box);
        box.beatXs.clear();
        // Positions are kept relative to the box's left edge; beats outside the visible part are
        // dropped.
        for (double t : engine::clipBeatTimes(c)) {
            const double local = t - c.startMs;
            if (local >= 0 && local <= box.visibleMs) box.beatXs.push_back(int(std::lround(local * pxPerMs)));
        }
        next.push_back(std::move(box));
    }
    // Replaced only after the loop, which finds the old boxes through clip(). The drag check below
    // needs the new list.
    clips_ = std::move(next);
    if (dragging_ && !clip(dragClip_.id)) {
        // The clip went away under the drag: the drag ends here.
        gesture_.cancel();
        dragging_ = false;
        guide_.reset();
        track_->releaseSpan();
    }
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    hint_->setPalette(pal);
    hint_->setVisible(project->audioClips.empty());
    hint_->adjustSize();
    hint_->move(track_->trackLeft() + 10, (int(laneHeightPx) - hint_->height()) / 2);
    if (newlySelected) {
        // A clip that becomes selected is scrolled into view.
        const ClipBox* b = clip(*newlySelected);
        // Walks up to the nearest scroll area. The margins are half the box plus 16 pixels at the
        // sides, so the request covers the whole clip and not just its centre.
        for (QWidget* w = parentWidget(); w && b; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                const QPoint at = mapTo(area->widget(), b->rect.center());
                area->ensureVisible(at.x(), at.y(), b->rect.width() / 2 + 16, b->rect.height() / 2);
                break;
            }
    }
    update();
}

// Searches from the last box to the first, because later boxes are painted over earlier ones and
// the topmost should answer. Returns -1 over empty lane.
int AudioLanes::clipAt(QPointF pos) const {
    for (int i = int(clips_.size()) - 1; i >= 0; --i)
        if (clips_[std::size_t(i)].rect.contains(pos.toPoint())) return i;
    return -1;
}

// Paints from back to front: body, stripes, waveform, fades, beats, name, grips. The save and
// restore keep a muted clip's opacity from reaching the next clip.
void AudioLanes::paintClip(QPainter& p, const ClipBox& b) const {
    const ThemeVariables& theme = currentTheme();
    p.save();
    if (b.clip.muted) p.setOpacity(0.55);
    const QRectF box = QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // A missing sound's colour wins over the selection's; the stronger fill still shows that the
    // clip is selected.
    const QColor outline = b.missing ? QColor(245, 158, 11) : (b.selected ? theme.foreground : QColor(14, 165, 233));
    QColor fill(14, 165, 233);
    fill.setAlphaF(b.selected ? 0.42 : 0.28);
    p.setPen(QPen(outline, b.selected || b.missing ? 1.5 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    if (b.missing) paintStripes(p, box, QColor(245, 158, 11, 60));
    if (!b.waveform.isNull()) {
        // At whole pixels: the image is drawn as is.
        p.setRenderHint(QPainter::Antialiasing, false);
        // waveformLeft puts the drawn piece back at its place in the area. The image is 16 shorter
        // than the box: 14 above it for the name and 2 below.
        p.drawImage(QPoint(b.rect.left() + kTrim + b.waveformLeft, b.rect.top() + 14), b.waveform);
        p.setRenderHint(QPainter::Antialiasing);
    }
    // Fades: the gain ramp from each end.
    const double v = std::max(1.0, b.visibleMs);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 23, 42, 70));
    // Darkens the triangle above the rising gain. A fade of 500 ms in 2000 visible ms takes a
    // quarter of the width; one longer than the visible part is capped at the full width.
    if (b.clip.fadeInMs > 0) {
        const double w = std::min(1.0, b.clip.fadeInMs / v) * box.width();
        const QPointF in[] = {box.topLeft(), QPointF(box.left() + w, box.top()), box.bottomLeft()};
        p.drawPolygon(in, 3);
    }
    if (b.clip.fadeOutMs > 0) {
        const double w = std::min(1.0, b.clip.fadeOutMs / v) * box.width();
        const QPointF out[] = {box.topRight(), box.bottomRight(), QPointF(box.right() - w, box.top())};
        p.drawPolygon(out, 3);
    }
    // Beats inside the visible part.
    const QColor beat(245, 158, 11);
    for (int x : b.beatXs) p.fillRect(QRect(b.rect.left() + x - 1, b.rect.bottom() - 6, 2, 5), beat);
    p.setPen(theme.foreground);
    double textLeft = box.left() + kTrim + 2;
    if (b.clip.muted) {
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
    if (!b.text.text().isEmpty()) p.drawStaticText(QPointF(textLeft, box.top() + 1), b.text);
    // Boxes of 24 pixels or less get no grip marks, though their handles still work.
    if (b.rect.width() > 3 * kTrim) {
        const int mid = b.rect.center().y();
        p.fillRect(QRect(b.rect.left() + 2, mid - 5, 2, 10), outline);
        p.fillRect(QRect(b.rect.right() - 3, mid - 5, 2, 10), outline);
    }
    p.restore();
}

void AudioLanes::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const ThemeVariables& theme = currentTheme();
    const model::ProjectPtr& project = editor_.project().project();
    p.setPen(QPen(theme.border, 1, Qt::DashLine));
    for (int lane = 0; lane < laneCount_; ++lane) {
        const double y = lane * laneHeightPx + 0.5;
        p.drawLine(QPointF(track_->trackLeft(), y), QPointF(track_->trackLeft() + track_->trackWidth(), y));
    }
    if (project) {
        // The track beyond the project's end is shaded, before the clips so that they stay on top.
        const int endX = int(std::lround(track_->xAt(model::projectDurationMs(*project))));
        p.fillRect(QRect(endX, 0, track_->trackLeft() + int(track_->trackWidth()) - endX, laneCount_ * int(laneHeightPx)),
                   timelineShadeColor());
    }
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    // Boxes outside the area being repainted are skipped, and so are their waveforms.
    for (ClipBox& b : clips_)
        if (!b.rect.isEmpty() && b.rect.intersects(event->rect())) {
            updateWaveform(b);  // the shown part may have moved with a scroll
            paintClip(p, b);
        }
    p.setRenderHint(QPainter::Antialiasing, false);
    // The snap line comes last, over the clips, and is there only while a drag is snapped.
    if (guide_) p.fillRect(QRect(int(std::lround(track_->xAt(*guide_))), 0, 1, height()), theme.ring);
}

bool AudioLanes::event(QEvent* event) {
    // A drag whose release can no longer come is cancelled.
    const QEvent::Type type = event->type();
    if ((type == QEvent::UngrabMouse || type == QEvent::Hide || type == QEvent::WindowDeactivate) && gesture_.started())
        cancelGesture();
    // Handles are painted and not widgets, so their tooltips are chosen by position. Elsewhere an
    // open tooltip is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = clipAt(help->pos());
        if (i >= 0) {
            const ClipBox& b = clips_[std::size_t(i)];
            if (startHandleRect(b).contains(help->pos())) QToolTip::showText(help->globalPos(), startTitle(), this);
            else if (endHandleRect(b).contains(help->pos())) QToolTip::showText(help->globalPos(), endTitle(), this);
            else QToolTip::hideText();
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void AudioLanes::mousePressEvent(QMouseEvent* event) {
    const int i = clipAt(event->position());
    if (i < 0 || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        // Empty lane area seeks like the rest of the track.
        event->ignore();
        return;
    }
    // A copy: selecting rebuilds the boxes.
    const ClipBox b = clips_[std::size_t(i)];
    setFocus(Qt::MouseFocusReason);
    editor_.ui().selectAudioClip(b.clip.id);
    // The right button only selects here; the menu comes through contextMenuEvent().
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    // The start handle is tested first, so it wins where the two overlap. In a box 10 wide, pixels
    // 0 to 7 trim the start, 8 and 9 trim the end, and no part moves the clip.
    dragMode_ = startHandleRect(b).contains(pos) ? DragMode::Start
                : endHandleRect(b).contains(pos) ? DragMode::End
                                                 : DragMode::Move;
    // The clip as it was at the press. Each move is worked out from it and the whole distance, so
    // rounding and snapping don't add up.
    dragClip_ = b.clip;
    dragging_ = true;
    const model::ProjectPtr& project = editor_.project().project();
    // Gathered once at the press, so the targets stay put while the drag changes the project.
    dragTargets_ = project ? audioSnapTargets(*project, dragClip_.id, playheadMs(editor_), {editor_.ui().state().snapToBeats})
                           : std::vector<double>{};
    // Only arms the gesture; a press without enough movement remains a plain click.
    gesture_.press(event->position());
}

void AudioLanes::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        const int i = clipAt(pos);
        if (i < 0) return unsetCursor();
        const ClipBox& b = clips_[std::size_t(i)];
        const bool edge = startHandleRect(b).contains(pos.toPoint()) || endHandleRect(b).contains(pos.toPoint());
        return setCursor(edge ? Qt::SizeHorCursor : Qt::OpenHandCursor);
    }
    const bool wasStarted = gesture_.started();
    // Nothing is edited until the pointer has passed the drag threshold.
    if (!gesture_.move(pos, dragThresholdPx, true)) return;
    // Holds the track's time scale from the first real move, so editing the clip doesn't shift the
    // scale under the pointer. Each way out of a drag must call releaseSpan().
    if (!wasStarted) track_->freezeSpan();
    const double S = track_->spanMs();
    const double W = track_->trackWidth();
    AudioClipDragInput in;
    in.mode = dragMode_;
    in.clip = dragClip_;
    // Pixels since the press turned into time: 50 pixels on a track 1000 wide that spans 20000 ms
    // make 1000 ms.
    in.deltaMs = (pos.x() - gesture_.origin().x()) / W * S;
    in.snapTargets = dragTargets_;
    in.snapThresholdMs = snapThresholdMs(S, W);
    // Holding Alt turns snapping off, and can be pressed or let go during the drag.
    in.snapping = !(event->modifiers() & Qt::AltModifier);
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

void AudioLanes::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
    // A drag that began is committed; a plain click has nothing to commit and is just let go.
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    dragging_ = false;
    guide_.reset();
    track_->releaseSpan();
    update();
}

// Leaves dragging_ set; mouseReleaseEvent() clears it when the button comes up.
void AudioLanes::cancelGesture() {
    const bool had = gesture_.started();
    gesture_.cancel();
    guide_.reset();
    track_->releaseSpan();
    if (had) update();
}

void AudioLanes::focusOutEvent(QFocusEvent* event) {
    // A popup taking the focus doesn't end the drag; other losses of focus do.
    if (gesture_.started() && event->reason() != Qt::PopupFocusReason) cancelGesture();
    QWidget::focusOutEvent(event);
}

void AudioLanes::keyPressEvent(QKeyEvent* event) {
    // Escape does one thing at a time: it cancels a running drag, or else clears the selection, or
    // else goes on to the parent.
    if (event->key() == Qt::Key_Escape) {
        if (gesture_.started()) cancelGesture();
        else if (editor_.ui().state().selectedAudioClipId) editor_.ui().selectAudioClip(std::nullopt);
        else return QWidget::keyPressEvent(event);
        event->accept();
        return;
    }
    // Other keys are swallowed during a drag, so Delete can't remove the clip being dragged.
    if (gesture_.started()) return event->accept();
    // A copy, since the commands below may change the selection while the id is in use.
    const auto selected = editor_.ui().state().selectedAudioClipId;
    if (!selected || !clip(*selected)) return QWidget::keyPressEvent(event);
    model::AudioClipCommands commands(editor_.project(), editor_.ui(), audioAssetLookup(editor_.assets()));
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        commands.deleteAudioClip(*selected);
        return;
    }
    if (event->key() == Qt::Key_D && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->accept();
        commands.duplicateAudioClip(*selected);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AudioLanes::contextMenuEvent(QContextMenuEvent* event) {
    const int i = clipAt(event->pos());
    if (i < 0) return QWidget::contextMenuEvent(event);
    openMenu(clips_[std::size_t(i)].clip.id, event->globalPos());
    event->accept();
}

void AudioLanes::openMenu(QString id, QPoint globalPos) {
    // `id` is a copy: selecting rebuilds the boxes.
    editor_.ui().selectAudioClip(id);
    // Looked up after selecting, because that may have replaced the boxes.
    const ClipBox* b = clip(id);
    if (!b) return;
    // Taken when the menu opens, so the action does what its label says even if the clip changes
    // meanwhile.
    const bool muted = b->clip.muted;
    auto* menu = new ContextMenuContent(this);
    // The menu frees itself on closing; otherwise each opening would leave one more child on the
    // widget.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* duplicate = menu->addItem(QStringLiteral("Duplicate"), QStringLiteral("Ctrl+D"));
    QAction* mute = menu->addItem(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    menu->addMenuSeparator();
    QAction* remove = menu->addItem(QStringLiteral("Delete"), QStringLiteral("Del"), MenuItemVariant::Destructive);
    // Builds the commands when an action is triggered, so the menu keeps only the widget and the
    // id.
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

void AudioLanes::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    // Reports a copy, so the source of the drag isn't told that its data was moved.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Qt asks again on each move, so the same test and action are repeated here.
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
    // timeAt() takes the track's coordinates, hence the mapping from this widget. A drop left of
    // the track's start counts as time 0.
    const double t = std::max(0.0, track_->timeAt(mapTo(track_, pos.toPoint()).x(), true));
    const int lane = laneAtY(pos.y(), laneHeightPx, laneCount_);
    // This widget is the owner, so files still being imported when it goes away are not placed.
    dropAudioOnLane(editor_, this, *event->mimeData(), t, lane);
}

}  // namespace tovasco::ui
