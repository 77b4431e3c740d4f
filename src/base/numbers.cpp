/*
 * Rounds, prints, clamps and hashes numbers by fixed rules that don't depend on the rounding mode
 * of the C library at ties. roundTo scales and leaves the decision to roundHalfUp, while toFixed
 * works on decimal text so that it can see the exact value of the double. formatNumber takes the
 * shortest digits from std::to_chars and only places the decimal point or exponent itself. The
 * functions share no state.
 */
#include "base/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace tovasco::base {

double roundHalfUp(double value) {
    if (!std::isfinite(value)) return value;
    double r = std::floor(value);
    // The fraction is compared instead of adding 0.5 before the floor, since that sum can itself
    // round up: 0.49999999999999994 + 0.5 gives 1.
    if (value - r >= 0.5) r += 1.0;
    // Turns a negative zero into a plain 0.
    return r == 0.0 ? 0.0 : r;
}

double roundTo(double value, int digits) {
    if (!std::isfinite(value)) return value;
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    // If scaling overflows, the value is returned as it is instead of becoming infinite.
    if (!std::isfinite(scaled)) return value;
    return roundHalfUp(scaled) / scale;
}

namespace {

// Adds one unit in the last place of a run of decimal digits (with an optional
// '.'), carrying as needed. Returns true when a new leading digit is needed.
bool incrementDecimal(std::string& digits) {
    // Goes from the last digit to the first while nines turn to zeros. "9.99" becomes "0.00" and
    // returns true, and the caller's leading 1 makes it "10.00".
    for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
        char& c = digits[static_cast<size_t>(i)];
        if (c == '.') continue;
        if (c == '9') {
            c = '0';
        } else {
            ++c;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string toFixed(double value, int digits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (digits < 0) digits = 0;
    if (digits > 100) digits = 100;
    const bool negative = std::signbit(value) && value != 0.0;
    const double magnitude = std::fabs(value);

    // 40 extra digits tell an exact tie (…5000…) from a value merely close to one.
    constexpr int kExtra = 40;
    // The largest double has 309 digits before the point, so 400 spare characters also hold the
    // point and the terminator.
    std::vector<char> buf(static_cast<size_t>(digits + kExtra + 400));
    std::snprintf(buf.data(), buf.size(), "%.*f", digits + kExtra, magnitude);
    std::string wide(buf.data());
    const size_t cut = wide.size() - kExtra;
    const std::string tail = wide.substr(cut);
    // A tie is a 5 followed by zeros only. For 2.5 at 0 digits the text splits into "2." and
    // "5000…", the point is dropped and "2" is raised to "3".
    const bool tie = tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;

    std::string text;
    if (tie) {
        text = wide.substr(0, cut);
        if (!text.empty() && text.back() == '.') text.pop_back();
        // Positive halves round up (away from zero); negative halves round up
        // toward zero, which is simply truncation of the magnitude.
        if (!negative && incrementDecimal(text)) text.insert(text.begin(), '1');
    } else {
        // Away from a tie the nearest decimal is unambiguous, so the library's own rounding can be
        // used.
        std::snprintf(buf.data(), buf.size(), "%.*f", digits, magnitude);
        text = buf.data();
    }
    // A negative value that rounds to zero loses its sign: -0.001 at 2 digits gives "0.00".
    bool allZero = text.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero) text.insert(text.begin(), '-');
    return text;
}

std::string formatNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0) return "0";

    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci: [-]d[.ddd]e[+-]xx
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    std::string mant = sci.substr(0, e);
    int exp10 = std::stoi(sci.substr(e + 1));
    std::string digs;
    for (char c : mant)
        if (c != '.') digs.push_back(c);
    const int k = static_cast<int>(digs.size());
    // 1234.5 arrives as 1.2345e+03, so the digits are "12345", k is 5 and n is 4, which puts the
    // point after the fourth digit.
    const int n = exp10 + 1;  // position of the decimal point

    std::string out;
    if (k <= n && n <= 21) {
        out = digs + std::string(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digs.substr(0, static_cast<size_t>(n)) + "." + digs.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        // For 0.00015 the digits are "15" and n is -3, so three zeros go between the point and the
        // digits.
        out = "0." + std::string(static_cast<size_t>(-n), '0') + digs;
    } else {
        const int shown = n - 1;
        out = digs.substr(0, 1);
        if (k > 1) out += "." + digs.substr(1);
        out += "e";
        out += shown >= 0 ? "+" : "-";
        out += std::to_string(std::abs(shown));
    }
    return negative ? "-" + out : out;
}

QString formatNumberQ(double value) { return QString::fromStdString(formatNumber(value)); }

double clampNumber(double value, double lo, double hi) {
    // Tested first because both comparisons below are false for not-a-number, which would then be
    // returned.
    if (std::isnan(value)) return lo;
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

bool nearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

std::uint32_t hashString(std::u16string_view units) {
    std::uint32_t h = 2166136261u;
    for (char16_t c : units) {
        // A whole 16-bit unit is mixed in per step, not its two bytes in turn, so the result
        // differs from a bytewise hash of the same text.
        h ^= static_cast<std::uint32_t>(c);
        h *= 16777619u;
    }
    return h;
}

std::uint32_t hashString(const QString& text) {
    return hashString(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<size_t>(text.size())));
}

}  // namespace tovasco::base
