#pragma once
// Records to JSON and back, each record through one table of its fields.
// Writing emits the fields in the table's order and then the record's `extra`
// keys, never one that a field of the record's kind writes; reading is lenient
// (a field of the wrong type takes its default) and keeps the keys the table
// doesn't name in `extra`. Checking a file against the format's rules happens
// before reading, in the project reader.

#include "document/records.h"

#include <string>

namespace tovasco::model {

// JSON text with the program's number text (100, not 100.0; shortest
// round-trip digits) and JSON.stringify's layout; `indent` < 0 is compact.
std::string jsonText(const Json& value, int indent = -1);
QString jsonTextQ(const Json& value, int indent = -1);

// Parses JSON text; throws nlohmann::json::parse_error on bad input.
Json parseJson(const std::string& text);

QString qstr(const Json& value, const QString& fallback = {});
Json jstr(const QString& text);

Json toJson(const Point& v);
Json toJson(const Fill& v);
Json toJson(const GradientStop& v);
Json toJson(const CropRect& v);
Json toJson(const ImageAdjustments& v);
Json toJson(const Stroke& v);
Json toJson(const Shadow& v);
Json toJson(const GlassTint& v);
Json toJson(const Easing& v);
Json toJson(const AnimationValue& v);
Json toJson(const AnimationRepeat& v);
Json toJson(const AnimationOptions& v);
Json toJson(const TypingCursor& v);
Json toJson(const TextSplit& v);
Json toJson(const PresetSettings& v);
Json toJson(const AnimationBlock& v);
Json toJson(const PathPoint& v);
Json toJson(const MotionPath& v);
Json toJson(const Repeater& v);
Json toJson(const FontSpec& v);
Json toJson(const MarkStyle& v);
Json toJson(const TextMark& v);
Json toJson(const ComponentOverride& v);
Json toJson(const ComponentLink& v);
Json toJson(const ComponentEntry& v);
Json toJson(const Layer& v);
Json toJson(const FrameTransition& v);
Json toJson(const CameraMove& v);
Json toJson(const Frame& v);
Json toJson(const Canvas& v);
Json toJson(const AudioClip& v);
Json toJson(const Project& v);

Point pointFromJson(const Json& j, Point fallback = {});
Fill fillFromJson(const Json& j);
GradientStop gradientStopFromJson(const Json& j);
CropRect cropFromJson(const Json& j);
ImageAdjustments adjustmentsFromJson(const Json& j);
Stroke strokeFromJson(const Json& j);
Shadow shadowFromJson(const Json& j);
GlassTint glassTintFromJson(const Json& j);
Easing easingFromJson(const Json& j);
AnimationValue animationValueFromJson(const Json& j);
AnimationRepeat repeatFromJson(const Json& j);
AnimationOptions optionsFromJson(const Json& j);
TypingCursor cursorFromJson(const Json& j);
TextSplit textSplitFromJson(const Json& j);
PresetSettings presetSettingsFromJson(const Json& j);
AnimationBlock animationBlockFromJson(const Json& j);
PathPoint pathPointFromJson(const Json& j);
MotionPath motionPathFromJson(const Json& j);
Repeater repeaterFromJson(const Json& j);
FontSpec fontSpecFromJson(const Json& j);
MarkStyle markStyleFromJson(const Json& j);
TextMark textMarkFromJson(const Json& j);
ComponentLink componentLinkFromJson(const Json& j);
ComponentEntry componentEntryFromJson(const Json& j);
LayerPtr layerFromJson(const Json& j);
FrameTransition transitionFromJson(const Json& j);
CameraMove cameraFromJson(const Json& j);
FramePtr frameFromJson(const Json& j);
Canvas canvasFromJson(const Json& j);
AudioClip audioClipFromJson(const Json& j);
ProjectPtr projectFromJson(const Json& j);

}  // namespace tovasco::model
