/*
 * Works out frame counts, frame times and even-sided output sizes, mixes timeline clips into two
 * float channels, and tests which codecs open. hasAudibleSound and mixDownAudio build their
 * segments with the same call and filter, so with the same input the mix is absent exactly when
 * the first returns false. The codec probes treat an exception as a plain no. Nothing is kept
 * between calls, and source buffers are read through the lookup without being changed.
 */
#include "features/export/export_engine.h"

#include "base/numbers.h"
#include "media/encode_video.h"

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using base::roundHalfUp;

// A partial last frame counts as a whole one: 1010 ms at 30 fps is 30.3 and gives 31 frames, while
// 1000 ms gives exactly 30.
int exportFrameCount(double durationMs, double fps) {
    // The tiny subtraction keeps floating-point noise from adding a frame.
    const double frames = std::ceil(durationMs / 1000 * fps - 0.000000001);
    // NaN and infinity are replaced before the cast, because converting them to int is undefined.
    // The max gives a zero duration one frame.
    return std::max(1, static_cast<int>(std::isfinite(frames) ? frames : 1));
}

double exportFrameTimeMs(int index, double fps) { return index * 1000 / fps; }

// A 1080×1920 canvas at scale 3 is 3240×5760; both sides are multiplied by 3840/5760, which gives
// 2160×3840.
ExportSize videoExportSize(const model::Canvas& canvas, double scale) {
    double w = canvas.width * scale;
    double h = canvas.height * scale;
    // Taken before either side changes, so both shrink by the same factor and keep their ratio.
    const double longer = std::max(w, h);
    if (longer > maxVideoExportEdge) {
        w *= maxVideoExportEdge / longer;
        h *= maxVideoExportEdge / longer;
    }
    // Rounding the half and doubling it makes the side even: 101.5 halves to 50.75, rounds to 51
    // and becomes 102. A tiny side still gets 2 pixels.
    auto even = [](double side) { return std::max(2, static_cast<int>(roundHalfUp(side / 2)) * 2); };
    return {even(w), even(h)};
}

// ---------------------------------------------------------------- sound

namespace {

// The filter holds getSource by reference, so it must not outlive the caller's lookup. An empty
// lookup rejects every asset. mixDownAudio relies on this filter when it uses a segment's source
// and its first channel without checking them again.
model::AssetFilter hasSource(const AudioSourceLookup& getSource) {
    return [&getSource](const QString& assetId) {
        const AudioSourceBuffer* source = getSource ? getSource(assetId) : nullptr;
        return source && source->length() > 0;
    };
}

}  // namespace

bool hasAudibleSound(const std::vector<model::AudioClip>& clips, double durationMs, const AudioSourceLookup& getSource) {
    return !model::audioClipSegments(clips, 0, durationMs, hasSource(getSource)).empty();
}

std::optional<MixedAudio> mixDownAudio(const std::vector<model::AudioClip>& clips, double durationMs, int rate,
                                       const AudioSourceLookup& getSource) {
    const auto segments = model::audioClipSegments(clips, 0, durationMs, hasSource(getSource));
    if (segments.empty()) return std::nullopt;
    const size_t n = static_cast<size_t>(std::max(1.0, roundHalfUp(durationMs / 1000 * rate)));
    MixedAudio mix;
    mix.sampleRate = rate;
    mix.left.assign(n, 0.f);
    mix.right.assign(n, 0.f);

    for (const model::AudioClipSegment& seg : segments) {
        const AudioSourceBuffer* source = getSource(seg.clip.assetId);
        const std::vector<float>& srcLeft = source->channels[0];
        // A mono source feeds both sides.
        const std::vector<float>& srcRight = source->channels.size() > 1 ? source->channels[1] : source->channels[0];
        // The shorter channel sets the limit, so one index is valid in both.
        const size_t length = std::min(srcLeft.size(), srcRight.size());
        // Source samples per output sample: a 44100 Hz source in a 48000 Hz mix advances 0.91875
        // each step.
        const double step = double(source->sampleRate) / rate;
        const double firstD = std::max(0.0, roundHalfUp(seg.fromMs / 1000 * rate));
        const size_t first = static_cast<size_t>(firstD);
        // Capped at n, so a segment that runs past the end can't write outside the mix.
        const size_t last = std::min(n, static_cast<size_t>(std::max(0.0, roundHalfUp(seg.toMs / 1000 * rate))));
        const double start = seg.offsetMs / 1000 * source->sampleRate;
        for (size_t t = first; t < last; ++t) {
            // Computed afresh from the segment's first sample instead of adding step each time, so
            // rounding errors don't build up over a long clip.
            const double p = start + double(t - first) * step;
            // Output before the source begins stays silent. This must come before the cast below,
            // since a negative double has no defined size_t value.
            if (p < 0) continue;
            const size_t k = static_cast<size_t>(std::floor(p));
            // The source has run out, so the rest of the segment adds nothing.
            if (k >= length) break;
            // The last sample has no successor and is interpolated with itself.
            const size_t k1 = std::min(k + 1, length - 1);
            const double f = p - double(k);
            // The gain is asked for the sample's time on the project timeline, not its time in the
            // source.
            const double gain = model::clipGainAt(seg.clip, double(t) / rate * 1000);
            const double l = srcLeft[k] + (srcLeft[k1] - srcLeft[k]) * f;
            const double r = srcRight[k] + (srcRight[k1] - srcRight[k]) * f;
            // Adding instead of assigning lets overlapping segments sound together.
            mix.left[t] += float(l * gain);
            mix.right[t] += float(r * gain);
        }
    }
    // Sums are clamped, not scaled down.
    for (float& s : mix.left) s = std::clamp(s, -1.f, 1.f);
    for (float& s : mix.right) s = std::clamp(s, -1.f, 1.f);
    return mix;
}

// ---------------------------------------------------------------- probes

namespace {

bool probeSafely(const std::function<bool()>& probe) {
    try {
        return probe();
    } catch (...) {
        return false;  // a probe that throws counts as "no"
    }
}

// The list is in order of preference: the first codec that opens at this size and rate wins, and
// later ones aren't tried.
std::optional<QString> firstVideoCodec(const std::vector<QString>& order, ExportSize size, int fps) {
    for (const QString& codec : order)
        if (probeSafely([&] { return encoderOpens(codec, size.width, size.height, fps, false); })) return codec;
    return std::nullopt;
}

}  // namespace

CodecSupport probeVideoCodecs(ExportSize size, int fps) {
    // The values must stay in CodecSupport's field order, mp4 then webm; both have the same type,
    // so a swap would still compile.
    return {firstVideoCodec({"avc"}, size, fps), firstVideoCodec({"vp9", "vp8"}, size, fps)};
}

bool probeTransparentWebm(ExportSize size, int fps) {
    return probeSafely([&] { return encoderOpens("vp9", size.width, size.height, fps, true); });
}

CodecSupport probeAudioCodecs() {
    CodecSupport support;
    if (probeSafely([] { return audioEncoderOpens("aac", exportSampleRate); })) support.mp4 = QString("aac");
    if (probeSafely([] { return audioEncoderOpens("opus", exportSampleRate); })) support.webm = QString("opus");
    return support;
}

// Anything but "webm" counts as MP4, so an unknown format has to be refused earlier, as
// exportVideo does.
QString videoMimeByFormat(const QString& format) { return format == "webm" ? "video/webm" : "video/mp4"; }

}  // namespace tovasco::engine
