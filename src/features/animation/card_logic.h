#pragma once
// The animation cards' rules without widgets: the easing picker's keys and
// texts, the curve editor's plot mapping, the spring editor's samples and
// names, repeat and text split changes, the value kinds' words and starting
// values, the count preview and the checks of values typed as JSON.

#include "animation/values.h"
#include "document/records.h"

#include <QPointF>
#include <QString>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace tovasco::model {
struct AnimatableProperty;
}

namespace tovasco::ui::animation {

// ---------------------------------------------------------------- easing picker

// The select's value for an easing: a named easing's name, "spring:" + a
// spring preset's id, "spring", or "custom".
QString easingKey(const model::Easing& easing);
// What the closed select reads.
QString easingClosedText(const model::Easing& easing);
// The easing a chosen key stands for; nothing when it is the current one.
std::optional<model::Easing> easingForKey(const QString& key, const model::Easing& current);

struct EasingChoice {
    QString key;    // empty for a separator
    QString label;
};
// The select's options in order (separators as empty keys).
std::vector<EasingChoice> easingChoices(bool allowSpring, const model::Easing& current);

// ---------------------------------------------------------------- curve editor

using CurvePoints = std::array<double, 4>;

inline constexpr double kCurveBox = 168;
inline constexpr double kCurveMargin = 12;
inline constexpr double kCurvePlot = 144;

struct CurvePreset {
    QString label;
    CurvePoints points;
};
const std::vector<CurvePreset>& curvePresets();

// A point of the curve's space (x 0..1, y −0.5..1.5) in the plot's units.
QPointF curveToPlot(double x, double y);
// A pointer position on a plot drawn `drawnWidth` wide back to the curve's
// space, clamped and rounded to hundredths.
QPointF plotToCurve(QPointF pointer, double drawnWidth);
// Clamps a handle (x 0..1, y −0.5..1.5) and rounds it to hundredths.
QPointF clampCurveHandle(double x, double y);
// The points with one handle (1 or 2) moved.
CurvePoints withHandle(const CurvePoints& points, int handle, QPointF at);
// A focused handle's arrow key: the new points, or nothing for other keys.
std::optional<CurvePoints> curveKeyStep(const CurvePoints& points, int handle, int key, bool shift);
// "cubic-bezier(0.25, 0.1, 0.25, 1)".
QString cubicBezierText(const CurvePoints& points);
// "x, y" of a handle.
QString handleValueText(const CurvePoints& points, int handle);

// ---------------------------------------------------------------- spring editor

inline constexpr int kSpringSamples = 65;
// The 65 points of the spring's curve in the plot's units (168 × 84), one decimal.
std::vector<QPointF> springPlotPoints(const model::Easing& spring);
// The y of an eased value on the spring plot.
double springPlotY(double value);
// "Reset to fitted spring (8.8)" for a bounce.
QString fittedSpringLabel(double bounce);
// A spring with the bounce and no advanced settings.
model::Easing springWithBounce(double bounce);
// A spring keeping its bounce with both advanced values.
model::Easing springWithAdvanced(const model::Easing& spring, double damping, double stiffness);

// ---------------------------------------------------------------- times and repeat

// "0.00–1.20s".
QString timeSpanText(double startMs, double endMs);
// "0.40s – 1.00s" in a group's parts list.
QString partTimeText(double startMs, double endMs);
// Whole milliseconds of a typed seconds value.
double secondsToMs(double seconds);

bool yoyoUsable(const std::optional<model::AnimationRepeat>& repeat);
QString yoyoTooltip(bool usable);
model::AnimationRepeat repeatWithCount(const std::optional<model::AnimationRepeat>& repeat, double count);
model::AnimationRepeat repeatWithMode(const std::optional<model::AnimationRepeat>& repeat, bool forever);
model::AnimationRepeat repeatWithYoyoFlipped(const std::optional<model::AnimationRepeat>& repeat);

// ---------------------------------------------------------------- text split

struct SplitChoice {
    QString value;
    QString label;
};
// "whole", "char", "word", "line" with their words ("Whole layer", …), and the
// short words of the preset settings ("Whole", …).
const std::vector<SplitChoice>& splitUnitChoices();
const std::vector<SplitChoice>& splitUnitShortChoices();
const std::vector<SplitChoice>& splitOrderChoices();
const std::vector<SplitChoice>& cursorStyleChoices();
QString directionWord(const QString& direction);

// The split after choosing a unit ("whole" removes it); stagger and order are
// kept, the cursor only for letters, nothing else is carried over.
std::optional<model::TextSplit> splitForUnit(const std::optional<model::TextSplit>& current, const QString& unit);

// ---------------------------------------------------------------- values

QString valueKindWord(model::ValueKind kind);
QString valueKindName(model::ValueKind kind);  // "base", "current", "offset", "absolute"
// The value a kind starts at when it is chosen for the property on the layer.
model::AnimationValue startingValue(const model::Layer& layer, const QString& propertyId, model::ValueKind kind);
// The key index (c0, c1, …) of each stop of a gradient value in the order
// the editor lists them (by offset): the value keeps its stops as stored.
std::vector<size_t> gradientStopKeys(const model::GradientValue& value);
// A stored point pair: a plain number reads as [value, 0].
std::array<double, 2> valuePair(const model::Json& value);
// The other side of a kept-proportions resize: `changed` is 0 (W) or 1 (H).
std::array<double, 2> keepProportions(const std::array<double, 2>& before, int changed, double value);

// A shadow or stroke value typed as JSON: the parsed object when it has the
// value's own keys and types, else the sentence that says what is wrong.
struct JsonValueError {
    QString message;
};
std::variant<model::Json, JsonValueError> parseCompositeValue(const QString& propertyId, const QString& text);
// The value as the text area shows it (indented by 2).
QString compositeValueText(const model::Json& value);

// ---------------------------------------------------------------- count format

// "Looks like 12,346" for a block's stored format (null: the defaults).
QString countPreview(const model::Json& format);
// The stored format with one key changed.
model::Json countFormatWith(const std::optional<model::Json>& stored, const char* key, const model::Json& value);

}  // namespace tovasco::ui::animation
