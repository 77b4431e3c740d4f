/*
 * Tests the logic behind the export dialog as plain functions, with no window open. The user's
 * choices (ExportSettings), what is known of the project (ExportFacts) and what the encoders
 * answered (ProbeState) go in; labels, notes, sizes and the permission to export come out. A probe
 * answer carries a key made from video size and frame rate, so it has to be built after the
 * settings it belongs to, and probed() does this for the tests. An answer still awaited is kept
 * apart from a refusal throughout: the first makes the dialog wait, the second disables formats or
 * adds a note.
 */
#include "document/factories.h"
#include "features/export/ui/export_dialog_model.h"
#include "files/file_platform.h"

#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui;
using engine::CodecSupport;

namespace {

// Takes seconds and stores milliseconds, so 25 becomes 25000. Sound and worker flags keep their
// defaults, and tests that depend on them set them afterwards.
ExportFacts factsFor(double seconds, double width = 1080, double height = 1080, int frames = 1) {
    ExportFacts f;
    f.canvas.width = width;
    f.canvas.height = height;
    f.durationMs = seconds * 1000;
    f.projectFrames = frames;
    return f;
}

// A probe answer for the settings' current video size and rate.
ProbeState probed(const ExportSettings& s, const ExportFacts& f, std::optional<QString> mp4,
                  std::optional<QString> webm, std::optional<CodecSupport> audio = CodecSupport{"aac", "opus"}) {
    ProbeState p;
    p.video = CodecSupport{std::move(mp4), std::move(webm)};
    // The key comes from the scaled size and the rate, not from the format. Changing videoScale or
    // fps after this call makes the answer stale, while switching between MP4 and WebM doesn't.
    p.videoKey = videoProbeKey(videoSizeOf(s, f.canvas), s.fps);
    p.transparentWebm = true;
    // No value here means the sound probe hasn't answered yet. A CodecSupport with an empty side
    // means it answered and refused that format.
    p.audio = audio;
    return p;
}

// Drops the tone but keeps the order, so comparing the lists also checks the order in which notes
// appear.
QStringList noteTexts(const std::vector<DialogNote>& notes) {
    QStringList out;
    for (const DialogNote& n : notes) out.push_back(n.text);
    return out;
}

ExportSettings with(const QString& format) {
    ExportSettings s;
    s.format = format;
    return s;
}

}  // namespace

TEST(ExportDialogModel, FormatsInOrderWithTheirLabelsAndHints) {
    const std::vector<std::array<const char*, 3>> expected{
        {"mp4", "MP4", "Best for Instagram, TikTok, YouTube and X"},
        {"webm", "WebM", "Smaller files for the web"},
        {"sequence", "PNG sequence", "Numbered frames in a ZIP for any editor"},
        {"gif", "GIF", "Plays anywhere, even in chats and emails. No sound, 256 colors."},
        {"png", "PNG", "Still image · transparent background available"},
        {"jpg", "JPG", "Still image · quality 92%"},
        {"lottie", "Lottie", "Animation data for websites and apps (JSON). Some effects don't carry over."},
    };
    // Has to stop the test on a mismatch, because the loop indexes exportFormats() by the expected
    // count and could run past its end.
    ASSERT_EQ(exportFormats().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(exportFormats()[i].value, expected[i][0]);
        EXPECT_EQ(exportFormats()[i].label, expected[i][1]);
        EXPECT_EQ(exportFormats()[i].hint, expected[i][2]);
    }
}

TEST(ExportDialogModel, DefaultsAreThoseAPersonFindsOnFirstOpening) {
    // Other tests rely on these values: an untouched ExportSettings there stands for MP4 at scale
    // 1 and 30 frames per second.
    const ExportSettings s;
    EXPECT_EQ(s.format, "mp4");
    EXPECT_EQ(s.videoScale, 1);
    EXPECT_EQ(s.fps, 30);
    EXPECT_EQ(s.gifFps, 15);
    EXPECT_EQ(s.gifEdge, 720);
    EXPECT_TRUE(s.gifLoop);
    EXPECT_EQ(s.stillScale, 1);
    EXPECT_FALSE(s.allFrames);
    EXPECT_TRUE(s.designMoment);
    EXPECT_FALSE(s.transparentPng);
    EXPECT_FALSE(s.transparentWebm);
    EXPECT_TRUE(s.transparentSequence);
    EXPECT_FALSE(s.severalSizes);
    EXPECT_FALSE(s.versions);
}

TEST(ExportDialogModel, LongGifExportsItsFirstTwentySeconds) {
    ExportSettings s = with("gif");
    s.gifEdge = 720;
    s.gifFps = 20;
    ExportFacts f = factsFor(25);
    f.hasAudioClips = true;
    // 25 s at 20 fps would be 500 frames, but the 20 s cap leaves 20 × 20 = 400. The size works
    // out at a quarter of a byte per pixel: 720 × 720 × 400 / 4 = 51840000 bytes, or 49.4 MB.
    EXPECT_EQ(gifRateLine(s, f), "400 frames · about 49.4 MB");
    EXPECT_EQ(exportFramesOf(s, f.durationMs), 400);
    const QStringList notes = noteTexts(dialogNotes(s, {}, f, {}));
    EXPECT_EQ(notes, (QStringList{
                         "GIFs are limited to 20 seconds, so only the first 20 seconds will export. Use MP4 for the full video.",
                         "GIF can show only 256 colors per frame, so gradients and photos may look grainy. MP4 keeps every color.",
                         "GIFs have no sound, so the audio on your timeline isn't included. Export MP4 to keep it.",
                     }));
    // Twenty seconds or less: no length note.
    const QStringList shorter = noteTexts(dialogNotes(s, {}, factsFor(20), {}));
    EXPECT_EQ(shorter, QStringList{"GIF can show only 256 colors per frame, so gradients and photos may look grainy. MP4 keeps every color."});
    // gifEdge sets the longer side, so the 1080 square shrinks to 720 on both sides.
    EXPECT_EQ(sizeText(shownExportSize(s, f.canvas)), "720 × 720 px");
}

TEST(ExportDialogModel, SequenceLinesFollowTheLengthAndRate) {
    struct Case {
        double seconds;
        int fps;
        const char* rate;
        const char* size;
        std::optional<QString> large;
    };
    // Frames are seconds times rate, so 25 s at 30 fps gives 750. The warning depends on that
    // count rather than on length or rate alone: 600 frames stay below it both as 20 s at 30 fps
    // and as 10 s at 60 fps.
    const std::vector<Case> cases{
        {10, 30, "300 PNG frames", "Estimated uncompressed size: 1186.5 MB. PNG compression varies.", std::nullopt},
        {25, 30, "750 PNG frames", "Estimated uncompressed size: 2966.3 MB. PNG compression varies.",
         QString("Large export: 750 frames may take a while and use substantial memory.")},
        {20, 30, "600 PNG frames", "Estimated uncompressed size: 2373.0 MB. PNG compression varies.", std::nullopt},
        {10, 60, "600 PNG frames", "Estimated uncompressed size: 2373.0 MB. PNG compression varies.", std::nullopt},
    };
    for (const Case& c : cases) {
        ExportSettings s = with("sequence");
        s.fps = c.fps;
        const ExportFacts f = factsFor(c.seconds, 1080, 1920);
        EXPECT_EQ(frameRateLine(s, f), c.rate) << c.seconds;
        EXPECT_EQ(sequenceSizeLine(s, f), c.size) << c.seconds;
        EXPECT_EQ(sequenceLargeLine(s, f), c.large) << c.seconds;
        EXPECT_EQ(exportButtonLabel(s, {}, f.canvas, 0), "Export SEQUENCE");
        // The probe is empty here, and that is enough: a PNG sequence doesn't wait for a video
        // encoder.
        EXPECT_TRUE(exportAllowed(s, {}, f, 0));
        // No batch for sequences, even when ticked before.
        s.severalSizes = true;
        // The tick stays in the settings but has no effect for this format, so severalSizesOn is
        // the one to ask rather than the field.
        EXPECT_FALSE(severalSizesOn(s));
        EXPECT_EQ(exportButtonLabel(s, {}, f.canvas, 0), "Export SEQUENCE");
    }
}

TEST(ExportDialogModel, WithoutAVideoEncoderBothVideoFormatsAreOff) {
    const ExportFacts f = factsFor(3);
    for (const bool workers : {true, false}) {
        ExportFacts fw = f;
        fw.canUseWorkers = workers;
        const ExportSettings s;
        // Both codecs are empty but the key matches, so this is a current answer that refuses both
        // formats, not a probe still running.
        const ProbeState p = probed(s, fw, std::nullopt, std::nullopt);
        EXPECT_TRUE(formatDisabled("mp4", p, s, fw));
        EXPECT_TRUE(formatDisabled("webm", p, s, fw));
        // GIF doesn't depend on the video probe, but it does need workers.
        EXPECT_EQ(formatDisabled("gif", p, s, fw), !workers);
        for (const char* other : {"sequence", "png", "jpg", "lottie"}) {
            EXPECT_FALSE(formatDisabled(other, p, s, fw)) << other;
            EXPECT_TRUE(exportAllowed(with(other), p, fw, 0)) << other;
        }
        EXPECT_FALSE(exportAllowed(s, p, fw, 0));
        // With neither video format available there is nothing better to move to, so the choice
        // stays on MP4 and the error note explains why.
        EXPECT_EQ(formatAfterVideoProbe(s, p, fw.canvas), "mp4");
        // The GIF suggestion is added only where GIF can be made; without workers it would point
        // to another disabled format.
        const QString expected = workers ? "This computer can't create videos with the built-in video engine, or export a GIF instead."
                                         : "This computer can't create videos with the built-in video engine.";
        const std::vector<DialogNote> notes = dialogNotes(s, p, fw, {});
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].text, expected);
        EXPECT_EQ(notes[0].tone, DialogNote::Tone::Error);
    }
}

TEST(ExportDialogModel, RefusedMp4MovesToWebmAndSaysSo) {
    const ExportFacts f = factsFor(3);
    ExportSettings s;
    // The key leaves out the format, so this answer still holds once the format moves to WebM
    // below.
    const ProbeState p = probed(s, f, std::nullopt, QString("vp9"));
    EXPECT_TRUE(formatDisabled("mp4", p, s, f));
    EXPECT_FALSE(formatDisabled("webm", p, s, f));
    s.format = formatAfterVideoProbe(s, p, f.canvas);
    EXPECT_EQ(s.format, "webm");
    EXPECT_EQ(currentVideoCodec(s, p, f.canvas), QString("vp9"));
    // The note follows from the settings and the probe alone: WebM is selected while MP4 is
    // refused. Nothing has to record that a switch took place.
    EXPECT_EQ(noteTexts(dialogNotes(s, p, f, {})), QStringList{"MP4 isn't available on this computer, so WebM is selected."});
    EXPECT_EQ(exportButtonLabel(s, {}, f.canvas, 0), "Export WEBM");
    EXPECT_TRUE(exportAllowed(s, p, f, 0));
}

TEST(ExportDialogModel, AProbeAnswersOnlyForTheSizeAndRateItWasAskedFor) {
    const ExportFacts f = factsFor(3);
    ExportSettings s;
    const ProbeState p = probed(s, f, QString("avc"), QString("vp9"));
    EXPECT_EQ(currentVideoCodec(s, p, f.canvas), QString("avc"));
    EXPECT_FALSE(exportButtonBusy(s, p, {}, f.canvas));
    // Each edit changes one half of the probe key, the first the size and the second the rate.
    for (const auto& edit : std::vector<std::function<void(ExportSettings&)>>{
             [](ExportSettings& e) { e.videoScale = 2; }, [](ExportSettings& e) { e.fps = 60; }}) {
        // A fresh copy each time, so the second edit isn't tested on top of the first.
        ExportSettings moved = s;
        edit(moved);
        // The avc answer was for the old size and rate, so it must not be used for the new ones.
        // Until a new answer arrives the codec is unknown.
        EXPECT_EQ(currentVideoCodec(moved, p, f.canvas), std::nullopt);
        EXPECT_FALSE(exportAllowed(moved, p, f, 0));
        EXPECT_TRUE(exportButtonBusy(moved, p, {}, f.canvas));
        // Waiting isn't a refusal: export is blocked and the button is busy, but MP4 stays
        // selectable and no error note flashes up between two probes.
        EXPECT_FALSE(formatDisabled("mp4", p, moved, f));
        EXPECT_TRUE(dialogNotes(moved, p, f, {}).empty());
    }
}

TEST(ExportDialogModel, SoundNotesFollowTheAudioProbe) {
    ExportFacts f = factsFor(3);
    f.hasSound = true;
    struct Case {
        QString format;
        std::optional<CodecSupport> audio;
        QStringList notes;
        std::optional<QString> codec;
    };
    // MP4 takes the first codec of the pair and WebM the second. A refused codec gives a warning
    // and a silent video, while a missing answer gives no note at all.
    const std::vector<Case> cases{
        {"mp4", CodecSupport{"aac", "opus"}, {"Your sound is included in this video."}, QString("aac")},
        {"webm", CodecSupport{"aac", "opus"}, {"Your sound is included in this video."}, QString("opus")},
        {"mp4", CodecSupport{std::nullopt, "opus"}, {"This computer can't encode sound for MP4, so the video will be silent."}, std::nullopt},
        {"webm", CodecSupport{"aac", std::nullopt}, {"This computer can't encode sound for WEBM, so the video will be silent."}, std::nullopt},
        {"mp4", std::nullopt, {}, std::nullopt},  // still probing
    };
    for (const Case& c : cases) {
        const ExportSettings s = with(c.format);
        // Both video codecs are available, so no video note can get in among the sound notes.
        const ProbeState p = probed(s, f, QString("avc"), QString("vp9"), c.audio);
        EXPECT_EQ(noteTexts(dialogNotes(s, p, f, {})), c.notes) << c.format.toStdString();
        // The result is empty both for a refused codec and for one still awaited; the notes are
        // what tell the two apart.
        EXPECT_EQ(exportAudioCodec(s, p, f), c.codec);
    }
    // Muted sound is no sound.
    f.hasSound = false;
    // The default audio answer offers both codecs, so the empty result below comes from hasSound
    // being false.
    const ProbeState p = probed(with("mp4"), f, QString("avc"), QString("vp9"));
    EXPECT_TRUE(dialogNotes(with("mp4"), p, f, {}).empty());
    EXPECT_EQ(exportAudioCodec(with("mp4"), p, f), std::nullopt);
}

TEST(ExportDialogModel, ProgressLines) {
    ExportStatus one;
    one.kind = ExportStatus::Kind::Exporting;
    one.done = 12;
    one.total = 60;
    EXPECT_EQ(progressLine(one, false), "Rendering frame 12 of 60…");
    EXPECT_EQ(progressLine(one, true), "Encoding frame 12 of 60…");

    // The copy still holds 12 of 60, but once a batch is set its own counts, 3 of 60, are shown.
    // The index counts from 0 and the text from 1, so index 1 reads "Size 2 of 5".
    ExportStatus batch = one;
    batch.batch = ExportBatchStatus{"Size", 1, 5, "Portrait", 3, 60};
    EXPECT_EQ(progressLine(batch, false), "Size 2 of 5 (Portrait) · rendering frame 3 of 60…");
    EXPECT_EQ(progressLine(batch, true), "Size 2 of 5 (Portrait) · encoding frame 3 of 60…");
    batch.batch = ExportBatchStatus{"Version", 0, 3, "Anna", 1, 1};
    EXPECT_EQ(progressLine(batch, false), "Version 1 of 3 (Anna) · rendering frame 1 of 1…");
}

TEST(ExportDialogModel, BatchProgressCountsAThousandPerItem) {
    struct Case {
        int index, done, total, expected;
    };
    // The result is index × 1000 plus the finished share of 1000: item 1 at 15 of 60 gives 1000 +
    // 250 = 1250, and 1 of 3 gives 333. A total of 0 must not be divided by; with one frame done
    // it counts as a full 1000.
    for (const Case& c : std::vector<Case>{{1, 15, 60, 1250}, {0, 0, 1, 0}, {2, 60, 60, 3000}, {0, 1, 3, 333},
                                           {0, 1, 0, 1000}, {1, 1, 8, 1125}}) {
        EXPECT_EQ(batchDone(c.index, c.done, c.total), c.expected) << c.index << " " << c.done << "/" << c.total;
    }
}

TEST(ExportDialogModel, ExportButtonLabels) {
    const model::Canvas canvas;  // 1080 × 1080: four other sizes offered
    ExportStatus exporting;
    exporting.kind = ExportStatus::Kind::Exporting;
    struct Case {
        std::function<void(ExportSettings&)> edit;
        int rows;
        QString label;
    };
    // Five sizes are the canvas's own plus the four others. The number of rows matters only when
    // versions are on, and most formats are shown in capitals while Lottie keeps its usual
    // spelling.
    const std::vector<Case> cases{
        {[](ExportSettings&) {}, 0, "Export MP4"},
        {[](ExportSettings& s) { s.format = "jpg"; }, 0, "Export JPG"},
        {[](ExportSettings& s) { s.format = "lottie"; }, 0, "Export Lottie"},
        {[](ExportSettings& s) { s.severalSizes = true; }, 0, "Export 5 sizes as MP4"},
        {[](ExportSettings& s) {
             s.format = "gif";
             s.severalSizes = true;
             // The settings store what was unticked, so an empty set means every size is on.
             // Removing these four leaves the canvas's own 1080 × 1080, hence "1 size".
             s.untickedSizes = {"1080x1350", "1080x1920", "1920x1080", "1440x1080"};
         },
         0, "Export 1 size as GIF"},
        {[](ExportSettings& s) {
             s.format = "png";
             s.versions = true;
         },
         3, "Export 3 versions as PNG"},
        {[](ExportSettings& s) { s.versions = true; }, 1, "Export 1 version as MP4"},
    };
    for (const Case& c : cases) {
        ExportSettings s;
        c.edit(s);
        EXPECT_EQ(exportButtonLabel(s, {}, canvas, c.rows), c.label);
        // A running export replaces the label whatever the settings are.
        EXPECT_EQ(exportButtonLabel(s, exporting, canvas, c.rows), "Exporting…");
    }
}

TEST(ExportDialogModel, SeveralSizesAreGuardedByTheTickedSizesAndTheEstimate) {
    const ExportFacts f = factsFor(3);
    ExportSettings s;
    s.severalSizes = true;
    const ProbeState p = probed(s, f, QString("avc"), QString("vp9"));
    EXPECT_TRUE(exportAllowed(s, p, f, 0));
    const std::vector<DialogNote> notes = dialogNotes(s, p, f, {});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].text.startsWith("Each size is made one after another and saved together as one ZIP. About "));

    // batchSizes includes the canvas's own size, so this leaves nothing ticked.
    for (const engine::BatchSize& size : engine::batchSizes(f.canvas)) s.untickedSizes.insert(size.key);
    EXPECT_FALSE(exportAllowed(s, p, f, 0));
    EXPECT_EQ(noteTexts(dialogNotes(s, p, f, {})), QStringList{"Tick at least one size to export."});

    // A long 2× video of every size is too much for one ZIP.
    ExportSettings heavy;
    heavy.severalSizes = true;
    heavy.videoScale = 2;
    const ExportFacts longer = factsFor(60);
    // Probed afresh because scale 2 changes the key. With the earlier answer the export would be
    // refused for want of a codec, and the size limit would go untested.
    const ProbeState hp = probed(heavy, longer, QString("avc"), QString("vp9"));
    EXPECT_FALSE(exportAllowed(heavy, hp, longer, 0));
    EXPECT_TRUE(noteTexts(dialogNotes(heavy, hp, longer, {}))[0].startsWith("These sizes would make about "));
    // Versions win over several sizes.
    heavy.versions = true;
    EXPECT_FALSE(severalSizesOn(heavy));
    // With versions on, the estimate covers two videos at the canvas size instead of every ticked
    // size, so the same heavy settings pass. Zero rows leave nothing to export and are refused.
    EXPECT_TRUE(exportAllowed(heavy, hp, longer, 2));
    EXPECT_FALSE(exportAllowed(heavy, hp, longer, 0));
}

TEST(ExportDialogModel, FailureSentences) {
    EXPECT_EQ(failureSentence(std::make_exception_ptr(engine::FileError("Couldn't write the file: No space left on device"))),
              "Couldn't write the file: No space left on device");
    EXPECT_EQ(failureSentence(std::make_exception_ptr(engine::ExportError("The encoder produced no data."))),
              "The encoder produced no data.");
    // An empty message, a thrown value that isn't a std::exception and a null pointer all get the
    // general sentence. The null case has to be caught before any rethrow, since
    // std::rethrow_exception on a null pointer is undefined.
    EXPECT_EQ(failureSentence(std::make_exception_ptr(std::runtime_error(""))), "Something went wrong while exporting.");
    EXPECT_EQ(failureSentence(std::make_exception_ptr(42)), "Something went wrong while exporting.");
    EXPECT_EQ(failureSentence(nullptr), "Something went wrong while exporting.");
}

TEST(ExportDialogModel, DescriptionToastsAndReportTexts) {
    EXPECT_EQ(dialogDescription(1, 3000), "1 frame · 3.0s");
    // 25250 ms is 25.25 s, a tie at one decimal, and it has to round up to 25.3.
    EXPECT_EQ(dialogDescription(4, 25250), "4 frames · 25.3s");
    EXPECT_EQ(scaleLabel(0.5), "0.5×");
    EXPECT_EQ(scaleLabel(2), "2×");
    EXPECT_EQ(successToastTitle(ExportKind::Still), "Your image is ready");
    EXPECT_EQ(successToastTitle(ExportKind::Lottie), "Your Lottie animation is ready");
    EXPECT_EQ(successToastTitle(ExportKind::Sequence), "Your PNG sequence is ready");
    EXPECT_EQ(successToastTitle(ExportKind::Gif), "Your GIF is ready");
    EXPECT_EQ(successToastTitle(ExportKind::Video), "Your video is ready");
    // 2621440 / 1048576 = 2.5 MB. Small files are given in KB and never as zero: 300 bytes are
    // less than a third of a KB but show as 1 KB.
    EXPECT_EQ(fileToastDescription("Promo.mp4", 2621440), "Promo.mp4 · 2.5 MB");
    EXPECT_EQ(fileToastDescription("Promo.json", 300), "Promo.json · 1 KB");
    EXPECT_EQ(sizesToastTitle(1), "1 size is ready");
    // The verb changes along with the noun, so a plural ending alone wouldn't do.
    EXPECT_EQ(sizesToastTitle(3), "3 sizes are ready");
    EXPECT_EQ(versionsToastTitle(1), "1 version is ready");
    EXPECT_EQ(versionsToastTitle(12), "12 versions are ready");
    EXPECT_EQ(skippedDescription({}), std::nullopt);
    EXPECT_EQ(skippedDescription({{"Story (1080×1920)", "WEBM can't be encoded at 1080 × 1920 here."},
                                  {"Standard (1440×1080)", "Transparent WebM isn't available at 1440 × 1080."}}),
              QString("Skipped: Story (1080×1920) (WEBM can't be encoded at 1080 × 1920 here.) "
                      "Standard (1440×1080) (Transparent WebM isn't available at 1440 × 1080.)"));
    EXPECT_EQ(lottieLevelLabel("exact"), "Kept");
    EXPECT_EQ(lottieLevelLabel("approximated"), "Changed");
    EXPECT_EQ(lottieLevelLabel("dropped"), "Left out");
    EXPECT_EQ(lottieLayersText({"A"}), "A");
    EXPECT_EQ(lottieLayersText({"A", "B", "C", "D"}), "A, B, C, D");
    // Four names are written out and the other two are counted.
    EXPECT_EQ(lottieLayersText({"A", "B", "C", "D", "E", "F"}), "A, B, C, D and 2 more");
    // The probe field has three states: unset shows that checking is under way, false gives the
    // advice to use a PNG sequence, and true needs no line.
    EXPECT_EQ(transparentWebmLine({}), QString("Checking transparent WebM support…"));
    ProbeState refused;
    refused.transparentWebm = false;
    EXPECT_EQ(transparentWebmLine(refused),
              QString("Your computer cannot encode transparent WebM at these settings. Use PNG sequence instead."));
    refused.transparentWebm = true;
    EXPECT_EQ(transparentWebmLine(refused), std::nullopt);
}

TEST(ExportDialogModel, ShownSizeByKind) {
    const ExportFacts f = factsFor(3, 1080, 1350);
    struct Case {
        std::function<void(ExportSettings&)> edit;
        const char* size;
    };
    // Half of 1350 is 675, which is odd, so the video height goes up to the even 676. Videos and
    // stills each read their own scale field. For GIF the longer side becomes 480 and the width
    // follows: 1080 × 480 / 1350 = 384.
    const std::vector<Case> cases{
        {[](ExportSettings& s) { s.videoScale = 0.5; }, "540 × 676 px"},
        {[](ExportSettings& s) { s.videoScale = 2; }, "2160 × 2700 px"},
        {[](ExportSettings& s) { s.format = "sequence"; }, "1080 × 1350 px"},
        {[](ExportSettings& s) { s.format = "png"; s.stillScale = 2; }, "2160 × 2700 px"},
        {[](ExportSettings& s) { s.format = "gif"; s.gifEdge = 480; }, "384 × 480 px"},
    };
    for (const Case& c : cases) {
        ExportSettings s;
        c.edit(s);
        EXPECT_EQ(sizeText(shownExportSize(s, f.canvas)), c.size);
    }
}

TEST(ExportDialogModel, CopySizeFromAPresetOrTypedSides) {
    struct Case {
        CopySizeChoice choice;
        int width, height;
        std::optional<QString> preset;
        const char* label;
    };
    // A preset ignores the typed sides, here 1 and 1. Custom sides are rounded to whole pixels and
    // held between 16 and 4096: 100.5 becomes 101, 12.6 and -3 end at 16, and 5000 ends at 4096. A
    // custom size carries no preset id.
    const std::vector<Case> cases{
        {{"story", 1, 1}, 1080, 1920, QString("story"), "Story · 1080 × 1920"},
        {{"landscape", 1, 1}, 1920, 1080, QString("landscape"), "Landscape · 1920 × 1080"},
        {{kCustomCopySize, 5000, 1920}, 4096, 1920, std::nullopt, "Custom · 4096 × 1920"},
        {{kCustomCopySize, 12.6, 100.5}, 16, 101, std::nullopt, "Custom · 16 × 101"},
        {{kCustomCopySize, 1012.6, 1012.4}, 1013, 1012, std::nullopt, "Custom · 1013 × 1012"},
        {{kCustomCopySize, -3, 4096.4}, 16, 4096, std::nullopt, "Custom · 16 × 4096"},
    };
    for (const Case& c : cases) {
        const engine::BatchSize size = copySize(c.choice);
        EXPECT_EQ(size.width, c.width) << c.label;
        EXPECT_EQ(size.height, c.height) << c.label;
        EXPECT_EQ(size.presetId, c.preset) << c.label;
        EXPECT_EQ(copySizeLabel(c.choice), c.label);
    }
    // An untouched canvas is 1080 × 1080, which gives the left half of the summary.
    model::Canvas square;
    EXPECT_EQ(copySummary(square, copySize({"story", 0, 0})), "1080 × 1080 → 1080 × 1920");
}
