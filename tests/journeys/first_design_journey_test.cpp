// A first design from an empty start to its exports: a text from the Text
// panel, a preset, a new colour in the properties panel, a shape from Elements
// snapped to the middle by dragging, a second frame with a transition, a
// sound on a lane; saved, the program quit and started again, the recent
// file reopened, then exported as MP4 and as GIF and both files read back.

#include "journey_harness.h"

#include "animation/timeline.h"
#include "animation/presets.h"
#include "document/layer_tree.h"
#include "features/animation/animation_panel_logic.h"
#include "features/export/export_engine.h"
#include "features/export/ui/export_dialog.h"
#include "media/asset_store.h"
#include "media/ffmpeg_media.h"
#include "media/media_fixtures.h"
#include "shell/primitives/select.h"

#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::journeys;

namespace {

const model::Frame& frameAt(ui::Editor& e, size_t i) { return *e.project().project()->frames.at(i); }

// The gallery's step: the person picks a preset for the selected text.
void applyPresetFromGallery(Journey& person, ui::Editor& e, const QString& textId) {
    // An emphasis, so the text still shows at the playhead's start.
    const model::AnimationPreset* preset = model::findPreset(QStringLiteral("pulse"));
    ASSERT_NE(preset, nullptr);
    QWidget* sections = person.find(QStringLiteral("Right panel sections"));
    ASSERT_NE(sections, nullptr);
    ASSERT_TRUE(person.click(QStringLiteral("Animation"), sections)) << names(person.visibleNames(sections)).toStdString();
    ASSERT_TRUE(person.waitFor(QStringLiteral("Add animation")));
    ASSERT_TRUE(person.click(QStringLiteral("Add animation")));
    ASSERT_TRUE(person.waitFor(QStringLiteral("Preset type")));
    ASSERT_TRUE(person.click(QStringLiteral("Emphasis"), person.find(QStringLiteral("Preset type"))));
    const QString tile = ui::animation::addPresetName(*preset);
    ASSERT_TRUE(person.waitFor(tile)) << names(person.visibleNames()).toStdString();
    ASSERT_TRUE(person.click(tile));
    person.settle();
    // The text now has the preset's blocks, and the list shows its card.
    const model::LayerPtr text = model::findLayer(frameAt(e, 0).layers, textId);
    ASSERT_NE(text, nullptr);
    ASSERT_FALSE(text->animations.empty());
    EXPECT_EQ(text->animations.front().presetId, preset->id);
    EXPECT_TRUE(person.waitFor(QStringLiteral("Animation blocks")));
    ASSERT_TRUE(person.click(QStringLiteral("Properties"), sections));
    person.settle();
}

// Opens Export, picks the format, answers the save dialog with `file` and
// waits for the toast that the file is ready.
void exportAs(Journey& person, const QString& format, const QString& file, const QString& readyToast,
              const std::function<void(QWidget*)>& adjust = {}) {
    ui::Editor& e = person.editor();
    ASSERT_TRUE(person.click("Export", person.find("Top bar")));
    auto* dialog = person.window()->findChild<ui::ExportDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(person.waitUntil([&] { return dialog->isVisible() && person.find<ui::Select>("Format", dialog); }));
    ASSERT_TRUE(chooseFormat(person, dialog, format)) << format.toStdString();
    if (adjust) adjust(dialog);
    const QString label = exportButtonName(dialog);
    ASSERT_TRUE(person.waitUntil([&] {
        QWidget* b = person.find(label, dialog);
        return b && b->isEnabled();
    })) << label.toStdString();
    const size_t toasts = e.toasts().toasts().size();
    person.dialogs().saveAnswers.push_back(file);
    ASSERT_TRUE(person.click(label, dialog));
    ASSERT_TRUE(person.waitUntil([&] { return e.toasts().toasts().size() > toasts && !dialog->isVisible(); }, 180000))
        << names(person.visibleTexts(dialog)).toStdString();
    EXPECT_EQ(e.toasts().toasts().back().title, readyToast);
}

}  // namespace

TEST(FirstDesignJourney, FromAnEmptyStartToAnMp4AndAGif) {
    Journey person;
    ui::Editor& e = person.start();
    const model::Canvas canvas = e.project().project()->canvas;
    const model::Point middle{canvas.width / 2, canvas.height / 2};

    // An empty start: one frame, no layers, a white stage.
    ASSERT_EQ(e.project().project()->frames.size(), 1u);
    EXPECT_TRUE(frameAt(e, 0).layers.empty());
    EXPECT_TRUE(near(person.colorAt(middle), Qt::white));
    EXPECT_TRUE(person.shows("No layers yet"));

    // Frame 1 lasts a second.
    ASSERT_TRUE(person.typeInto("Frame duration", "1")) << names(person.visibleNames()).toStdString();
    EXPECT_EQ(frameAt(e, 0).durationMs, 1000);

    // A text from the Text panel.
    ASSERT_TRUE(person.click("Text", person.find("Editor sections")));
    ASSERT_TRUE(person.click("Add a text box"));
    ASSERT_EQ(frameAt(e, 0).layers.size(), 1u);
    const model::LayerPtr text = frameAt(e, 0).layers[0];
    EXPECT_EQ(text->type, model::LayerType::Text);
    EXPECT_EQ(e.ui().state().selectedLayerIds, std::vector<QString>{text->id});

    applyPresetFromGallery(person, e, text->id);

    // Its colour, typed in the properties panel: the stage draws it red.
    ASSERT_TRUE(person.typeInto("Text color color", "ef4444")) << names(person.visibleNames()).toStdString();
    const model::LayerPtr red = model::findLayer(frameAt(e, 0).layers, text->id);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->fill.color, "#ef4444");
    const QRect textArea(person.toWorkspace({red->x, red->y}), person.toWorkspace({red->x + red->width, red->y + red->height}));
    EXPECT_GT(pixelsNear(person.stagePicture(), textArea, QColor("#ef4444"), 24), 20) << "red letters on the stage";

    // A shape from Elements, dragged away and back until it snaps to the middle.
    ASSERT_TRUE(person.click("Elements", person.find("Editor sections")));
    ASSERT_TRUE(person.click("Add Rounded square")) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    ASSERT_EQ(frameAt(e, 0).layers.size(), 2u);
    const QString squareId = frameAt(e, 0).layers[1]->id;
    auto square = [&] { return model::findLayer(frameAt(e, 0).layers, squareId); };
    auto centreOf = [](const model::LayerPtr& l) { return model::Point{l->x + l->width / 2, l->y + l->height / 2}; };
    person.dragOnCanvas(centreOf(square()), {300, 280});
    EXPECT_LT(centreOf(square()).x, 400);
    person.dragOnCanvas(centreOf(square()), {middle.x + 1, middle.y - 1});
    EXPECT_DOUBLE_EQ(centreOf(square()).x, middle.x) << "snapped to the middle";
    EXPECT_DOUBLE_EQ(centreOf(square()).y, middle.y);
    // (Off the middle, where the selection draws its pivot.)
    const model::Point inSquare{middle.x + 100, middle.y + 100};
    EXPECT_TRUE(near(person.colorAt(inSquare), QColor(square()->fill.color))) << person.colorAt(inSquare).name().toStdString();
    const QString squareColor = square()->fill.color;

    // A second frame of a second, with a dissolve from the first.
    ASSERT_TRUE(person.click("Add frame"));
    ASSERT_EQ(e.project().project()->frames.size(), 2u);
    EXPECT_TRUE(frameAt(e, 1).layers.empty());
    ASSERT_TRUE(person.typeInto("Frame duration", "1"));
    EXPECT_EQ(frameAt(e, 1).durationMs, 1000);
    ASSERT_TRUE(person.click("Frame tracks"));
    QWidget* card = person.waitFor("Frame 1, 1.0s");
    ASSERT_NE(card, nullptr) << names(person.visibleNames(person.find("Timeline"))).toStdString();
    person.hover(card);
    QWidget* add = person.waitFor("Add transition between Frame 1 and Frame 2");
    ASSERT_NE(add, nullptr) << names(person.visibleNames(person.find("Timeline"))).toStdString();
    person.click(add);
    ASSERT_TRUE(person.waitFor("Transition types")) << names(person.visibleNames(person.find("Right panel"))).toStdString();
    ASSERT_TRUE(person.click("Dissolve", person.find("Transition types")));
    EXPECT_EQ(frameAt(e, 0).transitionOut.type, "fade");
    EXPECT_TRUE(person.waitFor("Dissolve transition between Frame 1 and Frame 2"));

    // A sound imported in the Media panel and put on a lane.
    const QString song = person.path("song.wav");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fixtures::makeWav(1.5));
    }
    ASSERT_TRUE(person.click("Media", person.find("Editor sections")));
    person.mediaPicks.push_back({song});
    ASSERT_TRUE(person.click("Import media"));
    ASSERT_TRUE(person.waitUntil([&] { return !e.assets().audioAssets().empty(); }));
    const QString soundName = e.assets().audioAssets().front()->name;
    QWidget* addSound = person.waitFor("Add " + soundName + " to timeline");
    ASSERT_NE(addSound, nullptr) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    person.click(addSound);
    ASSERT_EQ(e.project().project()->audioClips.size(), 1u);
    EXPECT_EQ(e.project().project()->audioClips[0].assetId, e.assets().audioAssets().front()->id);
    // The lane shows the clip.
    ASSERT_TRUE(person.click("Frame tracks"));
    const QStringList lanes = Journey::paintedNames(person.find("Audio lanes"));
    EXPECT_TRUE(lanes.contains(soundName + ", audio lane 1")) << names(lanes).toStdString();

    // Saved with Ctrl+S into the file the save dialog names.
    const QString file = person.path("Journey.tovmo");
    person.dialogs().saveAnswers.push_back(file);
    person.press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.waitUntil([&] { return QFile::exists(file) && !e.isDirty(); }));
    EXPECT_EQ(person.title(), "Journey - Tovasco Motion");

    // Quit, start again, reopen the recent file.
    ASSERT_TRUE(person.quit());
    ui::Editor& again = person.start();
    EXPECT_TRUE(frameAt(again, 0).layers.empty()) << "a fresh start";
    ASSERT_TRUE(person.chooseFromMenu({"File", "Open Recent", "Journey"}));
    ASSERT_TRUE(person.waitUntil([&] { return again.project().project()->frames.size() == 2; }));
    EXPECT_EQ(frameAt(again, 0).layers.size(), 2u);
    EXPECT_EQ(frameAt(again, 0).transitionOut.type, "fade");
    EXPECT_EQ(again.project().project()->audioClips.size(), 1u);
    EXPECT_FALSE(again.isDirty());
    EXPECT_EQ(person.title(), "Journey - Tovasco Motion");
    const QRect workspace = person.canvasWorkspace()->rect();
    EXPECT_TRUE(workspace.contains(person.toWorkspace({0, 0})) &&
                workspace.contains(person.toWorkspace({canvas.width, canvas.height})))
        << "the opened design is fitted to the workspace";
    EXPECT_TRUE(person.waitUntil([&] { return near(person.colorAt(inSquare), QColor(squareColor)); }));

    // Exported as MP4 and read back with our own decoder.
    // Two frames of a second overlap for the dissolve; the timeline says how long.
    const double lengthMs = model::projectDurationMs(*again.project().project());
    exportAs(person, "mp4", person.path("Journey video"), "Your video is ready");
    const QByteArray video = readAll(person.path("Journey video.mp4"));
    ASSERT_FALSE(video.isEmpty());
    const auto probe = engine::probeVideoBytes(video);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->width, int(canvas.width));
    EXPECT_EQ(probe->height, int(canvas.height));
    EXPECT_TRUE(probe->hasAudio);
    auto decoder = engine::VideoFrameDecoder::open(video);
    ASSERT_NE(decoder, nullptr);
    const QImage first = decoder->frameAt(100);
    ASSERT_FALSE(first.isNull());
    // (The video's colour conversion moves a channel by a few steps.)
    EXPECT_TRUE(near(first.pixelColor(first.width() / 2, first.height() / 2), QColor(squareColor), 24))
        << first.pixelColor(first.width() / 2, first.height() / 2).name().toStdString() << " " << squareColor.toStdString();
    int frames = 0;
    double lastMs = -1;
    for (double ms = 0; ms < lengthMs + 500; ms += 1000.0 / 60) {
        if (decoder->frameAt(ms).isNull()) break;
        if (decoder->lastFrameMs() != lastMs) ++frames;
        lastMs = decoder->lastFrameMs();
    }
    EXPECT_EQ(frames, engine::exportFrameCount(lengthMs, 30));

    // Exported as GIF and read back with Qt's reader.
    exportAs(person, "gif", person.path("Journey loop"), "Your GIF is ready",
             [&](QWidget* dialog) { ASSERT_TRUE(person.click("480px", dialog)); });
    QImageReader gif(person.path("Journey loop.gif"));
    ASSERT_TRUE(gif.canRead()) << gif.errorString().toStdString();
    EXPECT_EQ(gif.size(), QSize(480, 480));
    EXPECT_GT(gif.imageCount(), 1);
    const QImage gifFirst = gif.read();
    EXPECT_TRUE(near(gifFirst.pixelColor(240, 240), QColor(squareColor), 24));
}
