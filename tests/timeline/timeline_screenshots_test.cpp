// Pictures of the timeline in both views and both themes (written only when
// TOVASCO_SCREENSHOTS names a folder), and what they must hold.

#include "shell/editor_fixture.h"

#include "document/factories.h"
#include "features/timeline/audio_lanes.h"
#include "features/timeline/frame_thumbnails.h"
#include "features/timeline/frame_tracks.h"
#include "features/timeline/frames_strip.h"
#include "features/timeline/timeline_keyframes_view.h"
#include "features/timeline/timeline_panel.h"
#include "media/media_import.h"
#include "render/playback_clock.h"
#include "support/animation_blocks.h"
#include "support/screenshots.h"

#include <QtEndian>
#include <cmath>

namespace tovasco {
namespace {

using model::AnimationValue;
using test_support::animationBlock;

// Builds a mono 16-bit WAV in memory. The sizes follow from the sample count: toneWav(4) at the
// default rate gives 32000 samples, so 64000 bytes of sound after a 44-byte header.
QByteArray toneWav(double seconds, int rate = 8000) {
    const int frames = int(seconds * rate);
    QByteArray out("RIFF");
    auto put32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    auto put16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    put32(36 + quint32(frames * 2));
    out.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(quint32(rate));
    // Bytes per second, and the bytes and bits per sample below, have to agree with one channel of
    // 16 bits. A change of channels or depth must also reach both sizes and the sample loop.
    put32(quint32(rate * 2));
    put16(2);
    put16(16);
    out.append("data");
    put32(quint32(frames * 2));
    for (int i = 0; i < frames; ++i) {
        // A pulsing tone, so the waveform has a shape.
        const double envelope = 0.2 + 0.8 * std::pow(std::abs(std::sin(i * M_PI / (rate / 2.0))), 3);
        // The envelope runs from 0.2 to 1 and back twice a second: at 8000 Hz it is 0.2 at sample
        // 0, 1 at 2000 and 0.2 at 4000. Peaks therefore stay at or below 20000, inside the range
        // of a qint16.
        const qint16 v = qint16(std::sin(i * 2 * M_PI * 180 / rate) * 20000 * envelope);
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    return out;
}

class TimelineScreenshots : public test::EditorFixture {
protected:
    // Fills the editor with one busy design and a fixed selection and playhead, once per theme;
    // reset() puts in a new project each time. It returns void because ASSERT_EQ can only leave a
    // function that does.
    void loadDesign() {
        const auto imported = engine::importFiles({{"Drums.wav", "audio/wav", toneWav(4), {}},
                                                   {"Voice over.wav", "audio/wav", toneWav(3), {}}},
                                                  editor->assets());
        ASSERT_EQ(imported.audio.size(), 2u);
        const QString drums = imported.audio[1]->id;
        const QString voice = imported.audio[0]->id;
        auto project = model::createProject([&](model::Project& p) {
            p.canvas.width = 1080;
            p.canvas.height = 1350;
            auto title = model::createTextLayer(p.canvas);
            title.id = "title";
            title.name = "Headline";
            title.text = "Summer sale";
            auto fadeIn = animationBlock("in", "opacity", AnimationValue::base(), AnimationValue::base(), 0, 500);
            // Sharing g1 makes this block and the rise one bar in the keyframes view, so the
            // headline's three blocks, with the separate pop, give two bars.
            fadeIn.presetGroupId = "g1";
            fadeIn.presetId = "fade-in";
            auto rise = animationBlock("rise", "position", AnimationValue::base(), AnimationValue::base(), 0, 700);
            rise.presetGroupId = "g1";
            rise.presetId = "fade-in";
            title.animations = {fadeIn, rise,
                                animationBlock("pop", "scale", AnimationValue::base(), AnimationValue::base(), 900, 600)};
            auto badge = model::createEllipseLayer(p.canvas);
            badge.id = "badge";
            badge.name = "Badge";
            auto spin = animationBlock("spin", "rotation", AnimationValue::base(), AnimationValue::base(), 300, 500);
            spin.repeat = model::AnimationRepeat{4, false, false};
            // Hide has no length and is the marker among the bars. Tint runs from 2200 to 3600,
            // 600 ms past the end of its 3000 ms frame, so the pictures include a block that
            // overruns.
            badge.animations = {spin, animationBlock("hide", "hideShow", AnimationValue::base(), AnimationValue::base(), 2600, 0),
                                animationBlock("tint", "fill", AnimationValue::base(), AnimationValue::base(), 2200, 1400)};
            auto card = model::createRectLayer(p.canvas);
            card.id = "card";
            card.name = "Card";
            card.animations = {animationBlock("grow", "scale", AnimationValue::base(), AnimationValue::base(), 100, 900)};
            // A locked layer still counts: two bars for the headline, three for the badge and one
            // for this card make the six the test expects.
            card.locked = true;
            p.frames = {model::createFrame([&](model::Frame& f) {
                            f.id = "f1";
                            f.name = "Opening";
                            f.durationMs = 3000;
                            f.background = model::Fill::solid("#fde68a");
                            f.layers = {std::make_shared<const model::Layer>(card), std::make_shared<const model::Layer>(badge),
                                        std::make_shared<const model::Layer>(title)};
                            f.transitionOut.type = "fade";
                            f.transitionOut.durationMs = 500;
                        }),
                        model::createFrame([&](model::Frame& f) {
                            f.id = "f2";
                            f.name = "Offer";
                            f.durationMs = 2500;
                            f.background = model::Fill::solid("#bfdbfe");
                        }),
                        model::createFrame([&](model::Frame& f) {
                            f.id = "f3";
                            f.name = "Call to action";
                            f.durationMs = 2000;
                            f.background = model::Fill::solid("#fecaca");
                        })};
            model::AudioClip a;
            a.id = "drums";
            a.assetId = drums;
            a.name = "Drums";
            a.durationMs = 4000;
            a.fadeInMs = 400;
            a.beats = std::vector<double>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500};
            model::AudioClip b;
            b.id = "voice";
            b.assetId = voice;
            b.name = "Voice over";
            // Voice over runs from 1500 to 4500 and the drums from 0 to 4000, so they overlap in
            // time and this clip gets a lane of its own.
            b.lane = 1;
            b.startMs = 1500;
            b.durationMs = 3000;
            b.fadeOutMs = 800;
            b.muted = true;
            model::AudioClip c;
            c.id = "gone";
            // Neither imported sound is given this id, so the view has to draw a clip whose asset
            // can't be found.
            c.assetId = "missing-sound";
            c.name = "Outro sting";
            c.startMs = 5000;
            c.durationMs = 2000;
            p.audioClips = {a, b, c};
        });
        editor->project().reset(project);
        // The ids below name things in the new project, so the project has to be in place first.
        // At 1250 the playhead stands inside f1 and inside the pop, which runs from 900 to 1500.
        editor->ui().setActiveFrame(QString("f1"));
        editor->ui().setSelection({"badge"});
        editor->ui().setSelectedBlockId(QString("spin"));
        editor->playback().seek(1250);
        QCoreApplication::processEvents();
    }
    ui::TimelinePanel* panel() { return window->findChild<ui::TimelinePanel*>(); }
    QString shot(const QString& name) { return "timeline-" + name + "-" + editor->theme().effective(); }
};

TEST_F(TimelineScreenshots, BothViewsInBothThemes) {
    make();
    for (const QString theme : {"light", "dark"}) {
        editor->theme().setTheme(theme);
        loadDesign();
        ui::TimelinePanel* p = panel();
        ASSERT_TRUE(p);
        p->resize(1280, 360);
        // Thumbnails arrive while events run. An idle queue alone could mean that work hasn't
        // begun, so the wait also asks for the picture of the last frame, f3, for up to five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!p->thumbnails().busy() && !p->thumbnails().thumbnail("f3").isNull(), 5000);
        editor->ui().setTimelineMode("keyframes");
        QCoreApplication::processEvents();
        // Three layers, six items: the group is one bar, the marker a diamond.
        EXPECT_EQ(p->keyframesView()->bars().size(), 6u);
        test_support::saveScreenshot(p, shot("keyframes"));
        editor->ui().setTimelineMode("frames");
        editor->ui().setShowClipLane(true);
        editor->ui().selectAudioClip(QString("drums"));
        QCoreApplication::processEvents();
        EXPECT_EQ(p->frameTracksView()->track()->lanes()->laneCount(), 3);
        test_support::saveScreenshot(p, shot("frames"));
        // The same editor serves both themes, as make() runs once before the loop, so the view is
        // put back for the next pass.
        editor->ui().setShowClipLane(false);
        editor->ui().setTimelineMode("keyframes");
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace tovasco
