/*
 * Turns a frame's stored transition into the plain values and texts its views show, without
 * touching a widget or changing a project. transitionValues fills the gaps in the stored record,
 * and the summary line and the overlap note both build on its result, so they agree on type and
 * length. Type lookups go through the catalogue of transition types, which also decides the order
 * of the grid. The last functions compute when and how finely a thumbnail is drawn. The functions
 * keep no state apart from constant tables and one easing curve, each built on first use.
 */
#include "features/properties/transition_picker_model.h"

#include "animation/easing.h"
#include "animation/timeline.h"
#include "base/numbers.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

// The type is the catalogue entry's value rather than the stored text, and the direction is
// normalised against that value, so the two fit together.
TransitionValues transitionValues(const model::FrameTransition& transition) {
    TransitionValues v;
    v.type = model::getTransitionType(transition.type).value;
    const QString stored = transition.direction.value_or(QString());
    if (auto normal = model::normalizeTransitionDirection(v.type, stored))
        v.direction = *normal;
    else
        v.direction = transition.direction.value_or(QStringLiteral("left"));
    v.color = transition.color.value_or(QString::fromUtf8(model::defaultTransitionColor));
    v.durationMs = transition.durationMs.value_or(kDefaultTransitionDurationMs);
    return v;
}

// A stored length of 500 ms on a type other than "none" ends the line with " · 0.5s"; the single
// decimal means 1250 ms is shown only to a tenth of a second.
QString transitionSummaryLine(const model::FrameTransition& transition) {
    const TransitionValues v = transitionValues(transition);
    QString line = model::transitionLabel(v.type);
    if (v.type != QStringLiteral("none"))
        line += QStringLiteral(" · ") + QString::fromStdString(base::toFixed(v.durationMs / 1000, 1)) +
                QStringLiteral("s");
    return line;
}

// Compares the chosen length with the overlap the project allows. With 500 ms chosen and an
// overlap of 250 ms the note reads "Plays for 0.25s so it fits inside both frames."; with an
// overlap of 500 ms or more there is none. An index outside the frames gives no note either.
std::optional<QString> transitionOverlapNote(const model::Project& project, int frameIndex) {
    if (frameIndex < 0 || frameIndex >= int(project.frames.size())) return std::nullopt;
    const TransitionValues v = transitionValues(project.frames[size_t(frameIndex)]->transitionOut);
    const double plays = model::transitionOverlapMs(project, frameIndex);
    if (!(plays < v.durationMs)) return std::nullopt;
    return QStringLiteral("Plays for ") + QString::fromStdString(base::toFixed(plays / 1000, 2)) +
           QStringLiteral("s so it fits inside both frames.");
}

// Two passes over the catalogue keep its order within each group. Opening the rest only appends,
// so the featured types stay in their places.
std::vector<model::TransitionTypeInfo> transitionGridTypes(bool more) {
    std::vector<model::TransitionTypeInfo> out;
    for (const auto& t : model::transitionTypes())
        if (t.featured) out.push_back(t);
    if (more)
        for (const auto& t : model::transitionTypes())
            if (!t.featured) out.push_back(t);
    return out;
}

// A type that isn't featured is missing from the folded grid, so the grid has to start open for
// the current choice to be visible.
bool transitionMoreStartsOpen(const QString& type) { return !model::getTransitionType(type).featured; }

QString transitionDirectionName(const QString& direction) {
    static const QHash<QString, QString> names{
        {"left", "Toward the left"},         {"right", "Toward the right"},
        {"up", "Upward"},                    {"down", "Downward"},
        {"horizontal", "Horizontal"},        {"vertical", "Vertical"},
        {"up-left", "Toward the upper left"}, {"up-right", "Toward the upper right"},
        {"down-left", "Toward the lower left"}, {"down-right", "Toward the lower right"},
    };
    // A direction without an entry is shown as its raw value.
    return names.value(direction, direction);
}

QString transitionDirectionIconName(const QString& direction) {
    static const QHash<QString, QString> icons{
        {"left", "ArrowLeft"},         {"right", "ArrowRight"},         {"up", "ArrowUp"},
        {"down", "ArrowDown"},         {"horizontal", "MoveHorizontal"}, {"vertical", "MoveVertical"},
        {"up-left", "ArrowUpLeft"},    {"up-right", "ArrowUpRight"},    {"down-left", "ArrowDownLeft"},
        {"down-right", "ArrowDownRight"},
    };
    return icons.value(direction, QStringLiteral("ArrowRight"));
}

QString transitionTypeIconName(const QString& type) {
    static const QHash<QString, QString> icons{
        {"none", "Ban"},
        {"fade", "Blend"},
        {"slide", "MoveRight"},
        {"push", "ChevronsRight"},
        {"dip", "Droplet"},
        {"wipe", "SquareSplitHorizontal"},
        {"circle", "CircleDot"},
        {"box", "Scan"},
        {"diagonal", "Slash"},
        {"diamond", "Diamond"},
        {"clock", "Clock"},
        {"blinds", "Columns3"},
        {"split", "Columns2"},
        {"spin", "RotateCw"},
        {"flip", "FlipHorizontal2"},
        {"color-wipe", "PaintBucket"},
        {"zoom", "ZoomIn"},
        {"stack", "Layers"},
        {"reveal", "PanelLeftOpen"},
        {"zoom-out", "ZoomOut"},
        {"blur", "Aperture"},
        {"whip", "Wind"},
        {"pixelate", "Grid3x3"},
        {"glitch", "Zap"},
        {"pixel-dissolve", "Sparkles"},
        {"light-reveal", "Sun"},
    };
    // Looks up the catalogue's value for the type, not the text passed in; a catalogue type
    // without an entry here gets "Ban".
    return icons.value(model::getTransitionType(type).value, QStringLiteral("Ban"));
}

bool showsApplyToAllFrames(const model::Project& project) { return project.frames.size() > 2; }

// Frames are matched by id, so reordering counts nothing, and a frame present in only one of the
// two projects is skipped.
int changedTransitions(const model::Project& before, const model::Project& after) {
    int changed = 0;
    for (const model::FramePtr& frame : after.frames)
        for (const model::FramePtr& old : before.frames)
            if (old->id == frame->id && !(old->transitionOut == frame->transitionOut)) ++changed;
    return changed;
}

QString appliedToAllToast(int changed) {
    if (changed == 1) return QStringLiteral("Applied to 1 more transition");
    return QStringLiteral("Applied to %1 more transitions").arg(changed);
}

double thumbnailRestingProgress(const QString& type) {
    if (type == QStringLiteral("dip") || type == QStringLiteral("color-wipe") || type == QStringLiteral("flip"))
        return 0.3;
    return 0.5;
}

// Each 1300 ms loop runs the transition for 900 ms and then holds its end for 400 ms. At 1750 ms
// the loop position is 450 ms, half of the transition, so the curve is read at 0.5; at 1000 ms the
// ratio is capped at 1. Negative times count as 0.
double thumbnailHoverProgress(double elapsedMs) {
    static const model::EasingCurve curve = model::namedEasingCurve(QStringLiteral("cubic-in-out"));
    const double inLoop = std::fmod(std::max(0.0, elapsedMs), kThumbnailLoopMs);
    return curve(std::min(1.0, inLoop / kThumbnailTransitionMs));
}

// Rounds up and never goes below 2: a ratio of 1 or 1.25 gives 2, and 2.5 gives 3.
int thumbnailPixelScale(double devicePixelRatio) { return std::max(2, int(std::ceil(devicePixelRatio))); }

}  // namespace tovasco::ui
