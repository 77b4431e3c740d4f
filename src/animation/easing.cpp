/*
 * Turns an easing record into a callable that maps progress to eased progress. easingFunction
 * picks one of three routes: a plain function from the named table, a Bezier solver closed over
 * its coefficients, or a spring read from a table of samples. Spring parameters are settled first,
 * then springCurve looks for a finished table in one process-wide cache and builds it on a miss. A
 * mutex guards that cache, and the returned callables share ownership of their table, so
 * evaluating a curve takes no lock and survives eviction.
 */
#include "animation/easing.h"

#include "base/numbers.h"

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <unordered_map>

namespace tovasco::model {

namespace {

constexpr double kPi = std::numbers::pi;
// c3 is c1 + 1, which makes backIn end on exactly c3 - c1 = 1. The literals in backInOut are c2 +
// 1 = 3.5949095 and twice that, so they must be changed by hand along with c1.
constexpr double c1 = 1.70158;
constexpr double c2 = c1 * 1.525;
constexpr double c3 = 2.70158;
constexpr double bounceN = 7.5625;
constexpr double bounceD = 2.75;

double linear(double t) { return t; }
double sineIn(double t) { return 1 - std::cos(t * kPi / 2); }
double sineOut(double t) { return std::sin(t * kPi / 2); }
double sineInOut(double t) { return -(std::cos(kPi * t) - 1) / 2; }
double cubicIn(double t) { return t * t * t; }
double cubicOut(double t) { return 1 - std::pow(1 - t, 3); }
double cubicInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2; }
// The power alone gives 2^-10, about 0.001, at t = 0, so the exact end is a case of its own;
// expoOut has the same gap at t = 1.
double expoIn(double t) { return t == 0 ? 0 : std::pow(2, 10 * t - 10); }
double expoOut(double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }
double expoInOut(double t) {
    if (t == 0) return 0;
    if (t == 1) return 1;
    return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, 10 - 20 * t)) / 2;
}
double backIn(double t) { return c3 * t * t * t - c1 * t * t; }
double backOut(double t) { return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2); }
double backInOut(double t) {
    return t < 0.5 ? (std::pow(2 * t, 2) * (7.189819 * t - c2)) / 2
                   : (std::pow(2 * t - 2, 2) * (3.5949095 * (2 * t - 2) + c2) + 2) / 2;
}
double elasticOut(double t) {
    if (t == 0) return 0;
    // Without this the decaying sine would finish at about 1.0005, as 2^-10 * 0.5 is still left.
    if (t == 1) return 1;
    return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * kPi / 3)) + 1;
}
// Four parabolas of equal steepness, each shifted to its own lowest point. They meet at 1: at t =
// 2 / 2.75 the second gives 0.25 + 0.75 and the third 0.0625 + 0.9375.
double bounceOut(double t) {
    if (t < 1 / bounceD) return bounceN * t * t;
    if (t < 2 / bounceD) {
        t -= 1.5 / bounceD;
        return bounceN * t * t + 0.75;
    }
    if (t < 2.5 / bounceD) {
        t -= 2.25 / bounceD;
        return bounceN * t * t + 0.9375;
    }
    t -= 2.625 / bounceD;
    return bounceN * t * t + 0.984375;
}

// A value that is a finite number, clamped; anything else takes the fallback.
double clampOr(double value, double lo, double hi, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::min(hi, std::max(lo, value));
}

using SpringTable = std::array<double, 257>;

// Each key in `curves` stands once in `order`, oldest insertion first. Both change together under
// the mutex; a lookup doesn't move a key, so eviction goes by age and not by use.
struct SpringCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const SpringTable>> curves;
    std::deque<std::string> order;
};

SpringCache& springCache() {
    static SpringCache cache;
    return cache;
}

// Parameter pairs that format to the same text share one table, built from whichever pair came
// first.
std::string springKey(double damping, double stiffness) {
    return base::toFixed(damping, 4) + "|" + base::toFixed(stiffness, 3);
}

// Samples the step response of a damped spring at 257 even points. The response hasn't quite
// reached 1 at the end, so the remainder is blended in with p * p * (3 - 2 * p), which is flat at
// both ends and adds no kink.
std::shared_ptr<const SpringTable> buildSpringTable(double zeta, double omega) {
    auto response = [&](double s) {
        // Near critical damping wd goes to 0 and the general formula below would divide by it.
        if (zeta >= 0.999) return 1 - (1 + omega * s) * std::exp(-omega * s);
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * s) * (std::cos(wd * s) + (zeta * omega / wd) * std::sin(wd * s));
    };
    auto table = std::make_shared<SpringTable>();
    const double residual = 1 - response(1);
    for (int k = 0; k <= 256; ++k) {
        const double p = k / 256.0;
        (*table)[static_cast<size_t>(k)] = response(p) + residual * p * p * (3 - 2 * p);
    }
    (*table)[256] = 1;
    return table;
}

}  // namespace

const std::vector<NamedCurve>& easingCurves() {
    static const std::vector<NamedCurve> curves = {
        {u"linear", linear},         {u"sine-in", sineIn},         {u"sine-out", sineOut},
        {u"sine-in-out", sineInOut}, {u"cubic-in", cubicIn},       {u"cubic-out", cubicOut},
        {u"cubic-in-out", cubicInOut}, {u"expo-in", expoIn},       {u"expo-out", expoOut},
        {u"expo-in-out", expoInOut}, {u"back-in", backIn},         {u"back-out", backOut},
        {u"back-in-out", backInOut}, {u"elastic-out", elasticOut}, {u"bounce-out", bounceOut},
    };
    return curves;
}

EasingCurve namedEasingCurve(const QString& name) {
    for (const NamedCurve& c : easingCurves()) {
        if (name == QStringView(c.name)) return c.curve;
    }
    return nullptr;
}

// sine-in and expo-in are left out of this list but still resolve through namedEasingCurve.
const std::vector<EasingPreset>& easingPresets() {
    static const std::vector<EasingPreset> presets = {
        {"linear", "Linear"},
        {"sine-out", "Gentle out"},
        {"sine-in-out", "Gentle in-out"},
        {"cubic-out", "Smooth out"},
        {"cubic-in", "Smooth in"},
        {"cubic-in-out", "Smooth in-out"},
        {"expo-out", "Snappy out"},
        {"expo-in-out", "Snappy in-out"},
        {"back-out", "Overshoot"},
        {"back-in", "Anticipate"},
        {"back-in-out", "Anticipate + overshoot"},
        {"elastic-out", "Elastic"},
        {"bounce-out", "Bounce"},
    };
    return presets;
}

const std::vector<SpringPreset>& springPresets() {
    static const std::vector<SpringPreset> presets = {
        {"gentle", "Gentle spring", 0.3},
        {"springy", "Springy", 0.6},
        {"wobbly", "Wobbly", 0.85},
    };
    return presets;
}

std::optional<SpringPreset> findSpringPreset(const Easing& easing) {
    // Advanced settings override the bounce, so a match on bounce would mislabel such a spring.
    if (easing.type != Easing::Type::Spring || easing.advanced) return std::nullopt;
    for (const SpringPreset& p : springPresets()) {
        if (std::fabs(p.bounce - easing.bounce) < 0.001) return p;
    }
    return std::nullopt;
}

// Maps bounce 0..1 to damping 1..0.1; 0.6 gives 0.46. A non-finite bounce counts as 0.6.
double springDampingFromBounce(double bounce) { return 1 - 0.9 * clampOr(bounce, 0, 1, 0.6); }

// Solves for the stiffness at which the oscillation's envelope has shrunk to 2 % at progress 1.
// Damping 0.46 gives ln(56.3) / 0.46, about 8.76. Close to 1 the square root nears 0 and the
// result would grow without bound, hence the constant.
double springStiffnessFromDamping(double damping) {
    const double d = clampOr(damping, 0.05, 1, 1);
    if (d > 0.98) return 5.83;
    return std::log(1 / (0.02 * std::sqrt(1 - d * d))) / d;
}

SpringParameters springParameters(const Easing& easing) {
    if (easing.advanced) {
        return {clampOr(easing.advanced->damping, 0.05, 1, 1), clampOr(easing.advanced->stiffness, 4, 80, 6)};
    }
    const double damping = springDampingFromBounce(easing.bounce);
    return {damping, springStiffnessFromDamping(damping)};
}

EasingFn springCurve(double damping, double stiffness) {
    SpringCache& cache = springCache();
    const std::string key = springKey(damping, stiffness);
    std::shared_ptr<const SpringTable> table;
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.curves.find(key);
        if (it != cache.curves.end()) table = it->second;
    }
    if (!table) {
        // Built outside the lock so other threads aren't held up. Two threads may build the same
        // curve; emplace keeps the first, and the later one takes that table.
        auto built = buildSpringTable(damping, stiffness);
        std::lock_guard lock(cache.mutex);
        auto [it, inserted] = cache.curves.emplace(key, built);
        table = it->second;
        // A key pushed twice would break the pairing of `order` and `curves` during eviction.
        if (inserted) {
            cache.order.push_back(key);
            if (cache.order.size() > 100) {
                cache.curves.erase(cache.order.front());
                cache.order.pop_front();
            }
        }
    }
    // Reads between samples linearly: p = 0.3 scales to 76.8, so it goes 0.8 of the way from
    // sample 76 to 77. The negated test also sends NaN to 0.
    return [table](double p) {
        if (!(p > 0)) return 0.0;
        if (p >= 1) return 1.0;
        const double scaled = 256 * p;
        const auto i = static_cast<size_t>(std::floor(scaled));
        const double f = scaled - static_cast<double>(i);
        const double a = (*table)[i];
        const double b = (*table)[std::min<size_t>(i + 1, 256)];
        return a + (b - a) * f;
    };
}

size_t springCacheSize() {
    std::lock_guard lock(springCache().mutex);
    return springCache().curves.size();
}

bool springCurveCached(double damping, double stiffness) {
    const std::string key = springKey(damping, stiffness);
    std::lock_guard lock(springCache().mutex);
    return springCache().curves.count(key) > 0;
}

// Writes x and y as polynomials in s, finds the s where x(s) equals p, and returns y(s). The
// bisection needs x to rise with s, which holds while x1 and x2 lie in 0..1.
EasingFn cubicBezierEasing(double x1, double y1, double x2, double y2) {
    const double cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
    const double cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
    return [=](double p) {
        if (p <= 0) return 0.0;
        if (p >= 1) return 1.0;
        if (std::isnan(p)) return 0.0;
        auto x = [&](double s) { return ((ax * s + bx) * s + cx) * s; };
        auto dx = [&](double s) { return (3 * ax * s + 2 * bx) * s + cx; };
        auto y = [&](double s) { return ((ay * s + by) * s + cy) * s; };
        double s = p;
        for (int i = 0; i < 8; ++i) {
            const double err = x(s) - p;
            if (std::fabs(err) < 1e-6) return y(s);
            const double d = dx(s);
            // On a nearly flat stretch a Newton step would jump far away, so bisection takes over.
            if (std::fabs(d) < 1e-6) break;
            s -= err / d;
        }
        double lo = 0, hi = 1;
        s = p;
        for (int i = 0; i < 30; ++i) {
            const double xs = x(s);
            if (std::fabs(xs - p) < 1e-6) break;
            if (xs < p) {
                lo = s;
            } else {
                hi = s;
            }
            s = (lo + hi) / 2;
        }
        return y(s);
    };
}

EasingFn easingFunction(const Easing& easing) {
    switch (easing.type) {
    case Easing::Type::Spring: {
        const SpringParameters sp = springParameters(easing);
        return springCurve(sp.damping, sp.stiffness);
    }
    case Easing::Type::CubicBezier: {
        const auto& pt = easing.points;
        // Only the x values are clamped; y may leave 0..1, which lets a curve overshoot.
        return cubicBezierEasing(base::clampNumber(pt[0], 0, 1), pt[1], base::clampNumber(pt[2], 0, 1), pt[3]);
    }
    case Easing::Type::Preset: break;
    }
    EasingCurve curve = namedEasingCurve(easing.name);
    // An EasingFn made from a null pointer would be empty and throw when called.
    return curve ? EasingFn(curve) : EasingFn(linear);
}

}  // namespace tovasco::model
