/*
 * Reads what a person types into a number field and returns a finite number, or nothing when the
 * text makes no sense. evaluateNumberExpression() handles arithmetic, with a leading operator
 * applied to the current value, and parseNumberWithUnit() handles a plain number with a unit.
 * readTypedNumber() tries them in that order and passes the result through clampAndRound();
 * relativeEdit() wraps the same path as a function. No state is kept between calls.
 */
#include "features/properties/number_input.h"

#include "base/numbers.h"

#include <QStringList>
#include <cmath>

namespace tovasco::ui::properties {

namespace {

// Recursive descent over the normalised text.
class ExpressionReader {
public:
    explicit ExpressionReader(const QString& text) : text_(text) {}

    std::optional<double> read() {
        auto value = sum();
        if (!value) return std::nullopt;
        skipBlanks();
        // The whole text must be used up: "12px" stops at the "p" and fails here, which lets
        // readTypedNumber() try the unit reader.
        if (pos_ != text_.size()) return std::nullopt;
        // Large operands can overflow to infinity, which is refused.
        if (!std::isfinite(*value)) return std::nullopt;
        return value;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
    }
    bool take(QChar c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Precedence comes from the nesting: sum() joins products and product() joins factors, so
    // "2+3*4" gives 14. The loops work from left to right, so "10-4-3" gives 3.
    std::optional<double> sum() {
        auto value = product();
        if (!value) return std::nullopt;
        for (;;) {
            if (take('+')) {
                auto rhs = product();
                if (!rhs) return std::nullopt;
                *value += *rhs;
            } else if (take('-')) {
                auto rhs = product();
                if (!rhs) return std::nullopt;
                *value -= *rhs;
            } else {
                return value;
            }
        }
    }
    std::optional<double> product() {
        auto value = factor();
        if (!value) return std::nullopt;
        for (;;) {
            if (take('*')) {
                auto rhs = factor();
                if (!rhs) return std::nullopt;
                *value *= *rhs;
            } else if (take('/')) {
                auto rhs = factor();
                // Division by zero rejects the whole expression.
                if (!rhs || *rhs == 0) return std::nullopt;
                *value /= *rhs;
            } else {
                return value;
            }
        }
    }
    // Takes at most one sign, then a number or a bracketed sum: "2*-3" gives -6, while "--5"
    // fails.
    std::optional<double> factor() {
        double sign = 1;
        if (take('-')) sign = -1;
        else take('+');
        if (take('(')) {
            auto inner = sum();
            if (!inner || !take(')')) return std::nullopt;
            return sign * *inner;
        }
        auto n = number();
        if (!n) return std::nullopt;
        return sign * *n;
    }
    // Needs a digit on at least one side of the point, so ".5" counts and "." does not. Only ASCII
    // digits pass, because isDigit() also accepts those of other scripts. Exponents are not read.
    std::optional<double> number() {
        skipBlanks();
        const qsizetype start = pos_;
        qsizetype digits = 0;
        while (pos_ < text_.size() && text_[pos_].isDigit() && text_[pos_].unicode() < 128) ++pos_, ++digits;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            qsizetype decimals = 0;
            while (pos_ < text_.size() && text_[pos_].isDigit() && text_[pos_].unicode() < 128) ++pos_, ++decimals;
            if (decimals == 0 && digits == 0) return std::nullopt;
            digits += decimals;
        }
        if (digits == 0) {
            pos_ = start;
            return std::nullopt;
        }
        bool ok = false;
        const double value = text_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok) return std::nullopt;
        return value;
    }

    // Only a reference, so the string must outlive the reader; the callers keep it in a local.
    const QString& text_;
    qsizetype pos_ = 0;
};

// Maps the typographic multiplication and minus signs to "*" and "-", the forms the reader knows.
QString normalizeOperators(const QString& text) {
    QString t = text.trimmed();
    t.replace(QChar(0x00D7), QChar('*'));
    t.replace(QChar(0x2212), QChar('-'));
    return t;
}

bool isOperator(QChar c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

}  // namespace

bool startsWithOperator(const QString& text) {
    const QString t = normalizeOperators(text);
    return !t.isEmpty() && isOperator(t[0]);
}

// A leading operator applies to everything after it: with current 10, "*2+3" becomes 10*(2+3) =
// 50, not 23. A lone operator skips this branch and fails in the reader.
std::optional<double> evaluateNumberExpression(const QString& text, double current) {
    const QString t = normalizeOperators(text);
    if (t.isEmpty()) return std::nullopt;
    if (t.size() > 1 && isOperator(t[0])) {
        // current, the operator, and the rest in parentheses
        const QString rest = "(" + t.mid(1) + ")";
        auto rhs = ExpressionReader(rest).read();
        if (!rhs) return std::nullopt;
        double result = current;
        switch (t[0].unicode()) {
        case '+': result = current + *rhs; break;
        case '-': result = current - *rhs; break;
        case '*': result = current * *rhs; break;
        default:
            if (*rhs == 0) return std::nullopt;
            result = current / *rhs;
        }
        if (!std::isfinite(result)) return std::nullopt;
        return result;
    }
    return ExpressionReader(t).read();
}

// The unit is checked, then dropped without conversion: "50%" gives 50 and "12 PX" gives 12. Other
// endings are refused.
std::optional<double> parseNumberWithUnit(const QString& text) {
    QString t = text.trimmed();
    qsizetype pos = 0;
    QString number;
    if (pos < t.size() && (t[pos] == '-' || t[pos] == QChar(0x2212))) {
        number += '-';
        ++pos;
    }
    qsizetype digits = 0;
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) number += t[pos++], ++digits;
    if (pos < t.size() && t[pos] == '.') {
        number += t[pos++];
        while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) number += t[pos++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    const QString unit = t.mid(pos).trimmed().toLower();
    static const QStringList units{"", "px", "%", QStringLiteral("°"), "deg", "s"};
    if (!units.contains(unit)) return std::nullopt;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A limit that is not set leaves that side open. With a range of 0 to 100, 120 becomes 100.
double clampAndRound(double value, const NumberBounds& bounds) {
    if (bounds.min && value < *bounds.min) value = *bounds.min;
    if (bounds.max && value > *bounds.max) value = *bounds.max;
    const double rounded = base::roundTo(value, bounds.precision);
    return rounded == 0 ? 0 : rounded;  // no "-0"
}

QString formatFieldNumber(double value, int precision) {
    return base::formatNumberQ(base::roundTo(value, precision));
}

std::optional<double> readTypedNumber(const QString& text, double current, const NumberBounds& bounds) {
    auto value = evaluateNumberExpression(text, current);
    if (!value) value = parseNumberWithUnit(text);
    if (!value) return std::nullopt;
    return clampAndRound(*value, bounds);
}

// Reads the text as a plain number, not as arithmetic: "50" with delta 1 gives 51, while "10+5" or
// empty text steps from the fallback.
double steppedNumber(const QString& typed, double fallback, double delta, const NumberBounds& bounds) {
    const double base = parseNumberWithUnit(typed).value_or(fallback);
    return clampAndRound(base + delta, bounds);
}

// The function holds copies of the text and limits, so it works after the input has been reset.
// "*2" turns layers at 10 and 30 into 20 and 60, each clamped separately; unreadable text such as
// "/0" leaves a layer's value as it was.
std::function<double(double)> relativeEdit(const QString& text, const NumberBounds& bounds) {
    return [text, bounds](double own) {
        auto value = readTypedNumber(text, own, bounds);
        return value ? *value : own;
    };
}

}  // namespace tovasco::ui::properties
