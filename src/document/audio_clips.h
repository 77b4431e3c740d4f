#pragma once
// Sound clips on the timeline: the rules that keep clips apart on a lane, the
// gain of a clip at a time, the audible pieces of a project between two times,
// the sound of video layers taken as extra clips, and the clip commands.
//
// The commands are pure: each takes a project and gives the next one (the
// very same pointer when nothing changes), so the document store can apply
// them as one undoable step. Selection lives in the UI state; the commands
// report which clip the caller should select or deselect.

#include "animation/timeline.h"
#include "document/frame_commands.h"
#include "document/records.h"

#include <QString>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace tovasco::model {

inline constexpr int audioLaneCount = 3;
inline constexpr double minClipLengthMs = 100;
inline constexpr int maxClipNameLength = 60;

struct AudioClipSegment {
    AudioClip clip;
    double fromMs = 0;    // project time
    double toMs = 0;      // project time
    double offsetMs = 0;  // source time at fromMs
    bool operator==(const AudioClipSegment&) const = default;
};

struct GainPoint {
    double timeMs = 0;
    double gain = 0;
    bool operator==(const GainPoint&) const = default;
};

struct ClipTrimBounds {
    double earliestStartMs = 0;
    double latestEndMs = std::numeric_limits<double>::infinity();
    bool operator==(const ClipTrimBounds&) const = default;
};

double clipEndMs(const AudioClip& clip);
double maxFadeMs(double durationMs);
double clipGainAt(const AudioClip& clip, double timeMs);

using AssetFilter = std::function<bool(const QString& assetId)>;
std::vector<AudioClipSegment> audioClipSegments(const std::vector<AudioClip>& clips, double fromMs, double toMs,
                                                const AssetFilter& keep = {});
std::vector<GainPoint> clipGainEnvelope(const AudioClip& clip, double fromMs, double toMs);

std::vector<AudioClip> clipsOnLane(const std::vector<AudioClip>& clips, int lane, const QString& exceptId = {});
bool isRangeFree(const std::vector<AudioClip>& clips, double startMs, double lengthMs);
double nearestFreeStart(const std::vector<AudioClip>& laneClips, double wantedMs, double lengthMs);
std::optional<int> firstLaneWithRoom(const std::vector<AudioClip>& clips, double startMs, double lengthMs,
                                     const std::vector<int>& lanes);
// `sourceDurationMs` is empty when the sound's length is unknown.
ClipTrimBounds clipTrimBounds(const AudioClip& clip, const std::vector<AudioClip>& laneClips,
                              std::optional<double> sourceDurationMs);

// Cuts both fades to what the clip's length allows.
AudioClip clampClipFades(AudioClip clip);

// ---------------------------------------------------------------- sound of video layers

// One place where a video with sound plays in a frame, as seen at the frame's
// start: the frame's span on the project time line and the used window of the
// source (start and length after trimming).
struct VideoSoundUse {
    QString key;  // the use's key ("layer:…", "fill:…", "bg:…")
    QString assetId;
    QString name;
    double frameStartMs = 0;
    double frameLengthMs = 0;
    double windowStartMs = 0;
    double windowLengthMs = 0;
    bool loop = false;
    double volume = 1;
    bool muted = false;
};

// The sound use of a video shown in a frame's span: its used window comes
// from the trim settings and the asset's length.
VideoSoundUse videoSoundUseFor(const FrameSpan& span, const QString& key, const QString& name,
                               const VideoSettings& settings, const QString& assetId, double assetDurationMs);

// The clips that play the sound of the given uses: one per repetition of a
// looping video (at most 240), else one. Never stored in the project.
std::vector<AudioClip> videoSoundClips(const std::vector<VideoSoundUse>& uses);
// The project's own clips followed by the clips of its video sound.
std::vector<AudioClip> withVideoSound(const Project& project, const std::vector<VideoSoundUse>& uses);
// The video-sound clips as JSON text, to notice when they change.
std::string videoSoundKey(const std::vector<AudioClip>& videoClips);

// ---------------------------------------------------------------- commands

// What the commands need to know about a sound of the asset store.
struct AudioAssetInfo {
    QString id;
    QString name;
    double durationMs = 0;
};
using AudioAssetLookup = std::function<std::optional<AudioAssetInfo>(const QString& assetId)>;

struct AudioClipChanges {
    std::optional<QString> name;
    std::optional<double> volume;
    std::optional<bool> muted;
    std::optional<double> fadeInMs;
    std::optional<double> fadeOutMs;
};

enum class TrimEdge { Start, End };

const AudioClip* audioClipById(const Project& project, const QString& clipId);
std::vector<AudioClip> audioClipsUsing(const Project& project, const QString& assetId);
// Runs the recipe on the clip with that id; unchanged or unknown → same pointer.
ProjectPtr editAudioClip(const ProjectPtr& project, const QString& clipId,
                         const std::function<void(AudioClip&)>& recipe);

struct AddedClip {
    ProjectPtr project;
    std::optional<AudioClip> clip;  // empty when nothing was added
};
// `playheadMs` is where the clip goes when no start is given.
AddedClip addAudioClip(const ProjectPtr& project, const std::optional<AudioAssetInfo>& asset, const QString& newId,
                       double playheadMs, std::optional<double> startMs = {}, std::optional<int> lane = {});
ProjectPtr moveAudioClip(const ProjectPtr& project, const QString& clipId, double startMs, int lane);
ProjectPtr moveAudioClipStart(const ProjectPtr& project, const QString& clipId, double startMs);
ProjectPtr trimAudioClip(const ProjectPtr& project, const QString& clipId, TrimEdge edge, double timeMs,
                         std::optional<double> sourceDurationMs);
ProjectPtr updateAudioClip(const ProjectPtr& project, const QString& clipId, const AudioClipChanges& changes);
ProjectPtr deleteAudioClip(const ProjectPtr& project, const QString& clipId);
AddedClip duplicateAudioClip(const ProjectPtr& project, const QString& clipId, const QString& newId);

// ---------------------------------------------------------------- audition

// The sound output the audition plays through (the audio engine implements it).
class AuditionOutput {
public:
    virtual ~AuditionOutput() = default;
    // Plays the asset's sound once from its start at full level; `onEnded` is
    // called when it ends by itself. Throws with a user-facing sentence when
    // there is no output.
    virtual void play(const QString& assetId, std::function<void()> onEnded) = 0;
    // Stops what plays; its end handler is not called any more.
    virtual void stop() = 0;
};

// At most one sound is auditioned at a time.
class AudioPreview {
public:
    explicit AudioPreview(AuditionOutput& output) : output_(output) {}
    void toggle(const QString& assetId);
    void stop();
    const std::optional<QString>& assetId() const { return assetId_; }

private:
    AuditionOutput& output_;
    std::optional<QString> assetId_;
    unsigned generation_ = 0;
};

}  // namespace tovasco::model
