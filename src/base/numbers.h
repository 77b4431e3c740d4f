#pragma once
// Number rules shared by the whole program: every stored file and every
// formula relies on these, so nothing rounds or prints numbers on its own.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovasco::base {

// Rounds to the nearest whole number; halves go toward positive infinity
// (2.5 -> 3, -2.5 -> -2). Not-a-number and infinities are returned unchanged.
double roundHalfUp(double value);

// Rounds to `digits` decimals with the same rule (-1.125 -> -1.12 at 2).
double roundTo(double value, int digits);
inline double roundToHundredths(double value) { return roundTo(value, 2); }

// Fixed-point text with `digits` decimals (0..100), halves toward positive
// infinity on the exact value of the double: 1.005 -> "1.00" (it is below
// 1.005), 0.125 -> "0.13", -0.125 -> "-0.12". Non-finite values give
// "NaN", "Infinity" and "-Infinity".
std::string toFixed(double value, int digits);

// Shortest text that reads back as the same double, in the layout used by the
// reference numbers: 100, 0.1, 1.5e-7, 1e+21, -0 as 0.
std::string formatNumber(double value);
QString formatNumberQ(double value);

// Clamps into [lo, hi]; not-a-number becomes lo.
double clampNumber(double value, double lo, double hi);

// True when |a - b| is within `tolerance`.
bool nearlyEqual(double a, double b, double tolerance = 1e-9);

// 32-bit FNV-1a over UTF-16 code units.
std::uint32_t hashString(std::u16string_view units);
std::uint32_t hashString(const QString& text);

}  // namespace tovasco::base
