/*
 * Checks the media panel of the timeline and the helpers behind it. Plain tests cover how often a
 * project uses an asset, the wording of the delete question and the drag data, working on small
 * projects assembled by the builder functions. The panel tests share a fixture that shows a real
 * panel beside an editor, feeds it files through the importer or a simulated drop, and then finds
 * controls by name to hover, focus or click them. Results are read back from the asset store, the
 * project, the toasts and the audition.
 */
#include "features/timeline/media_panel.h"
#include "features/timeline/media_panel_audition.h"
#include "features/timeline/media_panel_usage.h"

#include "document/factories.h"
#include "media/audio_engine.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/primitives.h"
#include "support/screenshots.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QUrl>

using namespace tovasco;
using ui::MediaAssetKind;

namespace {

// Comparing as std::string lets a failed expectation print both texts readably.
std::string s(const QString& q) { return q.toStdString(); }

model::LayerPtr layer(model::Layer l) { return std::make_shared<const model::Layer>(std::move(l)); }

model::Layer imageLayer(const QString& assetId) {
    return model::createImageLayer(model::Canvas{}, {assetId, "photo", 100, 100});
}

// Changes only the type and asset of the fill and leaves the rest as the layer came. It accepts a
// layer of any type, so a test can also put a fill where it should not count.
model::Layer filled(model::Layer l, model::FillType type, const QString& assetId) {
    l.fill.type = type;
    l.fill.assetId = assetId;
    return l;
}

// The family of the whole layer and the family of a mark are set separately. textIn("Inter",
// "Brand") gives one layer that uses two fonts: Inter as its base and Brand for the stretch from 0
// to 2.
model::Layer textIn(const QString& family, std::optional<QString> markFamily = std::nullopt) {
    model::Layer t = model::createTextLayer(model::Canvas{});
    t.font.family = family;
    if (markFamily) {
        model::TextMark mark;
        mark.from = 0;
        mark.to = 2;
        mark.style.family = markFamily;
        t.marks = std::vector<model::TextMark>{mark};
    }
    return t;
}

// A group here is a rectangle layer whose type is switched to Group and whose children are filled
// in. Groups make sure the counts reach nested layers and not just those directly in the frame.
model::Layer groupOf(std::vector<model::Layer> children) {
    model::Layer g = model::createRectLayer(model::Canvas{});
    g.type = model::LayerType::Group;
    for (auto& c : children) g.children.push_back(layer(std::move(c)));
    return g;
}

// The layers arrive as a copy, so they can be moved into shared pointers one by one, in
// drawing-list order. Without a background argument the frame keeps the one createFrame gave it.
model::FramePtr frameWith(std::vector<model::Layer> layers, std::optional<model::Fill> background = std::nullopt) {
    return model::createFrame([&](model::Frame& f) {
        for (auto& l : layers) f.layers.push_back(layer(std::move(l)));
        if (background) f.background = *background;
    });
}

model::Fill mediaFill(model::FillType type, const QString& assetId) {
    model::Fill f;
    f.type = type;
    f.assetId = assetId;
    return f;
}

// Each call creates a new id, so two clips of the same sound remain separate uses. With the fixed
// length of 500 ms, clips starting at 0 and 1000 do not overlap.
model::AudioClip clipOf(const QString& assetId, double startMs) {
    model::AudioClip c;
    c.id = model::createId();
    c.assetId = assetId;
    c.startMs = startMs;
    c.durationMs = 500;
    return c;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Leaves the corners transparent: the ellipse is inset by a tenth on each side, so a 640 by 480
// picture gets one of 512 by 384 starting at 64, 48. This gives the screenshots a picture with
// real transparency.
QByteArray prettyPicture(int w, int h, QColor from, QColor to) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.1, h * 0.1, w * 0.8, h * 0.8));
    // The painter has to let go of the image before it is encoded, so that all drawing is finished
    // in the pixels.
    p.end();
    return pngOf(image);
}

// The tests that import a font depend on this system font being installed. If it can't be opened,
// the result is an empty array.
QByteArray fontBytes() {
    QFile f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

// ---------------------------------------------------------------- counts and texts

TEST(MediaUsage, CountsEveryUseOfEachKind) {
    // The image "img" is used by a top-level image layer, an image layer in the group and the
    // picture fill of the grouped rectangle, which makes 3 layers. The backgrounds of the first
    // and third frame add 2, hence 5 in total. The video has one fill and one background. Brand is
    // counted as a layer font, as a mark and inside a group, so 3.
    const auto project = model::createProject([](model::Project& p) {
        p.frames = {
            frameWith({imageLayer("img"), groupOf({imageLayer("img"), filled(model::createRectLayer(p.canvas), model::FillType::Image, "img")}),
                       // A picture fill on a layer that can't show one doesn't count.
                       filled(imageLayer("other"), model::FillType::Image, "img"),
                       filled(model::createRectLayer(p.canvas), model::FillType::Video, "vid"), textIn("Brand"),
                       textIn("Inter", QString("Brand"))},
                      mediaFill(model::FillType::Image, "img")),
            frameWith({textIn("Inter"), groupOf({textIn("Brand")})}, mediaFill(model::FillType::Video, "vid")),
            frameWith({}, mediaFill(model::FillType::Image, "img")),
        };
        p.audioClips = {clipOf("snd", 0), clipOf("snd", 1000), clipOf("other", 2000)};
    });
    // These two numbers are the parts of the image total below: 3 + 2 = 5.
    EXPECT_EQ(ui::imageLayersUsing(*project, "img"), 3);
    EXPECT_EQ(ui::framesWithImageBackground(*project, "img"), 2);
    struct Case {
        MediaAssetKind kind;
        const char* key;
        int count;
    };
    // The keys differ by kind: asset ids for images, videos and sounds, but the family name for
    // fonts. Keys that nothing uses must give 0.
    const Case cases[] = {
        {MediaAssetKind::Image, "img", 5},   {MediaAssetKind::Image, "nothing", 0},
        {MediaAssetKind::Video, "vid", 2},   {MediaAssetKind::Sound, "snd", 2},
        {MediaAssetKind::Sound, "other", 1}, {MediaAssetKind::Font, "Brand", 3},
        {MediaAssetKind::Font, "Inter", 2},  {MediaAssetKind::Font, "Montserrat", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::mediaUsageCount(*project, c.kind, c.key), c.count) << c.key;
}

// The count chooses between singular and plural only in the first sentence, for both noun and
// verb: "1 design uses" against "3 designs use". What follows stays the same for a kind, including
// "They'll" after a single use. The title and both button texts don't depend on the kind.
TEST(MediaUsage, QuestionTextsPerKind) {
    struct Case {
        MediaAssetKind kind;
        int count;
        const char* description;
    };
    const Case cases[] = {
        {MediaAssetKind::Image, 3,
         "3 designs use this image. They'll show a gray placeholder until you replace the image. This can't be undone."},
        {MediaAssetKind::Image, 1,
         "1 design uses this image. They'll show a gray placeholder until you replace the image. This can't be undone."},
        {MediaAssetKind::Font, 1, "1 text layer uses this font. Those layers will use Inter until you import it again."},
        {MediaAssetKind::Font, 4, "4 text layers use this font. Those layers will use Inter until you import it again."},
        {MediaAssetKind::Video, 1,
         "1 layer, fill or background uses this video. They'll show a gray placeholder until you replace it. This "
         "can't be undone."},
        {MediaAssetKind::Video, 2,
         "2 layers, fills or backgrounds use this video. They'll show a gray placeholder until you replace it. This "
         "can't be undone."},
        {MediaAssetKind::Sound, 1,
         "1 clip uses this sound. They'll stay on the timeline, marked as missing and silent, until you delete them. "
         "This can't be undone."},
        {MediaAssetKind::Sound, 12,
         "12 clips use this sound. They'll stay on the timeline, marked as missing and silent, until you delete them. "
         "This can't be undone."},
    };
    for (const Case& c : cases) {
        const ui::MediaDeleteQuestion q = ui::mediaDeleteQuestion(c.kind, "Logo", c.count);
        EXPECT_EQ(s(q.title), "Delete Logo?");
        EXPECT_EQ(s(q.description), c.description);
        EXPECT_EQ(s(q.keep), "Keep it");
        EXPECT_EQ(s(q.confirm), "Delete media");
    }
}

// Comparing the whole format list, and not just asking for one format, proves that no URL or plain
// text travels along. Each kind has its own type, so a drop target can tell from the type alone
// whether it takes the asset.
TEST(MediaDrag, CarriesOnlyTheAssetIdUnderItsKindsType) {
    const std::pair<MediaAssetKind, const char*> cases[] = {{MediaAssetKind::Image, "application/x-tovasco-asset"},
                                                            {MediaAssetKind::Video, "application/x-tovasco-video"},
                                                            {MediaAssetKind::Sound, "application/x-tovasco-audio"}};
    for (const auto& [kind, type] : cases) {
        const auto data = ui::mediaAssetMimeData(kind, "asset-7");
        EXPECT_EQ(data->formats(), QStringList{type});
        EXPECT_EQ(data->data(type), "asset-7");
    }
}

// ---------------------------------------------------------------- the panel

class MediaPanelTest : public test::EditorFixture {
protected:
    // The editor must exist before the panel, which is built on its context and toasts. The panel
    // is really shown because many checks ask whether a widget is visible, and a child of a hidden
    // window never is. Running the events once lets the first layout settle.
    void SetUp() override {
        EditorFixture::SetUp();
        make();
        panel = std::make_unique<ui::MediaPanel>(editor->context(), editor->toasts(), nullptr,
                                                 [] { return engine::makeManualBackend(); });
        panel->resize(320, 900);
        panel->show();
        QCoreApplication::processEvents();
    }
    // The panel goes first because it was built on objects that belong to the editor.
    void TearDown() override {
        panel.reset();
        EditorFixture::TearDown();
    }
    engine::AssetStore& assets() { return editor->assets(); }
    // Imports straight into the store, without the panel's own import path, so the panel has to
    // pick up the new assets by itself. A failed assertion in here only leaves this helper; the
    // calling test is marked as failed but carries on.
    void addFiles(std::vector<engine::MediaFile> files) {
        const auto result = engine::importFiles(files, assets());
        ASSERT_TRUE(result.errors.isEmpty()) << s(result.errors.join("; "));
        QCoreApplication::processEvents();
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Sends the drag events directly to the panel, so no real drag by the window system is needed.
    // The highlight must be on after entering and off again once the drop is handled. The drag
    // data lives on the stack here, so it is valid only until this function returns.
    void drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(40, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &enter);
        EXPECT_TRUE(panel->dragHighlighted());
        QDropEvent dropped(QPointF(40, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &dropped);
        EXPECT_FALSE(panel->dragHighlighted());
    }
    // Tests read a null result as "not on screen": the extra buttons of a tile are expected to be
    // null until the tile is hovered or focused.
    template <typename T = QWidget>
    T* inPanel(const QString& name) {
        return find<T>(name, panel.get());
    }
    // Only delivers the enter event; the real cursor doesn't move and no leave event follows.
    void hover(QWidget* w) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &enter);
    }
    // A null widget fails here instead of crashing in the click. The events are run afterwards, so
    // what the click set off can be checked on the next line.
    void click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // One asset of each kind, in the order a person would import them.
    void importOneOfEach() {
        // The video is 96 by 64 because the tooltip test expects exactly that size in its text.
        fixtures::VideoRecipe recipe;
        recipe.width = 96;
        recipe.height = 64;
        addFiles({{"Brand.ttf", "", fontBytes(), {}},
                  {"sunset.png", "", prettyPicture(640, 480, QColor("#f97316"), QColor("#db2777")), {}},
                  {"intro.mp4", "video/mp4", fixtures::makeVideo(recipe), {}},
                  {"beat.wav", "audio/wav", fixtures::makeWav(1.5, 2, 44100, 0.6), {}}});
    }
    // Kept as a pointer so that its lifetime can be fitted between the editor's creation in SetUp
    // and its end in TearDown.
    std::unique_ptr<ui::MediaPanel> panel;
};

TEST_F(MediaPanelTest, EmptyPanelInvitesAnImport) {
    for (const char* text : {"Media", "No media yet", "Or drop images, video, audio or fonts here.",
                             "Import photos, logos, video or sound. Click an image or video to add it, or add sound "
                             "to the timeline."}) {
        bool shown = false;
        // A matching label counts only if it is visible, since a hidden label with the right text
        // would not invite anybody.
        for (QLabel* label : panel->findChildren<QLabel*>()) shown = shown || (label->isVisible() && label->text() == text);
        EXPECT_TRUE(shown) << text;
    }
    EXPECT_TRUE(inPanel<QPushButton>("Import media"));
    test_support::saveScreenshot(panel.get(), "media-panel-empty");
}

TEST_F(MediaPanelTest, OneAssetOfEachKind) {
    importOneOfEach();
    EXPECT_FALSE(inPanel<QLabel>("No media yet"));
    test_support::saveScreenshot(panel.get(), "media-panel-dark");
    ui::applyTheme("light");
    QCoreApplication::processEvents();
    test_support::saveScreenshot(panel.get(), "media-panel-light");
    // Dark is restored before the remaining checks, so the hover screenshot below matches the
    // first one.
    ui::applyTheme("dark");
    QCoreApplication::processEvents();
    // Sections from the top: fonts, images, videos, sounds.
    const QStringList order{"Imported fonts", "Images", "Videos", "Audio"};
    // Starting at -1 lets the first section sit at the very top, y = 0, and still pass. After that
    // each section must begin strictly below the one before it.
    int lastY = -1;
    for (const QString& name : order) {
        QWidget* part = inPanel(name);
        ASSERT_TRUE(part) << s(name);
        const int y = part->mapTo(panel.get(), QPoint(0, 0)).y();
        EXPECT_GT(y, lastY) << s(name);
        lastY = y;
    }
    for (const char* name : {"Imported media", "Imported videos", "Imported audio", "Add sunset", "Add intro",
                             "Delete Brand", "Play beat", "Add beat to timeline"})
        EXPECT_TRUE(inPanel(name)) << name;
    EXPECT_EQ(s(inPanel("Add sunset")->toolTip()), "sunset · 640 × 480");
    EXPECT_EQ(s(inPanel("Add intro")->toolTip()), "intro · 96 × 64");

    // The extra buttons of tiles and rows show on hover or focus.
    EXPECT_FALSE(inPanel("Delete sunset"));
    // Both ways to reveal the buttons are tried: hovering for the image tile, keyboard focus for
    // the video tile, hovering again for the sound row.
    hover(inPanel("Add sunset"));
    EXPECT_TRUE(inPanel("Delete sunset"));
    inPanel("Add intro")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inPanel("Set intro as frame background"));
    EXPECT_TRUE(inPanel("Delete intro"));
    hover(inPanel("beat"));
    EXPECT_TRUE(inPanel("Delete beat"));
    test_support::saveScreenshot(panel.get(), "media-panel-hover");
}

TEST_F(MediaPanelTest, ControlsCarryTheirTooltipsAndNotes) {
    importOneOfEach();
    // Walks all children whether visible or not, unlike inPanel, so it finds the tooltips of
    // buttons that would appear only on hover. The bracketed results tell a control that is absent
    // from one that has no tooltip when a case fails.
    auto tip = [&](const QString& name) -> std::string {
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (w->accessibleName() == name) {
                auto* t = w->findChild<ui::Tooltip*>(QString(), Qt::FindDirectChildrenOnly);
                return t ? s(t->text()) : "<no tooltip>";
            }
        return "<no " + s(name) + ">";
    };
    struct Case {
        const char* control;
        const char* tooltip;
    } const cases[] = {
        {"Import media",
         "Images up to 20 MB, video up to 100 MB and 10 minutes, sound up to 50 MB, and TTF, OTF, WOFF or WOFF2 fonts "
         "up to 10 MB"},
        {"Delete Brand", "Delete font"},
        {"Delete sunset", "Delete media"},
        {"Set intro as frame background", "Set as frame background"},
        {"Delete intro", "Delete media"},
        {"Play beat", "Listen"},
        {"Add beat to timeline", "Add to the timeline at the playhead"},
        {"Delete beat", "Delete media"},
    };
    for (const Case& c : cases) EXPECT_EQ(tip(c.control), c.tooltip) << c.control;
    // The button changes its name as well as its tooltip while the sound plays, so the second
    // click has to look for "Stop beat".
    click(inPanel("Play beat"));
    EXPECT_EQ(tip("Stop beat"), "Stop");
    click(inPanel("Stop beat"));
    EXPECT_EQ(tip("Play beat"), "Listen");
    bool note = false;
    for (QLabel* label : panel->findChildren<QLabel*>())
        note = note || (label->isVisible() &&
                        label->text() == "Add a sound to the timeline, or drag it onto an audio lane in Frame tracks.");
    EXPECT_TRUE(note);
}

TEST_F(MediaPanelTest, ImagesHeadingOnlyBesideSoundsOrVideos) {
    addFiles({{"a.png", "", fixtures::makeImage(8, 8), {}}});
    // The section is looked up anew on each call, so the check doesn't hold on to a widget from
    // before the second import.
    auto headingShown = [&] {
        for (QLabel* label : inPanel("Images")->findChildren<QLabel*>())
            if (label->text() == "Images") return true;
        return false;
    };
    EXPECT_FALSE(headingShown());
    addFiles({{"b.wav", "", fixtures::makeWav(0.2), {}}});
    EXPECT_TRUE(headingShown());
}

TEST_F(MediaPanelTest, ListsShowTheNewestFirst) {
    addFiles({{"first.png", "", fixtures::makeImage(8, 8), {}}});
    addFiles({{"second.png", "", fixtures::makeImage(8, 8), {}}, {"third.png", "", fixtures::makeImage(8, 8), {}}});
    // Newest first over two columns puts third and second in the upper row, from left to right,
    // and first alone in the row below. This holds within one import as well: third came after
    // second in the same batch.
    const QPoint first = inPanel("Add first")->mapTo(panel.get(), QPoint(0, 0));
    const QPoint second = inPanel("Add second")->mapTo(panel.get(), QPoint(0, 0));
    const QPoint third = inPanel("Add third")->mapTo(panel.get(), QPoint(0, 0));
    EXPECT_EQ(third.y(), second.y()) << "two columns";
    EXPECT_LT(third.x(), second.x());
    EXPECT_GT(first.y(), third.y());
}

TEST_F(MediaPanelTest, DroppedFilesImportAndRefusalsToastOnce) {
    const QStringList paths{writeFile("notes.txt", "hello"), writeFile("a.png", fixtures::makeImage(10, 6)),
                            writeFile("b.png", fixtures::makeImage(4, 4))};
    // The spy must be in place before the drop, or a finished signal could be missed.
    QSignalSpy finished(panel.get(), &ui::MediaPanel::importFinished);
    drop(paths);
    auto* button = inPanel<QPushButton>("Import media");
    ASSERT_TRUE(button);
    // The drop returns while the import is still under way, so the busy state of the button can be
    // checked before any waiting.
    EXPECT_EQ(s(button->text()), "Importing…");
    EXPECT_FALSE(button->isEnabled());
    // The count is tested first because wait only reports signals that arrive after it is called;
    // it would run into its timeout if the import had already finished.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
    EXPECT_EQ(s(button->text()), "Import media");
    EXPECT_TRUE(button->isEnabled());
    // The refused text file doesn't hold up the two pictures. The newest comes first in the store,
    // so index 0 is "b", the last path in the drop.
    ASSERT_EQ(assets().assets().size(), 2u);
    EXPECT_EQ(assets().assets()[0]->name, "b");
    const auto& toasts = editor->toasts().toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ui::ToastKind::Error);
    EXPECT_EQ(s(toasts[0].title), "Couldn't import a file");
    EXPECT_EQ(s(toasts[0].description.value_or("")),
              "notes.txt isn't a PNG, JPG, WebP or SVG image, an MP4, WebM or MOV video, or an MP3, WAV, M4A or OGG "
              "sound.");
    // Imports from the panel place nothing.
    EXPECT_TRUE(editor->project().project()->frames[0]->layers.empty());
}

TEST_F(MediaPanelTest, DragHighlightEndsWhenTheDragLeaves) {
    // No file is written at this path: the highlight depends on the URL in the drag data, not on
    // the file being there.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("x.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &enter);
    EXPECT_TRUE(panel->dragHighlighted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(panel.get(), &leave);
    EXPECT_FALSE(panel->dragHighlighted());
    // Dragging an asset id over the panel isn't a file drop.
    const auto asset = ui::mediaAssetMimeData(MediaAssetKind::Image, "a");
    QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, asset.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &other);
    EXPECT_FALSE(panel->dragHighlighted());
}

TEST_F(MediaPanelTest, ImportButtonUsesTheFileChooser) {
    const QString file = writeFile("pic.png", fixtures::makeImage(5, 5));
    int asked = 0;
    // Replacing the chooser keeps a modal file dialog from opening and counts how often the panel
    // asks. The count is checked again after the import to show that finishing doesn't ask a
    // second time.
    panel->pickFiles = [&] {
        ++asked;
        return QStringList{file};
    };
    QSignalSpy finished(panel.get(), &ui::MediaPanel::importFinished);
    click(inPanel("Import media"));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(inPanel("Add pic"));
    // Choosing nothing imports nothing.
    panel->pickFiles = [] { return QStringList{}; };
    click(inPanel("Import media"));
    EXPECT_FALSE(panel->importing());
}

// The steps build on each other, so their order matters: the video is expected as the second layer
// because the image from the first step is still there.
TEST_F(MediaPanelTest, KindActionsChangeTheDocumentOnceEach) {
    importOneOfEach();
    const auto& history = editor->project();
    struct Step {
        const char* control;
        std::function<void(const model::Project&)> check;
    };
    const Step steps[] = {
        {"Add sunset",
         [](const model::Project& p) {
             ASSERT_EQ(p.frames[0]->layers.size(), 1u);
             EXPECT_EQ(p.frames[0]->layers[0]->type, model::LayerType::Image);
         }},
        {"Add intro",
         [](const model::Project& p) {
             ASSERT_EQ(p.frames[0]->layers.size(), 2u);
             EXPECT_EQ(p.frames[0]->layers[1]->type, model::LayerType::Video);
         }},
        {"Set intro as frame background",
         [](const model::Project& p) { EXPECT_EQ(p.frames[0]->background.type, model::FillType::Video); }},
        {"Add beat to timeline",
         [](const model::Project& p) {
             ASSERT_EQ(p.audioClips.size(), 1u);
             EXPECT_EQ(p.audioClips[0].startMs, 0);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.control);
        const auto before = history.project();
        // The background button belongs to the intro tile and is hidden until that tile has focus,
        // so focus goes to "Add intro" first. In the other steps the control itself can take the
        // focus.
        QWidget* tile = inPanel(step.control == std::string("Set intro as frame background") ? "Add intro" : step.control);
        ASSERT_TRUE(tile);
        tile->setFocus();
        QCoreApplication::processEvents();
        click(inPanel(step.control));
        step.check(*history.project());
        // A single undo must lead back to the project as it was before the click, which shows that
        // the action made one history entry and not several. Redo then restores the change for the
        // next step.
        editor->project().undo();
        EXPECT_EQ(history.project(), before) << "one undo step";
        editor->project().redo();
    }
}

TEST_F(MediaPanelTest, DeletingAUsedImageAsksWithItsCount) {
    addFiles({{"logo.png", "", fixtures::makeImage(20, 10), {}}});
    const QString id = assets().assets()[0]->id;
    // Two image layers and one background make the 3 designs named in the question.
    editor->project().apply([&](model::Project& p) {
        p.frames = {frameWith({imageLayer(id), imageLayer(id)}, mediaFill(model::FillType::Image, id))};
    });
    const auto before = editor->project().project();

    // "Delete media" has to come last, since it removes the asset that the other two answers need.
    // Each round opens the question again, so keeping the image must not stop it from being asked
    // the next time.
    for (const char* answer : {"Keep it", "Escape", "Delete media"}) {
        SCOPED_TRACE(answer);
        hover(inPanel("Add logo"));
        click(inPanel("Delete logo"));
        ui::AlertDialogContent* dialog = panel->pendingDeleteDialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(s(dialog->title()->text()), "Delete logo?");
        EXPECT_EQ(s(dialog->description()->text()),
                  "3 designs use this image. They'll show a gray placeholder until you replace the image. This can't "
                  "be undone.");
        if (std::string(answer) == "Escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            click(find<QPushButton>(answer, dialog));
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible());
        // Deleting removes the asset from the store but doesn't edit the project; the layers and
        // the background go on referring to the missing id.
        EXPECT_EQ(editor->project().project(), before) << "the design keeps its layers either way";
        EXPECT_EQ(assets().assets().size(), std::string(answer) == "Delete media" ? 0u : 1u);
    }
    EXPECT_FALSE(inPanel("Add logo"));
}

// With a usage count of 0 there is nothing to warn about, so the click deletes without a dialog.
// The font's button needs no hover, unlike the one on the image tile.
TEST_F(MediaPanelTest, UnusedAssetsAndFontsGoAtOnce) {
    addFiles({{"Brand.ttf", "", fontBytes(), {}}, {"spare.png", "", fixtures::makeImage(4, 4), {}}});
    const QString family = assets().fontAssets()[0]->family;
    click(inPanel("Delete " + family));
    EXPECT_FALSE(panel->pendingDeleteDialog());
    EXPECT_TRUE(assets().fontAssets().empty());
    hover(inPanel("Add spare"));
    click(inPanel("Delete spare"));
    EXPECT_FALSE(panel->pendingDeleteDialog());
    EXPECT_TRUE(assets().empty());
}

TEST_F(MediaPanelTest, AUsedFontAsksInTheSingular) {
    addFiles({{"Brand.ttf", "", fontBytes(), {}}});
    const QString family = assets().fontAssets()[0]->family;
    // Of the two text layers only one uses the imported family, so the count is 1 and the question
    // must use its singular form.
    editor->project().apply([&](model::Project& p) { p.frames = {frameWith({textIn(family), textIn("Inter")})}; });
    click(inPanel("Delete " + family));
    ASSERT_TRUE(panel->pendingDeleteDialog());
    EXPECT_EQ(s(panel->pendingDeleteDialog()->description()->text()),
              "1 text layer uses this font. Those layers will use Inter until you import it again.");
    click(find<QPushButton>("Delete media", panel->pendingDeleteDialog()));
    EXPECT_TRUE(assets().fontAssets().empty());
}

TEST_F(MediaPanelTest, ListeningTogglesAndDeletingAPlayingSoundStopsIt) {
    addFiles({{"one.wav", "", fixtures::makeWav(2), {}}, {"two.wav", "", fixtures::makeWav(2), {}}});
    // Newest first again: "two" was imported last and has index 0, so "one" is at index 1.
    const QString one = assets().audioAssets()[1]->id;
    click(inPanel("Play one"));
    EXPECT_EQ(panel->audition().assetId(), one);
    auto* stop = inPanel<QPushButton>("Stop one");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->isChecked());
    // Another sound takes over; the first shows "Play" again.
    click(inPanel("Play two"));
    // Only one sound is auditioned at a time, so starting the second has to release the first
    // without a click on its stop button.
    EXPECT_TRUE(panel->audition().isPlaying(assets().audioAssets()[0]->id));
    EXPECT_TRUE(inPanel("Play one"));
    click(inPanel("Stop two"));
    EXPECT_FALSE(panel->audition().assetId());

    click(inPanel("Play one"));
    hover(inPanel("one"));
    // No clip uses this sound, so it is deleted at once, while it is still playing.
    click(inPanel("Delete one"));
    EXPECT_FALSE(panel->audition().assetId()) << "stopped before it went";
    EXPECT_FALSE(assets().getAudioAsset(one));

    // Emptying the store (another project) ends the audition too.
    click(inPanel("Play two"));
    ASSERT_TRUE(panel->audition().assetId());
    // Nothing is clicked here: the audition has to end because the store no longer has its sound.
    assets().reset();
    EXPECT_FALSE(panel->audition().assetId());
}

TEST_F(MediaPanelTest, AnAuditionEndsByItself) {
    addFiles({{"blip.wav", "", fixtures::makeWav(0.05), {}}});
    int outputs = 0;
    // Uses an audition of its own, apart from the panel's, so that the test can supply the output
    // and count how often one is requested.
    ui::MediaAudition audition(assets(), [&outputs] {
        ++outputs;
        return engine::makeSilentBackend();
    });
    int changes = 0;
    auto c = audition.changed.connect([&] { ++changes; });
    audition.toggle(assets().audioAssets()[0]->id);
    EXPECT_TRUE(audition.assetId());
    // The sound lasts 50 ms. qWait keeps the event loop running so that the audition can notice
    // the end, and the limit of 5 seconds turns a sound that never ends into a failure instead of
    // a hang.
    QElapsedTimer waited;
    waited.start();
    while (audition.assetId() && waited.elapsed() < 5000) QTest::qWait(10);
    EXPECT_FALSE(audition.assetId());
    // One change for the start and one for the end; a repeated or missing notification would alter
    // the number.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(outputs, 1);  // the given output, opened when first needed
}
