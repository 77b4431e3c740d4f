/*
 * Works out, without any widget, what the animation panel shows: a preset's miniature design and
 * clock, the presets and properties on offer, the gallery's sections, and the footer texts. For a
 * preview, a preset is matched to a sample kind, its blocks are instantiated on that sample layer,
 * and their ends give the pass length; the clock functions then map elapsed time into that pass.
 * Lists of presets and properties follow the order of the model's catalogues. Results hold bare
 * pointers to presets, so they must not outlive the presets they point to.
 */
#include "features/animation/animation_panel_logic.h"

#include "animation/evaluate.h"
#include "animation/preset_instantiate.h"
#include "animation/properties.h"
#include "base/numbers.h"
#include "document/factories.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui::animation {

using model::AnimationBlock;
using model::AnimationPreset;
using model::Layer;

// ---------------------------------------------------------------- previews

double previewPassMs(const std::vector<AnimationBlock>& blocks) {
    double pass = 0;
    for (const AnimationBlock& block : blocks) {
        // One endless block settles the length for the whole preset: the ends of the other blocks,
        // earlier or later in the list, no longer count.
        if (block.repeat && block.repeat->forever) return previewLoopMs;
        double end = model::blockEndMs(block);
        // The sample text "Abc" has three letters, so its last letter starts two staggers after
        // the first: a block ending at 600 ms with a 50 ms stagger counts as ending at 700.
        if (block.textSplit && block.textSplit->by == QLatin1String("char")) end += 2 * block.textSplit->staggerMs;
        pass = std::max(pass, end);
    }
    // An empty list, or blocks that all end at 0, still gives a pass of 1 ms.
    return std::max(1.0, pass);
}

double previewCycleMs(double passMs) { return previewLeadInMs + passMs + previewHoldMs; }

// With a pass of 1000 ms the cycle lasts 1800. At 100 ms the lead-in still holds time 0, at 2100
// the second cycle is 300 ms in and draws 100, and at 1500 the hold keeps the pass at 1000.
double previewTimeMs(double elapsedMs, double passMs) {
    // A negative elapsed time counts as 0. Lead-in and hold make the divisor at least 800 ms for
    // any pass of 0 or more, so fmod never divides by zero.
    const double inCycle = std::fmod(std::max(0.0, elapsedMs), previewCycleMs(passMs));
    return std::min(passMs, std::max(0.0, inCycle - previewLeadInMs));
}

// Rounding matters for odd lengths: a pass of 701 ms gives 350.5, drawn at 351.
double previewStillMs(double passMs) { return base::roundHalfUp(passMs / 2); }

QString previewSampleName(PreviewSample sample) {
    switch (sample) {
    case PreviewSample::Text: return QStringLiteral("text");
    case PreviewSample::Glass: return QStringLiteral("glass");
    case PreviewSample::Shape: return QStringLiteral("shape");
    // Photo leaves the switch for the return below, which also gives a value outside the
    // enumerators a name. With no default case, compilers can warn when a new sample is not
    // handled.
    case PreviewSample::Photo: break;
    }
    return QStringLiteral("photo");
}

namespace {

const model::Canvas& previewCanvas() {
    // Built on the first call and shared by the sample layers; the coordinates given to place()
    // below are measured on this 200 × 200 square.
    static const model::Canvas canvas{previewDesignSide, previewDesignSide, std::nullopt, model::Json::object()};
    return canvas;
}

void place(Layer& layer, double x, double y, double w, double h) {
    layer.x = x;
    layer.y = y;
    layer.width = w;
    layer.height = h;
}

// Each placed box is centred on the canvas: 45 + 110 + 45, 55 + 90 + 55 and 40 + 120 + 40 all make
// 200. Changing previewDesignSide means changing these numbers too.
Layer sampleLayer(PreviewSample sample) {
    const model::Canvas& canvas = previewCanvas();
    switch (sample) {
    case PreviewSample::Text:
        // The font fields are all set here, so the preview does not take them from the Heading
        // preset.
        return model::createTextLayer(canvas, model::TextPreset::Heading, [](Layer& l) {
            l.text = QStringLiteral("Abc");
            l.fill = model::Fill::solid(previewSampleColor);
            l.font.family = QStringLiteral("Inter");
            l.font.weight = 800;
            l.font.size = 72;
            l.font.lineHeight = 1.1;
            l.font.letterSpacing = 0;
            l.font.italic = false;
        });
    case PreviewSample::Glass:
        return model::createRectLayer(canvas, [](Layer& l) {
            place(l, 45, 45, 110, 110);
            l.cornerRadius = 18;
            l.fill = model::Fill::solid(QStringLiteral("#ffffff40"));
            l.backdropBlur = 24;
            l.glassTint = model::GlassTint{QStringLiteral("#ffffff"), 0.15, model::Json::object()};
        });
    case PreviewSample::Shape:
        return model::createRectLayer(canvas, [](Layer& l) {
            place(l, 55, 55, 90, 90);
            l.cornerRadius = 16;
            l.fill = model::Fill::solid(previewSampleColor);
        });
    case PreviewSample::Photo: break;
    }
    const model::ImageAssetInfo photo{previewPhotoId, QStringLiteral("Photo"), 120, 120};
    return model::createImageLayer(canvas, photo, [](Layer& l) {
        place(l, 40, 40, 120, 120);
        l.cornerRadius = 12;
    });
}

model::LayerList glassBackdrop() {
    static const QString colors[] = {QStringLiteral("#f43f5e"), QStringLiteral("#38bdf8"), QStringLiteral("#84cc16"),
                                     QStringLiteral("#facc15")};
    model::LayerList dots;
    for (int i = 0; i < 4; ++i) {
        dots.push_back(std::make_shared<const Layer>(model::createEllipseLayer(previewCanvas(), [i](Layer& l) {
            // i % 2 picks the column and i / 2 the row, so dot 3 sits at 110, 110. Together the
            // dots span 40 to 160 and the glass 45 to 155, which leaves them mostly behind the
            // glass with a 5 unit rim showing.
            place(l, 40 + (i % 2) * 70, 40 + (i / 2) * 70, 50, 50);
            l.fill = model::Fill::solid(colors[i]);
        })));
    }
    return dots;
}

}  // namespace

const Layer& previewShapeLayer() {
    // Built once and kept, because previewSampleKind() tests presets against it by reference.
    static const Layer shape = sampleLayer(PreviewSample::Shape);
    return shape;
}

// The order of the tests decides: a text-only preset gets the text sample even if it has a glass
// block, and a glass preset never reaches the shape test.
PreviewSample previewSampleKind(const AnimationPreset& preset) {
    if (preset.textOnly) return PreviewSample::Text;
    const bool glass = std::any_of(preset.blocks.begin(), preset.blocks.end(),
                                   [](const model::PresetBlock& b) { return b.property == QLatin1String("glass"); });
    if (glass) return PreviewSample::Glass;
    if (model::presetAppliesTo(preset, previewShapeLayer())) return PreviewSample::Shape;
    // The photo is the fallback for whatever the rectangle cannot take; the preset is not tested
    // against it.
    return PreviewSample::Photo;
}

PresetPreviewDesign presetPreviewDesign(const AnimationPreset& preset) {
    PresetPreviewDesign design;
    design.sample = previewSampleKind(preset);
    Layer layer = sampleLayer(design.sample);
    // The blocks are made for this very layer and start at 0, so block times and preview times
    // share one origin.
    layer.animations = model::instantiatePreset(preset, 0, {&layer, std::nullopt});
    // Must run before the layer is moved into the list below, which takes its animations along.
    design.passMs = previewPassMs(layer.animations);
    // The dots go into the list before the glass layer, which needs something behind it to blur.
    model::LayerList layers = design.sample == PreviewSample::Glass ? glassBackdrop() : model::LayerList{};
    layers.push_back(std::make_shared<const Layer>(std::move(layer)));
    design.frame = model::createFrame([&](model::Frame& f) {
        f.name = QStringLiteral("Preview");
        f.layers = std::move(layers);
    });
    return design;
}

// ---------------------------------------------------------------- what is offered

std::vector<const AnimationPreset*> offeredPresets(const Layer& layer) {
    std::vector<const AnimationPreset*> out;
    for (const AnimationPreset& preset : model::animationPresets())
        if (!preset.hidden && model::presetAppliesTo(preset, layer)) out.push_back(&preset);
    return out;
}

std::vector<QString> offeredProperties(const Layer& layer) {
    std::vector<QString> out;
    for (const model::AnimatableProperty& property : model::animatableProperties())
        if (model::canAnimateProperty(layer, property.id)) out.push_back(property.id);
    return out;
}

std::vector<const AnimationPreset*> offeredPresets(const std::vector<model::LayerPtr>& layers) {
    std::vector<const AnimationPreset*> out;
    // all_of is true for an empty range, so without this return an empty selection would be
    // offered every preset that is not hidden.
    if (layers.empty()) return out;
    for (const AnimationPreset& preset : model::animationPresets()) {
        if (preset.hidden) continue;
        // A null layer fails the test, so a single one leaves the whole selection without presets.
        if (std::all_of(layers.begin(), layers.end(),
                        [&](const model::LayerPtr& l) { return l && model::presetAppliesTo(preset, *l); }))
            out.push_back(&preset);
    }
    return out;
}

std::vector<QString> offeredProperties(const std::vector<model::LayerPtr>& layers) {
    std::vector<QString> out;
    // As with the presets, an empty selection would otherwise be offered every property.
    if (layers.empty()) return out;
    for (const model::AnimatableProperty& property : model::animatableProperties()) {
        if (std::all_of(layers.begin(), layers.end(),
                        [&](const model::LayerPtr& l) { return l && model::canAnimateProperty(*l, property.id); }))
            out.push_back(property.id);
    }
    return out;
}

std::vector<PropertyGroupOffer> propertyGroupOffers(const std::vector<QString>& properties) {
    std::vector<PropertyGroupOffer> out;
    // Order comes from the registry and not from the argument. Ids the registry does not know are
    // dropped, a repeated id appears once, and a group left without properties is skipped.
    for (const QString& group : model::propertyGroups()) {
        PropertyGroupOffer offer{group, {}};
        for (const model::AnimatableProperty& property : model::animatableProperties()) {
            if (property.group != group) continue;
            if (std::find(properties.begin(), properties.end(), property.id) != properties.end())
                offer.properties.push_back(property.id);
        }
        if (!offer.properties.empty()) out.push_back(std::move(offer));
    }
    return out;
}

QString addPresetName(const AnimationPreset& preset) {
    return QStringLiteral("Add ") + model::presetDisplayLabel(preset);
}

QString addPropertyName(const QString& propertyId) { return QStringLiteral("Add ") + model::propertyLabel(propertyId); }

// ---------------------------------------------------------------- gallery

GalleryView presetGalleryView(const std::vector<const AnimationPreset*>& presets, const QString& category,
                              const QString& query) {
    std::vector<const AnimationPreset*> shown;
    // Null entries are dropped here, which is why the loops below dereference without checking.
    for (const AnimationPreset* preset : presets)
        if (preset && !preset->hidden) shown.push_back(preset);

    GalleryView view;
    // Trimming only decides whether this is a search; the query goes on to the match untrimmed. A
    // search covers every category, ignores the chosen one, and leaves categories, category and
    // hint empty.
    if (!query.trimmed().isEmpty()) {
        view.searching = true;
        for (const model::PresetCategoryInfo& info : model::presetCategories()) {
            GallerySection section{info.label, info.label + QStringLiteral(" results"), {}};
            for (const AnimationPreset* preset : shown)
                if (preset->category == info.id && model::presetMatchesQuery(*preset, query))
                    section.presets.push_back(preset);
            if (!section.presets.empty()) view.sections.push_back(std::move(section));
        }
        view.noMatch = view.sections.empty();
        return view;
    }

    for (const model::PresetCategoryInfo& info : model::presetCategories()) {
        const bool any = std::any_of(shown.begin(), shown.end(),
                                     [&](const AnimationPreset* p) { return p->category == info.id; });
        if (any) view.categories.push_back(info.id);
    }
    // Nothing to show is not a failed search, so noMatch stays false.
    if (view.categories.empty()) return view;
    // A wanted category without a shown preset falls back to the first one that has some, so
    // view.category is always one of view.categories.
    view.category = std::find(view.categories.begin(), view.categories.end(), category) != view.categories.end()
                        ? category
                        : view.categories.front();
    for (const model::PresetCategoryInfo& info : model::presetCategories())
        if (info.id == view.category) view.hint = info.description;
    // Only groups named in presetGroupOrder() get a section, so a preset's group has to be listed
    // there for the preset to appear in this view.
    for (const QString& group : model::presetGroupOrder()) {
        const QString label = model::presetGroupLabel(group);
        GallerySection section{label, label + QStringLiteral(" presets"), {}};
        for (const AnimationPreset* preset : shown)
            if (preset->category == view.category && preset->group == group) section.presets.push_back(preset);
        if (!section.presets.empty()) view.sections.push_back(std::move(section));
    }
    return view;
}

std::vector<const AnimationPreset*> allShownPresets() {
    std::vector<const AnimationPreset*> out;
    for (const AnimationPreset& preset : model::animationPresets())
        if (!preset.hidden) out.push_back(&preset);
    return out;
}

// ---------------------------------------------------------------- footers and stagger

const std::vector<StaggerOrderChoice>& staggerOrderChoices() {
    static const std::vector<StaggerOrderChoice> choices{
        {QStringLiteral("layers"), QStringLiteral("Layers panel")},
        {QStringLiteral("left-to-right"), QStringLiteral("Left to right")},
        {QStringLiteral("top-to-bottom"), QStringLiteral("Top to bottom")},
        {QStringLiteral("random"), QStringLiteral("Random")},
    };
    return choices;
}

double clampStaggerDelay(double ms) {
    // Divide, round and multiply back snaps to the step: 1234 becomes 123.4, 123 and then 1230,
    // while 125 becomes 12.5, 13 and then 130.
    const double stepped = base::roundHalfUp(base::clampNumber(ms, staggerDelayMin, staggerDelayMax) /
                                             staggerDelayStep) * staggerDelayStep;
    // Both limits are multiples of the step today, so this changes nothing; it keeps the range if
    // a limit or the step is changed to one that does not divide evenly.
    return base::clampNumber(stepped, staggerDelayMin, staggerDelayMax);
}

namespace {
QString seconds(double ms) { return QString::fromStdString(base::toFixed(ms / 1000, 2)) + QStringLiteral("s"); }
}  // namespace

QString playheadFooter(double playheadMs) {
    return QStringLiteral("Starts at the playhead (") + seconds(playheadMs) +
           QStringLiteral("). Out presets end with the frame.");
}

QString staggerFooter(double playheadMs, double delayMs) {
    // The playhead is written in seconds, the delay in milliseconds.
    return QStringLiteral("Starts at the playhead (") + seconds(playheadMs) + QStringLiteral("), ") +
           base::formatNumberQ(delayMs) + QStringLiteral(" ms apart.");
}

}  // namespace tovasco::ui::animation
