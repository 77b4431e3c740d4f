#pragma once
// Easing curves: the named curves, cubic Bezier timing curves and damped
// springs (tabulated and shared through a small cache).

#include "document/records.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::model {

// A function from progress (0..1) to eased progress; the result may leave 0..1.
using EasingFn = std::function<double(double)>;
using EasingCurve = double (*)(double);

inline const Easing defaultEasing = Easing::preset(QStringLiteral("cubic-out"));
inline const Easing defaultSpringEasing = Easing::spring(0.6);

// The fifteen named curves in their order.
struct NamedCurve {
    const char16_t* name;
    EasingCurve curve;
};
const std::vector<NamedCurve>& easingCurves();
// The named curve, or nothing for an unknown name.
EasingCurve namedEasingCurve(const QString& name);

struct EasingPreset {
    QString name;
    QString label;
};
// The named easings offered in pickers, in order.
const std::vector<EasingPreset>& easingPresets();

struct SpringPreset {
    QString id;
    QString label;
    double bounce;
};
const std::vector<SpringPreset>& springPresets();
// The preset a spring without advanced settings matches (bounce within 0.001).
std::optional<SpringPreset> findSpringPreset(const Easing& easing);

struct SpringParameters {
    double damping = 1;
    double stiffness = 6;
};
SpringParameters springParameters(const Easing& easing);
double springDampingFromBounce(double bounce);
double springStiffnessFromDamping(double damping);

// The tabulated spring curve (257 samples); cached, at most 100 curves.
EasingFn springCurve(double damping, double stiffness);
// Number of spring curves currently cached, and whether one is.
size_t springCacheSize();
bool springCurveCached(double damping, double stiffness);

EasingFn cubicBezierEasing(double x1, double y1, double x2, double y2);

// The curve an easing record stands for; never fails (unknown names ease linearly).
EasingFn easingFunction(const Easing& easing);

}  // namespace tovasco::model
