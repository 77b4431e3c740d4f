#pragma once
// The small vocabulary the shipped designs are written in: text, shapes and
// icons placed in canvas pixels with our own factories, animation presets
// and hand-made blocks, and frames put together into a project.
//
// Text boxes are measured with the real fonts, so the text engine must be
// installed and the designs built off the application's thread.

#include "document/records.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::designs {

using model::Json;
using model::Layer;

// One shipped design: the index entry it stands for and its project.
struct Design {
    QString id;
    model::Project project;
    // A moment of the project where everything has arrived: the thumbnail.
    double thumbnailMs = 0;
};

using DesignList = std::vector<Design>;

DesignList socialDesigns();
DesignList titleDesigns();
DesignList textDesigns();
DesignList backgroundDesigns();

// All 30, in index order.
DesignList allDesigns();

// ---------------------------------------------------------------- fills

model::Fill solid(const QString& color);
model::Fill linear(double angle, const std::vector<std::pair<QString, double>>& stops);
model::Fill radial(double cx, double cy, double radius, const std::vector<std::pair<QString, double>>& stops);

// ---------------------------------------------------------------- layers

// Where a text's box goes: its anchor is the left, centre or right of the
// box (by `align`) at `x`, and the box's top at `y`. With a `wrap` width the
// lines wrap inside it and the box is that wide.
struct TextLook {
    QString family = QStringLiteral("Inter");
    double weight = 400;
    double size = 48;
    QString color = QStringLiteral("#111111");
    QString align = QStringLiteral("center");
    double lineHeight = 1.2;
    double letterSpacing = 0;
    bool italic = false;
    std::optional<double> wrap;
};

Layer text(const model::Canvas& canvas, const QString& name, const QString& content, const TextLook& look, double x,
           double y);

Layer rect(const model::Canvas& canvas, const QString& name, double x, double y, double w, double h,
           const model::Fill& fill, double radius = 0);
Layer ellipse(const model::Canvas& canvas, const QString& name, double cx, double cy, double w, double h,
              const model::Fill& fill);
Layer star(const model::Canvas& canvas, const QString& name, double cx, double cy, double side, double points,
           double innerRatio, const model::Fill& fill);
Layer polygon(const model::Canvas& canvas, const QString& name, double cx, double cy, double side, double sides,
              const model::Fill& fill);
// A horizontal line from (x, y) that is `length` long.
Layer line(const model::Canvas& canvas, const QString& name, double x, double y, double length, double width,
           const QString& color);
// An outline icon (or a filled one with `filled`) centred on (cx, cy).
Layer icon(const model::Canvas& canvas, const QString& iconName, double cx, double cy, double side,
           const QString& color, bool filled = false, double strokeWidth = 2);
// A path shape of the library's catalogue in the box.
Layer shape(const model::Canvas& canvas, const QString& shapeId, double x, double y, double w, double h,
            const model::Fill& fill);

// A group of layers placed on the canvas: the layers stay where they are.
Layer group(const QString& name, std::vector<Layer> children);

// A soft drop shadow.
void shadow(Layer& layer, const QString& color, double blur, double offsetY);
void outline(Layer& layer, const QString& color, double width);

// A text look in one call; `wrapped` gives it a wrap width.
TextLook look(const QString& family, double weight, double size, const QString& color,
              const QString& align = QStringLiteral("center"), double lineHeight = 1.15, double spacing = 0);
TextLook wrapped(TextLook look, double width);
double bottom(const Layer& layer);
// A pill with a centred label at (cx, y); the pill first, then its label.
std::vector<Layer> pill(const model::Canvas& canvas, const QString& name, const QString& label, const TextLook& look,
                        double cx, double y, double padX, double padY, const model::Fill& fill);
void append(std::vector<Layer>& to, std::vector<Layer> more);

// ---------------------------------------------------------------- animation

// The preset's blocks for this layer, starting at `startMs`; fails the build
// on an unknown preset.
void preset(Layer& layer, const QString& presetId, double startMs,
            const std::optional<model::PresetSettings>& settings = std::nullopt);
// An exit preset placed so that it ends `endMs` into the frame.
void presetOut(Layer& layer, const QString& presetId, double endMs,
               const std::optional<model::PresetSettings>& settings = std::nullopt);

model::AnimationValue base();
model::AnimationValue current();
model::AnimationValue absolute(Json value);
model::AnimationValue offset(Json value);
Json xy(double x, double y);

// A hand-made block.
model::AnimationBlock& block(Layer& layer, const QString& property, model::AnimationValue from,
                             model::AnimationValue to, double startMs, double durationMs,
                             const model::Easing& easing = model::Easing::preset(QStringLiteral("cubic-out")));
// Repeats the block forever, back and forth when `yoyo`.
void loop(model::AnimationBlock& block, bool yoyo = true);

model::PresetSettings settingsWithDirection(const QString& direction);

// ---------------------------------------------------------------- frames and projects

model::FramePtr frame(const QString& name, double durationMs, const model::Fill& background, std::vector<Layer> layers,
                      const std::optional<model::CameraMove>& camera = std::nullopt,
                      const std::optional<model::FrameTransition>& transitionOut = std::nullopt);

model::Canvas canvasOf(double width, double height);

// The project of a design, with ids that stay the same from build to build
// (the template's id, the kind and a running number).
Design design(const QString& id, const QString& name, const model::Canvas& canvas,
              std::vector<model::FramePtr> frames, double thumbnailMs = 0);

}  // namespace tovasco::designs
