#pragma once
// The fill editor's conversions between fill types, its gradient stops and
// angles. No widget code.

#include "document/records.h"

#include <QString>
#include <vector>

namespace tovasco::ui::properties {

inline constexpr size_t kMaxGradientStops = 4;
inline constexpr size_t kMinGradientStops = 2;

// The fill that choosing `type` makes of `current`. Picture fills start on
// the first image or video of the project (an empty id when there is none).
model::Fill convertFill(const model::Fill& current, model::FillType type, const QString& firstImageId,
                        const QString& firstVideoId);

// A new stop in the middle of the widest gap (the first of equal ones),
// appended at the end with the mix of its neighbours; unchanged at 4 stops.
std::vector<model::GradientStop> addGradientStop(const std::vector<model::GradientStop>& stops);

// A typed angle (-360..720) as stored: into 0..360.
double storedGradientAngle(double degrees);

// The fill type's value in the type toggle ("solid", "linear", ...).
QString fillTypeValue(model::FillType type);
model::FillType fillTypeOfValue(const QString& value);

}  // namespace tovasco::ui::properties
