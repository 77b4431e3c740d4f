/*
 * Keeps the transition types in one table and answers the lookups by scanning it from the front.
 * An unknown type falls back to the first row, so getTransitionType, transitionLabel and
 * normalizeTransitionDirection work on a valid row for whatever text they get. Only
 * isTransitionType tells an unknown value from a known one.
 */
#include "document/transition_types.h"

namespace tovasco::model {

const std::vector<TransitionTypeInfo>& transitionTypes() {
    static const QStringList cardinal = {"left", "right", "up", "down"};
    static const QStringList axes = {"horizontal", "vertical"};
    // The columns are value, label, directions, usesColor and featured. The "none" row has to stay
    // first, because getTransitionType returns the front row for an unknown type.
    static const std::vector<TransitionTypeInfo> types = {
        {"none", "None", {}, false, true},
        {"fade", "Dissolve", {}, false, true},
        {"slide", "Slide", cardinal, false, true},
        {"push", "Push", cardinal, false, true},
        {"dip", "Dip to color", {}, true, true},
        {"wipe", "Line wipe", cardinal, false, false},
        {"circle", "Circle wipe", {}, false, false},
        {"box", "Box wipe", {}, false, false},
        {"diagonal", "Diagonal wipe", {"down-right", "down-left", "up-right", "up-left"}, false, false},
        {"diamond", "Diamond wipe", {}, false, false},
        {"clock", "Clock wipe", {}, false, false},
        {"blinds", "Blinds", axes, false, false},
        {"split", "Split", axes, false, false},
        {"spin", "Spin", {}, false, false},
        {"flip", "Flip", axes, false, false},
        {"color-wipe", "Color wipe", cardinal, true, false},
        {"zoom", "Zoom", {}, false, true},
        {"stack", "Stack", cardinal, false, false},
        {"reveal", "Reveal", cardinal, false, false},
        {"zoom-out", "Zoom out", {}, false, false},
        {"blur", "Blur", {}, false, false},
        {"whip", "Whip pan", cardinal, false, false},
        {"pixelate", "Pixelate", {}, false, false},
        {"glitch", "Glitch", {}, false, false},
        {"pixel-dissolve", "Pixel dissolve", {}, false, false},
        {"light-reveal", "Light reveal", {}, false, false},
    };
    return types;
}

// The reference points into the static table, so it stays valid after the call.
const TransitionTypeInfo& getTransitionType(const QString& type) {
    for (const auto& t : transitionTypes())
        if (t.value == type) return t;
    return transitionTypes().front();
}

QString transitionLabel(const QString& type) { return getTransitionType(type).label; }

bool isTransitionType(const QString& value) {
    for (const auto& t : transitionTypes())
        if (t.value == value) return true;
    return false;
}

// For example "slide" with "up" gives "up", "slide" with "horizontal" gives "left", and "fade"
// gives nothing. An unknown type counts as "none" and so gives nothing too.
std::optional<QString> normalizeTransitionDirection(const QString& type, const QString& direction) {
    const TransitionTypeInfo& info = getTransitionType(type);
    if (info.directions.isEmpty()) return std::nullopt;
    if (info.directions.contains(direction)) return direction;
    return info.directions.front();
}

}  // namespace tovasco::model
