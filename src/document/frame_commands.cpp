/*
 * Edits the frames of a project, their transitions and camera moves, and the video content of
 * layers and frames. Commands go through ProjectStore::apply and replace only the records they
 * touch, mostly with updateFrameById, updateLayerById and update, so untouched frames and layers
 * keep their pointers. Commands that also change the active frame do so after the store holds the
 * new frame list. Video timing is worked out by small pure functions on VideoSettings, which let
 * video layers and video fills share the same rules.
 */
#include "document/frame_commands.h"

#include "base/numbers.h"
#include "document/edit.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/transition_types.h"
#include "document/ui_state.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tovasco::model {

using base::clampNumber;
using base::roundHalfUp;

namespace {

// The index is valid only for the project it was looked up in; look it up again after frames are
// inserted, removed or moved.
std::optional<size_t> frameIndex(const Project& p, const QString& id) {
    for (size_t i = 0; i < p.frames.size(); ++i)
        if (p.frames[i]->id == id) return i;
    return std::nullopt;
}

// Inserts after the frame with that id; at the end when it is gone.
void insertAfter(Project& p, const QString& afterId, FramePtr frame) {
    auto at = frameIndex(p, afterId);
    p.frames.insert(at ? p.frames.begin() + static_cast<long>(*at) + 1 : p.frames.end(), std::move(frame));
}

// One decimal, so 2500 ms reads "2.5".
QString seconds1(double ms) { return QString::fromStdString(base::toFixed(ms / 1000.0, 1)); }

}  // namespace

// ---------------------------------------------------------------- frames

QString nextFrameName(const std::vector<FramePtr>& frames) {
    static const QRegularExpression pattern("^Frame (\\d+)$");
    // Starting from the frame count keeps numbers moving forward when frames have custom names:
    // "Intro" and "Outro" are followed by "Frame 3". A higher number in use wins, so "Frame 1" and
    // "Frame 7" are followed by "Frame 8".
    double highest = static_cast<double>(frames.size());
    for (const FramePtr& f : frames) {
        auto m = pattern.match(f->name);
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toDouble());
    }
    return QStringLiteral("Frame ") + base::formatNumberQ(highest + 1);
}

// The new frame takes over only the duration and background of the active one; layers, camera and
// outgoing transition start from the defaults. Without an active frame the id passed on is empty,
// no frame matches it, and the frame goes to the end.
FramePtr addFrame(ProjectStore& store, EditorUiStore& ui) {
    FramePtr active = getActiveFrame(store, ui);
    const ProjectPtr project = store.project();
    FramePtr frame = createFrame([&](Frame& f) {
        f.name = nextFrameName(project->frames);
        if (active) {
            f.durationMs = active->durationMs;
            f.background = active->background;
        }
    });
    store.apply([&](Project& p) { insertAfter(p, active ? active->id : QString(), frame); });
    // Comes after apply so that the id already names a frame in the project.
    ui.setActiveFrame(frame->id);
    return frame;
}

FramePtr duplicateFrame(ProjectStore& store, EditorUiStore& ui, const QString& frameId) {
    FramePtr source = findFrame(*store.project(), frameId);
    if (!source) return nullptr;
    Frame copy = *source;
    copy.id = createId();
    // Cut after the suffix is added, to the same 60 characters renameFrame allows. A name that is
    // already 60 long therefore stays as it is and shows no " copy".
    copy.name = (source->name + " copy").left(60);
    // Copying the frame copied only the layer pointers. Running each layer through cloneLayer
    // gives the new frame its own records instead of the source's.
    for (LayerPtr& l : copy.layers) l = std::make_shared<const Layer>(cloneLayer(*l));
    FramePtr frame = std::make_shared<const Frame>(std::move(copy));
    store.apply([&](Project& p) { insertAfter(p, frameId, frame); });
    ui.setActiveFrame(frame->id);
    return frame;
}

bool deleteFrame(ProjectStore& store, EditorUiStore& ui, const QString& frameId) {
    const ProjectPtr project = store.project();
    auto at = frameIndex(*project, frameId);
    // A project keeps at least one frame, so deleting the last remaining one is refused. This
    // check also guarantees that a neighbour exists below.
    if (!at || project->frames.size() < 2) return false;
    // Must be read before the erase, while the frame can still be found.
    const bool wasActive = getActiveFrame(store, ui) && getActiveFrame(store, ui)->id == frameId;
    // The following frame takes over, or the previous one when the last frame goes: of A, B, C,
    // deleting B activates C and deleting C activates B. The neighbour is kept by id, as its index
    // may shift with the erase.
    const size_t next = *at + 1 < project->frames.size() ? *at + 1 : *at - 1;
    const QString nextId = project->frames[next]->id;
    store.apply([&](Project& p) { p.frames.erase(p.frames.begin() + static_cast<long>(*at)); });
    if (wasActive) ui.setActiveFrame(nextId);
    return true;
}

void renameFrame(ProjectStore& store, const QString& frameId, const QString& name) {
    // A name that is blank after trimming is ignored and the old one stays.
    const QString next = name.trimmed().left(60);
    if (next.isEmpty()) return;
    store.apply([&](Project& p) { updateFrameById(p, frameId, [&](Frame& f) { f.name = next; }); });
}

// `index` is the position the frame has afterwards, because it is taken out before it is put back.
// In A, B, C, D, moving B to 2 first leaves A, C, D and then gives A, C, B, D. Values outside the
// list are clamped to its ends.
void moveFrame(ProjectStore& store, const QString& frameId, int index) {
    store.apply([&](Project& p) {
        auto at = frameIndex(p, frameId);
        if (!at) return;
        const size_t to = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(p.frames.size()) - 1));
        if (to == *at) return;
        FramePtr f = p.frames[*at];
        p.frames.erase(p.frames.begin() + static_cast<long>(*at));
        p.frames.insert(p.frames.begin() + static_cast<long>(to), f);
    });
}

void setFrameDuration(ProjectStore& store, const QString& frameId, double ms) {
    // Rounded to whole milliseconds before clamping, so the stored value stays inside the allowed
    // range.
    const double d = clampNumber(roundHalfUp(ms), minFrameDurationMs, maxFrameDurationMs);
    store.apply([&](Project& p) { updateFrameById(p, frameId, [&](Frame& f) { f.durationMs = d; }); });
}

void activateFrame(const ProjectStore& store, EditorUiStore& ui, const QString& frameId) {
    FramePtr active = getActiveFrame(store, ui);
    // Skips the store call only if both the resolved active frame and the id in the UI state
    // already match. Comparing the resolved frame alone would miss a state that holds a different
    // id.
    if (active && active->id == frameId && ui.state().activeFrameId == frameId) return;
    ui.setActiveFrame(frameId);
}

// ---------------------------------------------------------------- transitions and camera

FrameTransition defaultTransition() {
    FrameTransition t;
    t.type = "fade";
    t.durationMs = 500;
    t.direction = QStringLiteral("left");
    t.easing = Easing::preset("cubic-in-out");
    return t;
}

// Copies just the fields that belong to the easing's type and leaves the rest at their defaults,
// so leftovers from an earlier type, such as a bounce on a preset, are not carried along.
Easing copyEasing(const Easing& easing) {
    Easing e;
    e.type = easing.type;
    switch (easing.type) {
        case Easing::Type::Preset: e.name = easing.name; break;
        case Easing::Type::Spring:
            e.bounce = easing.bounce;
            e.advanced = easing.advanced;
            break;
        case Easing::Type::CubicBezier: e.points = easing.points; break;
    }
    return e;
}

// Works out each field in the same order: the patch, then the current transition, then the
// defaults. A current type of "none" has no settings worth keeping, so the defaults replace it as
// the base. Patching only the type to "fade" on such a frame gives 500 ms with the cubic-in-out
// easing.
FrameTransition patchedTransition(const FrameTransition& current, const TransitionPatch& patch) {
    const QString type = patch.type.value_or(current.type);
    // Switching to "none" drops duration, direction, colour, easing and extra data; turning a
    // transition on again later starts from the defaults.
    if (type == QLatin1String("none")) return FrameTransition{};
    const bool wasNone = current.type == QLatin1String("none");
    const FrameTransition base = wasNone ? defaultTransition() : current;
    FrameTransition t;
    t.type = type;
    t.durationMs = clampNumber(roundHalfUp(patch.durationMs.value_or(base.durationMs.value_or(500))),
                               minTransitionDurationMs, maxTransitionDurationMs);
    const QString direction = patch.direction.value_or(base.direction.value_or("left"));
    // The direction is checked against the new type, since one kept from the previous type may not
    // suit it. If the helper returns nothing, the direction is stored as it was.
    t.direction = normalizeTransitionDirection(type, direction).value_or(direction);
    if (patch.color) t.color = patch.color;
    else if (!wasNone && current.color) t.color = current.color;
    else t.color = QString::fromLatin1(defaultTransitionColor);
    t.easing = copyEasing(patch.easing ? *patch.easing : base.easing.value_or(Easing::preset("cubic-in-out")));
    // Keeps additional data attached to an existing transition, which would otherwise be lost
    // because `t` is built from scratch.
    if (!wasNone) t.extra = current.extra;
    return t;
}

void setFrameTransition(ProjectStore& store, const QString& frameId, const TransitionPatch& patch) {
    store.apply([&](Project& p) {
        updateFrameById(p, frameId, [&](Frame& f) { f.transitionOut = patchedTransition(f.transitionOut, patch); });
    });
}

// Returns how many frames were given the transition, including those that already had an equal
// one. The source frame and the last frame are left out. With three frames, copying from the first
// reaches only the second and returns 1; copying from the last reaches the first two and returns
// 2.
int applyTransitionToAll(ProjectStore& store, const QString& frameId) {
    const ProjectPtr project = store.project();
    auto at = frameIndex(*project, frameId);
    if (!at || project->frames.size() < 2) return 0;
    FrameTransition source = project->frames[*at]->transitionOut;
    if (source.type == QLatin1String("none")) source = FrameTransition{};
    else if (source.easing) source.easing = copyEasing(*source.easing);
    int count = 0;
    store.apply([&](Project& p) {
        // Stops before the last frame, which has no following frame to lead into.
        for (size_t i = 0; i + 1 < p.frames.size(); ++i) {
            if (i == *at) continue;
            p.frames[i] = update(p.frames[i], [&](Frame& f) { f.transitionOut = source; });
            ++count;
        }
    });
    return count;
}

CameraMove clampCameraMove(const CameraMove& camera, double frameDurationMs) {
    CameraMove c = camera;
    c.startMs = clampNumber(c.startMs, 0, frameDurationMs);
    // Uses the start clamped on the line above. The 100 ms minimum takes priority over the frame
    // end: in a 3000 ms frame a start of 2950 leaves 50 ms, yet the move still lasts 100.
    c.durationMs = clampNumber(c.durationMs, 100, std::max(100.0, frameDurationMs - c.startMs));
    return c;
}

// An empty `camera` removes the move. Otherwise timing is clamped against the duration of the
// frame being edited, so it has to happen inside the recipe, where that duration is known.
void setFrameCamera(ProjectStore& store, const QString& frameId, const std::optional<CameraMove>& camera) {
    store.apply([&](Project& p) {
        updateFrameById(p, frameId, [&](Frame& f) {
            if (!camera) {
                f.camera.reset();
                return;
            }
            CameraMove c = clampCameraMove(*camera, f.durationMs);
            c.easing = copyEasing(camera->easing);
            c.strength = clampNumber(c.strength, minCameraStrength, maxCameraStrength);
            f.camera = c;
        });
    });
}

// ---------------------------------------------------------------- video timing

VideoSettings videoSettingsOf(const Layer& l) {
    // Layers may leave `loop` unset, which counts as not looping; fills hold a plain value. Both
    // overloads give the shared form the timing functions work on.
    return VideoSettings{l.trimStartMs, l.trimEndMs, l.loop.value_or(false), l.volume, l.muted};
}

VideoSettings videoSettingsOf(const Fill& f) { return VideoSettings{f.trimStartMs, f.trimEndMs, f.loop, f.volume, f.muted}; }

// Turns the trim settings into a window inside a source of D ms. A missing end means the end of
// the source, and an end before the start collapses to an empty window at the start. With D 5000,
// trim 1000 to 4000 gives length 3000, while start 3000 with end 2000 gives 3000 to 3000 and
// length 0.
TrimWindow videoTrimWindow(const VideoSettings& s, double D) {
    const double start = std::min(std::max(0.0, s.trimStartMs), D);
    const double end = std::min(D, std::max(start, s.trimEndMs.value_or(D)));
    return TrimWindow{start, end, std::max(0.0, end - start)};
}

double videoSourceTime(const VideoSettings& s, double D, double localMs) {
    const TrimWindow w = videoTrimWindow(s, D);
    const double t = std::max(0.0, localMs);
    // The last position that may be shown, 1 ms before the window's end, because the end itself
    // lies just past the final picture. The outer max keeps it from falling before the start when
    // the window is shorter than that.
    const double hold = std::max(w.start, std::min(w.end, D) - 1);
    // For a window of 1000 to 4000 and local time 3500, looping gives 1000 + 500 = 1500; without
    // looping the result holds at 3999. Windows of 1 ms or less skip this branch, which also keeps
    // fmod away from a zero divisor.
    if (s.loop && w.lengthMs > 1) return std::min(hold, w.start + std::fmod(t, w.lengthMs));
    return std::min(hold, w.start + t);
}

bool isVideoPastEnd(const VideoSettings& s, double D, double localMs) {
    if (s.loop) return false;
    const TrimWindow w = videoTrimWindow(s, D);
    // Uses the same 1 ms margin as videoSourceTime, so it turns true exactly when that function
    // reaches its hold position: for 1000 to 4000, at local time 2999.
    return w.start + localMs >= w.end - 1;
}

double matchingFrameLengthMs(const VideoSettings& s, double D) {
    return clampNumber(roundHalfUp(videoTrimWindow(s, D).lengthMs), 1, 60000);
}

// Brings edited settings into a valid state. Without a known source duration only the volume can
// be checked, and the trim values pass through unchanged.
VideoSettings normalizeVideoSettings(const VideoSettings& s, std::optional<double> D) {
    VideoSettings out = s;
    out.volume = clampNumber(out.volume, 0, 1);
    if (!D) return out;
    // Shortest window that trimming may leave: 250 ms, or the whole source when it is shorter than
    // that.
    const double m = std::min(250.0, *D);
    // The start is settled first because the end below is measured from it. With D 5000 a start of
    // 4900 is pulled back to 4750, leaving room for the 250 ms minimum.
    out.trimStartMs = roundHalfUp(std::min(*D - m, std::max(0.0, out.trimStartMs)));
    if (out.trimEndMs) {
        const double end = roundHalfUp(std::min(*D, std::max(out.trimStartMs + m, *out.trimEndMs)));
        // An end within 1 ms of the source's end is stored as "no end", so an untrimmed video has
        // one single form.
        if (end >= *D - 1) out.trimEndMs.reset();
        else out.trimEndMs = end;
    }
    return out;
}

QString describeVideoWindow(const VideoSettings& s, double assetDurationMs) {
    QString text = "plays " + seconds1(videoTrimWindow(s, assetDurationMs).lengthMs) + " s of " +
                   seconds1(assetDurationMs) + " s";
    if (s.loop) text += ", looping";
    return text;
}

// ---------------------------------------------------------------- video commands

Fill makeVideoFill(const QString& assetId, const std::function<void(Fill&)>& overrides) {
    Fill f;
    f.type = FillType::Video;
    f.assetId = assetId;
    f.fit = "cover";
    f.trimStartMs = 0;
    f.volume = 1;
    f.muted = false;
    f.loop = false;
    if (overrides) overrides(f);
    return f;
}

// Offers nothing when frame and video differ by 100 ms or less. A 3000 ms frame with a 3080 ms
// video gives no offer; a 3200 ms video does.
std::optional<MatchFrameOffer> matchFrameLengthOffer(const Layer& layer, const Frame& frame,
                                                     const VideoAssetInfo& asset) {
    const double m = matchingFrameLengthMs(videoSettingsOf(layer), asset.durationMs);
    if (std::fabs(frame.durationMs - m) <= 100) return std::nullopt;
    MatchFrameOffer offer;
    offer.title = "Video is " + seconds1(m) + " s long";
    offer.description = "This frame is " + seconds1(frame.durationMs) + " s. Match it to the video?";
    offer.frameLengthMs = m;
    return offer;
}

LayerPtr addVideoLayer(ProjectStore& store, EditorUiStore& ui, const VideoAssetInfo& asset,
                       std::optional<Point> point) {
    Layer l =
        createVideoLayer(store.project()->canvas, ImageAssetInfo{asset.id, asset.name, asset.width, asset.height});
    // The point marks the layer's centre, not its corner. Without one, the centred position from
    // createVideoLayer stays.
    if (point) {
        l.x = roundHalfUp(point->x - l.width / 2);
        l.y = roundHalfUp(point->y - l.height / 2);
    }
    return addLayer(store, ui, std::move(l));
}

// Searches the frames in order and sets the duration of the one that holds the layer. Returns
// false when the layer is missing, is not a video, or when the lengths already agree to within 1
// ms.
bool matchFrameToVideo(ProjectStore& store, const QString& layerId, double assetDurationMs) {
    const ProjectPtr project = store.project();
    for (const FramePtr& f : project->frames) {
        LayerPtr l = findLayer(f->layers, layerId);
        if (!l) continue;
        if (l->type != LayerType::Video) return false;
        const double m = matchingFrameLengthMs(videoSettingsOf(*l), assetDurationMs);
        if (std::fabs(m - f->durationMs) < 1) return false;
        setFrameDuration(store, f->id, m);
        return true;
    }
    return false;
}

void replaceLayerVideo(ProjectStore& store, const QString& layerId, const VideoAssetInfo& asset) {
    store.apply([&](Project& p) {
        for (FramePtr& frame : p.frames)
            frame = update(frame, [&](Frame& f) {
                f.layers = updateLayerById(f.layers, layerId, [&](Layer& l) {
                    if (l.type != LayerType::Video) return;
                    // Taken before the height changes, so the new video grows or shrinks around
                    // the same middle line instead of the top edge.
                    const double centre = l.y + l.height / 2;
                    l.assetId = asset.id;
                    l.name = asset.name;
                    // Width stays and the height follows the new proportions: a 400 wide layer
                    // given a 1920 x 1080 video becomes 225 high. With an unknown asset width the
                    // old height is kept.
                    if (asset.width > 0) l.height = std::max(1.0, roundHalfUp(l.width * asset.height / asset.width));
                    l.y = centre - l.height / 2;
                    // Trim and crop were chosen for the old picture and need not fit the new one,
                    // so they are cleared. Volume, mute and loop stay.
                    l.trimStartMs = 0;
                    l.trimEndMs.reset();
                    l.crop.reset();
                });
            });
    });
}

// Closed shapes only. setLayerVideoFill relies on this to leave text, icons, lines, pictures and
// groups alone.
bool acceptsVideoFill(const Layer& layer) {
    switch (layer.type) {
        case LayerType::Rect:
        case LayerType::Ellipse:
        case LayerType::Polygon:
        case LayerType::Star:
        case LayerType::Path: return true;
        default: return false;
    }
}

// Collects the layers, nested ones included, and the frame backgrounds that use the asset. A layer
// is listed once even if both tests below match it, so `count` is the number of places and not of
// references.
VideoUses findVideoUses(const Project& project, const QString& assetId) {
    VideoUses uses;
    for (const FramePtr& f : project.frames) {
        for (const LayerPtr& l : flattenLayers(f->layers)) {
            const bool layerUse = l->type == LayerType::Video && l->assetId == assetId;
            const bool fillUse =
                !l->isGroup() && l->fill.type == FillType::Video && l->fill.assetId == assetId;
            if (layerUse || fillUse) uses.layers.push_back(l);
        }
        if (f->background.type == FillType::Video && f->background.assetId == assetId) uses.frames.push_back(f);
    }
    uses.count = uses.layers.size() + uses.frames.size();
    return uses;
}

namespace {

// Changes the first frame that contains the layer and stops there. An unknown id leaves the
// project as it was.
void updateLayerAnywhere(Project& p, const QString& layerId, const LayerRecipe& recipe) {
    for (FramePtr& frame : p.frames) {
        if (!findLayer(frame->layers, layerId)) continue;
        frame = update(frame, [&](Frame& f) { f.layers = updateLayerById(f.layers, layerId, recipe); });
        return;
    }
}

}  // namespace

void setVideoSettings(ProjectStore& store, const QString& layerId, const VideoSettingsPatch& patch,
                      std::optional<double> assetDurationMs) {
    store.apply([&](Project& p) {
        updateLayerAnywhere(p, layerId, [&](Layer& l) {
            if (l.type != LayerType::Video) return;
            VideoSettings s = videoSettingsOf(l);
            if (patch.trimStartMs) s.trimStartMs = *patch.trimStartMs;
            if (patch.trimEndMs) s.trimEndMs = *patch.trimEndMs;
            if (patch.loop) s.loop = *patch.loop;
            if (patch.volume) s.volume = *patch.volume;
            if (patch.muted) s.muted = *patch.muted;
            // Runs after the whole patch is merged, because start and end limit each other and
            // could not be checked one at a time.
            s = normalizeVideoSettings(s, assetDurationMs);
            l.trimStartMs = s.trimStartMs;
            l.trimEndMs = s.trimEndMs;
            // Keeps an unset `loop` unset as long as looping stays off. Writing false there would
            // make the layer differ from its old record although nothing changed, and update would
            // then create a new one.
            if (s.loop || l.loop) l.loop = s.loop;
            l.volume = s.volume;
            l.muted = s.muted;
        });
    });
}

void setLayerVideoFill(ProjectStore& store, const QString& layerId, const QString& assetId) {
    store.apply([&](Project& p) {
        updateLayerAnywhere(p, layerId, [&](Layer& l) {
            // Replaces the whole fill, so trim, volume and loop of an earlier video fill return to
            // the defaults of makeVideoFill.
            if (acceptsVideoFill(l)) l.fill = makeVideoFill(assetId);
        });
    });
}

void setFrameVideoBackground(ProjectStore& store, const QString& frameId, const QString& assetId,
                             const std::function<void(Fill&)>& settings) {
    store.apply([&](Project& p) {
        updateFrameById(p, frameId, [&](Frame& f) { f.background = makeVideoFill(assetId, settings); });
    });
}

// Copies the layer's asset, timing, sound, fit, crop and adjustments into the background of the
// frame that holds it. The layer itself is not removed here; a caller that wants it gone has to
// delete it. Returns false for a missing layer or one that is not a video.
bool useVideoAsBackground(ProjectStore& store, const QString& layerId) {
    const ProjectPtr project = store.project();
    for (const FramePtr& f : project->frames) {
        LayerPtr l = findLayer(f->layers, layerId);
        if (!l) continue;
        if (l->type != LayerType::Video) return false;
        setFrameVideoBackground(store, f->id, l->assetId, [&](Fill& fill) {
            fill.trimStartMs = l->trimStartMs;
            fill.trimEndMs = l->trimEndMs;
            fill.loop = l->loop.value_or(false);
            fill.volume = l->volume;
            fill.muted = l->muted;
            fill.fit = l->fit;
            fill.crop = l->crop;
            fill.adjustments = l->adjustments;
        });
        return true;
    }
    return false;
}

}  // namespace tovasco::model
