/*
 * Checks the arithmetic behind an export: frame counts and times, output sizes, file names and the
 * audio mix, each against values worked out by hand. The mixer takes clips and a lookup from asset
 * id to samples, so small made-up buffers stand in for sound files. The last test asks the real
 * encoders what they support and then forces refusals to see the fallbacks.
 */
#include "features/export/export_engine.h"
#include "features/export/export_names.h"
#include "media/encode_video.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace tovasco::engine;
using tovasco::model::AudioClip;
using tovasco::model::Canvas;

TEST(ExportFrames, CountAndTimes) {
    // A project of no length still gives one frame.
    EXPECT_EQ(exportFrameCount(0, 30), 1);
    EXPECT_EQ(exportFrameCount(8300, 30), 249);
    // 1001 ms at 30 fps is 30.03 frames, and the started frame counts. Exact products such as 8300
    // ms, 249 frames, must not be pushed up by rounding errors.
    EXPECT_EQ(exportFrameCount(1001, 30), 31);
    EXPECT_EQ(exportFrameCount(4000, 30), 120);
    EXPECT_EQ(exportFrameCount(1000, 24), 24);
    EXPECT_DOUBLE_EQ(exportFrameTimeMs(5, 24), 5 * 1000.0 / 24);
}

TEST(ExportFrames, VideoSize) {
    struct Case {
        double w, h, scale;
        ExportSize expected;
    };
    // Sides are scaled, held to 3840 with the proportions kept, and made even. 1350 * 0.5 = 675
    // becomes 676, 4000 × 3000 shrinks by 0.96 to 3840 × 2880, and 16 * 0.05 = 0.8 still gives 2.
    const Case cases[] = {
        {1080, 1350, 0.5, {540, 676}}, {4000, 3000, 1, {3840, 2880}}, {1081, 1081, 1, {1082, 1082}},
        {1920, 1080, 2, {3840, 2160}}, {2000, 1000, 2, {3840, 1920}}, {16, 16, 0.05, {2, 2}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.width = c.w;
        canvas.height = c.h;
        EXPECT_EQ(videoExportSize(canvas, c.scale), c.expected) << c.w << "x" << c.h << " at " << c.scale;
    }
}

TEST(ExportNames, EveryKind) {
    EXPECT_EQ(exportFileName("My: launch / video?", "mp4"), "My launch video.mp4");
    EXPECT_EQ(exportFileName("  \t ", "webm"), "Untitled.webm");
    EXPECT_EQ(exportFileName(QString(100, 'a'), "gif"), QString(80, 'a') + ".gif");
    EXPECT_EQ(frameStillFileName("Promo", 3, "png"), "Promo – Frame 3.png");
    // The frame number is padded to five digits, so the images sort in playing order.
    EXPECT_EQ(sequenceEntryName(framesArchiveFileName("Promo"), 12), "Promo_00012.png");
    EXPECT_EQ(allSizesFileName("Promo"), "Promo – all sizes.zip");
    EXPECT_EQ(versionsFileName("Promo"), "Promo – versions.zip");
    EXPECT_EQ(resizedCopyName("Promo", 1080, 1920), "Promo (1080×1920)");
    EXPECT_EQ(resizedCopyFileName("Promo", 1080, 1920), "Promo (1080×1920).tovmo");

    // The set carries the names already given out from call to call, and the number goes before
    // the extension.
    QSet<QString> used;
    EXPECT_EQ(uniqueEntryName("a.mp4", used), "a.mp4");
    EXPECT_EQ(uniqueEntryName("a.mp4", used), "a 2.mp4");
    EXPECT_EQ(uniqueEntryName("a.mp4", used), "a 3.mp4");
}

TEST(ExportNames, CutKeepsCharactersWhole) {
    // 79 letters then an emoji (two UTF-16 units): the cut drops the emoji whole.
    const QString name = QString(79, 'a') + QString::fromUtf8("😀") + "tail";
    EXPECT_EQ(exportFileName(name, "mp4"), QString(79, 'a') + ".mp4");
}

namespace {

AudioClip clipOf(QString asset, double start, double length, double volume = 1) {
    AudioClip c;
    // Built before asset is moved from in the next statement; the other way round, the id could
    // lose its name.
    c.id = asset + "-clip";
    c.assetId = std::move(asset);
    c.startMs = start;
    c.durationMs = length;
    c.volume = volume;
    return c;
}

}  // namespace

TEST(MixDown, MonoSourceFeedsBothChannelsResampled) {
    // A 44.1 kHz ramp: value k / 44100 at sample k.
    AudioSourceBuffer mono;
    mono.sampleRate = 44100;
    mono.channels.resize(1);
    for (int k = 0; k < 44100; ++k) mono.channels[0].push_back(float(k) / 44100.f);
    // The lookup lends a pointer, so the buffer has to live until the mix is done. A null result
    // means the asset has no sound to offer.
    const auto lookup = [&](const QString& id) -> const AudioSourceBuffer* { return id == "m" ? &mono : nullptr; };

    const auto mix = mixDownAudio({clipOf("m", 0, 2000, 0.5)}, 2000, 48000, lookup);
    ASSERT_TRUE(mix);
    // 2000 ms at 48000 Hz is 96000 samples, the length asked for and not the 1 s of the source.
    EXPECT_EQ(mix->left.size(), 96000u);
    EXPECT_EQ(mix->left, mix->right);
    // Output sample 4800 (0.1 s) reads source position 4410.
    EXPECT_NEAR(mix->left[4800], 0.5 * 4410.0 / 44100, 1e-6);
    // Between source samples it interpolates linearly.
    const double p = 4801 * 44100.0 / 48000;
    // Sample 4801 falls at source position 4410.91875, between two ramp values, so picking the
    // nearest sample would miss the tolerance.
    EXPECT_NEAR(mix->left[4801], 0.5 * p / 44100, 1e-6);
    // The source is 1 s long: the clip stops contributing at its end.
    EXPECT_EQ(mix->left[60000], 0.f);
}

TEST(MixDown, OverlappingClipsClampNotNormalise) {
    AudioSourceBuffer loud;
    loud.sampleRate = 48000;
    loud.channels = {std::vector<float>(48000, 0.8f), std::vector<float>(48000, -0.8f)};
    const auto lookup = [&](const QString&) -> const AudioSourceBuffer* { return &loud; };
    // Clip b covers samples 24000 to 47999. Sample 100 therefore hears a alone, and sample 30000
    // hears both.
    const auto mix = mixDownAudio({clipOf("a", 0, 1000), clipOf("b", 500, 500)}, 1000, 48000, lookup);
    ASSERT_TRUE(mix);
    EXPECT_FLOAT_EQ(mix->left[100], 0.8f);    // one clip alone is left as is
    EXPECT_FLOAT_EQ(mix->left[30000], 1.f);   // two sum to 1.6, clamped
    EXPECT_FLOAT_EQ(mix->right[30000], -1.f);
}

TEST(MixDown, FadesAndSilence) {
    AudioSourceBuffer one;
    one.sampleRate = 48000;
    one.channels = {std::vector<float>(96000, 1.f)};
    const auto lookup = [&](const QString& id) -> const AudioSourceBuffer* { return id == "gone" ? nullptr : &one; };
    AudioClip faded = clipOf("a", 1000, 1000);
    faded.fadeInMs = 500;
    const auto mix = mixDownAudio({faded}, 3000, 48000, lookup);
    ASSERT_TRUE(mix);
    // The clip starts at 1000 ms, which is sample 48000, so the sample before it is still silent.
    EXPECT_EQ(mix->left[47999], 0.f);
    EXPECT_NEAR(mix->left[48000 + 12000], 0.5, 1e-6);  // a quarter second into a half-second fade
    // 30000 samples are 625 ms into the clip, past the 500 ms fade, so the level is full.
    EXPECT_NEAR(mix->left[48000 + 30000], 1.0, 1e-6);

    AudioClip muted = clipOf("a", 0, 1000);
    muted.muted = true;
    // Muted, volume 0 and a missing source each leave a clip silent. With nothing to hear, the
    // mixer returns no mix at all instead of a buffer of zeros.
    EXPECT_FALSE(mixDownAudio({muted, clipOf("a", 0, 1000, 0), clipOf("gone", 0, 1000)}, 3000, 48000, lookup));
    EXPECT_FALSE(hasAudibleSound({muted}, 3000, lookup));
    EXPECT_TRUE(hasAudibleSound({faded}, 3000, lookup));
}

TEST(Probes, RealAndForcedRefusal) {
    const CodecSupport video = probeVideoCodecs({320, 240}, 30);
    EXPECT_EQ(video.mp4, QString("avc"));
    EXPECT_EQ(video.webm, QString("vp9"));
    EXPECT_TRUE(probeTransparentWebm({320, 240}, 30));
    const CodecSupport audio = probeAudioCodecs();
    EXPECT_EQ(audio.mp4, QString("aac"));
    EXPECT_EQ(audio.webm, QString("opus"));

    // A refusal stays in force for later calls until it is switched off again.
    forceEncoderRefusal("vp9", true);
    EXPECT_EQ(probeVideoCodecs({320, 240}, 30).webm, QString("vp8"));
    // VP8 is still available at this point, but transparent WebM does not fall back to it.
    EXPECT_FALSE(probeTransparentWebm({320, 240}, 30));
    forceEncoderRefusal("vp8", true);
    forceEncoderRefusal("aac", true);
    EXPECT_FALSE(probeVideoCodecs({320, 240}, 30).webm);
    EXPECT_FALSE(probeAudioCodecs().mp4);
    // Lifted again so that later tests in the same process see the real encoders. The checks above
    // are EXPECTs, which carry on after a failure, so these lines are still reached.
    forceEncoderRefusal("vp9", false);
    forceEncoderRefusal("vp8", false);
    forceEncoderRefusal("aac", false);
    // An odd size can't be encoded as 4:2:0.
    EXPECT_FALSE(probeVideoCodecs({321, 241}, 30).mp4);
}
