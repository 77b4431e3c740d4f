#pragma once
// Reading and writing the numbers of the inspector's number fields: typed
// arithmetic with relative edits, numbers with a unit, clamping and rounding.
// No widget code: the fields and their tests call these directly.

#include <QString>
#include <functional>
#include <optional>

namespace tovasco::ui::properties {

// The typed text as arithmetic: a sum of products of factors, a factor being
// an optional sign and a number or a parenthesised sum. "×" reads as "*" and
// "−" as "-". Text that starts with + - * / is an edit of `current`:
// "+5" is current+(5), "*2+1" is current*(2+1). Nothing for division by zero,
// unbalanced parentheses, unreadable or left-over text and non-finite results.
std::optional<double> evaluateNumberExpression(const QString& text, double current);

// An optional minus and a decimal number, optionally followed by one of the
// units px, %, °, deg, s (any case), blanks allowed around; the unit is
// accepted but never converted.
std::optional<double> parseNumberWithUnit(const QString& text);

// True when the trimmed text begins with + - * / × or −.
bool startsWithOperator(const QString& text);

struct NumberBounds {
    std::optional<double> min;
    std::optional<double> max;
    int precision = 0;
};

// Clamped to the bounds that are set, then rounded to `precision` decimals
// (halves toward positive infinity).
double clampAndRound(double value, const NumberBounds& bounds);

// The number as a field shows it: the rounded value as its shortest text.
QString formatFieldNumber(double value, int precision);

// What a committed text yields: the expression first, then the number with
// a unit; clamped and rounded. Nothing when neither reads.
std::optional<double> readTypedNumber(const QString& text, double current, const NumberBounds& bounds);

// The value an arrow press gives: the number read from the typed text (with a
// unit), else `fallback`, plus `delta`, clamped and rounded.
double steppedNumber(const QString& typed, double fallback, double delta, const NumberBounds& bounds);

// For a mixed value edited with an operator: the edit applied to each
// layer's own value (a value whose result can't be read stays as it is).
std::function<double(double)> relativeEdit(const QString& text, const NumberBounds& bounds);

}  // namespace tovasco::ui::properties
