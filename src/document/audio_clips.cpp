/*
 * Works out how loud timeline clips are and where they may lie, and builds the next project for
 * each clip command. The placing commands share one path: clipsOnLane picks the neighbours,
 * isRangeFree and nearestFreeStart settle the start, and editAudioClip or withClips writes the
 * result. Video sound is turned into ordinary clips that can be joined to the project's own list
 * for playback. AudioPreview stands apart and holds the only lasting state here, the sound being
 * auditioned and a counter that tells a current end signal from a stale one.
 */
#include "document/audio_clips.h"

#include "base/numbers.h"
#include "document/edit.h"

#include <algorithm>
#include <cmath>

namespace tovasco::model {

using base::roundHalfUp;

double clipEndMs(const AudioClip& clip) { return clip.startMs + clip.durationMs; }

// Half the length, rounded down, so that two fades of the greatest length cannot overlap: a clip
// of 501 ms allows 250 ms each.
double maxFadeMs(double durationMs) { return std::max(0.0, std::floor(durationMs / 2)); }

// The fades scale the volume linearly: at volume 0.8 with a 200 ms fade-in, 50 ms into the clip
// gives 0.8 * 50 / 200 = 0.2. Both end times count as inside the clip.
double clipGainAt(const AudioClip& clip, double t) {
    if (clip.muted || t < clip.startMs || t > clipEndMs(clip)) return 0;
    const double n = t - clip.startMs;
    double g = clip.volume;
    if (clip.fadeInMs > 0 && n < clip.fadeInMs) g *= n / clip.fadeInMs;
    const double r = clip.durationMs - n;
    // Rounding in the subtractions can leave r slightly below 0 at the very end, which would turn
    // the gain negative.
    if (clip.fadeOutMs > 0 && r < clip.fadeOutMs) g *= std::max(0.0, r) / clip.fadeOutMs;
    return g;
}

std::vector<AudioClipSegment> audioClipSegments(const std::vector<AudioClip>& clips, double fromMs, double toMs,
                                                const AssetFilter& keep) {
    std::vector<AudioClipSegment> out;
    for (const AudioClip& clip : clips) {
        if (clip.muted || !(clip.volume > 0)) continue;
        if (keep && !keep(clip.assetId)) continue;
        const double a = std::max(fromMs, clip.startMs);
        const double b = std::min(toMs, clipEndMs(clip));
        // Drops clips outside the range and clips that only touch its edge.
        if (!(b - a > 0)) continue;
        // The source offset grows with the part skipped: a clip starting at 1000 with 500 trimmed
        // off, asked for from 1500, begins at source time 500 + 500 = 1000.
        out.push_back({clip, a, b, clip.trimStartMs + (a - clip.startMs)});
    }
    return out;
}

// Gives the corner points of the gain in time order, to be joined by straight lines. The clip's
// own start and end are not added as corners, so the lines follow clipGainAt only for a range
// inside the clip, such as a segment from audioClipSegments, and only while the fades do not
// overlap.
std::vector<GainPoint> clipGainEnvelope(const AudioClip& clip, double fromMs, double toMs) {
    std::vector<double> times{fromMs, toMs};
    const double fadeInEnd = clip.startMs + clip.fadeInMs;
    const double fadeOutStart = clipEndMs(clip) - clip.fadeOutMs;
    if (fadeInEnd > fromMs && fadeInEnd < toMs) times.push_back(fadeInEnd);
    if (fadeOutStart > fromMs && fadeOutStart < toMs) times.push_back(fadeOutStart);
    std::sort(times.begin(), times.end());
    // Equal times arise when the range is empty or when the fade-in ends just where the fade-out
    // starts.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<GainPoint> points;
    points.reserve(times.size());
    for (double t : times) points.push_back({t, clipGainAt(clip, t)});
    return points;
}

// An empty exceptId leaves no clip out. Clips with equal starts keep their order in the project.
std::vector<AudioClip> clipsOnLane(const std::vector<AudioClip>& clips, int lane, const QString& exceptId) {
    std::vector<AudioClip> out;
    for (const AudioClip& c : clips)
        if (c.lane == lane && (exceptId.isEmpty() || c.id != exceptId)) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const AudioClip& a, const AudioClip& b) { return a.startMs < b.startMs; });
    return out;
}

// Touching is allowed: next to a clip from 0 to 1000, a start of 1000 is free. Lanes are not
// looked at, so pass the clips of one lane.
bool isRangeFree(const std::vector<AudioClip>& clips, double startMs, double lengthMs) {
    return std::all_of(clips.begin(), clips.end(), [&](const AudioClip& c) {
        return startMs + lengthMs <= c.startMs || startMs >= clipEndMs(c);
    });
}

// If the wanted start is taken, the nearest free one lies flush against a clip, so only 0, each
// clip's end and the start that would end at each clip's beginning are tried. With clips at 0–1000
// and 1500–2500, a length of 400 wanted at 900 can go to 1000, 1100 or 2500 and gets 1000; a
// length of 600 does not fit the gap and gets 2500.
double nearestFreeStart(const std::vector<AudioClip>& laneClips, double wantedMs, double lengthMs) {
    const double w = std::max(0.0, wantedMs);
    if (isRangeFree(laneClips, w, lengthMs)) return w;
    std::vector<double> candidates{0};
    for (const AudioClip& c : laneClips) {
        candidates.push_back(clipEndMs(c));
        candidates.push_back(c.startMs - lengthMs);
    }
    std::optional<double> best;
    for (double c : candidates) {
        if (c < 0 || !isRangeFree(laneClips, c, lengthMs)) continue;
        // On a tie the candidate found first stays.
        if (!best || std::abs(c - w) < std::abs(*best - w)) best = c;
    }
    if (best) return *best;
    // Cannot happen (the last end is always free), but never overlap.
    double last = 0;
    for (const AudioClip& c : laneClips) last = std::max(last, clipEndMs(c));
    return last;
}

// The order of `lanes` is the order of preference. A lane counts only if it is free at exactly
// startMs; nothing is shifted here.
std::optional<int> firstLaneWithRoom(const std::vector<AudioClip>& clips, double startMs, double lengthMs,
                                     const std::vector<int>& lanes) {
    for (int lane : lanes)
        if (isRangeFree(clipsOnLane(clips, lane), startMs, lengthMs)) return lane;
    return std::nullopt;
}

// Neighbours are judged from the clip's present place, and the source limits how far it can be
// uncovered. A clip at 2000 with 500 trimmed off a source of 3000 can start no earlier than 1500
// and end no later than 2000 + 2500 = 4500, or less if a neighbour is closer.
ClipTrimBounds clipTrimBounds(const AudioClip& clip, const std::vector<AudioClip>& laneClips,
                              std::optional<double> sourceDurationMs) {
    const double start = clip.startMs;
    const double end = clipEndMs(clip);
    double previousEnd = 0;
    double nextStart = std::numeric_limits<double>::infinity();
    for (const AudioClip& c : laneClips) {
        if (c.id == clip.id) continue;
        if (clipEndMs(c) <= start) previousEnd = std::max(previousEnd, clipEndMs(c));
        if (c.startMs >= end) nextStart = std::min(nextStart, c.startMs);
    }
    // With an unknown source length the end may not move past where it is now.
    const double sourceEnd = sourceDurationMs ? start + (*sourceDurationMs - clip.trimStartMs) : end;
    return {std::max(previousEnd, start - clip.trimStartMs), std::min(nextStart, sourceEnd)};
}

// maxFadeMs gives at least 0, so the limits handed to std::clamp are in order.
AudioClip clampClipFades(AudioClip clip) {
    const double m = maxFadeMs(clip.durationMs);
    clip.fadeInMs = std::clamp(clip.fadeInMs, 0.0, m);
    clip.fadeOutMs = std::clamp(clip.fadeOutMs, 0.0, m);
    return clip;
}

// ---------------------------------------------------------------- video sound

VideoSoundUse videoSoundUseFor(const FrameSpan& span, const QString& key, const QString& name,
                               const VideoSettings& settings, const QString& assetId, double assetDurationMs) {
    const TrimWindow window = videoTrimWindow(settings, assetDurationMs);
    VideoSoundUse use;
    use.key = key;
    use.assetId = assetId;
    use.name = name;
    use.frameStartMs = span.startMs;
    // The frame's own duration is preferred; the width of the span serves only when the span has
    // no frame.
    use.frameLengthMs = span.frame ? span.frame->durationMs : span.endMs - span.startMs;
    use.windowStartMs = window.start;
    use.windowLengthMs = window.lengthMs;
    use.loop = settings.loop;
    use.volume = settings.volume;
    use.muted = settings.muted;
    return use;
}

// A looping window of 4000 ms in a frame of 10000 ms gives ceil(2.5) = 3 clips at 0, 4000 and
// 8000, the last cut to 2000 ms. Without looping there is one clip, as long as the shorter of
// window and frame.
std::vector<AudioClip> videoSoundClips(const std::vector<VideoSoundUse>& uses) {
    std::vector<AudioClip> out;
    for (const VideoSoundUse& use : uses) {
        const double L = use.windowLengthMs;
        // Must come before the division by L below.
        if (!(L > 0)) continue;
        // The limit is applied before the cast, so a tiny window cannot give a count too large for
        // an int.
        const int pieces =
            use.loop ? static_cast<int>(std::min(240.0, std::ceil(use.frameLengthMs / L))) : 1;
        for (int c = 0; c < pieces; ++c) {
            const double length = std::min(L, use.frameLengthMs - c * L);
            if (!(length > 0)) break;
            AudioClip clip;
            // The piece number keeps the ids of one use's repetitions apart.
            clip.id = QStringLiteral("video:%1:%2").arg(use.key).arg(c);
            clip.assetId = use.assetId;
            clip.name = use.name;
            // No room is looked for, so these clips may overlap others on lane 0.
            clip.lane = 0;
            clip.startMs = use.frameStartMs + c * L;
            clip.trimStartMs = use.windowStartMs;
            clip.durationMs = length;
            clip.volume = use.volume;
            clip.muted = use.muted;
            out.push_back(std::move(clip));
        }
    }
    return out;
}

std::vector<AudioClip> withVideoSound(const Project& project, const std::vector<VideoSoundUse>& uses) {
    std::vector<AudioClip> all = project.audioClips;
    for (AudioClip& c : videoSoundClips(uses)) all.push_back(std::move(c));
    return all;
}

// A change in a field left out of this list would go unnoticed, so a new clip field that affects
// the sound belongs here too. The order of the clips also counts.
std::string videoSoundKey(const std::vector<AudioClip>& videoClips) {
    Json list = Json::array();
    for (const AudioClip& c : videoClips) {
        list.push_back({{"id", c.id.toStdString()},
                        {"assetId", c.assetId.toStdString()},
                        {"name", c.name.toStdString()},
                        {"lane", c.lane},
                        {"startMs", c.startMs},
                        {"trimStartMs", c.trimStartMs},
                        {"durationMs", c.durationMs},
                        {"volume", c.volume},
                        {"fadeInMs", c.fadeInMs},
                        {"fadeOutMs", c.fadeOutMs},
                        {"muted", c.muted}});
    }
    return list.dump();
}

// ---------------------------------------------------------------- commands

namespace {

// Trimming comes first so that leading blanks do not use up the allowed length. The result can be
// empty, which updateAudioClip checks for.
QString clipName(const QString& text) { return text.trimmed().left(maxClipNameLength); }

int validLane(int lane) { return std::clamp(lane, 0, audioLaneCount - 1); }

ProjectPtr withClips(const ProjectPtr& project, std::vector<AudioClip> clips) {
    return update(project, [&](Project& p) { p.audioClips = std::move(clips); });
}

}  // namespace

// The pointer leads into the project's own list, so it must not outlive that project.
const AudioClip* audioClipById(const Project& project, const QString& clipId) {
    for (const AudioClip& c : project.audioClips)
        if (c.id == clipId) return &c;
    return nullptr;
}

std::vector<AudioClip> audioClipsUsing(const Project& project, const QString& assetId) {
    std::vector<AudioClip> out;
    for (const AudioClip& c : project.audioClips)
        if (c.assetId == assetId) out.push_back(c);
    return out;
}

// Looking the id up first lets an unknown id return before `update` is called. Only the first clip
// with the id is edited, the same one audioClipById finds.
ProjectPtr editAudioClip(const ProjectPtr& project, const QString& clipId,
                         const std::function<void(AudioClip&)>& recipe) {
    if (!audioClipById(*project, clipId)) return project;
    return update(project, [&](Project& p) {
        for (AudioClip& c : p.audioClips)
            if (c.id == clipId) {
                recipe(c);
                break;
            }
    });
}

// Without a lane, the first one free at the start is used; if all are taken, lane 0 is used and
// the clip shifts to the nearest gap there. A given lane is kept, and only the start gives way.
AddedClip addAudioClip(const ProjectPtr& project, const std::optional<AudioAssetInfo>& asset, const QString& newId,
                       double playheadMs, std::optional<double> startMs, std::optional<int> lane) {
    if (!asset) return {project, std::nullopt};
    const double length = asset->durationMs;
    double start = std::max(0.0, roundHalfUp(startMs.value_or(playheadMs)));
    // The lanes written out here must match audioLaneCount.
    const int chosen = lane ? validLane(*lane)
                            : firstLaneWithRoom(project->audioClips, start, length, {0, 1, 2}).value_or(0);
    start = roundHalfUp(nearestFreeStart(clipsOnLane(project->audioClips, chosen), start, length));
    AudioClip clip;
    clip.id = newId;
    clip.assetId = asset->id;
    clip.name = asset->name.left(maxClipNameLength);
    clip.lane = chosen;
    clip.startMs = start;
    clip.trimStartMs = 0;
    clip.durationMs = length;
    clip.volume = 1;
    clip.fadeInMs = 0;
    clip.fadeOutMs = 0;
    clip.muted = false;
    std::vector<AudioClip> clips = project->audioClips;
    clips.push_back(clip);
    return {withClips(project, std::move(clips)), clip};
}

// The clip itself is left out of the lane's clips; otherwise it would block any move shorter than
// its own length.
ProjectPtr moveAudioClip(const ProjectPtr& project, const QString& clipId, double startMs, int lane) {
    const AudioClip* clip = audioClipById(*project, clipId);
    if (!clip) return project;
    lane = validLane(lane);
    const double start =
        roundHalfUp(nearestFreeStart(clipsOnLane(project->audioClips, lane, clipId), startMs, clip->durationMs));
    // Compared after placing, so a drag that ends up in the same spot gives no new project.
    if (start == clip->startMs && lane == clip->lane) return project;
    return editAudioClip(project, clipId, [&](AudioClip& c) {
        c.startMs = start;
        c.lane = lane;
    });
}

// Keeps to the clip's lane: when the wanted place is taken, the clip slides along that lane.
ProjectPtr moveAudioClipStart(const ProjectPtr& project, const QString& clipId, double startMs) {
    const AudioClip* clip = audioClipById(*project, clipId);
    if (!clip) return project;
    return moveAudioClip(project, clipId, startMs, static_cast<int>(clip->lane));
}

ProjectPtr trimAudioClip(const ProjectPtr& project, const QString& clipId, TrimEdge edge, double timeMs,
                         std::optional<double> sourceDurationMs) {
    const AudioClip* found = audioClipById(*project, clipId);
    if (!found) return project;
    const AudioClip clip = *found;
    const ClipTrimBounds bounds =
        clipTrimBounds(clip, clipsOnLane(project->audioClips, static_cast<int>(clip.lane), clipId), sourceDurationMs);
    const double end = clipEndMs(clip);
    AudioClip next = clip;
    if (edge == TrimEdge::Start) {
        // Never before 0 or before the source's beginning; at least 100 ms
        // long unless what comes before allows less.
        const double earliest = std::max(0.0, bounds.earliestStartMs);
        // Keeps the limits of the clamp below in order when less than the minimum length is
        // available.
        const double latest = std::max(earliest, end - minClipLengthMs);
        // Rounding can fall below a fractional limit, so it is applied again: with an earliest
        // start of 1000.4, the value rounds to 1000 and is lifted back to 1000.4.
        const double start = std::max(earliest, roundHalfUp(std::clamp(timeMs, earliest, latest)));
        if (start == clip.startMs || !(end - start > 0)) return project;
        // Start, trim and length change together so that the end stays put and the remaining sound
        // keeps its time. Moving a 1000 ms clip with trim 500 from 2000 to 2200 gives trim 700 and
        // length 800, still ending at 3000.
        const double d = start - clip.startMs;
        next.startMs = start;
        next.trimStartMs = std::max(0.0, clip.trimStartMs + d);
        next.durationMs = clip.durationMs - d;
    } else {
        // At least 100 ms, unless the source or the next clip allows less.
        const double latest = bounds.latestEndMs;
        // If the next clip begins 60 ms after this one's start, the shortest length drops from 100
        // to 60 ms.
        const double shortest = std::min(clip.startMs + minClipLengthMs, latest);
        const double newEnd = std::min(latest, roundHalfUp(std::clamp(timeMs, shortest, std::max(shortest, latest))));
        const double length = newEnd - clip.startMs;
        if (!(length > 0) || length == clip.durationMs) return project;
        next.durationMs = length;
    }
    // A shorter clip allows shorter fades: cut to 300 ms, each may last at most 150 ms.
    next = clampClipFades(next);
    return editAudioClip(project, clipId, [&](AudioClip& c) { c = next; });
}

// Fields without a value stay as they are, and a name that is blank after trimming keeps the old
// one. Fades are limited by the clip's current length, which is not changed here.
ProjectPtr updateAudioClip(const ProjectPtr& project, const QString& clipId, const AudioClipChanges& changes) {
    return editAudioClip(project, clipId, [&](AudioClip& c) {
        if (changes.name) {
            const QString name = clipName(*changes.name);
            if (!name.isEmpty()) c.name = name;
        }
        if (changes.volume) c.volume = base::clampNumber(*changes.volume, 0, 1);
        if (changes.muted) c.muted = *changes.muted;
        const double m = maxFadeMs(c.durationMs);
        if (changes.fadeInMs) c.fadeInMs = base::clampNumber(roundHalfUp(*changes.fadeInMs), 0, m);
        if (changes.fadeOutMs) c.fadeOutMs = base::clampNumber(roundHalfUp(*changes.fadeOutMs), 0, m);
    });
}

ProjectPtr deleteAudioClip(const ProjectPtr& project, const QString& clipId) {
    // Without this check an unknown id would still build a new project with the same clips.
    if (!audioClipById(*project, clipId)) return project;
    std::vector<AudioClip> clips;
    for (const AudioClip& c : project->audioClips)
        if (c.id != clipId) clips.push_back(c);
    return withClips(project, std::move(clips));
}

// The copy is wanted right at the original's end, first on its own lane, then on the others in
// order. If that time is taken on all of them, it goes to the nearest gap on its own lane. The
// returned clip carries the final lane and start.
AddedClip duplicateAudioClip(const ProjectPtr& project, const QString& clipId, const QString& newId) {
    const AudioClip* found = audioClipById(*project, clipId);
    if (!found) return {project, std::nullopt};
    AudioClip copy = *found;
    const double wanted = clipEndMs(copy);
    const int own = static_cast<int>(copy.lane);
    const int lane =
        firstLaneWithRoom(project->audioClips, wanted, copy.durationMs, {own, 0, 1, 2}).value_or(own);
    copy.id = newId;
    copy.lane = lane;
    copy.startMs = roundHalfUp(nearestFreeStart(clipsOnLane(project->audioClips, lane), wanted, copy.durationMs));
    std::vector<AudioClip> clips = project->audioClips;
    clips.push_back(copy);
    return {withClips(project, std::move(clips)), copy};
}

// ---------------------------------------------------------------- audition

void AudioPreview::toggle(const QString& assetId) {
    // Asking for the sound that is already playing turns it off; another sound replaces it.
    if (assetId_ && *assetId_ == assetId) {
        stop();
        return;
    }
    stop();
    // Taken after stop(), which raises the counter too. The end handler acts only while its number
    // is current, so a late signal from an earlier sound cannot stop the new one. The handler
    // holds `this`, so the preview must outlive it.
    const unsigned generation = ++generation_;
    output_.play(assetId, [this, generation] {
        if (generation == generation_ && assetId_) stop();
    });
    // Set only after play() returns, so if it throws no sound is reported as playing.
    assetId_ = assetId;
}

void AudioPreview::stop() {
    // Raised even when nothing plays, so end handlers handed out earlier lose their effect.
    ++generation_;
    if (!assetId_) return;
    // Cleared before the output is told to stop, so a call to stop() from within it returns early.
    assetId_.reset();
    output_.stop();
}

}  // namespace tovasco::model
