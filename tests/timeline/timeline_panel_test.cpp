// The timeline panel in a whole editor, driven by pointer and keys as a
// person would: bar drags with snapping, Escape, the frame-end handle, clip
// drags and trims, drops of sound files, the bar's controls, the frames
// strip and the navigator, and the thumbnails.

#include "shell/editor_fixture.h"

#include "animation/preset_commands.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/timeline/audio_lanes.h"
#include "features/timeline/frame_thumbnails.h"
#include "features/timeline/frame_tracks.h"
#include "features/timeline/frames_strip.h"
#include "features/timeline/timeline_keyframes_view.h"
#include "features/timeline/timeline_panel.h"
#include "features/timeline/waveform.h"
#include "shell/primitives/primitives.h"
#include <QMenu>
#include "media/asset_store.h"
#include "media/media_import.h"
#include "render/playback_clock.h"
#include "support/animation_blocks.h"
#include "support/screenshots.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QtEndian>
#include <map>

namespace tovasco {
namespace {

using model::AnimationValue;
using test_support::animationBlock;

// A mono 16-bit WAV of a tone.
QByteArray wavBytes(double seconds, int rate = 8000) {
    // One channel of two bytes a sample: half a second at the default rate gives 4000 samples and
    // 8000 bytes of data.
    const int frames = int(seconds * rate);
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        // The peak of 12000 stays well inside the 16-bit range of 32767, so the cast can't
        // overflow, and the tone isn't silence, which leaves something for a waveform to show.
        const qint16 v = qint16(std::sin(i * 2 * M_PI * 220 / rate) * 12000);
        qToLittleEndian(v, pcm.data() + 2 * i);
    }
    QByteArray out("RIFF");
    // WAV numbers are little-endian, so the bytes are turned explicitly rather than copied in the
    // order of the machine.
    auto put32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    auto put16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    // The size counts everything after these first eight bytes: 36 bytes of header and the
    // samples. One second at 8000 Hz gives 36 + 16000 = 16036.
    put32(36 + quint32(pcm.size()));
    out.append("WAVEfmt ");
    put32(16);
    // From here the fields must keep this order: plain PCM, one channel, the rate, bytes per
    // second, bytes per sample frame and bits per sample. The rate of bytes is rate × 2 because a
    // mono 16-bit frame takes two bytes.
    put16(1);
    put16(1);
    put32(quint32(rate));
    put32(quint32(rate * 2));
    put16(2);
    put16(16);
    out.append("data");
    put32(quint32(pcm.size()));
    out.append(pcm);
    return out;
}

// A pointer event at a screen point, delivered to the widget that holds the
// mouse (it may have moved since the press, as bars do while dragged).
void sendAt(QWidget* w, QEvent::Type type, QPointF global, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt reports the button that caused an event apart from the buttons still held: a move has no
    // cause but the left button is down, and a release names the left button with none held any
    // more.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local position is worked out when the event is sent, so it stays right for a widget that
    // has moved under the pointer.
    QMouseEvent e(type, w->mapFromGlobal(global), global, button, buttons, modifiers);
    // The event goes straight to this widget, with no search for a child under the point; the
    // caller must name the widget that handles the drag.
    QApplication::sendEvent(w, &e);
}

// `pos` in the widget's coordinates at the time of the press of a drag.
struct Pointer {
    QWidget* w;
    QPointF origin;  // global position of the widget's top-left at the press
    void send(QEvent::Type type, QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        sendAt(w, type, origin + pos, modifiers);
    }
};

// Press, moves in steps, release: a person's drag that starts on a widget;
// positions are in the widget's coordinates at the press.
Pointer drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool release = true) {
    // The origin is read once, before the press. Later positions are added to it and so stay fixed
    // on the screen, even if the drag moves the widget or scrolls it.
    const Pointer p{w, QPointF(w->mapToGlobal(QPoint(0, 0)))};
    p.send(QEvent::MouseButtonPress, from, modifiers);
    // Four moves at a quarter, half, three quarters and the full way. The last is already at the
    // target, so checks made before the release see the final position.
    for (int i = 1; i <= 4; ++i) p.send(QEvent::MouseMove, from + (to - from) * (i / 4.0), modifiers);
    // Without the release the button stays down, and the returned pointer lets a test look at the
    // state in the middle of a drag and then go on with it.
    if (release) p.send(QEvent::MouseButtonRelease, to, modifiers);
    return p;
}

// The names a widget offers to assistive technology for what it draws itself.
QStringList accessibleNames(QWidget* w) {
    QStringList out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    // A widget with no accessible interface gives an empty list. Missing children are skipped, so
    // a place in the list need not equal the child's index.
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i)) out << child->text(QAccessible::Name);
    return out;
}

// Tests call make() first and then load(). A sound that a clip uses is imported in between,
// because the clip needs its id. The accessors search from the window each time they are called
// and keep no pointers of their own.
class TimelinePanelTest : public test::EditorFixture {
protected:
    ui::TimelinePanel* panel() { return window->findChild<ui::TimelinePanel*>(); }
    ui::KeyframesView* keyframes() { return panel()->keyframesView(); }
    ui::FrameTracksTrack* track() { return panel()->frameTracksView()->track(); }

    // Two frames: "Intro" (2 s) with a rectangle animated by a fade and a
    // move, and "Outro" (1 s) with a text layer.
    void load(const std::function<void(model::Project&)>& adjust = {}) {
        // The fade runs from 0 to 600 ms and the move from 800 to 1200. The gaps around them, and
        // the empty track after 1200, are what the drag and seek tests work with.
        auto project = model::createProject([&](model::Project& p) {
            p.canvas.width = 1080;
            p.canvas.height = 1920;
            auto rect = model::createRectLayer(p.canvas, [](model::Layer& l) {
                l.id = "box";
                l.name = "Box";
            });
            rect.animations = {animationBlock("fade", "opacity", AnimationValue::base(), AnimationValue::base(), 0, 600),
                               animationBlock("move", "position", AnimationValue::base(), AnimationValue::base(), 800, 400)};
            auto text = model::createTextLayer(p.canvas);
            text.id = "title";
            text.text = "Hello";
            p.frames = {model::createFrame([&](model::Frame& f) {
                            f.id = "intro";
                            f.name = "Intro";
                            f.durationMs = 2000;
                            f.layers = {std::make_shared<const model::Layer>(rect)};
                        }),
                        model::createFrame([&](model::Frame& f) {
                            f.id = "outro";
                            f.name = "Outro";
                            f.durationMs = 1000;
                            f.layers = {std::make_shared<const model::Layer>(text)};
                        })};
            // The caller's change comes last, so it sees the finished frames. Frames and layers
            // are shared as const objects: to alter one, copy it, change the copy and put a new
            // pointer in its place.
            if (adjust) adjust(p);
        });
        // Loading leaves nothing to undo, and many tests lean on that: after one undo, or after a
        // mere click, they expect canUndo() to be false.
        editor->project().reset(project);
        editor->ui().setActiveFrame(QString("intro"));
        // Queued updates run here, so that bars and cards match the new project before a test asks
        // for their positions.
        QCoreApplication::processEvents();
    }

    // The bar of an item as drawn in the Keyframes view.
    QRect bar(const QString& itemId) {
        // An unknown id gives an empty rectangle, which a test can check before it uses the bar.
        const int i = keyframes()->barIndex(itemId);
        return i < 0 ? QRect() : keyframes()->bars()[std::size_t(i)].rect;
    }
    // A drag starting at a point of a bar (offsets from its top-left).
    Pointer onView() { return Pointer{keyframes(), QPointF(keyframes()->mapToGlobal(QPoint(0, 0)))}; }

    // Looks in the first layer of the first frame alone, and gives null when the id isn't there.
    // The pointer leads into the current project, which an edit replaces, so call this again after
    // each change rather than keep the result.
    const model::AnimationBlock* block(const QString& id) {
        const auto& frame = editor->project().project()->frames[0];
        for (const auto& b : frame->layers[0]->animations)
            if (b.id == id) return &b;
        return nullptr;
    }

    engine::AudioAssetPtr importSound(const QString& name, double seconds) {
        // The sound goes through the real importer into the editor's asset store, so a clip that
        // holds its id finds it later. A failed import fails the test with the importer's errors
        // and gives null.
        const auto result = engine::importFiles({{name + ".wav", "audio/wav", wavBytes(seconds), {}}}, editor->assets());
        EXPECT_EQ(result.audio.size(), 1u) << result.errors.join("; ").toStdString();
        return result.audio.empty() ? nullptr : result.audio.front();
    }

    // A clip of `sound` named `name`, at 0 ms on the first lane.
    static model::AudioClip soundClip(const QString& id, const engine::AudioAssetPtr& sound, const QString& name,
                                      double durationMs) {
        // The sound must not be null, since its id is read. The clip's length is given apart from
        // the sound's, so a clip may be shorter than its sound and leave room for trimming.
        model::AudioClip c;
        c.id = id;
        c.assetId = sound->id;
        c.name = name;
        c.durationMs = durationMs;
        return c;
    }

    void framesMode() {
        // The switch goes through the UI state, as a saved mode would, and the events are handled
        // so that the track and the strip exist when this returns.
        editor->ui().setTimelineMode("frames");
        QCoreApplication::processEvents();
    }
};

TEST_F(TimelinePanelTest, BarDragSnapsToThePlayheadAsOneUndoStep) {
    make();
    load();
    // The playhead is a snap target, so its place must be set before the drag starts.
    editor->playback().seek(1200);
    // The bar is offered by its name, as a button.
    const int found = keyframes()->findBar("Opacity, 0.00s to 0.60s");
    ASSERT_GE(found, 0);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(keyframes());
    ASSERT_TRUE(view);
    QAccessibleInterface* button = view->child(found);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(QAccessible::Name), "Opacity, 0.00s to 0.60s");
    EXPECT_EQ(button->role(), QAccessible::Button);
    // Accessible rectangles are in screen coordinates and must be mapped back into the view before
    // they can be compared with the bar as drawn.
    const QRect fade = QRect(keyframes()->mapFromGlobal(button->rect().topLeft()), button->rect().size());
    EXPECT_EQ(fade, bar("fade"));
    // Move the fade so its start lands 3 ms before the playhead.
    const double dx = keyframes()->xAt(1197) - keyframes()->xAt(0);
    // The distance comes from the view's own scale, so the test holds for whatever width the
    // window gives the track. The grip is the middle of the bar, away from the trim handles at its
    // edges.
    const QPointF grip = QPointF(fade.center());
    const Pointer pointer = drag(keyframes(), grip, grip + QPointF(dx, 0), Qt::NoModifier, false);
    // The start at 1197 is 3 ms from the playhead, inside the threshold, so the guide stands on
    // the target and not on the pointer's time. It shows just while the button is down.
    EXPECT_EQ(keyframes()->guideMs(), 1200);
    pointer.send(QEvent::MouseButtonRelease, grip + QPointF(dx, 0));
    ASSERT_TRUE(block("fade"));
    EXPECT_EQ(block("fade")->startMs, 1200);
    EXPECT_FALSE(keyframes()->guideMs());
    EXPECT_FALSE(editor->project().inTransaction());
    editor->project().undo();
    EXPECT_EQ(block("fade")->startMs, 0);
    // The four moves of the drag were one transaction: a single undo brings back 0 and leaves
    // nothing more to undo.
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(TimelinePanelTest, AltMovesFreelyAndSameTrackBlocksStopEachOther) {
    make();
    // The second opacity block goes in by copying the layer and its frame, since both are const in
    // the project. It runs from 1500 to 1800, after the fade and on the same property.
    load([](model::Project& p) {
        auto layer = *p.frames[0]->layers[0];
        layer.animations.push_back(animationBlock("fade2", "opacity", AnimationValue::base(), AnimationValue::base(), 1500, 300));
        auto frame = *p.frames[0];
        frame.layers = {std::make_shared<const model::Layer>(layer)};
        p.frames[0] = std::make_shared<const model::Frame>(frame);
    });
    QPointF grip = QPointF(bar("fade").center());
    // Pixels for one millisecond. Drags below multiply by it to turn times into distances.
    const double px = keyframes()->xAt(1) - keyframes()->xAt(0);
    // With Alt the 1/30 s grid does not apply: 210 ms stays 210 ms (within rounding of a pixel).
    drag(keyframes(), grip, grip + QPointF(210 * px, 0), Qt::AltModifier);
    // The pointer is only as fine as the screen: one pixel is 1 / px milliseconds, and one more is
    // allowed for rounding.
    EXPECT_NEAR(block("fade")->startMs, 210, px > 0 ? 1 / px + 1 : 2);
    // The nearest grid times to 210 are 200 and 233.33, so a remainder of zero would mean that the
    // grid was applied after all.
    EXPECT_NE(std::fmod(block("fade")->startMs, 1000.0 / 30), 0);
    // The next opacity block at 1500 stops it; the move block (another property) does not.
    grip = QPointF(bar("fade").center());
    // The pointer asks for 2000 ms more, far past the other fade. The bar stops with its end at
    // 1500, which puts its start at 900, over the time of the move block.
    drag(keyframes(), grip, grip + QPointF(2000 * px, 0));
    EXPECT_EQ(block("fade")->startMs + block("fade")->durationMs, 1500);
    EXPECT_EQ(block("move")->startMs, 800);
}

TEST_F(TimelinePanelTest, EscapeMidDragPutsTheBarBackWithNoUndoStep) {
    make();
    load();
    const QRect move = bar("move");
    const double px = keyframes()->xAt(1) - keyframes()->xAt(0);
    // Grab the right trim handle and pull it out.
    const QPointF edge(move.right() - 2.0, move.center().y());
    // The button is still down when the call returns, so the key below arrives in the middle of
    // the trim.
    const Pointer pointer = drag(keyframes(), edge, edge + QPointF(500 * px, 0), Qt::NoModifier, false);
    // The project changes while the pointer moves, not first at the release; that is why the
    // transaction is open here and why cancelling has something to put back.
    EXPECT_GT(block("move")->durationMs, 400);
    EXPECT_TRUE(editor->project().inTransaction());
    // Escape rolls the open transaction back. The length returns to 400 and no step is left, so
    // undo doesn't offer a change that the user gave up.
    QTest::keyClick(keyframes(), Qt::Key_Escape);
    EXPECT_EQ(block("move")->startMs, 800);
    EXPECT_EQ(block("move")->durationMs, 400);
    EXPECT_FALSE(editor->project().inTransaction());
    // Moves after Escape change nothing; the release is not a click.
    pointer.send(QEvent::MouseMove, edge + QPointF(900 * px, 0));
    // The button is still down after Escape, so the rest of the gesture must be swallowed; the
    // pointer is now 900 ms to the right and could otherwise start the trim again.
    pointer.send(QEvent::MouseButtonRelease, edge + QPointF(900 * px, 0));
    EXPECT_EQ(block("move")->durationMs, 400);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(TimelinePanelTest, ClickSelectsAndKeysDeleteOrDuplicate) {
    make();
    load();
    const QPointF inMove = QPointF(bar("move").center());
    // A press that travels 2 px is a click.
    drag(keyframes(), inMove, inMove + QPointF(2, 0));
    // A click on a bar selects three things together: the block, the layer that holds it and the
    // animation tab on the right.
    EXPECT_EQ(editor->ui().state().selectedBlockId, QString("move"));
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{"box"});
    EXPECT_EQ(editor->ui().state().rightTab, "animation");
    EXPECT_FALSE(editor->project().canUndo());
    // The clicked bar also takes the focus inside the view, so the keys sent next act on it.
    EXPECT_EQ(keyframes()->focusedBar(), keyframes()->barIndex("move"));
    QTest::keyClick(keyframes(), Qt::Key_D, Qt::ControlModifier);
    const auto& blocks = editor->project().project()->frames[0]->layers[0]->animations;
    ASSERT_EQ(blocks.size(), 3u);
    // The copy is put at the end of the layer's blocks and becomes the selected one, so a further
    // key press would act on the copy.
    EXPECT_EQ(editor->ui().state().selectedBlockId, blocks.back().id);
    // Start and target are the same point, which makes this a plain click; it takes the selection
    // off the copy before the Delete key is sent.
    drag(keyframes(), QPointF(bar("fade").center()), QPointF(bar("fade").center()));
    QTest::keyClick(keyframes(), Qt::Key_Delete);
    EXPECT_FALSE(block("fade"));
    // Three blocks after the duplicate, less the fade, leaves two bars: the move and its copy.
    EXPECT_EQ(keyframes()->bars().size(), 2u);
}

TEST_F(TimelinePanelTest, LayerColumnSelectsAndEmptyTrackSeeksWhileLockedBarsStay) {
    make();
    // The locked layer is added on top of the usual one, with a block from 200 to 500 ms, so that
    // both a free and a locked bar are in view.
    load([](model::Project& p) {
        auto frame = *p.frames[0];
        auto locked = model::createRectLayer(p.canvas);
        locked.id = "pinned";
        locked.name = "Pinned";
        locked.locked = true;
        locked.animations = {animationBlock("spin", "rotation", AnimationValue::base(), AnimationValue::base(), 200, 500)};
        frame.layers.push_back(std::make_shared<const model::Layer>(locked));
        p.frames[0] = std::make_shared<const model::Frame>(frame);
    });
    // A click on a row of the layer column selects that layer alone.
    model::selectLayers(editor->ui(), {"box", "pinned"});
    const QRect spin = bar("spin");
    ASSERT_FALSE(spin.isEmpty());
    // Half of trackLeft() lies in the layer column, left of where the track begins, and the height
    // is taken from the layer's own bar to hit its row.
    QTest::mouseClick(keyframes(), Qt::LeftButton, Qt::NoModifier, QPoint(keyframes()->trackLeft() / 2, spin.center().y()));
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{"pinned"});
    // A bar of a locked layer does not move.
    drag(keyframes(), QPointF(spin.center()), QPointF(spin.center()) + QPointF(120, 0));
    // Neither the press nor a move of 120 px may open an edit on a locked layer.
    EXPECT_FALSE(editor->project().canUndo());
    // Pressing empty track seeks and pauses; moving keeps seeking.
    editor->playback().play();
    // The row of the fade is free at 1500 and 1800 ms: the fade ends at 600 and the move at 1200,
    // so the presses below land on no bar.
    const int emptyY = bar("fade").center().y();
    const Pointer seek =
        drag(keyframes(), QPointF(keyframes()->xAt(1500), emptyY), QPointF(keyframes()->xAt(1500), emptyY), Qt::NoModifier, false);
    // The press alone pauses, before any movement, or playback would run away from the time that
    // the pointer sets.
    EXPECT_FALSE(editor->playback().state().playing);
    EXPECT_NEAR(editor->playback().state().timeMs, 1500, 10);
    seek.send(QEvent::MouseMove, QPointF(keyframes()->xAt(1800), emptyY));
    EXPECT_NEAR(editor->playback().state().timeMs, 1800, 10);
    seek.send(QEvent::MouseButtonRelease, QPointF(keyframes()->xAt(1800), emptyY));
    // Seeking moves the clock and leaves the project alone, so there is nothing to undo.
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(TimelinePanelTest, FrameEndHandleSetsTheLengthAndFreezesTheScale) {
    make();
    load();
    auto* handle = keyframes()->findChild<ui::FrameEndHandle*>();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->accessibleName(), "Frame end");
    // Both positions are read before the press. The distance between them is what the pointer must
    // travel for 500 ms at the scale of that moment.
    const double x0 = keyframes()->xAt(2000);
    const double target = keyframes()->xAt(2500);
    const QPointF inHandle(handle->width() / 2.0, 30);
    // The handle moves along with the frame's end. The origin from before the press keeps the
    // later positions right on the screen.
    const Pointer pointer{handle, QPointF(handle->mapToGlobal(QPoint(0, 0)))};
    pointer.send(QEvent::MouseButtonPress, inHandle);
    // The span normally follows the frame's length. If it did so during the drag, the track would
    // rescale under the pointer and the end would drift away from it.
    const double spanBefore = keyframes()->spanMs();
    pointer.send(QEvent::MouseMove, inHandle + QPointF(target - x0, 0));
    EXPECT_EQ(keyframes()->spanMs(), spanBefore);  // the scale holds still
    pointer.send(QEvent::MouseButtonRelease, inHandle + QPointF(target - x0, 0));
    const double length = editor->project().project()->frames[0]->durationMs;
    // A step of the 1/30 s grid is 33.3 ms, which the tolerance covers.
    EXPECT_NEAR(length, 2500, 34);
    // Snapping a length that is already on the grid changes nothing, so equality shows that the
    // stored length is a grid time.
    EXPECT_EQ(length, model::snapTimeMs(length));
    // With the button up the span follows again: a frame of 2500 ms would be shown over 2875.
    EXPECT_DOUBLE_EQ(keyframes()->spanMs(), length * ui::keyframeSpanFactor);
    editor->project().undo();
    EXPECT_EQ(editor->project().project()->frames[0]->durationMs, 2000);
}

TEST_F(TimelinePanelTest, ZoomButtonsAndFitFollowThePresets) {
    make();
    load();
    auto* in = find<QPushButton>("Zoom timeline in");
    auto* out = find<QPushButton>("Zoom timeline out");
    auto* fit = find<QPushButton>("Fit");
    ASSERT_TRUE(in && out && fit);
    EXPECT_TRUE(fit->isChecked());
    QTest::mouseClick(in, Qt::LeftButton);
    // From the fitted view one step in goes to 400 px/s, whatever scale the fit happens to have.
    EXPECT_EQ(editor->ui().state().timelineZoom, 400);
    EXPECT_FALSE(fit->isChecked());
    // The track shows 2.3 s for the 2 s frame, so 400 px/s makes it 920 px wide.
    EXPECT_DOUBLE_EQ(keyframes()->trackWidth(), 2300 / 1000.0 * 400);
    QTest::mouseClick(fit, Qt::LeftButton);
    // Fit is stored as no zoom at all, not as a number, so it can go on following the size of the
    // panel.
    EXPECT_FALSE(editor->ui().state().timelineZoom);
    QTest::mouseClick(out, Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().timelineZoom, 100);
    editor->ui().setTimelineZoom(800);
    QTest::mouseClick(in, Qt::LeftButton);
    // 800 is the last preset; a further step in leaves it there.
    EXPECT_EQ(editor->ui().state().timelineZoom, 800);
}

// Records the areas a widget repaints.
class PaintSpy : public QObject {
public:
    // The spy sees the widget's events before the widget does, from here until the spy is
    // destroyed.
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* e) override {
        // The pieces of the region are kept, not its bounding box: a box around the old and the
        // new place of the playhead would look like one wide repaint.
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) rects.push_back(r);
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};

TEST_F(TimelinePanelTest, PlayheadMovesWithoutRepaintingTheView) {
    make();
    load();
    // Let the first layout passes and the thumbnails drawn off the window
    // thread settle before watching.
    for (int i = 0; i < 5; ++i) QTest::qWait(40);
    // Whatever is still waiting to be drawn is drawn now, before the spy is set; otherwise it
    // would be counted as caused by the playhead.
    window->repaint();
    QCoreApplication::processEvents();
    PaintSpy spy(keyframes());
    for (double t : {100.0, 400.0, 900.0, 1600.0}) {
        editor->playback().seek(t);
        QCoreApplication::processEvents();
        // The playhead is a widget of its own that is moved over the view, so its geometry alone
        // tells where the time is shown.
        EXPECT_NEAR(keyframes()->playhead()->geometry().center().x(), keyframes()->xAt(t), 1);
    }
    window->repaint();
    // Only the strips the playhead left and entered were drawn again.
    ASSERT_FALSE(spy.rects.empty());
    // The strip left and the strip entered may touch and be joined, which allows twice the width.
    // A repaint of the whole view would give a rectangle as wide as the view.
    for (const QRect& r : spy.rects) EXPECT_LE(r.width(), 2 * ui::TimelinePlayhead::kWidth) << r.x() << "," << r.width();
}

TEST_F(TimelinePanelTest, CtrlWheelZoomsFromTheFittedScale) {
    make();
    load();
    // The scale of the fitted view in px/s, the unit in which a zoom is stored.
    const double fitted = keyframes()->trackWidth() / keyframes()->spanMs() * 1000;
    const QPointF at(keyframes()->xAt(500), 40);
    // One notch away from the user. Qt gives that as +120, while wheelZoom() zooms in for a
    // negative delta, so the view has to turn the sign round.
    QWheelEvent up(at, keyframes()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(keyframes(), &up);
    ASSERT_TRUE(editor->ui().state().timelineZoom);
    // The first notch starts from the fitted scale, so the view doesn't jump to a preset. It
    // multiplies that scale by exp(0.24), about 1.27.
    EXPECT_NEAR(*editor->ui().state().timelineZoom, fitted * std::exp(0.24), 1e-6);
    // Without Ctrl the wheel only scrolls.
    QWheelEvent plain(at, keyframes()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const auto before = editor->ui().state().timelineZoom;
    QApplication::sendEvent(keyframes(), &plain);
    EXPECT_EQ(editor->ui().state().timelineZoom, before);
}

TEST_F(TimelinePanelTest, TransportAndViewSwitch) {
    make();
    load();
    auto* time = find<QLabel>("Playhead time");
    ASSERT_TRUE(time);
    editor->playback().seek(1500);
    // The label gives minutes, seconds and hundredths: the playhead first, then the length of the
    // active frame, 2 s.
    EXPECT_EQ(time->text(), "0:01.50 / 0:02.00");
    auto* loop = find<QPushButton>("Loop");
    ASSERT_TRUE(loop);
    // Looping is on from the start, so the first click turns it off.
    EXPECT_TRUE(loop->isChecked());
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_FALSE(editor->playback().state().loop);
    QTest::mouseClick(find<QPushButton>("Back to start"), Qt::LeftButton);
    EXPECT_EQ(editor->playback().state().timeMs, 0);
    QTest::mouseClick(find<QPushButton>("Frame tracks"), Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().timelineMode, "frames");
    // The view decides what plays: the frame tracks show the whole design, so the clock runs over
    // the project rather than the active frame.
    EXPECT_EQ(editor->playback().state().scope, engine::PlaybackScope::Project);
    EXPECT_TRUE(find<QPushButton>("Clip lane"));
    // The two views swap their controls: the clip lane button comes with the frame tracks, and the
    // navigator's steps go with the keyframes.
    EXPECT_FALSE(find<QPushButton>("Previous frame"));
    QTest::mouseClick(find<QPushButton>("Keyframes"), Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().timelineMode, "keyframes");
    EXPECT_FALSE(find<QPushButton>("Clip lane"));
}

TEST_F(TimelinePanelTest, BarTooltipsFollowTheClockAndTheView) {
    make();
    load();
    // A missing control or tooltip comes back as a text in angle brackets instead of a null
    // pointer, so the comparison fails with a message that names it and the other cases still run.
    // A shortcut is added in square brackets.
    auto tip = [&](const QString& name) -> QString {
        auto* w = find<QWidget>(name);
        if (!w) return "<no " + name + ">";
        auto* t = w->findChild<ui::Tooltip*>();
        if (!t) return "<no tooltip>";
        return t->content()->shortcut().isEmpty() ? t->text() : t->text() + " [" + t->content()->shortcut() + "]";
    };
    struct Case {
        const char* control;
        const char* tooltip;
    } const keyframesView[] = {{"Back to start", "Back to start"},
                               {"Play", "Play [Space]"},
                               {"Loop", "Looping"},
                               {"Zoom timeline out", "Zoom out [Ctrl+Scroll]"},
                               {"Fit", "Fit the frame to the panel"},
                               {"Zoom timeline in", "Zoom in"},
                               {"Add frame", "Add a frame after this one"}};
    for (const Case& c : keyframesView) EXPECT_EQ(tip(c.control), c.tooltip) << c.control;
    QTest::mouseClick(find<QPushButton>("Loop"), Qt::LeftButton);
    // The tooltip tells the state, not what a click will do: "Looping" while it loops, "Play once"
    // after it was turned off.
    EXPECT_EQ(tip("Loop"), "Play once");
    EXPECT_FALSE(find<QPushButton>("Loop")->isChecked());
    QTest::mouseClick(find<QPushButton>("Play"), Qt::LeftButton);
    EXPECT_TRUE(editor->playback().state().playing);
    // The button's accessible name changes with the clock, so it is found as "Pause" from here on
    // and no longer as "Play".
    EXPECT_EQ(tip("Pause"), "Pause [Space]");
    QTest::mouseClick(find<QPushButton>("Pause"), Qt::LeftButton);
    EXPECT_FALSE(editor->playback().state().playing);
    framesMode();
    EXPECT_EQ(tip("Fit"), "Fit every frame to the panel");
    // "Add frame" and "New frame" add a frame after the active one.
    editor->ui().setActiveFrame(QString("intro"));
    QTest::mouseClick(find<QPushButton>("New frame"), Qt::LeftButton);
    ASSERT_EQ(editor->project().project()->frames.size(), 3u);
    // The new frame went in at index 1, right after the active "intro", and pushed "outro" from 1
    // to 2.
    EXPECT_EQ(editor->project().project()->frames[2]->id, "outro");
    editor->ui().setTimelineMode("keyframes");
    editor->ui().setActiveFrame(QString("outro"));
    QCoreApplication::processEvents();
    QTest::mouseClick(find<QPushButton>("Add frame"), Qt::LeftButton);
    ASSERT_EQ(editor->project().project()->frames.size(), 4u);
    // This time "outro" itself was active, so the new frame follows it and it stays at index 2 of
    // four.
    EXPECT_EQ(editor->project().project()->frames[2]->id, "outro");
}

TEST_F(TimelinePanelTest, ClipDragBelowTheThirdLaneAndTwoPixelPress) {
    make();
    auto sound = importSound("Beat", 2);
    ASSERT_TRUE(sound);
    load([&](model::Project& p) {
        p.audioClips = {soundClip("c1", sound, "Beat", 2000)};
    });
    framesMode();
    ui::AudioLanes* lanes = track()->lanes();
    // The lane in use and one spare below it.
    EXPECT_EQ(lanes->laneCount(), 2);
    ASSERT_TRUE(lanes->clip("c1"));
    EXPECT_EQ(accessibleNames(lanes).value(0), "Beat, audio lane 1");
    const QPointF grip = QPointF(lanes->clip("c1")->rect.center());
    // 2 px: selected, nothing moved, no undo step.
    drag(lanes, grip, grip + QPointF(2, 0));
    EXPECT_EQ(editor->ui().state().selectedAudioClipId, QString("c1"));
    EXPECT_FALSE(editor->project().canUndo());
    // Down by far more than three lanes, twice: it ends on the third.
    drag(lanes, grip, grip + QPointF(0, 4 * 36.0));
    // A spare lane shows up only once the one above it is used, so one drag need not reach the
    // third lane. The second starts from the clip's new box and asks for four lanes more; the
    // index stops at 2.
    drag(lanes, QPointF(lanes->clip("c1")->rect.center()), QPointF(lanes->clip("c1")->rect.center()) + QPointF(0, 4 * 36.0));
    EXPECT_EQ(editor->project().project()->audioClips[0].lane, 2);
    EXPECT_EQ(lanes->clip("c1")->name, "Beat, audio lane 3");
    // The pointer went straight down, so the start must not change with the lane.
    EXPECT_EQ(editor->project().project()->audioClips[0].startMs, 0);
    // Escape clears the clip selection.
    QTest::keyClick(lanes, Qt::Key_Escape);
    EXPECT_FALSE(editor->ui().state().selectedAudioClipId);
}

TEST_F(TimelinePanelTest, TrimmingAClipIsOneUndoStepAndEscapeCancels) {
    make();
    auto sound = importSound("Loop", 3);
    ASSERT_TRUE(sound);
    // The clip is shorter than its sound, 2500 of 3000 ms, and starts at 500. That leaves room on
    // both sides for a trim.
    load([&](model::Project& p) {
        model::AudioClip c = soundClip("c1", sound, "Loop", 2500);
        c.startMs = 500;
        p.audioClips = {c};
    });
    framesMode();
    ui::AudioLanes* lanes = track()->lanes();
    const QStringList names = accessibleNames(lanes);
    EXPECT_TRUE(names.contains("Loop start"));
    EXPECT_TRUE(names.contains("Loop end"));
    // The handle is found from the clip's own box, as the view does it, so the test needn't know
    // how wide a handle is.
    const QRect end = ui::AudioLanes::endHandleRect(*lanes->clip("c1"));
    const double px = track()->xAt(1) - track()->xAt(0);
    const double spanBefore = track()->spanMs();
    const QPointF grip = QPointF(end.center());
    const Pointer trim = drag(lanes, grip, grip - QPointF(1000 * px, 0), Qt::AltModifier, false);
    // A held span keeps the scale still while the clip changes; it is taken at the value from
    // before the press and let go at the release.
    EXPECT_EQ(track()->frozenSpan(), spanBefore);
    trim.send(QEvent::MouseButtonRelease, grip - QPointF(1000 * px, 0), Qt::AltModifier);
    EXPECT_FALSE(track()->frozenSpan());
    // 2500 less 1000. Alt keeps the grid and the snap targets out, so only the size of a pixel
    // limits how close it gets.
    EXPECT_NEAR(editor->project().project()->audioClips[0].durationMs, 1500, 1 / px + 1);
    editor->project().undo();
    EXPECT_EQ(editor->project().project()->audioClips[0].durationMs, 2500);
    EXPECT_FALSE(editor->project().canUndo());
    // Escape while trimming the start puts it back.
    const QPointF startGrip = QPointF(ui::AudioLanes::startHandleRect(*lanes->clip("c1")).center());
    // The start is pulled 400 ms to the right and held; the edit is live, so the project already
    // has the later start.
    const Pointer pull = drag(lanes, startGrip, startGrip + QPointF(400 * px, 0), Qt::NoModifier, false);
    EXPECT_GT(editor->project().project()->audioClips[0].startMs, 500);
    // Escape goes to the lanes, which hold the drag. The release after it must not store the trim
    // again, so the start stays at 500 and no step remains.
    QTest::keyClick(lanes, Qt::Key_Escape);
    pull.send(QEvent::MouseButtonRelease, startGrip + QPointF(400 * px, 0));
    EXPECT_EQ(editor->project().project()->audioClips[0].startMs, 500);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(TimelinePanelTest, ALongSoundAtACloseZoomDrawsOnlyTheShownPartOfItsWaveform) {
    make();
    auto sound = importSound("Voice", 100);
    load([&](model::Project& p) {
        p.audioClips = {soundClip("a", sound, "Voice", 100000)};
        // The frame is copied before it is made longer, because the project holds it as const.
        auto frame = std::make_shared<model::Frame>(*p.frames[0]);
        frame->durationMs = 60000;  // a long frame, so the track spans the sound
        p.frames[0] = frame;
    });
    framesMode();
    editor->ui().setTimelineZoom(800);
    QCoreApplication::processEvents();
    ui::AudioLanes* lanes = track()->lanes();
    // The waveform is made while painting and the size of its picture is checked below, so a paint
    // is forced first.
    lanes->repaint();
    const ui::ClipBox* clip = lanes->clip("a");
    ASSERT_NE(clip, nullptr);
    const int shown = lanes->visibleRegion().boundingRect().width();
    // The test says something only if most of the clip is out of view; this guards against a
    // window wide enough to show it all.
    ASSERT_GT(clip->rect.width(), 4 * shown);
    ASSERT_FALSE(clip->waveform.isNull());
    // A pixmap counts device pixels. Divided by its ratio, the width can be compared with widget
    // sizes on a dense screen too.
    const double drawn = clip->waveform.width() / clip->waveform.devicePixelRatio();
    // The bound follows the part shown plus a fixed margin, not the length of the clip. Drawing
    // the whole sound would make the picture grow with every step of the zoom.
    EXPECT_LE(drawn, shown + 3 * 512);
    EXPECT_EQ(clip->waveformLeft, 0);
}

TEST_F(TimelinePanelTest, ClipNamesShowMutedAndMissing) {
    make();
    auto sound = importSound("Voice", 1);
    load([&](model::Project& p) {
        model::AudioClip a = soundClip("a", sound, "Voice", 1000);
        a.muted = true;
        // The second clip starts as a copy of the first, mute flag included, so that flag is
        // cleared again to see the missing file on its own.
        model::AudioClip gone = a;
        gone.id = "b";
        // No asset has this id, which is how a lost sound looks to the lanes: the clip is still
        // there, but its sound isn't.
        gone.assetId = "no-such-sound";
        gone.name = "Old";
        gone.lane = 1;
        gone.muted = false;
        p.audioClips = {a, gone};
    });
    framesMode();
    ui::AudioLanes* lanes = track()->lanes();
    const QStringList names = accessibleNames(lanes);
    EXPECT_TRUE(names.contains("Voice, audio lane 1, muted"));
    EXPECT_TRUE(names.contains("Old, audio lane 2, missing file"));
    // Each clip's trim handles, named and titled.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(lanes);
    ASSERT_TRUE(view);
    // Clips and their trim handles are children of the same accessible object; the role Grip picks
    // out the handles. A handle that isn't offered reads as an empty text below and fails the
    // comparison.
    std::map<QString, QString> handles;
    for (int i = 0; i < view->childCount(); ++i)
        if (QAccessibleInterface* part = view->child(i); part && part->role() == QAccessible::Grip)
            handles[part->text(QAccessible::Name)] = part->text(QAccessible::Description);
    EXPECT_EQ(handles["Voice start"], "Drag to trim the start");
    EXPECT_EQ(handles["Voice end"], "Drag to trim the end");
    // A clip without its sound keeps its handles and can still be trimmed.
    EXPECT_EQ(handles["Old start"], "Drag to trim the start");
    // A clip whose sound is gone says so in its box.
    EXPECT_EQ(lanes->clip("b")->text.text(), QString("Missing audio · Old"));
    EXPECT_EQ(lanes->clip("a")->text.text(), QString("Voice"));
    EXPECT_FALSE(lanes->clip("a")->waveform.isNull());
    EXPECT_TRUE(lanes->clip("b")->waveform.isNull());
    // Lanes 0 and 1 are in use, which brings up the third.
    EXPECT_EQ(lanes->laneCount(), 3);
    // Ctrl+D duplicates the selected clip, Delete removes it.
    drag(lanes, QPointF(lanes->clip("b")->rect.center()), QPointF(lanes->clip("b")->rect.center()));
    // The click before selected the clip with the missing sound; copying it works without the
    // file, since a clip holds just the id.
    QTest::keyClick(lanes, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(editor->project().project()->audioClips.size(), 3u);
    QTest::keyClick(lanes, Qt::Key_Delete);
    EXPECT_EQ(editor->project().project()->audioClips.size(), 2u);
}

TEST_F(TimelinePanelTest, AClipThatBecomesSelectedIsScrolledIntoView) {
    make();
    auto sound = importSound("Voice", 1);
    load([&](model::Project& p) {
        auto frame = *p.frames[0];
        // Ten seconds at 800 px/s make a track of more than 8000 px, so a clip at 9 s lies far
        // outside the view while it is scrolled to the start.
        frame.durationMs = 10000;
        p.frames[0] = std::make_shared<const model::Frame>(frame);
        model::AudioClip a = soundClip("late", sound, "Voice", 1000);
        a.startMs = 9000;
        p.audioClips = {a};
    });
    framesMode();
    editor->ui().setTimelineZoom(800);
    QCoreApplication::processEvents();
    QScrollArea* scroll = panel()->frameTracksView()->trackScroll();
    ASSERT_TRUE(scroll);
    scroll->horizontalScrollBar()->setValue(0);
    ui::AudioLanes* lanes = track()->lanes();
    const QRect clip = lanes->clip("late")->rect;
    // The part of the track in view, in the track's coordinates: it begins at the value of the
    // scroll bar and is as large as the viewport.
    const QRect shown(QPoint(scroll->horizontalScrollBar()->value(), 0), scroll->viewport()->size());
    // The clip must be out of view at first, or the scrolling would have nothing to prove.
    ASSERT_FALSE(shown.contains(lanes->mapTo(track(), clip.center())));
    // The selection is set in the UI state, with no click on the lanes, so the view has to react
    // to the change itself.
    editor->ui().selectAudioClip(QString("late"));
    QCoreApplication::processEvents();
    const QRect now(QPoint(scroll->horizontalScrollBar()->value(), 0), scroll->viewport()->size());
    // Only the horizontal place is tested: the height is replaced by 1, as the lanes may lie below
    // a low viewport.
    EXPECT_TRUE(now.contains(QPoint(lanes->mapTo(track(), clip.center()).x(), 1)));
}

TEST_F(TimelinePanelTest, ClipMenuMutesDuplicatesAndDeletes) {
    make();
    auto sound = importSound("Voice", 1);
    load([&](model::Project& p) {
        p.audioClips = {soundClip("a", sound, "Voice", 1000)};
    });
    framesMode();
    ui::AudioLanes* lanes = track()->lanes();
    // The menu opens from a context menu event on the clip. Closed menus may still hang on the
    // lanes as children, so the one that is visible is taken.
    auto openMenu = [&]() -> QMenu* {
        const QPoint at = lanes->clip("a")->rect.center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, lanes->mapToGlobal(at));
        QApplication::sendEvent(lanes, &e);
        QCoreApplication::processEvents();
        for (QMenu* m : lanes->findChildren<QMenu*>())
            if (m->isVisible()) return m;
        return nullptr;
    };
    // An entry is matched by the text that MenuContent gives for it or by its plain text; null
    // means that there is no such entry.
    auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (ui::MenuContent::textOf(a) == text || a->text() == text) return a;
        return nullptr;
    };
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    // Opening the menu selects the clip under the pointer, so the entries act on the clip the user
    // sees them for.
    EXPECT_EQ(editor->ui().state().selectedAudioClipId, QString("a"));
    ASSERT_TRUE(action(menu, "Duplicate"));
    EXPECT_EQ(ui::MenuContent::shortcutOf(action(menu, "Duplicate")), "Ctrl+D");
    ASSERT_TRUE(action(menu, "Delete"));
    EXPECT_EQ(ui::MenuContent::shortcutOf(action(menu, "Delete")), "Del");
    action(menu, "Mute")->trigger();
    // Triggering the action directly doesn't close the menu as a click would, so it is closed by
    // hand before the next one opens.
    menu->close();
    EXPECT_TRUE(editor->project().project()->audioClips[0].muted);
    menu = openMenu();
    // The entry offers the opposite of the clip's present state, so the muted clip gets "Unmute".
    ASSERT_TRUE(menu && action(menu, "Unmute"));
    action(menu, "Duplicate")->trigger();
    menu->close();
    EXPECT_EQ(editor->project().project()->audioClips.size(), 2u);
    menu = openMenu();
    action(menu, "Delete")->trigger();
    menu->close();
    ASSERT_EQ(editor->project().project()->audioClips.size(), 1u);
    // The menu was opened on "a", so the clip that remains is the copy, under an id of its own.
    EXPECT_NE(editor->project().project()->audioClips[0].id, "a");
}

TEST_F(TimelinePanelTest, ThreeSoundFilesDroppedOnALaneGoEndToEnd) {
    make();
    load([](model::Project& p) {
        auto frame = *p.frames[0];
        // A design of more than 4 s is needed, as the drop below is aimed at that time.
        frame.durationMs = 10000;
        p.frames[0] = std::make_shared<const model::Frame>(frame);
    });
    framesMode();
    QList<QUrl> urls;
    // Three different lengths, so that the sums checked below come out right only if the clips
    // follow each other in the order of the files.
    for (const auto& [name, seconds] : std::vector<std::pair<QString, double>>{{"one", 1.0}, {"two", 0.5}, {"three", 2.0}}) {
        QFile f(path(name + ".wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wavBytes(seconds));
        f.close();
        urls << QUrl::fromLocalFile(f.fileName());
    }
    // One file among the sounds is no sound. It must be turned down without holding back the other
    // three.
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    urls << QUrl::fromLocalFile(text.fileName());
    // Lanes 0 and 1 in use, so the third shows; drop at 4 s on it.
    auto sound = importSound("Bed", 1);
    editor->project().apply([&](model::Project& p) {
        model::AudioClip a = soundClip("bed", sound, "Bed", 1000);
        model::AudioClip b = a;
        b.id = "bed2";
        b.lane = 1;
        p.audioClips = {a, b};
    });
    ui::AudioLanes* lanes = track()->lanes();
    // The drop is aimed at the third lane, which exists only because the two clips use the first
    // two.
    ASSERT_EQ(lanes->laneCount(), 3);
    QMimeData data;
    data.setUrls(urls);
    // Lanes are 36 px high: 2 × 36 + 10 is 10 px into the third.
    const QPointF at(track()->xAt(4000), 2 * 36 + 10);
    // Qt asks with this event before it lets anything drop. The lanes accept it for the list as a
    // whole, with the text file in it.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lanes, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lanes, &drop);
    // The files are decoded away from the window: the drop returns at once.
    EXPECT_EQ(editor->project().project()->audioClips.size(), 2u);
    // Waits for the two clips that were there and the three new ones. They come in together once
    // decoding is done, and the event loop runs meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(editor->project().project()->audioClips.size(), 5u, 20000);
    const auto& clips = editor->project().project()->audioClips;
    ASSERT_EQ(clips.size(), 5u);
    const double start = clips[2].startMs;
    // The tolerance is one pixel in milliseconds, the span divided by the width, and 1 ms more;
    // the 1000s in it cancel out.
    EXPECT_NEAR(start, 4000, 1000.0 * track()->spanMs() / track()->trackWidth() / 1000 + 1);
    EXPECT_EQ(clips[2].name, "one");
    EXPECT_EQ(clips[3].name, "two");
    EXPECT_EQ(clips[4].name, "three");
    for (int i = 2; i < 5; ++i) EXPECT_EQ(clips[std::size_t(i)].lane, 2);
    // Each clip begins where the one before it ends: after 1 s comes "two", and after 1.5 s
    // "three".
    EXPECT_EQ(clips[3].startMs, clips[2].startMs + clips[2].durationMs);
    EXPECT_EQ(clips[4].startMs, clips[3].startMs + clips[3].durationMs);
    // The text file was refused with a toast; the drop is one undo step.
    ASSERT_FALSE(editor->toasts().toasts().empty());
    EXPECT_EQ(editor->toasts().toasts().back().title, "Couldn't import a file");
    // One undo takes out all three sounds at once and leaves the two clips that an earlier step
    // had put in.
    editor->project().undo();
    EXPECT_EQ(editor->project().project()->audioClips.size(), 2u);
}

TEST_F(TimelinePanelTest, ASoundDraggedFromMediaLandsAtThePointer) {
    make();
    load();
    framesMode();
    // The frame rows are there only with the clip lane shown, and the second drop below is aimed
    // at them.
    editor->ui().setShowClipLane(true);
    QCoreApplication::processEvents();
    auto sound = importSound("Bed", 0.5);
    ASSERT_TRUE(sound);
    // Returns whether the target took the drag, and sends the drop only then, as Qt would. The
    // same helper can thus check a refusal.
    auto dropOn = [&](QWidget* target, QPointF at, const QMimeData& data) {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return true;
    };
    QMimeData asset;
    // A drag from Media carries the sound's id as UTF-8 text under the type of its own, not the
    // file.
    asset.setData(ui::audioDragType, sound->id.toUtf8());
    ui::AudioLanes* lanes = track()->lanes();
    const double ms = track()->spanMs() / track()->trackWidth();  // one pixel
    // On a lane beyond the design's end: the pointer's time, not clamped to the end.
    ASSERT_TRUE(dropOn(lanes, QPointF(track()->xAt(3200), 10), asset));
    const auto& clips = editor->project().project()->audioClips;
    ASSERT_EQ(clips.size(), 1u);
    // The frames end at 3000, yet a clip may start later, so 3200 is kept apart from the size of a
    // pixel.
    EXPECT_NEAR(clips[0].startMs, 3200, ms + 1);
    EXPECT_EQ(clips[0].lane, 0);
    // Elsewhere on the track (the frame rows): the time stops at the design's end.
    ASSERT_TRUE(dropOn(track(), QPointF(track()->xAt(3200), ui::timelineRulerHeight + 20), asset));
    ASSERT_EQ(editor->project().project()->audioClips.size(), 2u);
    // The same x gives another time here: the frame rows belong to the design, so 3200 is cut to
    // its end at 3000.
    EXPECT_NEAR(editor->project().project()->audioClips[1].startMs, 3000, ms + 1);
    // Other drags are refused.
    QMimeData text;
    text.setText("hello");
    // Plain text is turned down on entering, by the lanes and by the track alike, so no drop
    // follows and the two clips stay the only ones.
    EXPECT_FALSE(dropOn(lanes, QPointF(track()->xAt(1000), 10), text));
    EXPECT_FALSE(dropOn(track(), QPointF(track()->xAt(1000), 30), text));
    EXPECT_EQ(editor->project().project()->audioClips.size(), 2u);
}

TEST_F(TimelinePanelTest, ClipLaneToggleAndEmptyLane) {
    make();
    load();
    framesMode();
    auto* toggle = find<QPushButton>("Clip lane");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked());
    // Hidden clip lane, no audio: one empty lane with its hint, no ruler or playhead.
    EXPECT_EQ(track()->layout(), ui::frameTracksLayout(false, false, 1));
    EXPECT_FALSE(track()->playhead()->isVisible());
    EXPECT_FALSE(track()->layout().showClips);
    // The markers belong to the clip rows, so they can't be found while those are hidden.
    EXPECT_FALSE(find<QPushButton>("Add a transition after Intro"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(editor->ui().state().showClipLane);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(track()->layout().showClips);
    EXPECT_TRUE(track()->playhead()->isVisible());
    const QStringList names = accessibleNames(track());
    // The track draws its bars itself; they and their end handles reach assistive technology as
    // children of the track.
    EXPECT_TRUE(names.contains("Outro, 1.0s"));
    EXPECT_TRUE(names.contains("Intro end"));
    // Clicking a frame bar makes it active and seeks to its start.
    const QPointF outro = QPointF(track()->bar("outro")->rect.center());
    drag(track(), outro, outro);
    EXPECT_EQ(editor->ui().state().activeFrameId, QString("outro"));
    // "Outro" begins where the 2 s of "Intro" end.
    EXPECT_EQ(editor->playback().state().timeMs, 2000);
    auto* marker = find<QPushButton>("Add a transition after Intro");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->toolTip(), "Add a transition");
    EXPECT_FALSE(marker->icon().isNull());  // the plus, drawn (text didn't fit the small button)
    QTest::mouseClick(marker, Qt::LeftButton);
    // The marker between two frames opens the transition of the frame before it, which is where
    // transitionOut is kept.
    EXPECT_EQ(editor->ui().state().transitionFrameId, QString("intro"));
    // Pressing the ruler seeks and makes the frame shown there active; past the end stops at the end.
    const QPointF ruler(track()->xAt(500), 10);
    // The button stays down, so the checks that follow see what the press alone does.
    const Pointer seek = drag(track(), ruler, ruler, Qt::NoModifier, false);
    EXPECT_EQ(editor->ui().state().activeFrameId, QString("intro"));
    EXPECT_NEAR(editor->playback().state().timeMs, 500, 10);
    seek.send(QEvent::MouseMove, QPointF(track()->xAt(3200), 10));
    seek.send(QEvent::MouseButtonRelease, QPointF(track()->xAt(3200), 10));
    // The frames last 2000 + 1000 ms; the pointer at 3200 is cut to that, and the very end still
    // counts as part of the last frame.
    EXPECT_EQ(editor->playback().state().timeMs, 3000);
    EXPECT_EQ(editor->ui().state().activeFrameId, QString("outro"));
    // Selecting, seeking and opening a transition are all UI state, so the project has no step
    // yet.
    EXPECT_FALSE(editor->project().canUndo());
    // A transition that overlaps the next frame: its marker spans the overlap, 44 px high at 50 px.
    editor->project().apply([](model::Project& p) {
        auto frame = *p.frames[0];
        frame.transitionOut.type = "fade";
        frame.transitionOut.durationMs = 600;
        p.frames[0] = std::make_shared<const model::Frame>(frame);
    });
    QCoreApplication::processEvents();
    // The overlap is asked from the model rather than taken as the 600 set above, so the test
    // holds if the model allows less. It must be above zero, or the marker would be the small
    // plus.
    const double overlap = model::transitionOverlapMs(*editor->project().project(), 0);
    ASSERT_GT(overlap, 0);
    auto* dissolve = find<QPushButton>("Dissolve transition after Intro");
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(dissolve->toolTip(), "Dissolve, " + ui::secondsText(overlap, 2));
    EXPECT_FALSE(dissolve->icon().isNull());
    const QRect at = dissolve->geometry();
    EXPECT_EQ(at.height(), 44);
    EXPECT_EQ(at.top(), int(ui::timelineRulerHeight) + 50);
    // The overlap lies at the end of "Intro": the next frame already begins at 2000 − overlap, and
    // the marker runs from there to 2000.
    EXPECT_NEAR(at.left(), track()->xAt(2000 - overlap), 1);
    // QRect::right() is the last pixel inside the rectangle, one short of the edge, hence the + 1.
    EXPECT_NEAR(at.right() + 1, track()->xAt(2000), 1);
}

TEST_F(TimelinePanelTest, FrameBarEndSetsTheFrameLengthAsOneStep) {
    make();
    load();
    framesMode();
    editor->ui().setShowClipLane(true);
    QCoreApplication::processEvents();
    // The handle sits in the bar of "intro", so the drag changes that frame's length and leaves
    // the length of the other one alone.
    const QRect end = ui::FrameTracksTrack::endHandleRect(*track()->bar("intro"));
    const double spanBefore = track()->spanMs();
    const QPointF grip = QPointF(end.center());
    const QPointF to(track()->xAt(2600), grip.y());
    const Pointer pointer = drag(track(), grip, to, Qt::NoModifier, false);
    // The track's span depends on the lengths of the frames, so it is held while one of them is
    // dragged.
    EXPECT_EQ(track()->frozenSpan(), spanBefore);
    pointer.send(QEvent::MouseButtonRelease, to);
    const double length = editor->project().project()->frames[0]->durationMs;
    // Wider than a grid step of 33.3 ms, since the grip is the middle of the handle and not the
    // exact end of the frame.
    EXPECT_NEAR(length, 2600, 40);
    EXPECT_EQ(length, model::snapTimeMs(length));
    EXPECT_FALSE(track()->frozenSpan());
    editor->project().undo();
    EXPECT_EQ(editor->project().project()->frames[0]->durationMs, 2000);
    EXPECT_FALSE(editor->project().canUndo());
    // Escape during the drag leaves no step.
    drag(track(), grip, to, Qt::NoModifier, false);
    // The undo brought back the old length and with it the old scale, so the grip and the target
    // from above still fit for this second drag.
    QTest::keyClick(track(), Qt::Key_Escape);
    EXPECT_EQ(editor->project().project()->frames[0]->durationMs, 2000);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(TimelinePanelTest, OneFrameDisablesDeleteAndTheNavigatorSteps) {
    make();
    // Keeps "intro" and drops "outro". A project must keep a frame, and with one left there is no
    // other to step to.
    load([](model::Project& p) { p.frames.resize(1); });
    auto* previous = find<QPushButton>("Previous frame");
    auto* next = find<QPushButton>("Next frame");
    ASSERT_TRUE(previous && next);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(find<QPushButton>("Intro, frame 1 of 1"));
    framesMode();
    auto* strip = panel()->frameTracksView()->strip();
    ASSERT_EQ(strip->cards().size(), 1u);
    auto* menuButton = strip->cards()[0]->menuButton();
    // The menu is a child of its button and its entries can be read without opening it.
    const auto actions = menuButton->findChild<QMenu*>()->actions();
    // Matched by its beginning, because the label gains a reason when the frame can't be deleted.
    const auto del = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->text().startsWith("Delete"); });
    ASSERT_NE(del, actions.end());
    EXPECT_EQ((*del)->text(), "Delete (needs another frame)");
    EXPECT_FALSE((*del)->isEnabled());
}

TEST_F(TimelinePanelTest, FrameMenuDuplicatesAndDeletesItsFrame) {
    make();
    load();
    framesMode();
    auto* strip = panel()->frameTracksView()->strip();
    // The actions are looked up in the strip's present cards at each call, since the cards change
    // with the frames.
    auto action = [&](std::size_t card, const QString& text) -> QAction* {
        for (QAction* a : strip->cards()[card]->menuButton()->findChild<QMenu*>()->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    EXPECT_EQ(strip->cards()[1]->menuButton()->accessibleName(), "Outro options");
    ASSERT_TRUE(action(1, "Duplicate"));
    action(1, "Duplicate")->trigger();
    QCoreApplication::processEvents();
    const auto& frames = editor->project().project()->frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1]->id, "outro");
    // The copy stands right after its original, at index 2, under a new id.
    EXPECT_NE(frames[2]->id, "outro");
    ASSERT_EQ(strip->cards().size(), 3u);
    ASSERT_TRUE(action(0, "Delete"));
    EXPECT_TRUE(action(0, "Delete")->isEnabled());
    action(0, "Delete")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->project().project()->frames.size(), 2u);
    // Card 0 was "intro". With it gone "outro" moves up to the front, followed by its copy.
    EXPECT_EQ(editor->project().project()->frames[0]->id, "outro");
    EXPECT_EQ(strip->cards().size(), 2u);
}

TEST_F(TimelinePanelTest, NavigatorStepsAndItsGridHeight) {
    make();
    load([](model::Project& p) {
        // Seven more frames make nine. The id is one behind the name: "f6" is called "Frame 7",
        // which the jump below relies on.
        for (int i = 2; i < 9; ++i)
            p.frames.push_back(model::createFrame([&](model::Frame& f) {
                f.id = "f" + QString::number(i);
                f.name = "Frame " + QString::number(i + 1);
            }));
    });
    QTest::mouseClick(find<QPushButton>("Next frame"), Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().activeFrameId, QString("outro"));
    auto* picker = find<QPushButton>("Outro, frame 2 of 9");
    ASSERT_TRUE(picker);
    // The button shows the short text, while its accessible name also says which frame it is.
    EXPECT_EQ(picker->text(), "Frame 2 of 9");
    QTest::mouseClick(picker, Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* grid = panel()->navigator()->grid();
    // Nine entries fill the three rows of 84 px that the grid shows at most.
    EXPECT_EQ(grid->height(), 252);
    auto* go = find<QPushButton>("Go to Frame 7");
    ASSERT_TRUE(go);
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().activeFrameId, QString("f6"));
    // Choosing a frame closes the list; it would otherwise cover the view of the frame just
    // chosen.
    EXPECT_FALSE(panel()->navigator()->popover()->isOpen());
    // The frame that was active is among those removed, so an existing one is made active before
    // the picker is looked up by its new name.
    editor->project().apply([](model::Project& p) { p.frames.resize(2); });
    editor->ui().setActiveFrame(QString("intro"));
    QTest::mouseClick(find<QPushButton>("Intro, frame 1 of 2"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The height is worked out anew when the list opens: two frames need one row.
    EXPECT_EQ(panel()->navigator()->grid()->height(), 84);
}

TEST_F(TimelinePanelTest, StripCardsSelectRenameAndReorder) {
    make();
    load();
    framesMode();
    auto* strip = panel()->frameTracksView()->strip();
    ASSERT_EQ(strip->cards().size(), 2u);
    ui::FrameCard* outro = strip->cards()[1];
    EXPECT_EQ(outro->accessibleName(), "Outro, 1.0s");
    // Cards are buttons; the active frame's is the current one.
    QAccessibleInterface* introCard = QAccessible::queryAccessibleInterface(strip->cards()[0]);
    QAccessibleInterface* outroCard = QAccessible::queryAccessibleInterface(outro);
    ASSERT_TRUE(introCard && outroCard);
    EXPECT_EQ(outroCard->role(), QAccessible::Button);
    EXPECT_EQ(outroCard->text(QAccessible::Name), "Outro, 1.0s");
    EXPECT_TRUE(introCard->state().active);
    EXPECT_FALSE(outroCard->state().active);
    // The transition button shows while a card beside it is hovered.
    EXPECT_FALSE(find<QPushButton>("Add transition between Intro and Outro"));
    // No real pointer is over the window, so the hover is made by sending the enter event to the
    // card.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(outro->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(outro, &enter);
    auto* transition = find<QPushButton>("Add transition between Intro and Outro");
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->toolTip(), "Add a transition");
    QTest::mouseClick(transition, Qt::LeftButton);
    // The button between two cards opens the transition of the left one.
    EXPECT_EQ(editor->ui().state().transitionFrameId, QString("intro"));
    // While its transition is open the button stays, pressed, with the pointer gone.
    QEvent leave(QEvent::Leave);
    // With the pointer gone the hover no longer keeps the button; the open transition does, and
    // closing it below lets the button go.
    QApplication::sendEvent(outro, &leave);
    QCoreApplication::processEvents();
    transition = find<QPushButton>("Add transition between Intro and Outro");
    ASSERT_TRUE(transition);
    EXPECT_TRUE(transition->isVisible());
    EXPECT_TRUE(transition->isChecked());
    // With a transition the button is named and titled by it and shows its picture.
    editor->project().apply([](model::Project& p) {
        auto frame = *p.frames[0];
        frame.transitionOut.type = "fade";
        frame.transitionOut.durationMs = 400;
        p.frames[0] = std::make_shared<const model::Frame>(frame);
    });
    QCoreApplication::processEvents();
    // Its accessible name changed with the transition, so the button is looked up again.
    transition = find<QPushButton>("Dissolve transition between Intro and Outro");
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->toolTip(), "Dissolve");
    EXPECT_FALSE(transition->icon().isNull());
    EXPECT_TRUE(transition->text().isEmpty());
    editor->ui().closeTransition();
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<QPushButton>("Dissolve transition between Intro and Outro"));
    // Takes the transition out again; the check further down that nothing can be undone depends on
    // it.
    editor->project().undo();
    // A press that moves less than 4 px selects and seeks.
    drag(outro, {40, 20}, {43, 20});
    // 3 px is short of a drag, so the card acts as a button: its frame becomes active and the
    // clock goes to its start at 2000, with no step.
    EXPECT_EQ(editor->ui().state().activeFrameId, QString("outro"));
    EXPECT_EQ(editor->playback().state().timeMs, 2000);
    EXPECT_FALSE(editor->project().canUndo());
    // Double-click the name to rename.
    QTest::mouseDClick(outro->nameLabel(), Qt::LeftButton);
    auto* field = find<QLineEdit>("Frame name");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->maxLength(), 60);
    // The old name is selected first, so that typing replaces it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, "The end");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(editor->project().project()->frames[1]->name, "The end");
    // Alt+Left moves the card one place.
    ui::FrameCard* card = strip->cards()[1];
    // "Outro", now called "The end", goes from index 1 to 0; its id is what shows it below.
    QTest::keyClick(card, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(editor->project().project()->frames[0]->id, "outro");
    // Dragging the first card onto the second moves it there.
    QCoreApplication::processEvents();
    // The cards are fetched again, because the order has just changed.
    ui::FrameCard* first = strip->cards()[0];
    ui::FrameCard* second = strip->cards()[1];
    // The middle of the second card, given in the coordinates of the first, because drag() takes
    // its positions in the widget that is pressed.
    const QPoint target = first->mapFromGlobal(second->mapToGlobal(QPoint(second->width() / 2, 20)));
    drag(first, {40, 20}, QPointF(target));
    EXPECT_EQ(editor->project().project()->frames[1]->id, "outro");
}

TEST_F(TimelinePanelTest, ThumbnailsHaveTheCanvasShapeAndTypingRedrawsOnlyThatFrameOnce) {
    make();
    load();
    auto& thumbs = panel()->thumbnails();
    // Not being busy isn't enough at the start, when nothing may have been asked for yet; a
    // picture of the second frame shows that the first round is through.
    QTRY_VERIFY_WITH_TIMEOUT(!thumbs.busy() && !thumbs.thumbnail("outro").isNull(), 5000);
    // Whatever the start-up still changes (fonts arriving) is drawn first.
    QTest::qWait(400);
    QTRY_VERIFY_WITH_TIMEOUT(!thumbs.busy(), 5000);
    EXPECT_EQ(thumbs.thumbnail("intro").size(), QSize(288, 512));
    // Start-up may have drawn a frame more than once, so the tests below count from here and not
    // from zero.
    const int intro = thumbs.renderCount("intro");
    const int outro = thumbs.renderCount("outro");
    // Type five characters 60 ms apart into the text layer of the second frame.
    editor->ui().setActiveFrame(QString("outro"));
    for (const char* text : {"Hello W", "Hello Wo", "Hello Wor", "Hello Worl", "Hello World"}) {
        const QString t = text;
        model::updateLayerInActiveFrame(editor->project(), editor->ui(), "title", [t](model::Layer& l) { l.text = t; });
        QTest::qWait(60);
        // The edits come 60 ms apart and the drawing waits for a pause, so the count must not move
        // while the typing goes on.
        EXPECT_EQ(thumbs.renderCount("outro"), outro);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!thumbs.busy() && thumbs.renderCount("outro") == outro + 1, 5000);
    // A second drawing of the same edits would turn up in this time; it also shows that the other
    // frame isn't touched.
    QTest::qWait(400);
    EXPECT_EQ(thumbs.renderCount("outro"), outro + 1);
    EXPECT_EQ(thumbs.renderCount("intro"), intro);
    // A landscape canvas: 288 × 162, every frame drawn again.
    editor->project().apply([](model::Project& p) {
        p.canvas.width = 1920;
        p.canvas.height = 1080;
    });
    // The size of the canvas is part of what a thumbnail is made from, so a new size makes the old
    // pictures out of date: 288 × 1080 / 1920 = 162.
    QTRY_VERIFY_WITH_TIMEOUT(!thumbs.busy() && thumbs.renderCount("intro") == intro + 1, 5000);
    EXPECT_EQ(thumbs.thumbnail("intro").size(), QSize(288, 162));
    // A raised fonts version redraws every frame.
    editor->ui().bumpFontsVersion();
    QTRY_VERIFY_WITH_TIMEOUT(!thumbs.busy() && thumbs.renderCount("intro") == intro + 2, 5000);
    // One drawing for the typing, one for the canvas and one for the fonts; "intro" had no typing
    // and stands at two.
    EXPECT_EQ(thumbs.renderCount("outro"), outro + 3);
}

TEST_F(TimelinePanelTest, EmptyFrameShowsItsHint) {
    make();
    load([](model::Project& p) {
        auto frame = *p.frames[0];
        // The layers go but the frame stays, so the view has a frame to name and no rows to show.
        frame.layers.clear();
        p.frames[0] = std::make_shared<const model::Frame>(frame);
    });
    bool found = false;
    // The label may exist while hidden, so it counts only if it can be seen as well as having the
    // right text.
    for (auto* label : keyframes()->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == "Animations in Intro") found = true;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tovasco
