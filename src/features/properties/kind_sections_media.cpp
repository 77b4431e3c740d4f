// The Image and Video sections.

#include "features/properties/kind_logic.h"
#include "features/properties/kind_section_parts.h"
#include "features/properties/kind_sections.h"

#include "document/frame_commands.h"
#include "features/properties/fill_editor.h"
#include "features/properties/style_sections.h"
#include "media/asset_store.h"
#include "media/canvas_placement.h"
#include "media/media_import.h"
#include "shell/editor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace tovasco::ui::properties {

using model::Layer;
using model::LayerType;
using namespace kinds;

namespace {

// Tells the shared helpers below which kind they serve. It picks the wording, the file filter and
// the command that swaps the asset, so both sections can use one code path.
enum class Picture { Image, Video };

// Reads and imports the first chosen file away from the window, reports every
// import error, then hands what was added to `done` on the window's thread.
void importReplacement(Editor& editor, const QString& path,
                       std::function<void(Editor&, const engine::MediaImportResult&)> done) {
    // The editor may be destroyed while the worker is still reading. The guarded pointer is
    // carried along here but tested and followed only in the queued call.
    QPointer<Editor> self(&editor);
    // The worker fills this private store, so the editor's own store is touched only in the queued
    // call. Shared ownership keeps it alive after the worker returns and until that call has run.
    auto staging = std::make_shared<engine::AssetStore>();
    (void)QtConcurrent::run([self, path, staging, done = std::move(done)] {
        engine::MediaFile file{QFileInfo(path).fileName(), QString(), {}, std::nullopt};
        // A file that can't be opened is not dropped here: its entry goes to the import with empty
        // bytes. The extra byte in the read limit lets a file above the limit still count as above
        // it, while one of exactly the limit is read in full.
        QFile f(path);
        // Never more than the largest kind allows: a bigger file is refused
        // by the import without being read whole.
        if (f.open(QIODevice::ReadOnly)) file.bytes = f.read(engine::maxVideoBytes + 1);
        auto result = std::make_shared<engine::MediaImportResult>(engine::importFiles({file}, *staging));
        // Using the application object as the context runs the lambda in that object's thread
        // through its event loop, not in the worker. The store and toasts are therefore not used
        // from two threads.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, staging, result, done] {
                if (!self) return;
                // The assets have to move over before `done` runs, because `done` makes a layer
                // refer to one of them.
                self->assets().takeFrom(*staging);
                engine::reportImportErrors(*result, [&](const QString& title, const QString& description) {
                    self->toasts().error(title, description);
                });
                done(*self, *result);
            },
            Qt::QueuedConnection);
    });
}

// Asks for a file, imports it in the background and then swaps the asset of the layer shown at the
// time of asking. Without a layer, or with a cancelled dialog, nothing happens.
void chooseReplacement(LayerSection* section, const InspectorEnv& env, Picture kind) {
    if (!section->layer()) return;
    const bool image = kind == Picture::Image;
    const QString title = image ? "Choose a replacement image" : "Choose a replacement video";
    const QString filter = image ? "Images (*.png *.jpg *.jpeg *.webp *.svg)" : "Videos (*.mp4 *.m4v *.webm *.mov)";
    const QStringList files = kindSectionHooks().chooseFiles(section, title, filter);
    if (files.isEmpty()) return;
    // Only the id goes along. The import ends later, when the selection or the layer's content may
    // have changed, so the replace command gets the id and not an old copy of the layer.
    const QString id = section->layer()->id;
    importReplacement(env.editor(), files.front(), [id, image](Editor& editor, const engine::MediaImportResult& r) {
        if (image) {
            // A refused file leaves the list empty. The layer then keeps its picture, and the user
            // has already seen the error from importReplacement.
            if (!r.added.empty()) engine::replaceLayerImage(editor.project(), editor.ui(), id, *r.added.front());
            return;
        }
        if (r.video.empty()) return;
        const engine::VideoAsset& v = *r.video.front();
        model::replaceLayerVideo(editor.project(), id, model::VideoAssetInfo{v.id, v.name, double(v.width),
                                                                             double(v.height), v.durationMs});
    });
}

// Refreshes the section whenever the assets change (a picture deleted or added).
void followAssets(LayerSection* section, const InspectorEnv& env) {
    if (!env.controls().assets) return;
    env.controls().assets->changed.connect(section, [section] {
        // Setting the same layer again makes the section look at its asset anew: the layer itself
        // has not changed, but the outcome of its asset lookup may have.
        if (section->layer()) section->setLayer(section->layer());
    });
}

// Fit toggle, "Reset crop" and "Crop".
void addFitAndCrop(QVBoxLayout* box, const InspectorEnv& env, const LayerUpdate& update, Picture kind,
                   Refreshers& refreshers) {
    QWidget* p = box->parentWidget();
    const bool image = kind == Picture::Image;
    auto* fit = choiceToggle(image ? "Image fit" : "Video fit",
                             {{"cover", "Fill box"}, {"contain", image ? "Fit whole image" : "Fit whole video"}}, p);
    QObject::connect(fit, &ToggleGroup::valueChanged, fit, [update](const QString& v) {
        // An empty value names no fit, so the layer keeps the one it has.
        if (v.isEmpty()) return;
        update([&](Layer& l) { l.fit = v; });
    });
    box->addWidget(fit, 0, Qt::AlignLeft);
    auto* reset = textButton("Reset crop", image ? "Show the full image again" : "Show the full video again", p);
    // A layer without a stored crop shows the whole picture, so resetting means removing the value
    // and not writing a full-size crop.
    QObject::connect(reset, &QPushButton::clicked, reset, [update] { update([](Layer& l) { l.crop.reset(); }); });
    auto* crop = textButton("Crop", image ? "Adjust the visible part of this photo" : "Adjust the visible part of this video",
                            p);
    Editor* editor = &env.editor();
    // The click handler is made before it knows the layer. The refresher below writes the current
    // id into this shared string, and the handler reads it at the time of the click.
    auto id = std::make_shared<QString>();
    QObject::connect(crop, &QPushButton::clicked, crop, [editor, id] {
        if (kindSectionHooks().requestCrop) kindSectionHooks().requestCrop(*editor, *id);
    });
    box->addWidget(row(p, {crop, reset}));
    refreshers.push_back([fit, reset, id](const Layer& l) {
        *id = l.id;
        // Any fit other than "contain" is shown as "cover", so the toggle has a choice marked for
        // other stored values too.
        fit->setValue(l.fit == u"contain" ? "contain" : "cover");
        reset->setVisible(l.crop.has_value());
    });
}

}  // namespace

// ---------------------------------------------------------------- image

ImageSection::ImageSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Image", env, parent) {
    auto* replace = textButton("Replace", "Choose a different image", this, ButtonVariant::Ghost);
    addAction(replace);
    connect(replace, &QPushButton::clicked, this, [this] { chooseReplacement(this, env_, Picture::Image); });
    const LayerUpdate update = kindUpdate(*this, LayerType::Image);
    engine::AssetStore* assets = env.controls().assets;
    // The builder makes either a warning or an info line, so the key has to tell these two states
    // apart. A null store counts as a missing asset in both lambdas.
    addPart(
        [assets](const Layer& l) { return QString(assets && assets->getImageAsset(l.assetId) ? "asset" : "missing"); },
        [assets](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
            QWidget* p = box->parentWidget();
            if (!assets || !assets->getImageAsset(l.assetId)) {
                box->addWidget(warningText(deletedImageWarning(), p));
                return;
            }
            auto* info = infoText(QString(), p);
            box->addWidget(info);
            // The asset is looked up again by the layer's present id. Replacing one image with
            // another leaves the key at "asset", so this same label has to take on the new name
            // and size.
            refreshers.push_back([assets, info](const Layer& x) {
                if (const engine::ImageAssetPtr a = assets->getImageAsset(x.assetId))
                    info->setText(assetSizeLine(a->name, a->width, a->height));
            });
        });
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        addFitAndCrop(box, env_, update, Picture::Image, refreshers);
        buildAdjustControls(box, "Image", env_, update, refreshers);
    });
    followAssets(this, env);
}

// ---------------------------------------------------------------- video

VideoSection::VideoSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Video", env, parent) {
    auto* replace = textButton("Replace", "Choose a different video", this, ButtonVariant::Ghost);
    addAction(replace);
    connect(replace, &QPushButton::clicked, this, [this] { chooseReplacement(this, env_, Picture::Video); });
    const LayerUpdate update = kindUpdate(*this, LayerType::Video);
    engine::AssetStore* assets = env.controls().assets;
    // Gives null both without a store and for an id the store doesn't know, so the code below
    // needs just one test. It is called afresh at each use instead of keeping a result that may be
    // out of date.
    auto videoOf = [assets](const Layer& l) { return assets ? assets->getVideoAsset(l.assetId) : nullptr; };
    addPart([videoOf](const Layer& l) { return QString(videoOf(l) ? "asset" : "missing"); },
            [this, videoOf](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
        QWidget* p = box->parentWidget();
        const bool present = videoOf(l) != nullptr;
        // One pointer stands for either the info line or the warning. The refresher therefore
        // checks `present` before it sets text, or it would write over the warning.
        QLabel* info = present ? infoText(QString(), p) : warningText(deletedVideoWarning(), p);
        box->addWidget(info);
        auto* trims = new VideoTrimControls(env_.controls(), "Video", p);
        model::ProjectStore* store = &env_.store();
        // The handlers outlive the layer reference passed to this builder, so they share a copy.
        // The refresher replaces its content first, which lets later clicks and trims work with
        // the latest layer.
        auto current = std::make_shared<Layer>(l);
        trims->onChange = [store, current, videoOf](const model::VideoSettingsPatch& patch) {
            const engine::VideoAssetPtr v = videoOf(*current);
            // Without the asset the length is unknown, which is passed on as no value and not as
            // zero.
            model::setVideoSettings(*store, current->id, patch,
                                    v ? std::optional<double>(v->durationMs) : std::nullopt);
        };
        box->addWidget(trims);
        auto* match = textButton("Fit frame to video", "Set this frame's length to one pass of the video", p);
        auto* background = textButton("Set as frame background", "Play this video behind everything in the frame", p);
        match->setEnabled(present);
        background->setEnabled(present);
        Editor* editor = &env_.editor();
        // The lookup is repeated on click because the length must come from the asset the layer
        // uses now, not from the one it had when the button was built.
        QObject::connect(match, &QPushButton::clicked, match, [editor, current, videoOf] {
            if (const engine::VideoAssetPtr v = videoOf(*current))
                model::matchFrameToVideo(editor->project(), current->id, v->durationMs);
        });
        QObject::connect(background, &QPushButton::clicked, background, [editor, current] {
            model::useVideoAsBackground(editor->project(), editor->ui(), editor->context().notices(), current->id);
        });
        box->addWidget(match, 0, Qt::AlignLeft);
        box->addWidget(background, 0, Qt::AlignLeft);
        refreshers.push_back([info, trims, current, videoOf, present](const Layer& x) {
            *current = x;
            const engine::VideoAssetPtr v = videoOf(x);
            const model::VideoSettings settings = model::videoSettingsOf(x);
            // Both tests are needed: `present` says the label was built as an info line, and `v`
            // says the asset can still be found now.
            if (present && v)
                info->setText(assetSizeLine(v->name, v->width, v->height) + QStringLiteral(" · ") +
                              model::describeVideoWindow(settings, v->durationMs));
            trims->setVideo(settings, v ? std::optional<double>(v->durationMs) : std::nullopt, v && v->audio);
        });
    });
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        addFitAndCrop(box, env_, update, Picture::Video, refreshers);
        buildAdjustControls(box, "Video", env_, update, refreshers);
    });
    followAssets(this, env);
}

}  // namespace tovasco::ui::properties
